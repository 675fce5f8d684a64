// The most expensive single searches found for a full-size array (48 x 48, T = 100): searches
// that cannot succeed and so run until their queue is empty. Counter: nodes is how many states
// the one search queued (its node numbering). fuzz/worst/ holds the same cases as problem files
// for whole runs (fuzz/worst/measure.sh).
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>

#include "Router.h"

namespace {

const int kSize = 48;
const int kT = 100;

void add_block(Subproblem& prob, int x0, int y0, int x1, int y1) {
  Block& block = prob.blocks[prob.num_blocks++];
  block.ll = Point(x0, y0);
  block.ur = Point(x1, y1);
}

// A single net from src to dst on an array where the eight cells around `wall` are blocked.
std::unique_ptr<Router> make_router(Point src, Point dst, Point wall) {
  std::unique_ptr<Router> router(new Router());
  Chip& chip = router->chip;
  chip.width = kSize;
  chip.height = kSize;
  chip.time_constraint = kT;
  chip.wat = Point(kSize - 1, 0);
  chip.num_subproblems = 1;
  Subproblem& prob = chip.subproblems[1];
  prob.num_blocks = 0;
  add_block(prob, wall.x - 1, wall.y - 1, wall.x + 1, wall.y - 1);
  add_block(prob, wall.x - 1, wall.y + 1, wall.x + 1, wall.y + 1);
  add_block(prob, wall.x - 1, wall.y, wall.x - 1, wall.y);
  add_block(prob, wall.x + 1, wall.y, wall.x + 1, wall.y);
  prob.num_nets = 1;
  prob.nets[0].num_pins = 2;
  prob.nets[0].pins[0].pt = src;
  prob.nets[0].pins[1].pt = dst;
  router->input_read = true;
  router->pProb = &prob;
  router->num_nets = 1;
  router->init();
  router->init_place(&prob);
  return router;
}

void run_search(benchmark::State& state, Point src, Point dst, Point wall) {
  std::unique_ptr<Router> router = make_router(src, dst, wall);
  RouteResult result(kT, kSize, kSize, router->pProb);
  std::ostringstream sink;
  std::streambuf* const old_out = std::cout.rdbuf(sink.rdbuf());
  std::streambuf* const old_err = std::cerr.rdbuf(sink.rdbuf());
  bool found = false;
  for (auto _ : state) {
    ConflictSet conflict_set(1);
    found = router->route_subnet(src, dst, 0, 0, result, conflict_set);
  }
  std::cout.rdbuf(old_out);
  std::cerr.rdbuf(old_err);
  if (found) state.SkipWithError("the search was meant to fail");
  // The node numbering restarts with every search, so it ends as the last search's node count.
  const double nodes = router->nodes_created();
  state.counters["nodes"] = nodes;
}

// The target is closed in at the centre and the source starts beside the wall: every cell stays
// within reach of the target in time for the longest, so the fewest nodes are dropped. The most
// nodes of any placement tried (3.8 million).
void BM_WalledTargetCentre(benchmark::State& state) {
  run_search(state, Point(23, 22), Point(24, 24), Point(24, 24));
}
BENCHMARK(BM_WalledTargetCentre)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same closed target in a corner: cells far from it are dropped early.
void BM_WalledTargetCorner(benchmark::State& state) {
  run_search(state, Point(1, 1), Point(46, 46), Point(46, 46));
}
BENCHMARK(BM_WalledTargetCorner)->Unit(benchmark::kMillisecond)->Iterations(3);

// The source is closed in: only waiting, the cheapest way to fail.
void BM_WalledSource(benchmark::State& state) {
  run_search(state, Point(24, 24), Point(1, 1), Point(24, 24));
}
BENCHMARK(BM_WalledSource)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
