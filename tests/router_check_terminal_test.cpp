// router-check with a terminal on standard input: an omitted report is a usage error at once
// (never a silent wait for typing), and a report asked for with "-" is read after a note that
// says what the wait is for. The terminal is a pseudo-terminal whose other end the test holds.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string EXAMPLE = std::string(ROUTER_SOURCE_DIR) + "/examples/chip.txt";

std::string check_binary() {
  const std::string router = ROUTER_BINARY;
  return router.substr(0, router.rfind('/') + 1) + "router-check";
}

std::string read_all(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof(buf))) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

struct Outcome {
  int status = -1;  // the exit status; -1 when it did not exit by itself in time
  std::string out;
  std::string err;
};

// Runs router-check with args, standard input a terminal into which input is typed (followed by
// the end-of-file key when end_input), and waits at most ten seconds for it to end.
Outcome run_on_terminal(const std::vector<std::string>& args, const std::string& input,
                        bool end_input) {
  Outcome outcome;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return outcome;
  }
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  // Typed text is not echoed back, so that the master need not be drained while typing.
  termios mode;
  tcgetattr(terminal, &mode);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(terminal, TCSANOW, &mode);
  int out[2], err[2];
  if (terminal < 0 || pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "no terminal or pipes";
    return outcome;
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(terminal, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {master, terminal, out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> argv;
    const std::string binary = check_binary();
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(terminal);
  close(out[1]);
  close(err[1]);
  std::string typed = input;
  if (end_input) typed += '\x04';  // VEOF at the start of a line
  size_t at = 0;
  while (at < typed.size()) {
    pollfd p = {master, POLLOUT, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    const ssize_t n = write(master, typed.data() + at, typed.size() - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  int status = 0;
  bool ended = false;
  for (int waited = 0; waited < 1000 && !ended; ++waited) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) usleep(10000);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  } else if (WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  }
  outcome.out = read_all(out[0]);
  outcome.err = read_all(err[0]);
  close(out[0]);
  close(err[0]);
  close(master);
  return outcome;
}

// The router's report of the example.
std::string routed_example(const ScratchDir& dir) {
  const std::string path = dir / "chip.report";
  const std::string command =
      "ROUTER_SEED=1 '" + std::string(ROUTER_BINARY) + "' '" + EXAMPLE + "' > '" + path + "'";
  return system(command.c_str()) == 0 ? file_text(path) : "";
}

TEST(RouterCheckTerminal, OmittedReportIsAUsageErrorAtOnce) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{EXAMPLE}, std::vector<std::string>{EXAMPLE, "1"}}) {
    const Outcome r = run_on_terminal(args, "", false);
    EXPECT_EQ(r.status, 2) << "router-check " << args.back() << " waited on the terminal: "
                           << r.err;
    EXPECT_EQ(r.err,
              "router-check: no report, and standard input is a terminal: give the report file, "
              "or \"-\" to type it in; usage: router-check problem.txt [report.txt | -] "
              "[subproblem id ...] [--json] [--allow-waste-transit]\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(RouterCheckTerminal, DashReadsTheTerminalAfterSayingSo) {
  ScratchDir dir;
  const std::string report = routed_example(dir);
  ASSERT_NE(report.find("*** Subproblem [1] solved! ***"), std::string::npos) << report;
  const Outcome r = run_on_terminal({EXAMPLE, "-"}, report, true);
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(r.err, "router-check: reading the report from the terminal; end it with Ctrl-D\n");
  EXPECT_NE(r.out.find("1 subproblem checked, 0 violations"), std::string::npos) << r.out;
}

}  // namespace
