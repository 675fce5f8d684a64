// Rip-up and reroute: the weighted choice of the victim and its fallback, the rewrite of the
// routing order and the queue, what the victim gives back, the rebuild of the graphs from the
// kept nets as they were committed, and the per-subproblem rip-up limit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Router.h"
#include "parser.h"
#include "test_support.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Five two-pin nets far apart on an open board; the choice tests only set flags and tallies.
const Board kFiveNets = {16,
                         16,
                         10,
                         Point(15, 15),
                         {},
                         {{Point(0, 0), Point(2, 0)},
                          {Point(0, 5), Point(2, 5)},
                          {Point(0, 10), Point(2, 10)},
                          {Point(10, 0), Point(12, 0)},
                          {Point(10, 10), Point(12, 10)}}};

// In the child of a death test: the report goes nowhere, and a run that never ends (the fault
// these tests look for) is stopped by SIGALRM instead of hanging the suite.
void quiet_child() {
  if (freopen("/dev/null", "w", stdout) == nullptr) exit(2);
  alarm(120);
}

// A router that has read the board's file and done everything solve_subproblem does before its
// queue loop, with net_order as given (the identity when empty).
class RipupTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  void start(const Board& board, const std::vector<int>& order = {}) {
    router.reset(new Router());
    load_subproblem(router.get(), problem_text(board), 1, order);
    result.reset(new RouteResult(router->T, router->width, router->height, router->pProb));
  }

  void set_routed(const std::vector<int>& nets) {
    for (NetRoute& r : result->net_routes) r.routed = false;
    for (int n : nets) result->net_routes[n].routed = true;
  }

  // Routes a net as the solve loop does, without its output.
  void route(int net) {
    CaptureStdout();
    CaptureStderr();
    const bool ok = router->route_net(net, *result);
    GetCapturedStdout();
    GetCapturedStderr();
    ASSERT_TRUE(ok) << "net " << net;
    result->net_routes[net].routed = true;
  }

  int choose(int net, const ConflictSet& cs) { return router->choose_ripped(net, *result, cs); }

  std::vector<int> order() const {
    return std::vector<int>(router->net_order, router->net_order + router->num_nets);
  }

  // Every line value of every step, to compare whole sets of graphs.
  std::vector<std::vector<COLOR>> line_values() const {
    std::vector<std::vector<COLOR>> values;
    for (int t = 1; t <= router->T; ++t) {
      std::vector<COLOR> step;
      for (const GNode& n : router->graph[t]->nodes) step.push_back(n.color);
      values.push_back(step);
    }
    return values;
  }

  std::unique_ptr<Router> router;
  std::unique_ptr<RouteResult> result;
};

// Weights conflicts + 1, zero for the failed net and last_ripup_net, picked by rand() % total
// over the running sums in index order.
TEST_F(RipupTest, ChoiceFollowsTheConflictWeights) {
  start(kFiveNets);
  set_routed({0, 1, 3, 4});
  router->last_ripup_net = 4;
  ConflictSet cs(5);
  cs.conflicts = {3, 0, 7, 0, 5};  // weights 4, 1, 0 (failed), 1, 0 (last ripped)
  std::vector<int> seen(5, 0);
  for (unsigned seed = 1; seed <= 40; ++seed) {
    srand(seed);
    const int r = rand() % 6;
    const int expected = r < 4 ? 0 : (r < 5 ? 1 : 3);
    router->seed_random(seed);
    EXPECT_EQ(choose(2, cs), expected) << "seed " << seed;
    seen[expected] += 1;
  }
  // The seeds reach every net with a weight.
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[3], 0);
}

// An unrouted pick falls back to a second draw among the routed nets that are not last ripped.
TEST_F(RipupTest, UnroutedPickFallsBackToASecondDrawAmongRoutedNets) {
  start(kFiveNets);
  set_routed({1, 3});
  ConflictSet cs(5);  // no conflicts: nets 1 to 4 weigh 1, the failed net 0 weighs 0
  const int candidates[2] = {1, 3};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    srand(seed);
    const int pick = 1 + rand() % 4;
    const int expected = (pick == 1 || pick == 3) ? pick : candidates[rand() % 2];
    router->seed_random(seed);
    EXPECT_EQ(choose(0, cs), expected) << "seed " << seed;
  }
}

