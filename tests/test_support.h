// Helpers shared by the test suites: problem files written from a compact description, a router
// prepared for one subproblem as solve_subproblem prepares it, paths spelled as moves, line
// graph snapshots, and reading and writing files and captured streams.
#ifndef ROUTER_TESTS_TEST_SUPPORT_H_
#define ROUTER_TESTS_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Router.h"
#include "parser.h"

inline GNode col(int x) {
  return GNode(VLINE, x);
}
inline GNode row(int y) {
  return GNode(HLINE, y);
}

// Every value, count and cell of a line graph, for before/after comparisons.
struct GraphSnapshot {
  std::vector<int> colors;
  std::vector<int> ecounts;
  std::vector<int> types;
  std::vector<int> counts;
  bool operator==(const GraphSnapshot& o) const {
    return colors == o.colors && ecounts == o.ecounts && types == o.types && counts == o.counts;
  }
};

inline GraphSnapshot snapshot(const ConstraintGraph& g) {
  GraphSnapshot s;
  const int n = g.num_lines();
  for (int i = 0; i < n; ++i) {
    s.colors.push_back(g.nodes[i].color);
    s.ecounts.push_back(g.nodes[i].ecount);
    for (int j = 0; j < n; ++j) {
      const GEdge e = g.edge(i, j);
      s.types.push_back(e.type);
      s.counts.push_back(e.count);
    }
  }
  return s;
}

// Cells from start, one move per letter: r/l = x+1/x-1, u/d = y+1/y-1, w = wait; then the last
// cell repeated until the path has pad_to entries (0: no padding).
inline std::vector<Point> walk(Point start, const std::string& moves, int pad_to) {
  std::vector<Point> path = {start};
  for (char m : moves) {
    Point p = path.back();
    if (m == 'r') p.x += 1;
    if (m == 'l') p.x -= 1;
    if (m == 'u') p.y += 1;
    if (m == 'd') p.y -= 1;
    path.push_back(p);
  }
  while (static_cast<int>(path.size()) < pad_to) path.push_back(path.back());
  return path;
}

// One subproblem on an array.
struct Board {
  int width;
  int height;
  int T;
  Point wat;
  std::vector<std::array<int, 4>> blocks;  // ll.x ll.y ur.x ur.y
  std::vector<std::vector<Point>> nets;    // pins of each net
};

// The problem file of the board: one subproblem, blocks b<i>, nets n<i> with pins p<k>.
inline std::string problem_text(const Board& b) {
  std::ostringstream s;
  s << "ARRAY: " << b.width << " " << b.height << "\nTIME: 100\nTIMECONSTRAINT: " << b.T
    << "\nWAT: " << b.wat.x << " " << b.wat.y << "\nNUMSUBPROBLEMS: 1\nBEGIN SUBPROBLEM 1\n";
  s << "NUMBLOCKS: " << b.blocks.size() << "\n";
  for (size_t i = 0; i < b.blocks.size(); ++i) {
    s << "BLOCK b" << i << "\n"
      << b.blocks[i][0] << " " << b.blocks[i][1] << " " << b.blocks[i][2] << " " << b.blocks[i][3]
      << "\n";
  }
  s << "NUMNETS: " << b.nets.size() << "\n";
  for (size_t i = 0; i < b.nets.size(); ++i) {
    s << "NET n" << i << "\nNUMPINS: " << b.nets[i].size() << "\n";
    for (size_t k = 0; k < b.nets[i].size(); ++k) {
      s << "PIN p" << k << "\n" << b.nets[i][k].x << " " << b.nets[i][k].y << "\n";
    }
  }
  s << "END SUBPROBLEM 1\n";
  return s.str();
}

// Reads text as the problem file and prepares subproblem id as solve_subproblem does before
// its queue loop, but with net_order as given (the identity when empty) and an empty queue.
inline void load_subproblem(Router* router, const std::string& text, int id = 1,
                            const std::vector<int>& order = {}) {
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ASSERT_NE(file, nullptr);
  std::string err;
  const bool read = read_problem(file, &router->chip, &err);
  fclose(file);
  ASSERT_TRUE(read) << err;
  router->input_read = true;
  router->prepare(id);
  for (int i = 0; i < MAX_NETS; ++i) router->net_order[i] = i;
  for (size_t i = 0; i < order.size(); ++i) router->net_order[i] = order[i];
  router->net_queue.clear();
}

// The chip of a problem file's text, which must read.
inline std::unique_ptr<Chip> chip_of(const std::string& text) {
  std::unique_ptr<Chip> chip(new Chip());
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  std::string err;
  EXPECT_TRUE(file != nullptr && read_problem(file, chip.get(), &err)) << err;
  if (file != nullptr) fclose(file);
  return chip;
}

// The whole content of a stream written so far.
inline std::string slurp(FILE* f) {
  std::string text;
  rewind(f);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
  return text;
}

// The whole content of the file at path; "<missing>" when it cannot be opened.
inline std::string file_text(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
  fclose(f);
  return text;
}

// A directory of its own for one test, removed with everything in it when the test ends. CTest
// runs the tests of a suite as parallel processes, so a fixed file name would be shared.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = testing::TempDir() + "router_test_XXXXXX";
    if (mkdtemp(&pattern[0]) != nullptr) path_ = pattern;
    EXPECT_FALSE(path_.empty()) << "cannot create a scratch directory";
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // The path of name inside the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Creates or replaces the file at path with text.
inline void write_file(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// What a child process printed and how it ended.
struct ChildRun {
  int status;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

// Runs body in a forked child with its standard output and error captured; a body that returns
// ends the child with status exit_status. Lets a test watch a path that ends the process.
template <class Body>
ChildRun run_in_child(Body body, int exit_status = 0) {
  FILE* out = tmpfile();
  FILE* err = tmpfile();
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    body();
    fflush(nullptr);
    _exit(exit_status);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ChildRun run{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus), slurp(out),
               slurp(err)};
  fclose(out);
  fclose(err);
  return run;
}

// Runs command through sh with SIGPIPE ignored and standard output a pipe whose reader is
// already gone, so that every write fails with EPIPE; standard error goes to err_path. Returns
// the exit status, 128 + signal when killed.
inline int run_into_closed_pipe(const std::string& command, const std::string& err_path) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  close(fds[0]);
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_IGN);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    const std::string full = command + " 2>'" + err_path + "'";
    execl("/bin/sh", "sh", "-c", full.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

#endif  // ROUTER_TESTS_TEST_SUPPORT_H_
