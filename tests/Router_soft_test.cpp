// The soft model of negotiated routing: a droplet's reach as the electrode check sees it, the
// conflicts it counts against the real checks on random steps, the prices of a move on small
// fixtures, and the soft search's hard rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Router.h"
#include "soft_plan.h"
#include "test_support.h"

namespace {

// The electrode check asks a line for its cells next to another droplet; they are the line's
// cells in the droplet's reach, for every line and every move on a small array.
TEST(SoftReach, IsWhatTheElectrodeCheckAsksOfALine) {
  Router router;
  load_subproblem(&router, problem_text({7, 6, 5, Point(6, 5), {}, {{Point(0, 0), Point(1, 1)}}}));
  const int dx[5] = {-1, 1, 0, 0, 0};
  const int dy[5] = {0, 0, 1, -1, 0};
  for (int x = 0; x < 7; ++x) {
    for (int y = 0; y < 6; ++y) {
      for (int m = 0; m < 5; ++m) {
        const Point from(x, y);
        const Point to(x + dx[m], y + dy[m]);
        if (!router.in_grid(to)) continue;
        const Reach reach = reach_of(from, to, 7, 6);
        for (int line = 0; line < 6; ++line) {
          std::vector<Point> want;
          if ((reach.rows >> line) & 1) {
            for (int c = 0; c < 7; ++c) {
              if ((reach.cols >> c) & 1) want.push_back(Point(c, line));
            }
          }
          std::vector<Point> got = router.geometry_check(HLINE, line, from, to);
          std::sort(got.begin(), got.end());
          EXPECT_EQ(got, want) << "row " << line << " from " << from << " to " << to;
        }
        for (int line = 0; line < 7; ++line) {
          std::vector<Point> want;
          if ((reach.cols >> line) & 1) {
            for (int r = 0; r < 6; ++r) {
              if ((reach.rows >> r) & 1) want.push_back(Point(line, r));
            }
          }
          std::vector<Point> got = router.geometry_check(VLINE, line, from, to);
          std::sort(got.begin(), got.end());
          EXPECT_EQ(got, want) << "column " << line << " from " << from << " to " << to;
        }
      }
    }
  }
}

// One step of droplets, as nets whose source is the droplet's cell at step 0 and whose path
// ends on its cell at step 1 (T = 1).
struct RandomStep {
  Board board;
  std::vector<std::vector<Point>> paths;  // per droplet: {cell at 0, cell at 1}
  std::vector<std::pair<int, int>> droplet;  // (net, subnet) per droplet
};

// n nets on a w x h array, a third of them with three pins; every droplet moves to a side
// neighbour or waits, and no two droplets share a cell at step 0.
RandomStep random_step(std::mt19937* rng, int w, int h, int n) {
  RandomStep s;
  s.board = {w, h, 1, Point(w - 1, h - 1), {}, {}};
  std::vector<Point> used;
  auto fresh = [&]() {
    while (true) {
      const Point p(static_cast<int>((*rng)() % w), static_cast<int>((*rng)() % h));
      if (p != s.board.wat && std::find(used.begin(), used.end(), p) == used.end()) {
        used.push_back(p);
        return p;
      }
    }
  };
  const int dx[5] = {-1, 1, 0, 0, 0};
  const int dy[5] = {0, 0, 1, -1, 0};
  auto step = [&](const Point& p) {
    while (true) {
      const int m = static_cast<int>((*rng)() % 5);
      const Point q(p.x + dx[m], p.y + dy[m]);
      if (0 <= q.x && q.x < w && 0 <= q.y && q.y < h && q != s.board.wat) return q;
    }
  };
  for (int i = 0; i < n; ++i) {
    const bool three = (*rng)() % 3 == 0;
    std::vector<Point> pins;
    for (int k = 0; k < (three ? 2 : 1); ++k) {
      const Point a = fresh();
      pins.push_back(a);
      s.paths.push_back({a, step(a)});
      s.droplet.push_back({i, k});
    }
    // The target is never reached at step 1: only the step's rules matter here.
    pins.push_back(Point(0, 0) == pins[0] ? Point(1, 0) : Point(0, 0));
    s.board.nets.push_back(pins);
  }
  return s;
}

// Whether every three-pin net's droplets stand as the fluidic check lets its second droplet
// stand next to its first before the first has arrived: on one cell, or not touching.
bool siblings_apart(const RandomStep& s) {
  for (size_t d = 0; d + 1 < s.paths.size(); ++d) {
    if (s.droplet[d].first != s.droplet[d + 1].first) continue;
    if (chebyshev(s.paths[d][1], s.paths[d + 1][1]) == 1) return false;
  }
  return true;
}

// A random step for the replay tests: 3 to 8 nets on an array of 8 to 15 cells a side.
RandomStep random_replay_step(std::mt19937* rng) {
  const int w = 8 + static_cast<int>((*rng)() % 8);
  const int h = 8 + static_cast<int>((*rng)() % 8);
  return random_step(rng, w, h, 3 + static_cast<int>((*rng)() % 6));
}

// Replays the droplets' paths (from step 0) in the routing order `order` through the real checks in commit
// mode, a three-pin net's first subnet before its second; true when every check passes.
bool replays(Router* router, const RandomStep& s, const std::vector<int>& order) {
  for (size_t i = 0; i < order.size(); ++i) router->net_order[i] = order[i];
  router->destroy_graph();
  router->allocate_graph();
  RouteResult result(router->T, router->width, router->height, router->pProb);
  ConflictSet scratch(router->num_nets);
  for (int net : order) {
    const Net& n = router->pProb->nets[net];
    const int first = n.num_pins == 3 ? first_subnet(n) : 0;
    for (int k = 0; k < n.num_pins - 1; ++k) {
      const int j = k == 0 ? first : 1 - first;
      size_t d = 0;
      while (s.droplet[d] != std::make_pair(net, j)) ++d;
      const std::vector<Point>& path = s.paths[d];
      int arrival = static_cast<int>(path.size()) - 1;
      while (arrival > 1 && path[arrival - 1] == path.back()) --arrival;
      result.net_routes[net].paths[j] = path;
      result.net_routes[net].arrival[j] = arrival;
      for (int t = 1; t < static_cast<int>(path.size()); ++t) {
        if (router->fluidic_check(net, j, path[t], t, result, scratch) == 1) return false;
        if (!router->electrode_check(net, j, path[t], path[t - 1], t, result, scratch, 1)) {
          return false;
        }
      }
    }
  }
  return true;
}

// The model's claim: a step without conflicts passes the real checks in every routing order.
// Random steps of 4 to 9 nets on small arrays, each replayed in six orders.
TEST(SoftModel, AStepWithoutConflictsReplaysInEveryOrder) {
  std::mt19937 rng(12345);
  int clear_steps = 0;
  std::unique_ptr<Router> reused(new Router());
  Router& router = *reused;
  for (int trial = 0; trial < 10000; ++trial) {
    const RandomStep s = random_replay_step(&rng);
    // The rules between the two droplets of a three-pin net are hard in the soft search and
    // not counted: a step that breaks them is no test of the count.
    if (!siblings_apart(s)) continue;
    load_subproblem(&router, problem_text(s.board));
    router.soft_reset();
    for (size_t d = 0; d < s.paths.size(); ++d) {
      router.soft_place(s.droplet[d].first, s.droplet[d].second, s.paths[d]);
    }
    if (router.soft_conflicts(nullptr, false) != 0) continue;
    clear_steps += 1;
    std::vector<int> order(s.board.nets.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    for (int k = 0; k < 6; ++k) {
      std::shuffle(order.begin(), order.end(), rng);
      ASSERT_TRUE(replays(&router, s, order)) << "trial " << trial << " order " << k;
    }
  }
  // The property says something only if clear steps are common enough.
  EXPECT_GT(clear_steps, 1000);
}

// A droplet's price before prices is zero exactly when placing it adds no conflict to a step
// whose other droplets are clear of each other: the search sees what the count sees.
TEST(SoftModel, AMovesPriceIsZeroExactlyWhenItAddsNoConflict) {
  std::mt19937 rng(777);
  int compared = 0;
  int priced = 0;
  std::unique_ptr<Router> reused(new Router());
  Router& router = *reused;
  for (int trial = 0; trial < 10000; ++trial) {
    const RandomStep s = random_step(&rng, 8 + static_cast<int>(rng() % 5),
                                     8 + static_cast<int>(rng() % 5), 4 + static_cast<int>(rng() % 5));
    load_subproblem(&router, problem_text(s.board));
    router.soft_reset();
    for (size_t d = 1; d < s.paths.size(); ++d) {
      router.soft_place(s.droplet[d].first, s.droplet[d].second, s.paths[d]);
    }
    const int net = s.droplet[0].first;
    const int subnet = s.droplet[0].second;
    // Its sibling's pairs are priced too, so only a clear rest of the step is a fair test.
    if (router.soft_conflicts(nullptr, false) != 0) continue;
    const int price =
        router.TEST_soft_conflicts_of_move(net, subnet, s.paths[0][0], s.paths[0][1], 1);
    router.soft_place(net, subnet, s.paths[0]);
    const int added = router.soft_conflicts(nullptr, false);
    EXPECT_EQ(price == 0, added == 0) << "trial " << trial << ": price " << price << ", added "
                                      << added;
    compared += 1;
    priced += price > 0 ? 1 : 0;
  }
  EXPECT_GT(compared, 800);
  EXPECT_GT(priced, 100);
}

// With the replay order given, the count is that order's: a random step without conflicts passes
// the real checks in that order, and a move's price is zero exactly when placing it adds no
// conflict. The steps that the order refuses are counted too, so both kinds are common.
TEST(SoftModel, InTheReplayOrderTheCountIsTheChecksOwn) {
  std::mt19937 rng(2468);
  int clear_steps = 0;
  int refused_steps = 0;
  int priced = 0;
  std::unique_ptr<Router> reused(new Router());
  Router& router = *reused;
  for (int trial = 0; trial < 10000; ++trial) {
    const RandomStep s = random_replay_step(&rng);
    if (!siblings_apart(s)) continue;
    load_subproblem(&router, problem_text(s.board));
    std::vector<int> order(s.board.nets.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), rng);
    router.soft_reset();
    router.soft_order(order.data(), static_cast<int>(order.size()));
    for (size_t d = 1; d < s.paths.size(); ++d) {
      router.soft_place(s.droplet[d].first, s.droplet[d].second, s.paths[d]);
    }
    const int net = s.droplet[0].first;
    const int subnet = s.droplet[0].second;
    const bool rest_clear = router.soft_conflicts(nullptr, false) == 0;
    const int price =
        router.TEST_soft_conflicts_of_move(net, subnet, s.paths[0][0], s.paths[0][1], 1);
    router.soft_place(net, subnet, s.paths[0]);
    const int conflicts = router.soft_conflicts(nullptr, false);
    if (rest_clear) {
      EXPECT_EQ(price == 0, conflicts == 0) << "trial " << trial << ": price " << price;
      priced += price > 0 ? 1 : 0;
    }
    const bool passes = replays(&router, s, order);
    if (conflicts == 0) {
      ASSERT_TRUE(passes) << "trial " << trial;
      clear_steps += 1;
    }
    if (!passes) refused_steps += 1;
  }
  EXPECT_GT(clear_steps, 1000);
  EXPECT_GT(refused_steps, 1000);
  EXPECT_GT(priced, 100);
}

// A three-pin net whose second droplet joins the first from beside it while another net's
// droplet moves along the same row: the other net's check ties its row to the joining column
// next to the parked droplet, so the replay passes with the other net first and refuses it with
// the other net last. The superset counts a conflict in every order; the order's count agrees
// with the replay.
TEST(SoftModel, AJoinBesideAnotherNetsRowIsLegalInOneOrder) {
  Router router;
  // Net 0: first droplet arrives at (6, 2) at step 1, second joins beside it at step 2;
  // net 1 moves along row 2 at step 2.
  load_subproblem(&router, problem_text({16, 5, 2, Point(15, 4), {},
                                         {{Point(6, 1), Point(3, 2), Point(6, 2)},
                                          {Point(12, 2), Point(13, 2)}}}));
  RandomStep s;
  s.paths = {{Point(6, 1), Point(6, 2), Point(6, 2)},
             {Point(3, 2), Point(4, 2), Point(5, 2)},
             {Point(12, 2), Point(12, 2), Point(13, 2)}};
  s.droplet = {{0, 0}, {0, 1}, {1, 0}};
  auto count = [&](const std::vector<int>* order) {
    router.soft_reset();
    if (order != nullptr) router.soft_order(order->data(), static_cast<int>(order->size()));
    for (size_t d = 0; d < s.paths.size(); ++d) {
      router.soft_place(s.droplet[d].first, s.droplet[d].second, s.paths[d]);
    }
    return router.soft_conflicts(nullptr, false);
  };
  const std::vector<int> other_first = {1, 0};
  const std::vector<int> other_last = {0, 1};
  EXPECT_GT(count(nullptr), 0);
  EXPECT_EQ(count(&other_first), 0);
  EXPECT_TRUE(replays(&router, s, other_first));
  EXPECT_GT(count(&other_last), 0);
  EXPECT_FALSE(replays(&router, s, other_last));
  // The searched droplet's price agrees with the count, placed last or not.
  for (const std::vector<int>* order : {&other_first, &other_last}) {
    const int conflicts = count(order);
    router.soft_lift(1, 0);
    EXPECT_EQ(router.TEST_soft_conflicts_of_move(1, 0, Point(12, 2), Point(13, 2), 2) > 0,
              conflicts > 0);
    router.soft_place(1, 0, s.paths[2]);
    router.soft_lift(0, 1);
    EXPECT_EQ(router.TEST_soft_conflicts_of_move(0, 1, Point(4, 2), Point(5, 2), 2) > 0,
              conflicts > 0);
  }
}

}  // namespace
