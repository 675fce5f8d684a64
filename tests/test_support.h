// Helpers shared by the test suites: problem files written from a compact description, a router
// prepared for one subproblem as solve_subproblem prepares it, and reading a captured stream.
#ifndef ROUTER_TESTS_TEST_SUPPORT_H_
#define ROUTER_TESTS_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Router.h"
#include "parser.h"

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

// Reads text as the problem file and does for subproblem id what solve_subproblem does before
// its queue loop, with net_order as given (the identity when empty) and an empty queue.
inline void load_subproblem(Router* router, const std::string& text, int id = 1,
                            const std::vector<int>& order = {}) {
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ASSERT_NE(file, nullptr);
  parse(file, &router->chip);
  fclose(file);
  router->input_read = true;
  Router::pProb = &router->chip.subproblems[id];
  router->num_nets = Router::pProb->num_nets;
  router->init();
  for (size_t i = 0; i < order.size(); ++i) router->net_order[i] = order[i];
  router->init_place(Router::pProb);
  router->net_queue.clear();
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

#endif  // ROUTER_TESTS_TEST_SUPPORT_H_
