/*
 * Carries out a router command: takes options and operands apart, loads the problem and solves it
 * in one of two ways. When no mode is chosen, the Router that read the file does the whole run;
 * otherwise the wanted subproblem ids are collected and handed to run_request, whose result
 * becomes the exit status. Numeric options arrive as strings and are converted after the parse,
 * where their ranges and combinations are checked. The router is seeded before it reads the file,
 * and both ways finish standard output last, since a failure there makes the status 1.
 */
#include "router_cli.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "Router.h"
#include "candidates.h"
#include "util.h"

namespace {

const char* const USAGE = "router [options] filename [subproblem id]";

const char* const OPERANDS =
    "filename is the problem file. subproblem id names one subproblem by its position in the\n"
    "file (1, 2, ...), read as C's atoi reads it; without it, with -1, or with more than two\n"
    "operands every subproblem is solved in file order. Options may stand anywhere; \"--\" ends\n"
    "them.\n";

// Has no line end of its own, unlike OPERANDS, because it closes the help text.
const char* const ENVIRONMENT_AND_STATUS =
    "Environment:\n"
    "  ROUTER_SEED  a decimal number from 0 to 4294967295 seeds the rip-up choice, so that\n"
    "               runs repeat; unset or empty, the calendar time is used.\n"
    "\n"
    "Exit status:\n"
    "  0  every requested subproblem was solved (or the file has none)\n"
    "  1  a fatal error: bad command line or ROUTER_SEED, unreadable or malformed file,\n"
    "     subproblem id out of bound, a net that cannot be routed, output that could not be\n"
    "     written";

// The problem file's output could not be written: one line, and the run ends with status 1.
int output_lost(const std::string& error) {
  fprintf(stderr, "Error: %s\n", error.c_str());
  fflush(stderr);
  return 1;
}

// The threads of a run that gives no -j: every core of the machine.
int default_jobs() {
  // hardware_concurrency gives 0 when the number of cores cannot be told; one thread is used then.
  // The cap is the same MAX_JOBS that bounds -j.
  const unsigned int cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores < MAX_JOBS ? cores : MAX_JOBS);
}

// The candidate table as --help lists it, each description wrapped under its own column.
std::string candidates_help() {
  const size_t indent = 9;
  const size_t width = 92;
  std::string text =
      "Candidates of --quality, by number (all but 0 draw from seeds of their own):\n";
  for (const CandidateListing& row : candidate_listing()) {
    std::string line = "  " + row.numbers;
    // Pads the numbers to the description's column: "  0" gets six blanks. resize would also cut,
    // so numbers longer than seven characters would lose their end.
    line.resize(indent, ' ');
    size_t at = 0;
    while (at < row.description.size()) {
      size_t end = row.description.size();
      // Breaks only when the rest does not fit. After a 9 character indent 83 columns remain, so
      // the last blank at or before at + 83 is taken and the line stays within 92.
      if (line.size() + end - at > width) {
        end = row.description.rfind(' ', at + (width - line.size()));
        // With no blank to break at, the whole rest goes on this line, however long, so the loop
        // still moves forward.
        if (end == std::string::npos || end <= at) end = row.description.size();
      }
      line += row.description.substr(at, end - at);
      text += line + "\n";
      line.assign(indent, ' ');
      // Steps over the blank at the break, which would otherwise shift the next line by one
      // column.
      at = end < row.description.size() ? end + 1 : end;
    }
  }
  return text;
}

