// The command line of the real binary: usage, unopenable files, the forms of the subproblem id
// and the ROUTER_SEED variable, each with its exit status and exact messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "candidates.h"
#include "cli.h"
#include "test_support.h"

extern char** environ;

namespace {

struct RunResult {
  int status;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

// Where the child's standard output goes.
enum Output { CAPTURED, DEV_FULL, CLOSED, READER_GONE };

// Runs the router binary in dir with args. seed is the value of ROUTER_SEED; nullptr leaves it
// unset. READER_GONE gives it a pipe whose reader has closed, with SIGPIPE ignored.
RunResult run_router(const std::string& dir, const std::vector<std::string>& args, const char* seed,
                     Output output = CAPTURED) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    if (strncmp(*e, "ROUTER_SEED=", 12) != 0) env_text.push_back(*e);
  }
  if (seed != nullptr) env_text.push_back(std::string("ROUTER_SEED=") + seed);
  std::vector<char*> envp;
  for (std::string& s : env_text) envp.push_back(&s[0]);
  envp.push_back(nullptr);

  std::vector<std::string> argv_text = {ROUTER_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_text) argv.push_back(&s[0]);
  argv.push_back(nullptr);

  const ChildRun child = run_in_child(
      [&] {
        if (chdir(dir.c_str()) != 0) _exit(120);
        if (output == DEV_FULL) {
          const int fd = open("/dev/full", O_WRONLY);
          if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(122);
        } else if (output == CLOSED) {
          close(STDOUT_FILENO);
        } else if (output == READER_GONE) {
          int fds[2];
          if (pipe(fds) != 0 || dup2(fds[1], STDOUT_FILENO) < 0) _exit(122);
          close(fds[0]);
          signal(SIGPIPE, SIG_IGN);  // kept across exec
        }
        execve(argv[0], argv.data(), envp.data());
      },
      121);
  return RunResult{child.status, child.out, child.err};
}

const char* kNoSubproblems =
    "ARRAY: 8 8\nTIME: 10\nTIMECONSTRAINT: 10\nWAT: 7 7\nNUMSUBPROBLEMS: 0\n";

