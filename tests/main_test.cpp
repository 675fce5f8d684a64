// The command line of the real binary: usage, unopenable files, the forms of the subproblem id
// and the ROUTER_SEED variable, each with its exit status and exact messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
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
// unset. READER_GONE gives it a pipe whose reader has closed, with SIGPIPE ignored. Standard
// input is the file at input (relative to dir), or /dev/null.
RunResult run_router(const std::string& dir, const std::vector<std::string>& args, const char* seed,
                     Output output = CAPTURED, const char* input = nullptr) {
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
        const int in = open(input != nullptr ? input : "/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(123);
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
                Output output = CAPTURED, const char* input = nullptr) {
    return run_router(dir_, args, seed, output, input);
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
TEST_F(CommandLine, OptionsBeforeThePlainCommandLine) {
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
      {{"two.txt", "-x"}, 1, "Subproblem id out of bound!\n"},
      {{"two.txt", "--", "2"}, 0, ""},
      {{"--", "two.txt", "--"}, 1, "Subproblem id out of bound!\n"},
      {{"-"}, 1, "Open file '-' error\n"},  // without options "-" is a file name
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += "[" + a + "]";
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << name;
    EXPECT_EQ(r.err, c.err) << name;
  }
  EXPECT_EQ(run({"two.txt", "--", "2"}).out, run({"two.txt", "2"}).out);
}

// An argument "--name" that is none of router's options is a usage error, status 2, before the
// file is read; a file so named is reached after "--" or as ./--name. Every bad option value is
// status 2 too.
TEST_F(CommandLine, UnknownOptionsAndBadValuesAreUsageErrors) {
  const auto unknown = [](const std::string& arg) {
    return "Error: unknown option " + arg + " (router --help lists the options; a file of that " +
           "name is ./" + arg + ")\n";
  };
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--foo"}, unknown("--foo")},
      {{"--bogus", "two.txt"}, unknown("--bogus")},
      {{"two.txt", "--keep-going", "--bogus=3"}, unknown("--bogus=3")},
      {{"--quality", "x", "two.txt"},
       "Error: --quality expects a whole number from 1 to " + std::to_string(candidate_count()) +
            ", got 'x'\n"},
      {{"--seed", "-1", "two.txt"},
       "Error: --seed expects a whole number from 0 to 4294967295, got '-1'\n"},
      {{"--seed=4294967296", "two.txt"},
       "Error: --seed expects a whole number from 0 to 4294967295, got '4294967296'\n"},
      {{"--time-limit", "0", "two.txt"},
       "Error: --time-limit expects seconds, a number above 0 and up to 1000000, got '0'\n"},
      {{"--time-limit=1e3", "two.txt"},
       "Error: --time-limit expects seconds, a number above 0 and up to 1000000, got '1e3'\n"},
      {{"--effort", "0", "two.txt"},
       "Error: --effort expects a whole number from 1 to 1000, got '0'\n"},
      {{"--ranking", "best", "two.txt"},
       "Error: --ranking expects plain or nowhere-worse, got 'best'\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = run(c.args, "not a seed either");
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
  }
  write("--odd.txt", kTwoSubproblems);
  const RunResult plain = run({"two.txt", "2"});
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--", "--odd.txt", "2"}, {"./--odd.txt", "2"}}) {
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << args[0] << r.err;
    EXPECT_EQ(r.out, plain.out) << args[0];
  }
  remove((dir_ + "/--odd.txt").c_str());
}

// --seed N draws as ROUTER_SEED=N does, and wins over it; a run with options given no seed
// names the one it took, and that seed repeats the run.
TEST_F(CommandLine, SeedOptionAndTheSeedARunNames) {
  const std::string file = ROUTER_SOURCE_DIR "/tests/identity/c2-22.txt";
  const RunResult seeded = run({file}, "7");
  ASSERT_EQ(seeded.status, 0) << seeded.err;
  ASSERT_NE(seeded.out, run({file}, "8").out) << "the seed must matter to this file";
  for (const char* environment : {static_cast<const char*>(nullptr), "8", "not a seed"}) {
    const RunResult r = run({"--seed", "7", file}, environment);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, seeded.out);
    EXPECT_EQ(r.err, seeded.err);
  }
  const RunResult kept = run({"--keep-going", "--seed=7", file}, nullptr);
  EXPECT_EQ(kept.err, seeded.err + "solved 6 of 6 subproblems\n");

  for (const char* environment : {static_cast<const char*>(nullptr), ""}) {
    // Whatever the calendar time gives: some seeds fail this file, and the replay must fail alike.
    const RunResult unseeded = run({"-j", "1", file}, environment);
    const std::string prefix = "seed: ";
    ASSERT_EQ(unseeded.err.compare(0, prefix.size(), prefix), 0) << unseeded.err;
    const std::string seed = unseeded.err.substr(prefix.size(), unseeded.err.find(' ', 6) - 6);
    EXPECT_EQ(unseeded.err.substr(0, unseeded.err.find('\n') + 1),
              "seed: " + seed + " (the calendar time; --seed " + seed + " repeats this run)\n");
    const RunResult again = run({"--seed", seed, file}, nullptr);
    EXPECT_EQ(again.status, unseeded.status);
    EXPECT_EQ(again.out, unseeded.out);
    EXPECT_EQ(
        prefix + seed + " (the calendar time; --seed " + seed + " repeats this run)\n" + again.err,
        unseeded.err);
  }
  // A run without options says nothing of its seed.
  EXPECT_EQ(run({file}, nullptr).err.find("seed"), std::string::npos);
}

