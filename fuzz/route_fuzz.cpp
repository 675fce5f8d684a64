// Whole runs on small problems: the bytes become a problem file, a fresh router solves every
// subproblem of it, and the report it printed is checked against the chip's rules by the
// independent checker. A run may end with "Error: route failed!"; any other fatal end, a crash,
// a failed assertion, a broken rule in a solved subproblem (of a loose problem: one that its
// odd pins do not explain), or a subproblem that comes out differently after another one is a
// finding.
//
// FUZZ_DUMP=<file> writes the decoded problem file there (to turn an input into a test case).
// FUZZ_KNOWN=check-<kind>,... steps over broken rules of those kinds (names as router-check
// prints them) while they are reported and not yet mended.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "Router.h"
#include "check.h"
#include "fuzz_support.h"
#include "problem_decode.h"
#include "report.h"

namespace {

void dump_problem(const std::string& text) {
  const char* path = getenv("FUZZ_DUMP");
  if (path == nullptr || *path == '\0') return;
  FILE* file = fopen(path, "w");
  if (file == nullptr) return;
  fputs(text.c_str(), file);
  fclose(file);
}

// What one run left behind.
struct Run {
  std::unique_ptr<Router> router;
  bool finished = false;  // false: a route failed, which ends a run
  std::string out;
  std::string err;  // the warnings and give-up reasons; the fatal message is not in it
};

// A fresh router reads the problem and solves subproblem `id` (-1 all) as the command line
// does, with the generator seeded and both output streams captured.
void run_router(const DecodedProblem& problem, int id, Run* run) {
  run->router.reset(new Router());
  Router* const router = run->router.get();
  std::unique_ptr<Chip> chip(new Chip());
  if (!parse_bytes(problem.text.data(), problem.text.size(), chip.get())) {
    finding("the reader rejects a decoded problem", problem.text);
  }
  router->set_chip(*chip);
  router->seed_random(problem.seed);
  std::ostringstream out_stream;
  std::ostringstream err_stream;
  router->set_streams(&out_stream, &err_stream);
  const int first = id == -1 ? 1 : id;
  const int last = id == -1 ? router->chip.num_subproblems : id;
  run->finished = true;
  for (int k = first; k <= last && run->finished; ++k) {
    if (!router->check_request(k).empty()) finding("a decoded subproblem cannot be requested");
    const RouteResult result = router->solve_subproblem(k);
    run->finished = result.solved;
  }
  run->out = out_stream.str();
  run->err = err_stream.str();
}

// A loose problem may place a pin in a block, where a droplet whose source is its target waits
// (the destination test does not look at blocks), and may start two droplets side by side,
// which step 1 compares with step 0. Every other rule holds for any problem the reader accepts.
bool caused_by_loose_input(const Violation& v) {
  return v.kind == V_BLOCKED || (v.kind == V_FLUIDIC && v.t == 1);
}

// The violations that count as findings, one line each.
std::string violation_lines(const CheckResult& result, bool sensible) {
  std::string lines;
  for (const Violation& v : result.violations) {
    if (!sensible && caused_by_loose_input(v)) continue;
    const char* const kind = violation_kind_name(v.kind);
    const std::string tag = std::string("check-") + (kind != nullptr ? kind : "?");
    if (!known_finding(tag.c_str())) lines += v.text + "\n";
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DecodedProblem* const problem = new DecodedProblem();
  decode_problem(data, size, problem);
  dump_problem(problem->text);

  Run run;
  run_router(*problem, -1, &run);

  Report report;
  std::string error;
  std::istringstream report_in(run.out);
  if (!read_report(report_in, run.router->chip, &report, &error)) {
    finding("the report does not read back: " + error, problem->text);
  }
  const int solved_all = run.router->chip.num_subproblems;
  if (report.route_failed == run.finished ||
      (run.finished && static_cast<int>(report.subproblems.size()) != solved_all)) {
    finding("the report's subproblems do not match how the run ended", problem->text);
  }
  for (const ReportSubproblem& sub : report.subproblems) {
    if (!sub.solved) continue;
    const std::string lines =
        violation_lines(check_subproblem(run.router->chip, sub.id, sub), problem->sensible);
    if (lines.empty()) continue;
    finding("a solved subproblem breaks the rules (seed " + std::to_string(problem->seed) + ")\n" +
                lines,
            problem->text);
  }

  // Nothing of one subproblem may carry over into the next: when the first drew nothing from
  // rand (no rip-up), the second prints the same whether it is solved after it or alone.
  if (report.subproblems.size() == 2 && report.subproblems[0].solved &&
      report.subproblems[0].ripups == 0) {
    const std::string banner = "--- Solving subproblem [2] ---";
    Run alone;
    run_router(*problem, 2, &alone);
    const size_t at = run.out.find(banner);
    if (at == std::string::npos || run.out.compare(at, std::string::npos, alone.out) != 0 ||
        run.finished != alone.finished) {
      finding("subproblem 2 solved after subproblem 1 differs from subproblem 2 solved alone",
              problem->text);
    }
  }
  return 0;
}