// The numbers of --candidates: a comma-separated list of distinct candidates, candidate 0 only
// first (the first candidate keeps the run's sequence of draws, which only candidate 0 uses).
bool read_candidates(const std::string& text, std::vector<int>* numbers, std::string* error) {
  // Numbers are appended as they are read, so after a fault the list holds those before it and is
  // of use only on true.
  size_t at = 0;
  while (true) {
    const size_t comma = text.find(',', at);
    // The second argument of substr is a length: in "0,3,12", at = 2 and comma = 3 give "3". After
    // a trailing comma at equals the text's size, where substr still yields an empty item instead
    // of throwing.
    const std::string item =
        text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    int number = 0;
    if (!cli_int("--candidates", item, 0, candidate_count() - 1, &number, error)) return false;
    if (std::find(numbers->begin(), numbers->end(), number) != numbers->end()) {
      *error = "--candidates names candidate " + item + " twice";
      return false;
    }
    // A list that already has entries means 0 is not first: "0,3" passes and "3,0" stops here,
    // while "0,0" is caught by the test for repeats above.
    if (number == 0 && !numbers->empty()) {
      *error = "--candidates takes candidate 0 only as the first";
      return false;
    }
    numbers->push_back(number);
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

}  // namespace

// Returns CLI_GO_ON only when each value given has passed its check. After a usage error options
// may be partly filled.
CliOutcome read_router_options(int argc, char** argv, RouterOptions* options, std::string* error) {
  CLI::App app(
      "router plans droplet movements on a digital microfluidic biochip whose electrodes are\n"
      "driven through shared row and column lines: every droplet's path and every step's line\n"
      "values, written to standard output.",
      "router");
  // OPERANDS and the candidate table both end in a line end, so each added "\n" makes a blank line
  // between the parts.
  cli_init(&app, USAGE,
           std::string(OPERANDS) + "\n" + candidates_help() + "\n" + ENVIRONMENT_AND_STATUS);
  // Must be a reference: the flags are bound to its fields and written during the parse, so a copy
  // would lose them.
  RunRequest& run = options->run;
  app.add_flag("--keep-going", run.keep_going,
               "A subproblem that fails is reported on standard error and the run goes on; a "
               "summary line ends it, and the status is 1 if any failed.");
  app.add_flag("--json", run.json,
               "Write one JSON document (docs/result.schema.json) on standard output in place of "
               "the progress lines and reports: every requested subproblem with its status, each "
               "droplet's real cell at every step, the merge as its own field, arrivals, line "
               "values, actuated electrodes, rip-ups and router-check's statistics. Standard "
               "error is as without it.");
  // Strings rather than numbers, so that emptiness tells an option that was not given and cli_int
  // can check the range afterwards.
  std::string quality;
  std::string jobs;
  app.add_option("--quality", quality,
                 "Try each subproblem with candidates 0 to K - 1 of the table below (candidate 0 "
                 "is the specified run; the others scale the conflict budgets, reorder the nets, "
                 "learn congestion from failed searches or draw from seeds of their own) and "
                 "keep the best: solved first, then the earliest latest arrival, average "
                 "arrival, fewest cells; never one worse than candidate 0. Standard output is "
                 "what the kept candidate prints; one line on standard error names it. K from 1 "
                 "to " +
                     std::to_string(candidate_count()) + ".")
      ->type_name("K");
  std::string candidates;
  app.add_option("--candidates", candidates,
                 "Try each subproblem with exactly the candidates of the table below that LIST "
                 "names, numbers separated by commas, none twice, and keep the best as --quality "
                 "does; the first takes candidate 0's place, and candidate 0 may only stand "
                 "first. Not with --quality.")
      ->type_name("LIST");
  app.add_option("-j,--jobs", jobs,
                 "Solve subproblems and candidates in N threads (default: the machine's cores "
                 "when --keep-going, --quality, --candidates or --json is given, else 1). The "
                 "output is the same for every N.")
      ->type_name("N");
  // The bound variables get their values in this call, so the checks on them have to come after
  // it.
  const CliOutcome outcome = cli_parse(&app, argc, argv, true, &options->operands, error);
  if (outcome != CLI_GO_ON) return outcome;
  if (!quality.empty() &&
      !cli_int("--quality", quality, 1, candidate_count(), &run.quality, error)) {
    return CLI_USAGE_ERROR;
  }
  if (!candidates.empty()) {
    if (!quality.empty()) {
      *error = "--quality and --candidates exclude each other";
      return CLI_USAGE_ERROR;
    }
    if (!read_candidates(candidates, &run.candidates, error)) return CLI_USAGE_ERROR;
    // quality holds the number of candidates with either option; a list of three gives 3.
    run.quality = static_cast<int>(run.candidates.size());
  }
  // Lets router_main tell a chosen thread count from the default in run.jobs.
  options->jobs_given = !jobs.empty();
  if (options->jobs_given && !cli_int("--jobs", jobs, 1, MAX_JOBS, &run.jobs, error)) {
    return CLI_USAGE_ERROR;
  }
  return CLI_GO_ON;
}

int router_main(int argc, char** argv) {
  RouterOptions options;
  std::string error;
  switch (read_router_options(argc, argv, &options, &error)) {
    case CLI_PRINTED:
      // Help text can fail to reach its destination too, so 0 is returned only once the output is
      // finished.
      return finish_standard_output(&error) ? 0 : output_lost(error);
    case CLI_USAGE_ERROR:
      // _report_exit ends the process, so control does not run on into the next case.
      _report_exit("router", ("Error: " + error).c_str());
    case CLI_GO_ON:
      break;
  }
  // The router's tables make it about a megabyte: it lives on the heap.
  std::unique_ptr<Router> router(new Router());
  std::vector<char*> operands = {argv[0]};
  // These pointers lead into the strings of options.operands, which must stay unchanged while
  // operands is in use.
  for (std::string& operand : options.operands) operands.push_back(&operand[0]);
  operands.push_back(nullptr);
  const unsigned int seed = seed_from_environment();
  router->seed_random(seed);
  // The closing null pointer is not counted, as with a real argv: two operands make four entries
  // and a count of 3.
  router->read_file(static_cast<int>(operands.size()) - 1, operands.data());
  if (!options.any_mode()) {
    router->solve_cmdline();
    // The router is destroyed before the output is finished, so nothing it does at its end can
    // come after the final check.
    router.reset();
    return finish_standard_output(&error) ? 0 : output_lost(error);
  }
  std::vector<int> ids;
  // -1 asks for the whole file, with ids counted from 1; a file without subproblems leaves the
  // list empty.
  if (router->subprob_id == -1) {
    for (int id = 1; id <= router->chip.num_subproblems; ++id) ids.push_back(id);
  } else {
    // An empty answer accepts the request; any other text is the fatal message, given before
    // solving starts.
    const std::string refused = router->check_request(router->subprob_id);
    if (!refused.empty()) _report_exit("router", refused.c_str());
    ids.push_back(router->subprob_id);
  }
  RunRequest& run = options.run;
  // Keeps the -1 of a whole-file request, which ids cannot show: for a file with one subproblem
  // the list is 1 either way.
  run.subproblem = router->subprob_id;
  run.seed = seed;
  if (!options.jobs_given) run.jobs = default_jobs();
  // The chip belongs to the router, so the router may be released only after this call returns.
  const int status = run_request(router->chip, ids, run, std::cout, std::cerr);
  router.reset();
  // Lost output overrides the status, even when every subproblem was solved.
  if (!finish_standard_output(&error)) return output_lost(error);
  return status;
}