// In a run with options "-" is standard input; without options it stays the file named "-".
TEST_F(CommandLine, StandardInputInARunWithOptions) {
  const RunResult file = run({"two.txt", "2"});
  const RunResult piped = run({"-j", "1", "-", "2"}, "1", CAPTURED, "two.txt");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, file.out);
  EXPECT_EQ(piped.err, "");
  const RunResult bad = run({"--keep-going", "-"}, "1", CAPTURED, nullptr);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "Error: line 1: the file must begin with \"ARRAY:\"\n");
  write("-", kTwoSubproblems);
  const RunResult named = run({"-", "1"});
  remove((dir_ + "/-").c_str());
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, run({"two.txt", "1"}).out);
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
      {{"--candidates", std::to_string(candidate_count()), "two.txt"},
       range + ", got '" + std::to_string(candidate_count()) + "'\n"},
      {{"--candidates", "1,,2", "two.txt"}, range + ", got ''\n"},
      {{"--quality", "2", "--candidates", "64", "two.txt"},
       "Error: --quality and --candidates exclude each other\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args[1];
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

// Runs the router in dir on a pseudo-terminal of the given columns, standard output and error
// both on it, as in a shell window; returns everything the terminal got.
std::string run_in_terminal(const std::string& dir, const std::vector<std::string>& args,
                            int columns) {
  std::vector<std::string> argv_text = {ROUTER_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  struct winsize size = {};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  int master = -1;
  fflush(nullptr);
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    setenv("ROUTER_SEED", "1", 1);
    execv(argv[0], argv.data());
    _exit(121);
  }
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t n = read(master, buffer, sizeof(buffer));
    if (n <= 0) break;  // EIO once the child has closed its side
    text.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  waitpid(pid, nullptr, 0);
  return text;
}

// On a terminal a run with options keeps one progress line, erased before every line of the
// report or the diagnostics and ended by a summary; a run without options shows none.
TEST_F(CommandLine, ProgressOnATerminal) {
  const std::string example = ROUTER_SOURCE_DIR "/examples/chip.txt";
  const std::string shown = run_in_terminal(dir_, {"--keep-going", example}, 80);
  EXPECT_NE(shown.find("subproblems 0/1 (0 solved); subproblem 1: routing\033[K"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\r\033[K--- Solving subproblem [1] ---\r\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("solved 1 of 1 subproblem\r\nprogress: done in "), std::string::npos)
      << shown;
  // The terminal shows what the report readers read: every line, the control bytes taken out.
  EXPECT_EQ(shown.find("Give up"), std::string::npos);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{example}, {"--quiet", "--keep-going", example}}) {
    const std::string plain = run_in_terminal(dir_, args, 80);
    EXPECT_EQ(plain.find('\033'), std::string::npos) << args[0] << ": " << plain;
    EXPECT_NE(plain.find("*** Subproblem [1] solved! ***"), std::string::npos) << args[0];
  }
}

// --quiet: no reasons of searches and no rip-up warnings, the results' lines all there.
TEST_F(CommandLine, QuietLeavesOutTheSearchesReasons) {
  const std::string file = ROUTER_SOURCE_DIR "/tests/e2e/keep_going/three.txt";
  const RunResult loud = run({"--keep-going", file});
  const RunResult quiet = run({"--keep-going", "--quiet", file});
  EXPECT_EQ(quiet.status, loud.status);
  EXPECT_EQ(quiet.out, loud.out);
  ASSERT_NE(loud.err.find("Give up: "), std::string::npos) << loud.err;
  EXPECT_EQ(quiet.err,
            "Error: subproblem 2 failed: net too_far (net[0]) not routed: Give up: time left=16, "
            "remaining MHT=22; no net is routed before it\nsolved 2 of 3 subproblems\n");
}

// --progress where standard error is no terminal: plain lines the report readers know.
TEST_F(CommandLine, ProgressLinesWhenAskedFor) {
  const RunResult r = run({"--progress", "--keep-going", "-j", "1", "two.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("progress: 0 s, subproblems 1/2 (1 solved); subproblem 2: routing\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("solved 2 of 2 subproblems\nprogress: done in 0 s: 2 of 2 subproblems "
                       "solved\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, run({"two.txt"}).out);
  EXPECT_EQ(run({"--keep-going", "two.txt"}).err, "solved 2 of 2 subproblems\n");
}

// --help fits the terminal's width there, and 80 columns elsewhere (at 79).
TEST_F(CommandLine, HelpFitsTheTerminal) {
  const std::string narrow = run_in_terminal(dir_, {"--help"}, 60);
  const RunResult piped = run({"--help"});
  for (const auto& [text, width] : {std::make_pair(narrow, 59), std::make_pair(piped.out, 79)}) {
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      EXPECT_LE(static_cast<int>(line.size()), width) << line;
    }
    EXPECT_GT(count, 40);
  }
}

}  // namespace