// Each router draws the sequence that srand(seed) and rand() give, on a generator of its own:
// draws of one router do not move another's.
TEST(RipupGenerator, OwnGeneratorDrawsWhatRandDraws) {
  for (unsigned seed : {0u, 1u, 2u, 77u, 4294967295u}) {
    std::unique_ptr<Router> a(new Router());
    std::unique_ptr<Router> b(new Router());
    a->seed_random(seed);
    b->seed_random(seed);
    std::vector<int> expected;
    srand(seed);
    for (int i = 0; i < 200; ++i) expected.push_back(rand());
    for (int i = 0; i < 200; ++i) ASSERT_EQ(a->TEST_next_random(), expected[i]) << seed << " " << i;
    for (int i = 0; i < 200; ++i) ASSERT_EQ(b->TEST_next_random(), expected[i]) << seed << " " << i;
  }
  // Unseeded, a router draws as rand() does before any srand().
  std::unique_ptr<Router> fresh(new Router());
  srand(1);
  EXPECT_EQ(fresh->TEST_next_random(), rand());
}

// A draw gate is asked once, at the first draw after a seed, and the draws it names are
// skipped before that draw: the router then draws what it would have drawn had it skipped
// them at the start.
TEST(RipupGenerator, DrawGateIsAskedAtTheFirstDrawAndSkipsWhatItSays) {
  srand(9);
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(rand());
  Router router;
  int asked = 0;
  router.set_draw_gate([&] {
    asked += 1;
    return 5L;
  });
  router.seed_random(9);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(router.TEST_next_random(), expected[5]);
  EXPECT_EQ(router.TEST_next_random(), expected[6]);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(router.random_draws(), 7);
  router.seed_random(9);  // a new seed asks again
  EXPECT_EQ(router.TEST_next_random(), expected[5]);
  EXPECT_EQ(asked, 2);
  router.set_draw_gate(nullptr);
  router.seed_random(9);
  EXPECT_EQ(router.TEST_next_random(), expected[0]);
  EXPECT_EQ(asked, 2);
}

TEST_F(RipupTest, LastRippedNetIsNeverChosen) {
  start(kFiveNets);
  set_routed({0, 1, 2});
  router->last_ripup_net = 1;
  ConflictSet cs(5);
  cs.conflicts = {0, 1000, 0, 0, 0};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    router->seed_random(seed);
    const int victim = choose(3, cs);
    EXPECT_TRUE(victim == 0 || victim == 2) << "seed " << seed << " chose " << victim;
  }
}