// Two subproblems without nets: solving one routes nothing but prints its banners.
const char* kTwoSubproblems =
    "ARRAY: 8 8\nTIME: 10\nTIMECONSTRAINT: 4\nWAT: 7 7\nNUMSUBPROBLEMS: 2\n"
    "BEGIN SUBPROBLEM 1\nNUMBLOCKS: 0\nNUMNETS: 0\nEND SUBPROBLEM 1\n"
    "BEGIN SUBPROBLEM 2\nNUMBLOCKS: 0\nNUMNETS: 0\nEND SUBPROBLEM 2\n";

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/router_cli_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    write("none.txt", kNoSubproblems);
    write("two.txt", kTwoSubproblems);
  }
  void TearDown() override {
    for (const char* f : {"none.txt", "two.txt"}) remove((dir_ + "/" + f).c_str());
    rmdir(dir_.c_str());
  }
  void write(const char* name, const char* text) {
    FILE* f = fopen((dir_ + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
  }
  RunResult run(const std::vector<std::string>& args, const char* seed = "1",
                Output output = CAPTURED) {
    return run_router(dir_, args, seed, output);
  }
  std::string dir_;
};

TEST_F(CommandLine, WithoutFileNamePrintsUsage) {
  const RunResult r = run({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Usage: \n$ ./router filename [subproblem id]\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(CommandLine, UnopenableFileIsNamed) {
  for (const char* name : {"missing.txt", "no/such/dir/x.txt", ""}) {
    const RunResult r = run({name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, std::string("Open file '") + name + "' error\n") << name;
    EXPECT_EQ(r.out, "") << name;
  }
}

TEST_F(CommandLine, ReaderErrorEndsTheRunBeforeAnySolve) {
  write("bad.txt",
        "ARRAY: 8 8\nTIME: 10\nTIMECONSTRAINT: 4\nWAT: 7 7\nNUMSUBPROBLEMS: 1\n"
        "BEGIN SUBPROBLEM 1\nNUMBLOCKS: 13\n");
  const RunResult r = run({"bad.txt", "1"});
  remove((dir_ + "/bad.txt").c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: line 7: number of blocks must be from 0 to 12, got 13\n");
  EXPECT_EQ(r.out, "");
}

// Which subproblems a command line solves, told apart by the banners on standard output.
TEST_F(CommandLine, SubproblemIdForms) {
  const std::string kOutOfBound = "Subproblem id out of bound!\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<int> solved;  // banners expected, in order
    std::string err;
  };
  const Case cases[] = {
      {{"none.txt"}, 0, {}, ""},
      {{"none.txt", "-1"}, 0, {}, ""},
      {{"none.txt", "1", "extra"}, 0, {}, ""},  // three arguments: the id is not read
      {{"none.txt", "1"}, 1, {}, kOutOfBound},
      {{"none.txt", "abc"}, 1, {}, kOutOfBound},  // no digits: id 0
      {{"two.txt"}, 0, {1, 2}, ""},
      {{"two.txt", "-1"}, 0, {1, 2}, ""},
      {{"two.txt", "1", "2"}, 0, {1, 2}, ""},
      {{"two.txt", "2"}, 0, {2}, ""},
      {{"two.txt", "1"}, 0, {1}, ""},
      {{"two.txt", "2abc"}, 0, {2}, ""},  // leading digits count
      {{"two.txt", "+2"}, 0, {2}, ""},
      {{"two.txt", "0"}, 1, {}, kOutOfBound},
      {{"two.txt", "3"}, 1, {}, kOutOfBound},
      {{"two.txt", "-2"}, 1, {}, kOutOfBound},
      {{"two.txt", ""}, 1, {}, kOutOfBound},
      {{"two.txt", "4294967297"}, 1, {}, kOutOfBound},  // beyond int: no wrap onto id 1
      {{"two.txt", "-4294967295"}, 1, {}, kOutOfBound},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += "[" + a + "]";
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << name;
    EXPECT_EQ(r.err, c.err) << name;
    std::vector<int> solved;
    for (int id = 1; id <= 2; ++id) {
      const std::string banner = "--- Solving subproblem [" + std::to_string(id) + "] ---\n";
      const size_t at = r.out.find(banner);
      if (at != std::string::npos) {
        solved.push_back(id);
        EXPECT_NE(r.out.find("*** Subproblem [" + std::to_string(id) + "] solved! ***\n", at),
                  std::string::npos)
            << name;
      }
    }
    if (solved.size() == 2) {
      EXPECT_LT(r.out.find("[1]"), r.out.find("[2]")) << name;
    }
    EXPECT_EQ(solved, c.solved) << name;
    if (c.solved.empty()) {
      EXPECT_EQ(r.out, "") << name;
    }
  }
}

TEST_F(CommandLine, RouterSeedMustBeADecimalUnsigned) {
  const std::string kSeedError =
      "Error: ROUTER_SEED must be a decimal number from 0 to 4294967295\n";
  struct Case {
    const char* seed;  // nullptr: unset
    bool accepted;
  };
  const Case cases[] = {
      {nullptr, true},       {"", true},
      {"0", true},           {"4294967295", true},
      {"007", true},         {"abc", false},
      {"-1", false},         {"+1", false},
      {" 1", false},         {"1 ", false},
      {"1.5", false},        {"0x10", false},
      {"4294967296", false}, {"99999999999999999999999", false},
  };
  for (const Case& c : cases) {
    const char* name = c.seed == nullptr ? "(unset)" : c.seed;
    const RunResult r = run({"none.txt"}, c.seed);
    EXPECT_EQ(r.status, c.accepted ? 0 : 1) << "ROUTER_SEED=" << name;
    EXPECT_EQ(r.err, c.accepted ? "" : kSeedError) << "ROUTER_SEED=" << name;
    EXPECT_EQ(r.out, "") << "ROUTER_SEED=" << name;
  }
  // The seed is checked before the command line.
  const RunResult r = run({}, "x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kSeedError);
}

// The file gives TIME before TIMECONSTRAINT; only the latter bounds the routing.
TEST_F(CommandLine, TimeConstraintIsTheTimeBound) {
  write("bound.txt",
        "ARRAY: 3 3\nTIME: 9\nTIMECONSTRAINT: 2\nWAT: 7 7\nNUMSUBPROBLEMS: 1\n"
        "BEGIN SUBPROBLEM 1\nNUMBLOCKS: 0\nNUMNETS: 1\nNET n\nNUMPINS: 2\n"
        "PIN a\n0 0\nPIN b\n1 0\nEND SUBPROBLEM 1\n");
  const RunResult r = run({"bound.txt"});
  remove((dir_ + "/bound.txt").c_str());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[t = 2]\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("[t = 3]"), std::string::npos) << r.out;
}

TEST_F(CommandLine, SameSeedGivesTheSameRun) {
  const std::string example = ROUTER_SOURCE_DIR "/examples/chip.txt";
  const RunResult first = run({example}, "42");
  const RunResult second = run({example}, "42");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.err, second.err);
  EXPECT_NE(first.out.find("*** Subproblem [1] solved! ***\n"), std::string::npos);
}

// Help and version come before everything else, wherever the option stands; every other
// argument is read as the command line always read it, and "--" makes an option an operand.
TEST_F(CommandLine, OptionsBeforeTheSpecifiedCommandLine) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"two.txt", "2", "--help"}, {"-h", "x"}}) {
    const RunResult r = run(args, "not a seed");
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_NE(r.out.find("Usage: router [options] filename [subproblem id]\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("ROUTER_SEED"), std::string::npos);
    EXPECT_NE(r.out.find("Exit status:"), std::string::npos);
  }
  const RunResult version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("router ") + ROUTER_VERSION + "\n" + ROUTER_LICENSE + "\n");

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"--", "--help"}, 1, "Open file '--help' error\n"},
      {{"--foo"}, 1, "Open file '--foo' error\n"},
      {{"two.txt", "-x"}, 1, "Subproblem id out of bound!\n"},
      {{"two.txt", "--", "2"}, 0, ""},
      {{"--", "two.txt", "--"}, 1, "Subproblem id out of bound!\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args[1];
  }
  EXPECT_EQ(run({"two.txt", "--", "2"}).out, run({"two.txt", "2"}).out);
}

