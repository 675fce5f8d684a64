// Whole runs on small problems: the bytes become a problem file, a fresh router solves every
// subproblem of it, and the report it printed is checked against the chip's rules by the
// independent checker. A run may end with "Error: route failed!"; any other fatal end, a crash,
// a failed assertion or a broken rule in a solved subproblem of a sensible problem is a finding.
//
// FUZZ_DUMP=<file> writes the decoded problem file there (to turn an input into a test case).
// FUZZ_KNOWN=check-<kind>,... steps over broken rules of those kinds (names as router-check
// prints them) while they are reported and not yet mended.
#include <csetjmp>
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

extern jmp_buf* report_exit_target;

namespace {

void dump_problem(const std::string& text) {
  const char* path = getenv("FUZZ_DUMP");
  if (path == nullptr || *path == '\0') return;
  FILE* file = fopen(path, "w");
  if (file == nullptr) return;
  fputs(text.c_str(), file);
  fclose(file);
}

// Runs solve_cmdline on every subproblem with standard output and standard error captured.
// Returns false when the run ended through the fatal path.
bool run_router(Router* router, std::string* out, std::string* err) {
  std::ostringstream out_stream;
  std::ostringstream err_stream;
  std::streambuf* const old_out = std::cout.rdbuf(out_stream.rdbuf());
  std::streambuf* const old_err = std::cerr.rdbuf(err_stream.rdbuf());
  jmp_buf target;
  volatile bool finished = false;
  report_exit_target = &target;
  if (setjmp(target) == 0) {
    router->solve_cmdline();
    finished = true;
  }
  report_exit_target = nullptr;
  std::cout.rdbuf(old_out);
  std::cerr.rdbuf(old_err);
  // A search left mid-way keeps its nodes in the shared pool.
  if (!finished) GridHeap::free();
  *out = out_stream.str();
  *err = err_stream.str();
  return finished;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DecodedProblem* const problem = new DecodedProblem();
  decode_problem(data, size, problem);
  dump_problem(problem->text);

  std::unique_ptr<Router> router(new Router());
  if (!parse_bytes(problem->text.data(), problem->text.size(), &router->chip)) {
    finding("the reader rejects a decoded problem", problem->text);
  }
  router->input_read = true;
  router->subprob_id = -1;
  srand(problem->seed);
  const int failures_before = tried_time;
  std::string out;
  std::string err;
  const bool finished = run_router(router.get(), &out, &err);
  // "Error: route failed!" is the only fatal end a valid problem may reach; it counts first.
  if (!finished && tried_time == failures_before) {
    finding("fatal end other than a route failure\n" + err, problem->text);
  }

  Report report;
  std::string error;
  std::istringstream report_in(out);
  if (!read_report(report_in, &report, &error)) {
    finding("the report does not read back: " + error, problem->text);
  }
  const int expected =
      finished ? router->chip.num_subproblems : static_cast<int>(report.subproblems.size());
  if (static_cast<int>(report.subproblems.size()) != expected || report.route_failed == finished) {
    finding("the report's subproblems do not match how the run ended", problem->text);
  }
  for (const ReportSubproblem& sub : report.subproblems) {
    if (!sub.solved) continue;
    const CheckResult result = check_subproblem(router->chip, sub.id, sub);
    if (!problem->sensible) continue;
    std::string lines;
    for (const Violation& v : result.violations) {
      const char* const kind = violation_kind_name(v.kind);
      const std::string tag = std::string("check-") + (kind != nullptr ? kind : "?");
      if (!known_finding(tag.c_str())) lines += v.text + "\n";
    }
    if (lines.empty()) continue;
    finding("a solved subproblem breaks the rules (seed " + std::to_string(problem->seed) + ")\n" +
                lines,
            problem->text);
  }
  return 0;
}
