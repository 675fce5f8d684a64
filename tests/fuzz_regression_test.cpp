// Inputs that the fuzz targets (fuzz/) found, each as the smallest file that shows the fault,
// run through the real binary: a file the reader must refuse, and runs whose report must obey
// the chip's rules as the independent checker reads them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "check.h"
#include "parser.h"
#include "report.h"
#include "test_support.h"

namespace {

std::string case_path(const std::string& name) {
  return std::string(ROUTER_SOURCE_DIR) + "/tests/fuzz_regression/" + name;
}

struct RunOutput {
  int status = -1;
  std::string out;
  std::string err;
};

RunOutput run_router(const std::string& problem, unsigned seed) {
  char dir[] = "/tmp/fuzz_regression_XXXXXX";
  if (mkdtemp(dir) == nullptr) return RunOutput();
  const std::string out_path = std::string(dir) + "/out";
  const std::string err_path = std::string(dir) + "/err";
  const std::string command = "ROUTER_SEED=" + std::to_string(seed) + " timeout 120 '" +
                              ROUTER_BINARY + "' '" + problem + "' >'" + out_path + "' 2>'" +
                              err_path + "'";
  RunOutput run;
  const int raw = system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = file_text(out_path);
  run.err = file_text(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  rmdir(dir);
  return run;
}

// A file the reader accepted although it breaks the format; it must end with exit status 1
// and one line on standard error, before anything is routed.
TEST(FuzzRegressionTest, ReaderRefusesWithOneLine) {
  struct Case {
    const char* file;
    const char* what;
    const char* message_start;
  } cases[] = {
      // A NUL byte was taken into a name and cut it short: "NET \0n0" stored an empty name.
      {"nul_in_name.txt", "NUL byte at the start of a net name", "Error: line 9: "},
  };
  for (const Case& c : cases) {
    const RunOutput run = run_router(case_path(c.file), 1);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err.compare(0, strlen(c.message_start), c.message_start), 0)
        << c.what << ": " << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.what << ": not one line: " << run.err;
  }
}

// Valid problems whose solved subproblems broke a rule. A run may still end with a route
// failure; whatever it solved must pass the checker.
TEST(FuzzRegressionTest, SolvedSubproblemsObeyTheRules) {
  struct Case {
    const char* file;
    unsigned seed;
    const char* what;
  } cases[] = {
      // The droplet was routed through the waste reservoir on its way to another target: a
      // droplet that reaches the reservoir leaves the array.
      {"waste_transit.txt", 1, "path through the waste reservoir"},
      // Net 0's first droplet starts on the target, steps onto its partner's cell at step 1 and
      // returns with it at step 2, so the merge record of step 1 is where it really was: read
      // as a record, the droplet appears to wait on (1,0) next to net 1 and beside an
      // electrode actuated for nobody.
      {"merge_record_real.txt", 1, "merge record on the droplet's real cell"},
      // Net 2's droplet from (1,2) starts on its target and waits there; its record of step 1
      // shows its partner's cell (1,1). Nets 0 and 1 start on the reservoir next to (1,2) and
      // drain at step 0, yet were counted as its neighbours at step 0, so that a step aside to
      // (2,2), with no electrode actuated there, was read as its cell.
      {"merge_record_drained.txt", 1, "merge record beside droplets drained before it"},
  };
  for (const Case& c : cases) {
    const std::string path = case_path(c.file);
    const RunOutput run = run_router(path, c.seed);
    const bool failed_cleanly =
        run.status == 1 && run.err.size() >= 21 &&
        run.err.compare(run.err.size() - 21, 21, "Error: route failed!\n") == 0;
    ASSERT_TRUE(run.status == 0 || failed_cleanly)
        << c.what << ": status " << run.status << ", stderr: " << run.err;

    static Chip chip;
    std::string err;
    ASSERT_TRUE(read_problem_file(path, &chip, &err)) << c.what << ": " << err;

    Report report;
    std::string error;
    std::istringstream out(run.out);
    ASSERT_TRUE(read_report(out, chip, &report, &error)) << c.what << ": " << error;
    for (const ReportSubproblem& sub : report.subproblems) {
      if (!sub.solved) continue;
      const CheckResult result = check_subproblem(chip, sub.id, sub);
      std::string lines;
      for (const Violation& v : result.violations) lines += v.text + "\n";
      EXPECT_TRUE(result.violations.empty()) << c.what << ":\n" << lines;
    }
  }
}

}  // namespace
