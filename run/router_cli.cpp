/*
 * Reads the command line of the router and runs it. read_router_options declares the options, lets
 * the parser fill strings and flags, and then checks each value into RouterOptions; router_main
 * seeds the router, reads the problem file and takes one of two ways. Without options it calls the
 * router's plain solve; with options it lists the subproblem ids, sets up a progress display where
 * wanted and hands everything to run_request. Both ways end by checking that standard output could
 * be written, and a failure there gives status 1.
 */
#include "router_cli.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Router.h"
#include "candidates.h"
#include "progress_display.h"
#include "report_format.h"
#include "util.h"

namespace {

const char* const USAGE = "router [options] filename [subproblem id]";

// One logical line per paragraph or table row: --help wraps them to the width it prints at.
const char* const OPERANDS =
    "filename is the problem file; in a run with options \"-\" is standard input (without "
    "options it is the file named \"-\", as it always was), and a file whose name starts with "
    "\"--\" is given after \"--\" or as ./--name. subproblem id names one subproblem by its "
    "position in the file (1, 2, ...), read as C's atoi reads it; without it, with -1, or with "
    "more than two operands every subproblem is solved in file order. Options may stand "
    "anywhere; \"--\" ends them. Without options the run is the default one, byte for byte; "
    "any option makes it a run with options, whose standard error also gets the seed when none "
    "was given, and its progress when standard error is a terminal.\n"
    "\n"
    "When subproblems fail, try --quality 8: its candidates solve most dense subproblems that "
    "the default run gives up on. With --keep-going the failure lines and the summary say "
    "so.\n";

const char* const ENVIRONMENT_AND_STATUS =
    "Environment:\n"
    "  ROUTER_SEED  a decimal number from 0 to 4294967295 seeds the rip-up choice, so that runs "
    "repeat; unset or empty, the calendar time is used. --seed N is the same; it wins over "
    "ROUTER_SEED.\n"
    "\n"
    "Files: the JSON schema of --json and the report format are in share/doc/router under the "
    "installation prefix (/usr/local/share/doc/router by default): result.schema.json and "
    "report-format.md.\n"
    "\n"
    "Exit status:\n"
    "  0  every requested subproblem was solved (or the file has none)\n"
    "  1  a fatal error: no filename (the usage line), bad ROUTER_SEED, unreadable or malformed "
    "file, subproblem id out of bound, a net that cannot be routed, output that could not be "
    "written; with --keep-going, a subproblem that failed\n"
    "  2  bad usage of an option: an unknown option, a missing or bad value";

// The problem file's output could not be written: one line, and the run ends with status 1.
int output_lost(const std::string& error) {
  fprintf(stderr, "Error: %s\n", error.c_str());
  fflush(stderr);
  return 1;
}

// A bad option or value: one line, and the run ends with the status of bad usage.
int usage_error(const std::string& error) {
  // Standard output is flushed first, so that what was already printed comes before the error when
  // both go to one place.
  fflush(stdout);
  fprintf(stderr, "Error: %s\n", error.c_str());
  fflush(stderr);
  return EXIT_USAGE;
}

// The threads of a run that gives no -j: every core of the machine.
int default_jobs() {
  const unsigned int cores = std::thread::hardware_concurrency();
  // hardware_concurrency() may return 0 when the count is not known; the run then uses one thread.
  // Larger machines are held to MAX_JOBS, the limit that -j has too.
  return cores == 0 ? 1 : static_cast<int>(cores < MAX_JOBS ? cores : MAX_JOBS);
}

// The candidate table as --help lists it, one row per line.
std::string candidates_help() {
  std::string text =
      "Candidates of --quality, by number (all but 0 draw from seeds of their own):\n";
  for (const CandidateListing& row : candidate_listing()) {
    std::string line = "  " + row.numbers;
    // Pads the numbers so that descriptions line up at column 9, with at least two spaces between:
    // "  0" grows from 3 to 9 characters, and so does "  9-63" from 6. A longer entry pushes its
    // own description to the right.
    line.resize(std::max<size_t>(line.size() + 2, 9), ' ');
    text += line + row.description + "\n";
  }
  return text;
}

// A seed as --seed takes it: plain decimal digits, 0 to 4294967295.
bool read_seed(const std::string& text, unsigned int* seed, std::string* error) {
  if (cli_plain_digits(text) && text.size() <= 20) {
    // stoull throws on a value too large for its type, so a text of more than 11 characters is
    // replaced by a number that is surely above the limit and fails the next test. Leading zeros
    // count towards the length: twelve digits are refused whatever their value.
    const unsigned long long value = std::stoull(text.size() > 11 ? "99999999999" : text);
    if (value <= 4294967295ULL) {
      *seed = static_cast<unsigned int>(value);
      return true;
    }
  }
  *error = "--seed expects a whole number from 0 to 4294967295, got '" + text + "'";
  return false;
}

// Seconds as --time-limit takes them: decimal digits with an optional fraction, above 0.
bool read_seconds(const std::string& text, double* seconds, std::string* error) {
  // Without a dot, find gives npos and substr(0, npos) takes the whole text as the whole part; the
  // fraction then counts as "0".
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? "0" : text.substr(dot + 1);
  // The digits are checked before strtod sees the text, because strtod would also take forms such
  // as "1e3", "0x10", "inf" or a sign. An empty whole part is allowed only with a dot: ".5" gives
  // 0.5, while an empty text is refused.
  if (cli_plain_digits(whole.empty() ? "0" : whole) && cli_plain_digits(fraction) &&
      !(whole.empty() && dot == std::string::npos) && text.size() <= 20) {
    const double value = std::strtod(text.c_str(), nullptr);
    // Zero passes the digit test and is refused here. The output is written only on success, so a
    // refused text leaves the caller's value as it was.
    if (value > 0 && value <= MAX_TIME_LIMIT) {
      *seconds = value;
      return true;
    }
  }
  *error = "--time-limit expects seconds, a number above 0 and up to 1000000, got '" + text + "'";
  return false;
}

// The numbers of --candidates: a comma-separated list of distinct candidates, candidate 0 only
// first (the first candidate keeps the run's sequence of draws, which only candidate 0 uses).
bool read_candidates(const std::string& text, std::vector<int>* numbers, std::string* error) {
  // at is where the current item starts. For "3,64" the first pass reads "3" and moves at to 2;
  // the second finds no further comma, reads "64" and returns.
  size_t at = 0;
  while (true) {
    const size_t comma = text.find(',', at);
    const std::string item =
        text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    int number = 0;
    // The upper bound follows the table, so a new row there is accepted here without a change.
    // After a failure numbers keeps the items read before it; the caller must not use them.
    if (!cli_int("--candidates", item, 0, candidate_count() - 1, &number, error)) return false;
    // A search through the list instead of a sorted set, because the order given matters: the
    // first number takes candidate 0's place.
    if (std::find(numbers->begin(), numbers->end(), number) != numbers->end()) {
      *error = "--candidates names candidate " + item + " twice";
      return false;
    }
    // "0,64" passes and "64,0" is refused. This test needs the list as it stands before the push
    // below.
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

// Flags are bound straight to fields of the request, but options with a value are bound to strings
// and converted after parsing, so that range errors get this program's wording. The checks run in
// a fixed order and the first failure returns, leaving options partly filled: use it only after
// CLI_GO_ON.
CliOutcome read_router_options(int argc, char** argv, RouterOptions* options, std::string* error) {
  CLI::App app(
      "router plans droplet movements on a digital microfluidic biochip whose electrodes are "
      "driven through shared row and column lines: every droplet's path and every step's line "
      "values, written to standard output.",
      "router");
  cli_init(&app, USAGE,
           std::string(OPERANDS) + "\n" + candidates_help() + "\n" + ENVIRONMENT_AND_STATUS);
  // A reference, so the flags bound below write into the caller's options.
  RunRequest& run = options->run;
  app.add_flag("--keep-going", run.keep_going,
               "A subproblem that fails is reported on standard error (with \"try --quality 8\" "
               "where that may help) and the run goes on; a summary line ends it, and the status "
               "is 1 if any failed.");
  app.add_flag("--json", run.json,
               "Write one JSON document (result.schema.json, see Files) on standard output in "
               "place of the progress lines and reports: every requested subproblem with its "
               "status, each droplet's real cell at every step, the merge as its own field, "
               "arrivals, line values, actuated electrodes, rip-ups and router-check's "
               "statistics. Standard error is as without it.");
  // The parser keeps references to these strings and fills them in cli_parse, so they must live in
  // this function and not in a smaller scope.
  std::string quality;
  std::string jobs;
  std::string seed;
  std::string time_limit;
  std::string effort;
  std::string candidates;
  app.add_option("--quality", quality,
                 "Try each subproblem with the first K candidates of the table below in the order " +
                     quality_order_text() +
                     " (candidate 0 is the default run, 64, 65 and 70 to 73 negotiate; the others scale the "
                     "conflict budgets, reorder the nets, learn congestion from failed searches "
                     "or draw from seeds of their own) and "
                 "keep the best: solved first, then the earliest latest arrival, average "
                 "arrival, fewest cells; never one worse than candidate 0 (see --ranking). "
                 "Standard output is what the kept candidate prints; one line on standard error "
                 "names it. K from 1 to " +
                     std::to_string(candidate_count()) + ".")
      ->type_name("K");
  app.add_option("--candidates", candidates,
                 "Try each subproblem with exactly the candidates of the table below that LIST "
                 "names, numbers separated by commas, none twice, and keep the best as --quality "
                 "does; the first takes candidate 0's place, and candidate 0 may only stand "
                 "first. Not with --quality.")
      ->type_name("LIST");
  app.add_option("-j,--jobs", jobs,
                 "Solve subproblems and candidates in N threads, 1 to 256 (default: the "
                 "machine's cores). The output is the same for every N.")
      ->type_name("N");
  app.add_option("--seed", seed,
                 "Seed the rip-up choice with N, 0 to 4294967295, as ROUTER_SEED=N does (the same "
                 "draws). Without either, a run with options names the seed it took from the "
                 "calendar time on standard error (\"seed: ...\"), so that it can be repeated.")
      ->type_name("N");
  app.add_option("--time-limit", time_limit,
                 "Give each subproblem at most S seconds (a decimal number) from the moment its "
                 "turn comes: candidates still running then stop, the best one solved so far is "
                 "kept, and a line \"time limit: subproblem K: ...\" on standard error says that "
                 "its result depends on time, the one exception to runs that repeat byte for "
                 "byte. A subproblem that no candidate solved in time fails.")
      ->type_name("S");
  app.add_option("--effort", effort,
                 "Let each candidate make at most N rip-ups per net of a subproblem, 1 to 1000, "
                 "in place of the default 20: a smaller N gives up sooner on subproblems that "
                 "rip up for long, a larger one tries longer. Counts, never time: runs repeat.")
      ->type_name("N");
  app.add_flag("--own-draws", run.own_draws,
               "Draw each subproblem's rip-up choices from a seed of its own, mixed from the seed "
               "and the subproblem's id, in place of one sequence running through the "
               "subproblems in file order: a different sequence than the default run's, so "
               "subproblems that rip up get other results, but -j solves them all in parallel, "
               "and a subproblem prints the same alone as in the whole file, at any -j.");
  std::string ranking;
  app.add_option("--ranking", ranking,
                 "How --quality chooses: \"nowhere-worse\" (the default) keeps the best "
                 "candidate that is nowhere worse than candidate 0 in latest arrival, average "
                 "arrival and cells; \"plain\" keeps the best by that order alone, so that one "
                 "arriving earlier with more cells wins. Under either, once a candidate has every "
                 "droplet arriving after just the moves from its source to its target, with no "
                 "more cells than that needs, none after it can win and they are not tried.")
      ->type_name("R");
  app.add_flag("--progress", options->progress,
               "Show the progress on standard error even when it is no terminal: a \"progress: "
               "...\" line each time a subproblem is done and every 10 seconds, and a summary. "
               "On a terminal, a run with options shows it on one line without this flag.");
  app.add_flag("--quiet", run.quiet,
               "Leave out the searches' reasons for giving up and the rip-up warnings from "
               "standard error, and the progress line unless --progress is given.");
  // Words that are no options are collected in options->operands. Any outcome but CLI_GO_ON, such
  // as printed help, returns before the values are looked at.
  const CliOutcome outcome =
      cli_parse(&app, argc, argv, CLI_UNKNOWN_SHORT_OPERANDS, &options->operands, error);
  if (outcome != CLI_GO_ON) return outcome;
  for (const CLI::Option* option : app.get_options()) {
    // What counts is that an option was given, not that it changes something: --quality 1 is
    // enough to take router_main off the plain way.
    if (option->count() > 0) options->any_option = true;
  }
  if (!quality.empty() &&
      !cli_int("--quality", quality, 1, candidate_count(), &run.quality, error)) {
    return CLI_USAGE_ERROR;
  }
  if (app.count("--candidates") > 0) {
    // Both options set run.quality, so only one of them may be given.
    if (!quality.empty()) {
      *error = "--quality and --candidates exclude each other";
      return CLI_USAGE_ERROR;
    }
    if (!read_candidates(candidates, &run.candidates, error)) return CLI_USAGE_ERROR;
    // With a list, the number of candidates is its length: --candidates 3,64,70 gives a quality of
    // 3.
    run.quality = static_cast<int>(run.candidates.size());
  }
  // Remembered because the default is not set here: router_main fills in the machine's cores when
  // no -j was given.
  options->jobs_given = !jobs.empty();
  if (options->jobs_given && !cli_int("--jobs", jobs, 1, MAX_JOBS, &run.jobs, error)) {
    return CLI_USAGE_ERROR;
  }
  // count() notices the option whatever its value is. router_main uses the flag to choose between
  // this seed and the environment, and to decide whether the seed is reported.
  options->seed_given = app.count("--seed") > 0;
  if (options->seed_given && !read_seed(seed, &options->seed, error)) return CLI_USAGE_ERROR;
  if (app.count("--time-limit") > 0 && !read_seconds(time_limit, &run.time_limit, error)) {
    return CLI_USAGE_ERROR;
  }
  if (app.count("--effort") > 0 &&
      !cli_int("--effort", effort, 1, MAX_EFFORT, &run.effort, error)) {
    return CLI_USAGE_ERROR;
  }
  if (app.count("--ranking") > 0) {
    if (ranking != "plain" && ranking != "nowhere-worse") {
      *error = "--ranking expects plain or nowhere-worse, got '" + ranking + "'";
      return CLI_USAGE_ERROR;
    }
    // Reached only for the two accepted names, so anything but "plain" is "nowhere-worse" here.
    run.plain_ranking = ranking == "plain";
  }
  return CLI_GO_ON;
}

// The steps depend on their order: options are read before anything else, the random sequence is
// seeded before any solving, the file is read before its subproblems can be listed, and the
// display is destroyed before standard output is checked.
int router_main(int argc, char** argv) {
  RouterOptions options;
  std::string error;
  switch (read_router_options(argc, argv, &options, &error)) {
    case CLI_PRINTED:
      // Even a run that only printed help fails if its text could not be written.
      return finish_standard_output(&error) ? 0 : output_lost(error);
    case CLI_USAGE_ERROR:
      // The command line once took such an argument for a file name: say how to give one.
      if (error.compare(0, 15, "unknown option ") == 0) {
        // Position 15 is just after "unknown option ", so substr(15) is the argument itself: for
        // "unknown option --foo" the hint names ./--foo. The message's wording in the parser and
        // this number have to change together.
        error +=
            " (router --help lists the options; a file of that name is ./" + error.substr(15) + ")";
      }
      return usage_error(error);
    case CLI_GO_ON:
      break;
  }
  // The router's tables make it about a megabyte: it lives on the heap.
  std::unique_ptr<Router> router(new Router());
  // Rebuilds an argument vector without the options, in the form read_file takes: program name,
  // operands, null.
  std::vector<char*> operands = {argv[0]};
  // The pointers lead into the strings of options.operands, so that vector must not be changed or
  // destroyed while they are in use.
  for (std::string& operand : options.operands) operands.push_back(&operand[0]);
  operands.push_back(nullptr);
  // --seed stands for ROUTER_SEED, which is then not read at all.
  const bool seed_from_environment_given =
      getenv("ROUTER_SEED") != nullptr && getenv("ROUTER_SEED")[0] != '\0';
  const unsigned int seed = options.seed_given ? options.seed : seed_from_environment();
  // Seeded before the two ways part, so a plain run and a run with options start from the same
  // sequence for the same seed.
  router->seed_random(seed);
  // The closing null is not counted: with one operand the vector has 3 entries and argc_left is 2.
  const int argc_left = static_cast<int>(operands.size()) - 1;
  // The plain way returns inside this block, so nothing below it, the seed line and the progress
  // display included, can change its output.
  if (!options.any_option) {
    router->read_file(argc_left, operands.data());
    router->solve_cmdline();
    router.reset();
    return finish_standard_output(&error) ? 0 : output_lost(error);
  }
  // Where the plain command line cannot be changed by it, "-" is standard input.
  const bool from_stdin = argc_left > 1 && cli_is_stdio(operands[1]);
  // operands[1] is looked at only when argc_left is above 1, as it is otherwise the closing null.
  // A null stream here means that the operand is not "-".
  router->read_file(argc_left, operands.data(), from_stdin ? stdin : nullptr);
  std::vector<int> ids;
  if (router->subprob_id == -1) {
    // Ids count from 1 up to and including num_subproblems. A file without subproblems leaves the
    // list empty.
    for (int id = 1; id <= router->chip.num_subproblems; ++id) ids.push_back(id);
  } else {
    const std::string refused = router->check_request(router->subprob_id);
    // An empty text from check_request means that the id can be solved; any other text is the
    // reason given when the run ends here.
    if (!refused.empty()) _report_exit("router", refused.c_str());
    ids.push_back(router->subprob_id);
  }
  RunRequest& run = options.run;
  // The option values are already in run; these lines add what only the file, the environment and
  // the machine could tell.
  run.subproblem = router->subprob_id;
  run.seed = seed;
  if (!options.jobs_given) run.jobs = default_jobs();
  // A ROUTER_SEED that is set but empty counts as not given, so the calendar time was used and has
  // to be named for the run to be repeatable.
  if (!options.seed_given && !seed_from_environment_given) {
    const std::string text = std::to_string(seed);
    write_seed(std::cerr, text + " (the calendar time; --seed " + text + " repeats this run)");
  }
  // The progress line goes where a person watches; a log gets it only when asked for.
  const bool terminal = isatty(STDERR_FILENO) != 0;
  std::unique_ptr<ProgressDisplay> progress;
  // --progress wins over --quiet. Without it the display needs a terminal and no --quiet; with it
  // but no terminal, the display writes plain lines.
  if (options.progress || (terminal && !run.quiet)) {
    ProgressDisplay::Settings settings;
    settings.terminal = terminal;
    // The display calls this at each draw, so the line follows a window that is resized during the
    // run.
    settings.width = [] {
      struct winsize size;
      // A failed call or a width of 0 falls back to 80 columns. The braces turn the short count
      // into an int, so that both returns have one type, as the lambda needs.
      if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return int{size.ws_col};
      return 80;
    };
    // Standard output on the same terminal would write over the line: it goes by the display.
    const bool same_terminal = terminal && isatty(STDOUT_FILENO) != 0;
    progress.reset(new ProgressDisplay(std::cerr, same_terminal ? &std::cout : nullptr, settings));
  }
  // err and out may refer to streams that the display owns, so neither may be used after progress
  // is reset.
  std::ostream& err = progress ? progress->diagnostics() : std::cerr;
  // This must stay the same condition as same_terminal above: the display has an output stream
  // only when it was given std::cout, and output() would otherwise go through a null pointer.
  std::ostream& out =
      progress && isatty(STDOUT_FILENO) != 0 && terminal ? progress->output() : std::cout;
  // progress.get() is null when no display was made.
  const int status = run_request(router->chip, ids, run, out, err, progress.get());
  // Destroying the display stops its thread, passes on text still held back and erases the line.
  // It has to happen before standard output is finished, and before output_lost writes to standard
  // error past the display.
  progress.reset();
  router.reset();
  // Lost output takes precedence: the status is then 1 even when run_request reported success.
  if (!finish_standard_output(&error)) return output_lost(error);
  return status;
}