TEST_F(RipupTest, NoVictimLeavesEverythingUnchanged) {
  struct Case {
    const char* name;
    int num_nets;
    std::vector<int> routed;
    int last_ripup_net;
  };
  // Two nets, the other one ripped last: total weight 0. Three nets, none routed: the pick is
  // unrouted and no candidate is left.
  const Case cases[] = {{"total weight zero", 2, {1}, 1}, {"nothing routed", 3, {}, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board = kFiveNets;
    board.nets.resize(c.num_nets);
    start(board);
    set_routed(c.routed);
    router->last_ripup_net = c.last_ripup_net;
    ConflictSet cs(c.num_nets);
    cs.record(1);
    EXPECT_EQ(choose(0, cs), -1);
    const std::vector<int> before = order();
    CaptureStdout();
    CaptureStderr();
    EXPECT_FALSE(router->ripup_reroute(0, *result, cs));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(order(), before);
    EXPECT_TRUE(router->net_queue.empty());
    EXPECT_EQ(router->last_ripup_net, c.last_ripup_net);
    EXPECT_EQ(cs.total, 1);
  }
}

// The victim moves directly behind the failed net and to the front of the queue; repeated
// rip-ups for one failed net stack their victims.
TEST_F(RipupTest, VictimMovesBehindTheFailedNetAndToTheQueueFront) {
  Board board = kFiveNets;
  board.nets.resize(4);
  start(board, {2, 0, 3, 1});
  ConflictSet cs(4);
  set_routed({0});  // only net 0 can be the victim

  CaptureStdout();
  ASSERT_TRUE(router->ripup_reroute(1, *result, cs));
  EXPECT_EQ(GetCapturedStdout(), "** ripup net [0] **\n");
  EXPECT_EQ(order(), (std::vector<int>{2, 3, 1, 0}));
  EXPECT_EQ(router->net_queue, std::deque<int>{0});
  EXPECT_EQ(router->last_ripup_net, 1);

  set_routed({3});
  CaptureStdout();
  ASSERT_TRUE(router->ripup_reroute(1, *result, cs));
  EXPECT_EQ(GetCapturedStdout(), "** ripup net [3] **\n");
  EXPECT_EQ(order(), (std::vector<int>{2, 1, 3, 0}));
  EXPECT_EQ(router->net_queue, (std::deque<int>{3, 0}));
}

// A three-pin victim gives back both subnets' cells (a shared cell counts once per subnet),
// its route is emptied, the tally is reset, and nothing of it or of the failed net's attempt
// stays in the graphs.
TEST_F(RipupTest, VictimGivesBackItsCellsAndConstraints) {
  const std::vector<Point> join = {Point(4, 0), Point(4, 8), Point(4, 4)};
  const Board board = {9, 9, 12, Point(8, 8), {}, {join, {Point(0, 0), Point(0, 2)}}};
  start(board, {0, 1});
  route(0);
  ASSERT_EQ(router->cell_use[4][4], 2);
  // Net 1 commits a path, as a failed three-pin attempt would leave its first subnet.
  ConflictSet scratch(2);
  CaptureStdout();
  ASSERT_TRUE(router->route_subnet(Point(0, 0), Point(0, 2), 1, 0, *result, scratch));
  GetCapturedStdout();

  ConflictSet cs(2);
  cs.record(0);
  cs.record(0);
  CaptureStdout();
  ASSERT_TRUE(router->ripup_reroute(1, *result, cs));
  GetCapturedStdout();

  const NetRoute& victim = result->net_routes[0];
  for (int j = 0; j < 2; ++j) {
    EXPECT_TRUE(victim.paths[j].empty()) << "subnet " << j;
    EXPECT_TRUE(victim.cells[j].empty()) << "subnet " << j;
    EXPECT_EQ(victim.arrival[j], -1) << "subnet " << j;
  }
  EXPECT_EQ(victim.merge_time, -1);
  EXPECT_FALSE(victim.routed);
  for (int y = 0; y <= 8; ++y) EXPECT_EQ(router->cell_use[4][y], 0) << "(4," << y << ")";
  EXPECT_EQ(cs.n_net, 2);
  EXPECT_EQ(cs.worst_net, -1);
  EXPECT_EQ(cs.total, 0);
  EXPECT_EQ(cs.conflicts, (std::vector<int>{0, 0}));
  for (int t = 1; t <= 12; ++t) {
    for (const GNode& n : router->graph[t]->nodes) {
      EXPECT_EQ(n.color, G) << "step " << t << " line " << n.type << "/" << n.index;
    }
  }
}

// The rebuild replays a kept three-pin net where its droplets really were (not the merge record)
// and in the order it was committed, so the graphs come back exactly as they were before the
// victim was routed.
TEST_F(RipupTest, RebuildRestoresTheGraphsOfTheKeptNets) {
  Board board = {9,
                 12,
                 12,
                 Point(8, 11),
                 {},
                 {{Point(4, 0), Point(4, 8), Point(4, 4)},
                  {Point(0, 11), Point(3, 11)},
                  {Point(8, 0), Point(8, 3)}}};
  start(board, {0, 1, 2});
  route(0);
  const std::vector<std::vector<COLOR>> after_join = line_values();
  route(1);
  ASSERT_NE(line_values(), after_join);

  // Net 2 fails; net 1 is chosen when the first draw of rand() % 2 lands on it.
  unsigned seed = 1;
  for (;; ++seed) {
    srand(seed);
    if (rand() % 2 == 1) break;
  }
  router->seed_random(seed);
  ConflictSet cs(3);
  CaptureStdout();
  ASSERT_TRUE(router->ripup_reroute(2, *result, cs));
  EXPECT_EQ(GetCapturedStdout(), "** ripup net [1] **\n");
  EXPECT_EQ(order(), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(line_values(), after_join);
  // The kept net's merge record is untouched by the replay.
  EXPECT_EQ(result->net_routes[0].paths[0][3], Point(4, 5));
  EXPECT_TRUE(result->net_routes[0].routed);
}

// Rip-up rebuilds only the steps where the nets it takes away took part: after every routed
// net, rip-ups included, each step graph must be, values and counts, what discarding all graphs
// and replaying the routed nets in order gives.
TEST_F(RipupTest, PartialRebuildGivesTheGraphsOfTheLiteralRebuild) {
  std::mt19937 rng(20261230);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  int ripups = 0;
  int compared = 0;
  for (int b = 0; b < 40; ++b) {
    const int side = 7 + pick(6);
    Board board = {side, side, 8 + pick(10), Point(pick(side), pick(side)), {}, {}};
    const int nets = 4 + pick(6);
    for (int i = 0; i < nets; ++i) {
      std::vector<Point> pins = {Point(pick(side), pick(side)), Point(pick(side), pick(side))};
      if (pick(3) == 0) pins.push_back(Point(pick(side), pick(side)));
      board.nets.push_back(pins);
    }
    start(board);
    router->seed_random(static_cast<unsigned>(b + 1));
    for (int i = 0; i < nets; ++i) router->net_queue.push_back(router->net_order[i]);
    while (!router->net_queue.empty()) {
      const int net = router->net_queue.front();
      router->net_queue.pop_front();
      CaptureStdout();
      CaptureStderr();
      const bool ok = router->route_net(net, *result);
      const std::string out = GetCapturedStdout();
      GetCapturedStderr();
      for (size_t at = out.find("** ripup"); at != std::string::npos;
           at = out.find("** ripup", at + 1)) {
        ++ripups;
      }
      if (!ok) break;
      result->net_routes[net].routed = true;
      const int next = router->net_queue.empty() ? -1 : router->net_queue.front();
      const std::vector<ConstraintGraph> literal = router->TEST_literal_graphs(next, *result);
      for (int t = 1; t <= router->T; ++t) {
        ASSERT_TRUE(snapshot(*router->graph[t]) == snapshot(literal[t - 1]))
            << "board " << b << ", after net " << net << ", step " << t;
      }
      ++compared;
    }
  }
  EXPECT_GT(ripups, 20);
  EXPECT_GT(compared, 100);
}

TEST_F(RipupTest, LimitOfTwentyRipupsPerNetEndsTheRetries) {
  start(kFiveNets, {0, 1, 2, 3, 4});
  const int limit = 20 * 5;
  set_routed({0, 1});
  ConflictSet cs(5);
  cs.record(1);

  router->ripup_count = limit;
  CaptureStdout();
  CaptureStderr();
  EXPECT_FALSE(router->ripup_reroute(2, *result, cs));
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(), "** Warning: rip-up limit of 100 reached **\n");
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(router->net_queue.empty());
  EXPECT_TRUE(result->net_routes[0].routed);
  EXPECT_TRUE(result->net_routes[1].routed);
  EXPECT_EQ(cs.total, 1);
  EXPECT_EQ(router->last_ripup_net, -1);
  EXPECT_EQ(router->ripup_count, limit);

  // The last rip-up within the limit still happens.
  router->ripup_count = limit - 1;
  CaptureStdout();
  EXPECT_TRUE(router->ripup_reroute(2, *result, cs));
  GetCapturedStdout();
  EXPECT_EQ(router->ripup_count, limit);
}

// Three nets that route alone but not together: without the limit the rip-ups cycle for ever.
TEST_F(RipupTest, EndlessRipupsEndWithTheLimitAndRouteFailed) {
  const Board cycle = {
      6,
      10,
      12,
      Point(4, 9),
      {{1, 6, 2, 8}, {4, 0, 4, 2}},
      {{Point(4, 3), Point(4, 9)}, {Point(3, 7), Point(3, 2)}, {Point(2, 1), Point(4, 9)}}};
  for (const char* seed : {"1", "2", "3"}) {
    SCOPED_TRACE(seed);
    start(cycle);
    router->seed_random(atoi(seed));
    CaptureStdout();
    CaptureStderr();
    const RouteResult r = router->solve_subproblem(1);
    GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    EXPECT_FALSE(r.solved);
    EXPECT_EQ(r.failure.ripup, RIPUP_LIMIT);
    const std::string last = "** Warning: rip-up limit of 60 reached **\n";
    ASSERT_GE(err.size(), last.size());
    EXPECT_EQ(err.substr(err.size() - last.size()), last);
  }
}

// Rebuilds after rip-ups with three-pin nets in front replay only moves that were accepted: the
// run ends normally (solved, or route failed), never on a refused commit.
TEST_F(RipupTest, RebuildNeverRefusesACommittedMove) {
  const Board board = {15,
                       16,
                       17,
                       Point(1, 5),
                       {{13, 13, 13, 13}, {5, 10, 7, 10}, {4, 14, 4, 15}},
                       {{Point(3, 6), Point(4, 3)},
                        {Point(4, 9), Point(8, 7), Point(5, 8)},
                        {Point(11, 7), Point(0, 9), Point(2, 0)},
                        {Point(13, 10), Point(13, 2)},
                        {Point(12, 6), Point(0, 4), Point(9, 0)}}};
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    start(board);
    router->seed_random(seed);
    EXPECT_EXIT(
        {
          quiet_child();
          if (freopen("/dev/null", "w", stderr) == nullptr) exit(2);
          router->solve_subproblem(1);
          exit(0);
        },
        [](int status) { return WIFEXITED(status); }, "");
  }
}

}  // namespace
