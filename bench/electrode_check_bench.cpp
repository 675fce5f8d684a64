// One check-mode electrode check on a full 48 x 48 array against the time of copying the step
// graph it works on, which is what a check on a scratch copy would pay before doing anything.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Router.h"

namespace {

const int kSize = 48;
const int kT = 20;
const int kNets = MAX_NETS;
const int kStep = 10;  // the step whose graph is measured
const int dx[5] = {-1, 1, 0, 0, 0};
const int dy[5] = {0, 0, 1, -1, 0};

struct Scene {
  std::unique_ptr<Router> router;
  std::unique_ptr<RouteResult> result;
  std::vector<Point> prevs, curs;  // candidate moves of the last net at kStep
  int edges = 0;                   // constraints in graph[kStep]
  int moving = 0;                  // droplets that move at kStep
};

// Every net but the last walks from a lattice cell towards a random target, one step at a
// time, taking the first move that the electrode check lets through, and is committed; the
// last net is the one whose candidate moves are checked.
Scene* build_scene() {
  Scene* s = new Scene;
  s->router.reset(new Router());
  Router& r = *s->router;
  r.chip.width = kSize;
  r.chip.height = kSize;
  r.chip.time_constraint = kT;
  r.chip.num_subproblems = 1;
  Subproblem& p = r.chip.subproblems[1];
  p.num_nets = kNets;
  for (int i = 0; i < kNets; ++i) p.nets[i].num_pins = 2;
  r.pProb = &p;
  r.num_nets = kNets;
  r.init();
  s->result.reset(new RouteResult(kT, kSize, kSize, &p));
  RouteResult& result = *s->result;

  std::mt19937 rng(7);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int net = 0; net < kNets - 1; ++net) {
    std::vector<Point> path = {Point(2 + 4 * (net % 12), 3 + 12 * (net / 12))};
    const Point target(pick(kSize), pick(kSize));
    for (int t = 1; t <= kT; ++t) {
      const Point at = path.back();
      // Greedy towards the target, then the other moves, waiting last.
      int order[5] = {0, 1, 2, 3, 4};
      std::shuffle(order, order + 4, rng);
      std::stable_sort(order, order + 4, [&](int a, int b) {
        const int da = abs(at.x + dx[a] - target.x) + abs(at.y + dy[a] - target.y);
        const int db = abs(at.x + dx[b] - target.x) + abs(at.y + dy[b] - target.y);
        return da < db;
      });
      bool placed = false;
      for (int m : order) {
        const Point next(at.x + dx[m], at.y + dy[m]);
        if (!r.in_grid(next)) continue;
        ConflictSet scratch(kNets);
        if (r.electrode_check(net, 0, next, at, t, result, scratch, 0)) {
          path.push_back(next);
          placed = true;
          break;
        }
      }
      if (!placed) break;
    }
    result.net_routes[net].paths[0] = path;
    r.update_graph(net, 0, path, result);
    const int size = static_cast<int>(path.size());
    if (size > kStep && path[kStep] != path[kStep - 1]) s->moving += 1;
  }

  const ConstraintGraph& g = *r.graph[kStep];
  for (int i = 0; i < g.num_lines(); ++i) {
    for (int j = i + 1; j < g.num_lines(); ++j) s->edges += g.edge(i, j).type != NO_EDGE;
  }
  for (int k = 0; k < 256; ++k) {
    const Point prev(pick(kSize), pick(kSize));
    int m = pick(5);
    Point cur(prev.x + dx[m], prev.y + dy[m]);
    if (!r.in_grid(cur)) cur = prev;
    s->prevs.push_back(prev);
    s->curs.push_back(cur);
  }
  return s;
}

Scene& scene() {
  static Scene* s = build_scene();
  return *s;
}

void BM_CheckModeElectrodeCheck(benchmark::State& state) {
  Scene& s = scene();
  Router& r = *s.router;
  ConflictSet conflicts(kNets);
  size_t k = 0;
  int fits = 0, calls = 0;
  for (auto _ : state) {
    const bool ok =
        r.electrode_check(kNets - 1, 0, s.curs[k], s.prevs[k], kStep, *s.result, conflicts, 0);
    benchmark::DoNotOptimize(ok);
    fits += ok;
    calls += 1;
    k = (k + 1) % s.prevs.size();
  }
  state.counters["fit_share"] = calls == 0 ? 0.0 : static_cast<double>(fits) / calls;
  state.counters["graph_edges"] = s.edges;
  state.counters["moving_droplets"] = s.moving;
}
BENCHMARK(BM_CheckModeElectrodeCheck);

void BM_CopyStepGraph(benchmark::State& state) {
  Scene& s = scene();
  const ConstraintGraph& g = *s.router->graph[kStep];
  for (auto _ : state) {
    ConstraintGraph copy(g);
    benchmark::DoNotOptimize(copy.nodes.data());
    benchmark::ClobberMemory();
  }
  state.counters["graph_edges"] = s.edges;
}
BENCHMARK(BM_CopyStepGraph);

// The same graph in the dense layout of nested vectors of full GEdge cells (endpoint copies
// included), the layout whose copy a check on a scratch copy pays in the plain form.
struct NestedLayout {
  std::vector<GNode> nodes;
  std::vector<std::vector<GEdge>> edges;
};

void BM_CopyNestedLayoutGraph(benchmark::State& state) {
  Scene& s = scene();
  const ConstraintGraph& g = *s.router->graph[kStep];
  NestedLayout nested;
  nested.nodes = g.nodes;
  nested.edges.assign(g.num_lines(), std::vector<GEdge>(g.num_lines()));
  for (int i = 0; i < g.num_lines(); ++i) {
    for (int j = 0; j < g.num_lines(); ++j) nested.edges[i][j] = g.edge(i, j);
  }
  for (auto _ : state) {
    NestedLayout copy(nested);
    benchmark::DoNotOptimize(copy.edges.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(g.num_lines()) * g.num_lines() * sizeof(GEdge);
}
BENCHMARK(BM_CopyNestedLayoutGraph);

// The literal form: copy the step graph, then run the check in place on the copy.
void BM_CheckOnACopy(benchmark::State& state) {
  Scene& s = scene();
  Router& r = *s.router;
  ConflictSet conflicts(kNets);
  ConstraintGraph* stored = r.graph[kStep];
  size_t k = 0;
  for (auto _ : state) {
    ConstraintGraph copy(*stored);
    r.graph[kStep] = &copy;
    const bool ok =
        r.electrode_check(kNets - 1, 0, s.curs[k], s.prevs[k], kStep, *s.result, conflicts, 1);
    r.graph[kStep] = stored;
    benchmark::DoNotOptimize(ok);
    k = (k + 1) % s.prevs.size();
  }
}
BENCHMARK(BM_CheckOnACopy);

}  // namespace
