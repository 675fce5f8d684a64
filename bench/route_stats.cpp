// route_stats problem.txt [runs]: routes every subproblem of a problem file in this process,
// as router does with ROUTER_SEED=1 but with the output dropped, and prints one line:
// "subproblems <n> solved <k> seconds <s> nodes <m>". seconds is the fastest of the runs
// (default 1) on one router, the router's own cost without process launch and output; nodes is the
// number of search nodes (states queued) of one run, which any build of the same router numbers
// alike. A subproblem that fails is counted and the next one is solved, as with --keep-going.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "Router.h"
#include "parser.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: route_stats problem.txt [runs]\n");
    return 2;
  }
  const int runs = argc == 3 ? atoi(argv[2]) : 1;
  std::unique_ptr<Chip> chip(new Chip());
  std::string err;
  if (!read_problem_file(argv[1], chip.get(), &err)) {
    fprintf(stderr, "route_stats: %s\n", err.c_str());
    return 1;
  }
  double best = -1;
  int solved = 0;
  long long nodes = 0;
  // One router for every run, as one process would solve file after file: the later runs find
  // their tables and buffers in place.
  std::unique_ptr<Router> router(new Router());
  std::ostringstream out;
  std::ostringstream errs;
  router->set_streams(&out, &errs);
  router->set_chip(*chip);
  for (int run = 0; run < (runs < 1 ? 1 : runs); ++run) {
    router->seed_random(1);
    router->results.clear();
    router->nodes_in_run = 0;
    solved = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int id = 1; id <= chip->num_subproblems; ++id) {
      if (router->solve_subproblem(id).solved) ++solved;
      out.str("");
      errs.str("");
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best < 0 || seconds < best) best = seconds;
    nodes = router->nodes_in_run;
  }
  printf("subproblems %d solved %d seconds %.6f nodes %lld\n", chip->num_subproblems, solved, best,
         nodes);
  return 0;
}
