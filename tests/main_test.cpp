// The command line of the real binary: usage, unopenable files, the forms of the subproblem id
// and the ROUTER_SEED variable, each with its exit status and exact messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace {

struct RunResult {
  int status;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

// Runs the router binary in dir with args. seed is the value of ROUTER_SEED; nullptr leaves it
// unset.
RunResult run_router(const std::string& dir, const std::vector<std::string>& args,
                     const char* seed) {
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
  RunResult run(const std::vector<std::string>& args, const char* seed = "1") {
    return run_router(dir_, args, seed);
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

}  // namespace
