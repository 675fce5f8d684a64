// What the router itself costs per classic subproblem, without the process around it: every
// subproblem of a classic benchmark file is solved in one process, again and again, with the
// output going to a string stream. Counters: subproblems per iteration, and us_per_subproblem.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>

#include "Router.h"
#include "parser.h"

#ifndef ROUTER_BENCH_FILES
// A relative default, resolved against the working directory; a build can define its own path.
#define ROUTER_BENCH_FILES "bench/files"
#endif

namespace {

// Loads the named file once, then times full passes over its subproblems on a single router that
// is reused across iterations.
void solve_file(benchmark::State& state, const char* name) {
  Chip* chip = new Chip();
  std::string err;
  const std::string path = std::string(ROUTER_BENCH_FILES) + "/" + name;
  if (!read_problem_file(path, chip, &err)) {
    state.SkipWithError(("cannot read " + path + ": " + err).c_str());
    delete chip;
    return;
  }
  std::unique_ptr<Router> router(new Router());
  std::ostringstream out;
  std::ostringstream errs;
  router->set_streams(&out, &errs);
  router->set_chip(*chip);
  int solved = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Reseeding puts every pass at the same random state, so iterations repeat comparable work.
    router->seed_random(1);
    // Reset per pass, so the check after the loop sees the count of the last pass alone.
    solved = 0;
    for (int id = 1; id <= chip->num_subproblems; ++id) {
      if (router->solve_subproblem(id).solved) ++solved;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Emptying the results and both streams stays outside the timing, and keeps one pass's output
    // from piling up in the next.
    state.PauseTiming();
    router->results.clear();
    out.str("");
    errs.str("");
    state.ResumeTiming();
  }
  if (solved != chip->num_subproblems) state.SkipWithError("a subproblem failed");
  state.counters["subproblems"] = chip->num_subproblems;
  if (state.iterations() > 0) {
    // Mean over all passes, from the clock readings above: 0.5 s for 10 iterations of 5
    // subproblems gives 10000 us.
    state.counters["us_per_subproblem"] =
        1e6 * seconds / static_cast<double>(state.iterations() * chip->num_subproblems);
  }
  delete chip;
}

void BM_Classic16x16(benchmark::State& state) {
  solve_file(state, "classic-16x16-s11.txt");
}
// The unit affects the reported iteration time only; us_per_subproblem stays in microseconds.
BENCHMARK(BM_Classic16x16)->Unit(benchmark::kMillisecond);

void BM_Classic14x14(benchmark::State& state) {
  solve_file(state, "classic-14x14-s15.txt");
}
BENCHMARK(BM_Classic14x14)->Unit(benchmark::kMillisecond);

void BM_Classic21x21(benchmark::State& state) {
  solve_file(state, "classic-21x21-s64.txt");
}
BENCHMARK(BM_Classic21x21)->Unit(benchmark::kMillisecond);

void BM_Classic13x13(benchmark::State& state) {
  solve_file(state, "classic-13x13-s78.txt");
}
BENCHMARK(BM_Classic13x13)->Unit(benchmark::kMillisecond);

}  // namespace
