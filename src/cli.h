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
// [id ...]", printed after "Usage: ") and the text on its operands and statuses for the end of
// --help. Options are added by the tool before cli_parse. --help is wrapped as cli_wrap does
// (the description, the usage, every option's description and the footer), at
// cli_help_width(): the footer is written one logical line per paragraph or table row.
void cli_init(CLI::App* app, const std::string& usage, const std::string& footer);

// The width that --help is wrapped at: the terminal's columns less one when standard output is
// a terminal (at least 39, at most 119), else 79, so that every line fits 80 columns.
int cli_help_width();

// Wraps every line of text at spaces so that no line is longer than width, unless a single word
// is. A line's continuations are indented as its text is: to the column where the text after a
// leading label and two or more spaces starts ("  -j N    Solve ...", "  1  a fatal error"),
// else to its own leading blanks. Text between '[' and ']' is kept on one line where it fits.
std::string cli_wrap(const std::string& text, int width);

enum CliOutcome {
  CLI_GO_ON,        // options read; the operands are ready
  CLI_PRINTED,      // --help or --version was printed; the tool ends with status 0
  CLI_USAGE_ERROR,  // *error names the bad option or value
};

// What cli_parse makes of an argument before "--" that looks like an option (it starts with
// '-' but is neither "-" nor a negative number) and is no option of the app.
enum CliUnknown {
  CLI_UNKNOWN_REFUSED,         // an unknown option, whatever its form
  CLI_UNKNOWN_SHORT_OPERANDS,  // "--name" is an unknown option; "-x" stays an operand (router:
                               // its subproblem id is read as atoi reads it)
};

// Reads the options of argv wherever they stand before "--"; what is not an option becomes an
// operand, in order, as does everything after "--". An unknown option is a usage error, as
// unknown says; *error is then "unknown option <arg>".
CliOutcome cli_parse(CLI::App* app, int argc, char** argv, CliUnknown unknown,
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

// The line that names a fault in an input of a tool: a fault in one of its lines as compilers
// name it ("chip.txt:10: expected \"NUMNETS:\"", see locate_message), any other after the tool's
// name and, when what is given, what the input is ("router-view: report 'r.json': ...").
std::string cli_input_fault(const std::string& tool, const std::string& what,
                            const std::string& path, const std::string& message);

// "-" names standard output (or input) wherever a file operand or -o takes a path.
inline bool cli_is_stdio(const std::string& path) {
  return path == "-";
}

// Flushes and closes standard output and reports whether everything written reached it. A full
// disk, a closed descriptor or a reader that went away (with SIGPIPE ignored) otherwise loses
// output while the status says all went well. *error is "write error on standard output: ...".
bool finish_standard_output(std::string* error);

#endif  // ROUTER_CLI_H_