// --candidates names distinct candidates of the table, candidate 0 first if at all, and never
// comes with --quality.
TEST_F(CommandLine, CandidatesListIsChecked) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string range = "Error: --candidates expects a whole number from 0 to " +
                            std::to_string(candidate_count() - 1);
  const Case cases[] = {
      {{"--candidates", "64,64", "two.txt"}, "Error: --candidates names candidate 64 twice\n"},
      {{"--candidates", "64,0", "two.txt"}, "Error: --candidates takes candidate 0 only as the first\n"},
      {{"--candidates", "70", "two.txt"}, range + ", got '70'\n"},
      {{"--candidates", "1,,2", "two.txt"}, range + ", got ''\n"},
      {{"--quality", "2", "--candidates", "64", "two.txt"},
       "Error: --quality and --candidates exclude each other\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
    EXPECT_EQ(r.out, "") << c.args[1];
  }
  const RunResult ok = run({"--candidates", "0,64", "two.txt", "2"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.err.find("quality: subproblem 2: candidate "), std::string::npos) << ok.err;
}

// Output that does not reach its reader is a failure, never a success without a word.
TEST_F(CommandLine, LostOutputEndsWithAMessageAndStatusOne) {
  const std::string example = ROUTER_SOURCE_DIR "/examples/chip.txt";
  const struct {
    Output output;
    const char* reason;
  } cases[] = {
      {DEV_FULL, "No space left on device"},
      {CLOSED, "Bad file descriptor"},
      {READER_GONE, "Broken pipe"},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{example},
                                                 {"--help"},
                                                 {"--version"},
                                                 {"--keep-going", example},
                                                 {"--json", example}}) {
      const RunResult r = run(args, "1", c.output);
      EXPECT_EQ(r.status, 1) << c.reason << " " << args[0];
      EXPECT_EQ(r.err, std::string("Error: write error on standard output: ") + c.reason + "\n")
          << args[0];
    }
  }
  // Nothing is lost: the same run to a reader that stays prints the report and ends with 0.
  const RunResult fine = run({example});
  EXPECT_EQ(fine.status, 0);
  EXPECT_NE(fine.out.find("*** Subproblem [1] solved! ***"), std::string::npos);
}

}  // namespace
