// Command-line conventions shared by router and its companion tools, on top of CLI11: "--help"
// and "-h" print a usage with every option to standard output, "--version" prints the project's
// version, "--opt=value" reads like "--opt value", "--" ends the options, and a bad option or
// value is one line naming it. Each tool keeps its own operands and statuses.
#ifndef ROUTER_CLI_H_
#define ROUTER_CLI_H_

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

// The project's version, set once in CMake.
extern const char* const ROUTER_VERSION;
// The licence line that --version prints after the version (the LICENSE file holds the text).
extern const char* const ROUTER_LICENSE;

// Exit status of a usage error for tools that have no status of their own for it.
const int EXIT_USAGE = 2;

// Sets the conventions on a tool's app: its usage line ("router-check problem.txt [report]
// [id ...]", printed after "Usage: ") and a paragraph on its operands and statuses for the end
// of --help. Options are added by the tool before cli_parse.
void cli_init(CLI::App* app, const std::string& usage, const std::string& footer);

enum CliOutcome {
  CLI_GO_ON,        // options read; the operands are ready
  CLI_PRINTED,      // --help or --version was printed; the tool ends with status 0
  CLI_USAGE_ERROR,  // *error names the bad option or value
};

// Reads the options of argv wherever they stand before "--"; what is not an option becomes an
// operand, in order, as does everything after "--". An argument that starts with '-' but is
// neither "-" nor a negative number, and is no option of the app, is an unknown option unless
// unknown_as_operands (router keeps such arguments as its specified operands).
CliOutcome cli_parse(CLI::App* app, int argc, char** argv, bool unknown_as_operands,
                     std::vector<std::string>* operands, std::string* error);

// Whether text is one or more decimal digits and nothing else.
bool cli_plain_digits(const std::string& text);

// A whole number from lo to hi written as plain decimal digits (an optional '-' only when lo is
// negative); otherwise *error is "<what> expects a whole number from lo to hi, got <text>".
bool cli_int(const std::string& what, const std::string& text, int lo, int hi, int* value,
             std::string* error);

// A subproblem id as every companion tool reads it: plain positive decimal digits naming one of
// the file's subproblems; otherwise *error says which ids exist.
bool cli_subproblem_id(const std::string& text, int num_subproblems, int* id, std::string* error);

// "-" names standard output (or input) wherever a file operand or -o takes a path.
inline bool cli_is_stdio(const std::string& path) {
  return path == "-";
}

// Flushes and closes standard output and reports whether everything written reached it. A full
// disk, a closed descriptor or a reader that went away (with SIGPIPE ignored) otherwise loses
// output while the status says all went well. *error is "write error on standard output: ...".
bool finish_standard_output(std::string* error);

#endif  // ROUTER_CLI_H_
