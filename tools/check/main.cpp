// router-check: checks router's output against the problem it was run on.
//
//   router-check problem.txt [report.txt | -] [subproblem id ...] [--json] [--allow-waste-transit]
//
// The exit status tells in one number whether every requested subproblem is solved and obeys
// every rule (0), and otherwise what went wrong; see the statuses in --help.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "check.h"
#include "cli.h"
#include "parser.h"
#include "report.h"
#include "result_json.h"

namespace {

// Bad usage, unreadable input and output that did not reach its reader.
const int EXIT_NOT_CHECKED = EXIT_USAGE;

const char* const USAGE =
    "router-check problem.txt [report.txt | -] [subproblem id ...] [--json] "
    "[--allow-waste-transit]";

// One logical line per paragraph or table row: --help wraps them to the width it prints at.
const char* const FOOTER =
    "The report is read from standard input when it is omitted or \"-\" (the problem file may "
    "be \"-\" instead); a report omitted while standard input is a terminal is a usage error. A "
    "second operand of plain digits is a subproblem id. Without ids every subproblem of the "
    "problem file is requested, as router solves them without an id; name the id that router "
    "was given. Capture router's standard error too (2>&1) so that a failed run reads as one: "
    "without its \"Error: route failed!\" line the report is cut off. The report may also be "
    "router's JSON result (router --json), which gives the same verdict. A fault in a line of "
    "the problem file or the report is named as compilers name it, \"chip.txt:10: expected "
    "\\\"NUMNETS:\\\"\".\n"
    "\n"
    "The statuses are verdicts: every fault of an input or an output is 2, so that 1 always "
    "means a broken rule.\n"
    "\n"
    "Exit status:\n"
    "  0  every requested subproblem is solved and obeys every rule\n"
    "  1  a rule is broken in a solved subproblem\n"
    "  2  bad usage, an input that cannot be read (a missing or malformed problem file or "
    "report), or output that cannot be written\n"
    "  3  the run failed (\"Error: route failed!\") before solving every requested subproblem; "
    "what it solved obeys the rules\n"
    "  4  the report is empty, cut off or lacks a requested subproblem; what it holds obeys the "
    "rules";

int not_checked(const std::string& message) {
  std::cerr << "router-check: " << message << std::endl;
  return EXIT_NOT_CHECKED;
}

int input_fault(const std::string& what, const std::string& path, const std::string& message) {
  std::cerr << cli_input_fault("router-check", what, path, message) << std::endl;
  return EXIT_NOT_CHECKED;
}

int run(int argc, char** argv) {
  CLI::App app(
      "Checks router's report against the chip's physical rules: paths, droplet spacing and "
      "electrode actuation; prints every broken rule and the routing's statistics.",
      "router-check");
  cli_init(&app, USAGE, FOOTER);
  bool json = false;
  bool allow_waste_transit = false;
  app.add_flag("--json", json, "print the verdict, violations and statistics as one JSON object");
  app.add_flag("--allow-waste-transit", allow_waste_transit,
               "a droplet that passes over the waste reservoir on its way elsewhere is a note, "
               "not a broken rule");
  std::vector<std::string> operands;
  std::string error;
  switch (cli_parse(&app, argc, argv, CLI_UNKNOWN_REFUSED, &operands, &error)) {
    case CLI_PRINTED:
      return finish_standard_output(&error) ? 0 : not_checked(error);
    case CLI_USAGE_ERROR:
      return not_checked(error);
    case CLI_GO_ON:
      break;
  }
  if (operands.empty()) return not_checked(std::string("no problem file; usage: ") + USAGE);
  const std::string problem_path = operands[0];
  std::string report_path = "-";
  size_t next = 1;
  const bool report_given = next < operands.size() && !cli_plain_digits(operands[next]);
  if (report_given) report_path = operands[next++];
  if (cli_is_stdio(problem_path) && cli_is_stdio(report_path)) {
    return not_checked("the problem file and the report cannot both be standard input");
  }
  // On a terminal an omitted report is a forgotten operand, not a report to be typed in; one
  // asked for with "-" is read, and the user is told what the wait is for.
  if (isatty(STDIN_FILENO) && (cli_is_stdio(problem_path) || cli_is_stdio(report_path))) {
    if (!report_given) {
      return not_checked(std::string("no report, and standard input is a terminal: give the "
                                     "report file, or \"-\" to type it in; usage: ") +
                         USAGE);
    }
    std::cerr << "router-check: reading the "
              << (cli_is_stdio(problem_path) ? "problem file" : "report")
              << " from the terminal; end it with Ctrl-D" << std::endl;
  }

  std::unique_ptr<Chip> chip(new Chip());
  if (!load_problem(problem_path, chip.get(), &error)) return input_fault("", problem_path, error);

  std::vector<int> ids;
  for (; next < operands.size(); ++next) {
    int id = 0;
    if (!cli_subproblem_id(operands[next], chip->num_subproblems, &id, &error)) {
      return not_checked(error);
    }
    bool seen = false;
    for (int other : ids) seen = seen || other == id;
    if (!seen) ids.push_back(id);
  }

  Report report;
  bool report_ok = false;
  if (cli_is_stdio(report_path)) {
    report_ok = read_any_report(std::cin, *chip, &report, &error);
  } else {
    std::ifstream in(report_path);
    if (!in) return not_checked("cannot open '" + report_path + "': " + strerror(errno));
    report_ok = read_any_report(in, *chip, &report, &error);
  }
  // A text report's fault names its line; a JSON result's names its member.
  if (!report_ok) return input_fault("report", report_path, error);
  const std::string mismatch = report_ids_mismatch(*chip, report);
  if (!mismatch.empty()) return not_checked(mismatch);

  CheckOptions options;
  options.waste_transit_is_violation = !allow_waste_transit;
  const std::vector<CheckResult> results = check_report(*chip, report, ids, options);
  if (json) {
    std::cout << results_to_json(results, report)
                     .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
              << "\n";
  } else {
    std::cout << results_to_text(results, report);
  }
  if (!finish_standard_output(&error)) return not_checked(error);
  return verdict_of(results);
}

}  // namespace

int main(int argc, char** argv) {
  // The readers hold what they read within bounds; a machine short of memory even for that
  // gets a message, not an abort.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return not_checked("out of memory");
  }
}
