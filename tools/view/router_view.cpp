// router-view problem.txt report.txt|- [-o view.html|-] [--biogram DIR]
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "output_file.h"
#include "parser.h"
#include "report.h"
#include "result_json.h"
#include "view.h"

namespace {

// An input that cannot be read or an output that cannot be written; bad usage is EXIT_USAGE.
const int EXIT_FAILED = 1;

// Serves both the help text and the message for a missing operand.
const char* const USAGE = "router-view problem.txt report.txt|- [-o view.html|-] [--biogram DIR]";

// One logical line per paragraph or table row: --help wraps them to the width it prints at.
const char* const FOOTER =
    "Without -o or --biogram the page goes to standard output. \"-\" reads the report from "
    "standard input (or the problem file, when the report is a file). The report may also be "
    "router's JSON result (router --json), which gives the same page. A fault in a line of the "
    "problem file or the report is named as compilers name it, \"chip.txt:10: expected "
    "\\\"NUMNETS:\\\"\".\n"
    "\n"
    "Exit status:\n"
    "  0  the page and the BioGram files are written\n"
    "  1  an input cannot be read (a missing or malformed problem file or report), the report "
    "does not fit the problem, or an output cannot be written\n"
    "  2  bad usage";

// Hands the status back so that a caller can report and leave in one return statement. It adds the
// program name itself, so messages that already carry it are printed directly instead.
int fail(const std::string& message, int status = EXIT_FAILED) {
  std::cerr << "router-view: " << message << std::endl;
  return status;
}

// The text report or router's JSON result, whichever the input holds; false with the line that
// names the fault in *error.
bool read_router_report(const std::string& path, const Chip& chip, Report* report,
                        std::string* error) {
  // Stays unopened when the report comes from standard input; the call below then reads std::cin.
  std::ifstream file;
  if (!cli_is_stdio(path)) {
    file.open(path);
    if (!file) {
      *error = "router-view: cannot open '" + path + "': " + strerror(errno);
      return false;
    }
  }
  if (read_any_report(cli_is_stdio(path) ? std::cin : file, chip, report, error)) return true;
  *error = cli_input_fault("router-view", "report", path, *error);
  return false;
}

// Writes the page into the file at path, or to standard output for "-".
bool write_page(const std::string& path, const Chip& chip, const Report& report,
                const std::string& problem_name, std::string* error) {
  if (cli_is_stdio(path)) {
    write_view_html(std::cout, chip, report, problem_name);
    return true;  // finish_standard_output tells whether it arrived
  }
  // The page is built completely in memory first, so the file is written by a single call.
  std::ostringstream page;
  write_view_html(page, chip, report, problem_name);
  return write_file_atomically(path, page.str(), error);
}

// The BioGram file of each solved subproblem, in dir_name.
std::vector<std::string> biogram_files(const std::string& dir_name, const std::string& problem_path,
                                       const Report& report) {
  namespace fs = std::filesystem;
  // Standard input has no file name to borrow, so its files are called stdin_sp1.bio and so on. A
  // problem file dir/chip.txt gives chip_sp1.bio.
  const std::string stem =
      cli_is_stdio(problem_path) ? "stdin" : fs::path(problem_path).stem().string();
  std::vector<std::string> files;
  for (const ReportSubproblem& sp : report.subproblems) {
    // write_biograms pairs these names with subproblems by position, so both must skip the same
    // ones.
    if (sp.solved) {
      files.push_back(
          (fs::path(dir_name) / (stem + "_sp" + std::to_string(sp.id) + ".bio")).string());
    }
  }
  return files;
}

// Works in three passes: make the directory, look for obstacles in all solved subproblems, then
// write one file for each.
bool write_biograms(const std::string& dir_name, const std::string& problem_path, const Chip& chip,
                    const Report& report, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path dir(dir_name);
  std::error_code ec;
  fs::create_directories(dir, ec);
  // An existing directory is no error for create_directories. The second test fills ec again, so
  // the message gives a system reason only when there is one.
  if (ec || !fs::is_directory(dir, ec)) {
    *error = "cannot create directory '" + dir.string() + "'" +
             (ec ? ": " + ec.message() : std::string());
    return false;
  }
  // Check everything first, so that a bad subproblem leaves no partial set behind.
  for (const ReportSubproblem& sp : report.subproblems) {
    if (!sp.solved) continue;
    const std::string obstacle = biogram_obstacle(chip, sp);
    if (!obstacle.empty()) {
      *error = "cannot write BioGram: " + obstacle;
      return false;
    }
  }
  // The names follow the solved subproblems in report order, and next advances only for those. If
  // 1 and 3 are solved and 2 failed, files[1] belongs to subproblem 3.
  const std::vector<std::string> files = biogram_files(dir_name, problem_path, report);
  size_t next = 0;
  for (const ReportSubproblem& sp : report.subproblems) {
    if (!sp.solved) continue;
    std::ostringstream text;
    write_biogram(text, chip, sp, problem_path);
    if (!write_file_atomically(files[next++], text.str(), error)) return false;
  }
  return true;
}

// The problem file and the report, by the files they were read from.
std::vector<InputFile> inputs_of(const std::string& problem_path, const std::string& report_path) {
  std::vector<InputFile> inputs;
  for (const auto& [what, path] : {std::make_pair("the problem file", problem_path),
                                   std::make_pair("the report", report_path)}) {
    InputFile input;
    input.what = what;
    // Taking the identity from the descriptor lets a file redirected into standard input be
    // compared with the outputs as well.
    input.identity =
        cli_is_stdio(path) ? identity_of_descriptor(STDIN_FILENO) : identity_of_path(path);
    inputs.push_back(input);
  }
  return inputs;
}

// Why an output would replace an input (by identity, so that a link or another spelling of its
// path counts too), or "".
std::string output_over_input(const std::vector<InputFile>& inputs, const std::string& html_out,
                              const std::vector<std::string>& biograms) {
  std::vector<std::string> outputs = biograms;
  // Neither an empty name nor "-" stands for a file the page would replace, so both are left out.
  // The page goes in front and is therefore reported before a BioGram file.
  if (!html_out.empty() && !cli_is_stdio(html_out)) outputs.insert(outputs.begin(), html_out);
  for (const std::string& output : outputs) {
    const InputFile* input = input_at(inputs, output);
    if (input != nullptr) {
      // The output's name decides which option the message tells the user to change.
      return "'" + output + "' is " + input->what + "; it would be written over (choose another " +
             (output == html_out ? "-o file" : "--biogram directory") + ")";
    }
  }
  return "";
}

// Checks the command line, loads the problem, reads the report against it, and compares the two
// before writing. The page is written before the BioGram files, so an obstacle found in
// write_biograms is reported when the page is already out.
int run(int argc, char** argv) {
  CLI::App app(
      "Writes one self-contained HTML page of a routing (the array, every droplet step by step, "
      "line values, actuated electrodes and router-check's verdict), and BioGram files for the "
      "BioViz visualiser.",
      "router-view");
  cli_init(&app, USAGE, FOOTER);
  std::string html_out;
  std::string biogram_dir;
  app.add_option("-o,--output", html_out, "write the page to this file (\"-\": standard output)");
  app.add_option("--biogram", biogram_dir, "write one .bio file per solved subproblem here");
  std::vector<std::string> operands;
  std::string error;
  switch (cli_parse(&app, argc, argv, CLI_UNKNOWN_REFUSED, &operands, &error)) {
    case CLI_PRINTED:
      // Text such as the help also goes to standard output, so a failure to deliver it ends with
      // status 1 instead of 0.
      return finish_standard_output(&error) ? 0 : fail(error);
    case CLI_USAGE_ERROR:
      return fail(error, EXIT_USAGE);
    case CLI_GO_ON:
      break;
  }
  if (operands.size() < 2) {
    // No operand at all means the problem file is missing; a single one is taken as the problem
    // file, so the report is missing.
    return fail(
        std::string(operands.empty() ? "no problem file" : "no report") + "; usage: " + USAGE,
        EXIT_USAGE);
  }
  if (operands.size() > 2) return fail("unexpected operand '" + operands[2] + "'", EXIT_USAGE);
  // The count tells an option given with an empty value from one not given. Without this test, an
  // empty -o alone would fall through to the default and send the page to standard output.
  if (app.count("-o") > 0 && html_out.empty()) return fail("-o expects a file name", EXIT_USAGE);
  if (app.count("--biogram") > 0 && biogram_dir.empty()) {
    return fail("--biogram expects a directory", EXIT_USAGE);
  }
  const std::string& problem_path = operands[0];
  const std::string& report_path = operands[1];
  // Both would read the same stream, and the first reader would use up what the second needs.
  if (cli_is_stdio(problem_path) && cli_is_stdio(report_path)) {
    return fail("the problem file and the report cannot both be standard input", EXIT_USAGE);
  }
  // Without any output named, the page goes to standard output.
  if (html_out.empty() && biogram_dir.empty()) html_out = "-";

  std::unique_ptr<Chip> chip(new Chip());
  // The problem must be loaded first, because the report is read with the chip at hand.
  if (!load_problem(problem_path, chip.get(), &error)) {
    std::cerr << cli_input_fault("router-view", "", problem_path, error) << std::endl;
    return EXIT_FAILED;
  }
  Report report;
  if (!read_router_report(report_path, *chip, &report, &error)) {
    // read_router_report has already put the program name into the message, so fail would add it
    // twice.
    std::cerr << error << std::endl;
    return EXIT_FAILED;
  }
  // Later code indexes by subproblem id, net and path without testing again. This call establishes
  // that ids are in range and unique, and that each solved subproblem has T steps, one path for a
  // net of two pins and two for any other.
  const std::string mismatch = report_mismatch(*chip, report);
  if (!mismatch.empty()) return fail("report does not fit the problem: " + mismatch);
  // Must come before the first write. It uses the same biogram_files as write_biograms, so the
  // names compared are the names written.
  const std::string over =
      output_over_input(inputs_of(problem_path, report_path), html_out,
                        biogram_dir.empty() ? std::vector<std::string>()
                                            : biogram_files(biogram_dir, problem_path, report));
  if (!over.empty()) return fail(over);
  if (!html_out.empty() && !write_page(html_out, *chip, report, problem_path, &error)) {
    return fail(error);
  }
  if (!biogram_dir.empty() && !write_biograms(biogram_dir, problem_path, *chip, report, &error)) {
    return fail(error);
  }
  // Comes last because write_page reports success for "-" without knowing whether the text
  // arrived.
  if (!finish_standard_output(&error)) return fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Running out of memory anywhere in run becomes a message and status 1 instead of an abort.
    return fail("out of memory");
  }
}
