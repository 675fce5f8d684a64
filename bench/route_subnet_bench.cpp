// One subnet search across a full-size array (48 x 48, T = 100) past a dozen routed droplets:
// six crossing its row at staggered times and six parked beside it. The timed region is
// route_subnet alone; its commit is undone outside the timed region before the next iteration.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "Router.h"

namespace {

const int kSize = 48;
const int kT = 100;
const int kMovers = 6;
const int kParked = 6;
const int kRouted = kMovers + kParked;  // nets 0..11; net 12 is the one searched
const Point kSrc(0, 24);
const Point kDst(47, 24);

struct Scene {
  std::unique_ptr<Router> router;
  std::unique_ptr<RouteResult> result;
  std::vector<ConstraintGraph> committed;  // graph[t] with the dozen droplets, index t
};

void add_net(Subproblem& prob, Point src, Point dst) {
  Net& net = prob.nets[prob.num_nets++];
  net.num_pins = 2;
  net.pins[0].pt = src;
  net.pins[1].pt = dst;
}

// Waits on src until step `start`, then moves straight to dst (x first) and stays there.
std::vector<Point> straight(Point src, Point dst, int start) {
  std::vector<Point> path;
  Point at = src;
  for (int t = 0; t <= kT; ++t) {
    if (t > start && at != dst) {
      if (at.x != dst.x) {
        at.x += at.x < dst.x ? 1 : -1;
      } else {
        at.y += at.y < dst.y ? 1 : -1;
      }
    }
    path.push_back(at);
  }
  return path;
}

// The droplets are written and committed directly, as a found path would be: routing them one
// by one would spend the search's conflict budgets on the scene rather than on the timed search.
void build_scene(Scene& scene) {
  scene.router.reset(new Router());
  Router& router = *scene.router;
  Chip& chip = router.chip;
  chip.width = kSize;
  chip.height = kSize;
  chip.time_constraint = kT;
  chip.wat = Point(47, 47);
  chip.num_subproblems = 1;
  Subproblem& prob = chip.subproblems[1];
  prob.num_nets = 0;
  std::vector<std::vector<Point>> paths;
  // Movers cross row 24 in alternating directions, starting 3 steps apart; parked droplets
  // stand two rows off it. Every droplet keeps three columns from its neighbours.
  for (int k = 0; k < kMovers; ++k) {
    const int x = 6 + 7 * k;
    const Point src(x, k % 2 == 0 ? 18 : 30);
    const Point dst(x, k % 2 == 0 ? 30 : 18);
    add_net(prob, src, dst);
    paths.push_back(straight(src, dst, 3 * k));
  }
  for (int k = 0; k < kParked; ++k) {
    const Point p(10 + 7 * k, k % 2 == 0 ? 26 : 22);
    add_net(prob, p, p);
    paths.push_back(straight(p, p, 0));
  }
  add_net(prob, kSrc, kDst);

  router.pProb = &prob;
  router.num_nets = prob.num_nets;
  router.init();
  router.init_place(router.pProb);
  scene.result.reset(new RouteResult(kT, kSize, kSize, router.pProb));
  for (int net = 0; net < kRouted; ++net) {
    NetRoute& route = scene.result->net_routes[net];
    route.paths[0] = paths[net];
    route.arrival[0] = 0;
    for (int t = 0; t <= kT; ++t) {
      if (paths[net][t] != paths[net].back()) route.arrival[0] = t + 1;
    }
    for (const Point& p : paths[net]) {
      if (route.cells[0].insert(p).second) router.cell_use[p.x][p.y] += 1;
    }
    router.update_graph(net, 0, paths[net], *scene.result);
  }
  scene.committed.clear();
  scene.committed.push_back(ConstraintGraph(kSize, kSize));  // slot 0 is never used
  for (int t = 1; t <= kT; ++t) scene.committed.push_back(*router.graph[t]);
}

// Takes the searched net's path off again: its route, its cell counts and its constraints.
void undo_search(Scene& scene) {
  Router& router = *scene.router;
  NetRoute& route = scene.result->net_routes[kRouted];
  for (const Point& p : route.cells[0]) router.cell_use[p.x][p.y] -= 1;
  route.cells[0].clear();
  route.paths[0].clear();
  route.arrival[0] = -1;
  for (int t = 1; t <= kT; ++t) *router.graph[t] = scene.committed[t];
}

void BM_RouteSubnetPastTwelveDroplets(benchmark::State& state) {
  std::ostringstream sink;
  std::streambuf* const saved_out = std::cout.rdbuf(sink.rdbuf());
  Scene scene;
  build_scene(scene);
  int arrival = -1;
  int conflicts = 0;
  int nodes = 0;
  for (auto _ : state) {
    ConflictSet conflict_set(scene.router->num_nets);
    const bool found =
        scene.router->route_subnet(kSrc, kDst, kRouted, 0, *scene.result, conflict_set);
    state.PauseTiming();
    if (!found) {
      state.SkipWithError("the searched droplet found no path");
      break;
    }
    arrival = scene.result->net_routes[kRouted].arrival[0];
    conflicts = conflict_set.total;
    nodes = scene.router->nodes_created();
    undo_search(scene);
    sink.str("");
    state.ResumeTiming();
  }
  std::cout.rdbuf(saved_out);
  state.counters["arrival"] = arrival;
  state.counters["conflicts"] = conflicts;
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_RouteSubnetPastTwelveDroplets)->Unit(benchmark::kMillisecond);

}  // namespace
