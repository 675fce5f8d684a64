// Fluidic check: spacing against earlier nets (same and previous step), the waste reservoir,
// the sibling droplet of a three-pin net, and what is recorded in the conflict tally.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Router.h"
#include "test_support.h"

namespace {

const int kSize = 16;
const int kT = 20;
const Point kWat(15, 0);

std::vector<Point> stay(Point p) {
  return walk(p, "", kT + 1);
}

// A subproblem on a 16 x 16 array, T = 20, waste reservoir (15,0). The check reads only the
// paths written into the result (and each net's second pin), so the tests write paths directly.
class FluidicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ROUTER_SEED", "1", 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }

  void build(const std::vector<std::vector<Point>>& nets) {
    router.reset(new Router());
    load_subproblem(router.get(), problem_text(Board{kSize, kSize, kT, kWat, {}, nets}));
    result.reset(new RouteResult(kT, kSize, kSize, router->pProb));
  }

  void place(int net, int subnet, const std::vector<Point>& path, int arrival) {
    result->net_routes[net].paths[subnet] = path;
    result->net_routes[net].arrival[subnet] = arrival;
  }

  void set_order(const std::vector<int>& order) {
    for (size_t i = 0; i < order.size(); ++i) router->net_order[i] = order[i];
  }

  int check(int net, int subnet, Point p, int t, ConflictSet& cs) {
    return router->fluidic_check(net, subnet, p, t, *result, cs);
  }

  std::unique_ptr<Router> router;
  std::unique_ptr<RouteResult> result;
};

TEST_F(FluidicTest, EarlierDropletAtSameAndPreviousStep) {
  // Net 0 waits on (5,5) until step 3, then stands on (6,5).
  build({{Point(5, 5), Point(6, 5)}, {Point(0, 15), Point(15, 15)}});
  place(0, 0, walk(Point(5, 5), "wwwr", kT + 1), 4);
  struct Case {
    const char* name;
    Point p;
    int t;
    int expected;
  };
  const Case cases[] = {
      {"diagonal at the same step", Point(4, 4), 3, 1},
      {"side at the same step", Point(5, 6), 3, 1},
      {"the same cell", Point(5, 5), 3, 1},
      {"two apart in x", Point(7, 5), 3, 0},
      {"two apart in y", Point(5, 3), 3, 0},
      {"next to where it stood one step earlier", Point(4, 5), 4, 1},
      {"next to where it stood two steps earlier", Point(4, 5), 5, 0},
      {"diagonal to its new cell", Point(7, 6), 4, 1},
      {"two from its new cell, three from its old", Point(8, 5), 4, 0},
      {"last step", Point(6, 6), kT, 1},
  };
  for (const Case& c : cases) {
    ConflictSet cs(2);
    EXPECT_EQ(check(1, 0, c.p, c.t, cs), c.expected) << c.name;
    // Net 0's second pin is not the waste reservoir: every conflict is charged to it.
    EXPECT_EQ(cs.total, c.expected) << c.name;
    EXPECT_EQ(cs.conflicts[0], c.expected) << c.name;
    EXPECT_EQ(cs.worst_net, c.expected == 1 ? 0 : -1) << c.name;
  }
}

TEST_F(FluidicTest, StepZeroComparesStepZeroOnly) {
  build({{Point(5, 5), Point(9, 5)}, {Point(0, 15), Point(15, 15)}});
  place(0, 0, walk(Point(5, 5), "rrrr", kT + 1), 4);
  ConflictSet cs(2);
  EXPECT_EQ(check(1, 0, Point(4, 4), 0, cs), 1);
  EXPECT_EQ(check(1, 0, Point(7, 5), 0, cs), 0);
  EXPECT_EQ(check(1, 0, Point(0, 0), 0, cs), 0);
  EXPECT_EQ(cs.total, 1);
}

TEST_F(FluidicTest, DropletGoneIntoWasteReservoirIsNotCompared) {
  // Net 0 enters the waste reservoir (15,0) at step 4; its path has five entries.
  build({{Point(11, 0), kWat}, {Point(0, 15), Point(15, 15)}});
  // The path is shortened in place: stale reservoir cells stay behind its end in the storage,
  // so that a read past the end would see a droplet beside the candidate instead of nothing.
  place(0, 0, walk(Point(11, 0), "rrrr", kT + 1), 4);
  result->net_routes[0].paths[0].resize(5);
  struct Case {
    const char* name;
    Point p;
    int t;
    int expected;
  };
  const Case cases[] = {
      {"beside the reservoir on arrival", Point(14, 1), 4, 1},
      {"one step after arrival, not even its last cell", Point(14, 1), 5, 0},
      {"on the reservoir later", kWat, 6, 0},
      {"on the reservoir at the last step", kWat, kT, 0},
  };
  for (const Case& c : cases) {
    ConflictSet cs(2);
    EXPECT_EQ(check(1, 0, c.p, c.t, cs), c.expected) << c.name;
    EXPECT_EQ(cs.total, 0) << c.name << ": nothing is charged to a net bound for the reservoir";
    EXPECT_EQ(cs.worst_net, -1) << c.name;
  }
}

TEST_F(FluidicTest, RecordsOnlyAgainstNetsWhoseSecondPinIsNotTheReservoir) {
  // The rule looks at pins[1]: for a three-pin net that is its second source, not its target.
  build({
      {Point(13, 0), kWat},                // 0: two-pin, bound for the reservoir
      {Point(3, 3), Point(3, 3)},          // 1: two-pin, elsewhere
      {Point(4, 10), kWat, Point(8, 8)},   // 2: three-pin, second source on the reservoir
      {Point(8, 2), Point(12, 12), kWat},  // 3: three-pin, target the reservoir
      {Point(0, 15), Point(15, 15)},       // 4: the net being routed
  });
  place(0, 0, walk(Point(13, 0), "wwwwwwwwwrr", 0), 11);
  place(1, 0, stay(Point(3, 3)), 0);
  place(2, 0, stay(Point(4, 10)), 0);
  place(3, 1, stay(Point(12, 12)), 0);  // only its second subnet holds a droplet
  struct Case {
    const char* name;
    Point p;
    int blocking_net;
    bool recorded;
  };
  const Case cases[] = {
      {"two-pin net to the reservoir", Point(12, 1), 0, false},
      {"two-pin net elsewhere", Point(2, 4), 1, true},
      {"three-pin net, second source on the reservoir", Point(5, 11), 2, false},
      {"three-pin net to the reservoir, its subnet 1", Point(11, 13), 3, true},
  };
  for (const Case& c : cases) {
    ConflictSet cs(5);
    EXPECT_EQ(check(4, 0, c.p, 3, cs), 1) << c.name;
    EXPECT_EQ(cs.total, c.recorded ? 1 : 0) << c.name;
    EXPECT_EQ(cs.conflicts[c.blocking_net], c.recorded ? 1 : 0) << c.name;
    EXPECT_EQ(cs.worst_net, c.recorded ? c.blocking_net : -1) << c.name;
  }
}

TEST_F(FluidicTest, WalksNetOrderAndStopsAtTheNetItself) {
  build({
      {Point(4, 6), Point(4, 6)},                 // 0
      {Point(0, 15), Point(15, 15)},              // 1: the net being routed
      {Point(6, 6), Point(6, 6)},                 // 2
      {Point(10, 10), Point(1, 1), Point(5, 1)},  // 3: after net 1 in the order
  });
  set_order({2, 0, 1, 3});
  place(0, 0, stay(Point(4, 6)), 0);
  place(2, 0, stay(Point(6, 6)), 0);
  place(3, 0, stay(Point(10, 10)), 0);
  place(3, 1, stay(Point(1, 1)), 0);
  place(1, 0, stay(Point(0, 15)), 0);  // its own earlier path is not an obstacle

  ConflictSet cs(4);
  // (5,6) is beside both net 2 and net 0: one record, against the first in the order.
  EXPECT_EQ(check(1, 0, Point(5, 6), 2, cs), 1);
  EXPECT_EQ(cs.total, 1);
  EXPECT_EQ(cs.conflicts[2], 1);
  EXPECT_EQ(cs.conflicts[0], 0);
  EXPECT_EQ(cs.worst_net, 2);

  // Nets behind the routed net are ignored, even with a path, in either of their subnets.
  EXPECT_EQ(check(1, 0, Point(10, 11), 2, cs), 0);
  EXPECT_EQ(check(1, 0, Point(1, 2), 2, cs), 0);
  EXPECT_EQ(check(1, 0, Point(0, 15), 2, cs), 0);
  EXPECT_EQ(cs.total, 1);

  // Once net 1 is moved behind net 3, net 3 counts, its second subnet included.
  set_order({2, 0, 3, 1});
  EXPECT_EQ(check(1, 0, Point(1, 2), 2, cs), 1);
  EXPECT_EQ(cs.conflicts[3], 1);
  EXPECT_EQ(cs.total, 2);
}

TEST_F(FluidicTest, WorstNetKeepsTheNetThatReachedTheCountFirst) {
  std::vector<std::vector<Point>> nets;
  for (int k = 0; k < 6; ++k) nets.push_back({Point(2 * k + 1, 8), Point(2 * k + 1, 8)});
  build(nets);
  set_order({1, 2, 3, 4, 5, 0});
  place(3, 0, stay(Point(7, 8)), 0);
  place(5, 0, stay(Point(11, 8)), 0);
  ConflictSet cs(6);
  cs.conflicts[3] = 2;
  cs.conflicts[5] = 1;
  cs.total = 3;
  cs.worst_net = 3;

  EXPECT_EQ(check(0, 0, Point(11, 9), 5, cs), 1);
  EXPECT_EQ(cs.conflicts[5], 2);
  EXPECT_EQ(cs.total, 4);
  EXPECT_EQ(cs.worst_net, 3) << "a tie keeps the earlier worst net";

  EXPECT_EQ(check(0, 0, Point(12, 7), 6, cs), 1);
  EXPECT_EQ(cs.conflicts[5], 3);
  EXPECT_EQ(cs.total, 5);
  EXPECT_EQ(cs.worst_net, 5);

  EXPECT_EQ(check(0, 0, Point(6, 9), 6, cs), 1);
  EXPECT_EQ(cs.conflicts[3], 3);
  EXPECT_EQ(cs.worst_net, 5) << "catching up is not overtaking";
}

TEST_F(FluidicTest, SiblingOfAThreePinNet) {
  // Net 0's subnet 0 walks up to the common target (10,10), arriving at step 4 and parking
  // there; subnet 1 is being searched.
  build({{Point(10, 6), Point(14, 14), Point(10, 10)}});
  place(0, 0, walk(Point(10, 6), "uuuu", kT + 1), 4);
  struct Case {
    const char* name;
    Point p;
    int t;
    int expected;
  };
  const Case cases[] = {
      {"side by side after arrival", Point(11, 10), 5, 3},
      {"side by side long after arrival", Point(10, 11), kT, 3},
      {"side by side at the arrival step", Point(11, 10), 4, 1},
      {"side by side before arrival", Point(11, 9), 3, 1},
      {"side by side in line before arrival", Point(10, 8), 3, 1},
      {"corner after arrival", Point(11, 11), 5, 1},
      {"corner long after arrival", Point(9, 9), kT, 1},
      {"corner before arrival", Point(11, 8), 3, 1},
      {"the sibling's own cell after arrival", Point(10, 10), 5, 0},
      {"the sibling's own cell before arrival", Point(10, 8), 2, 0},
      {"two apart in a line", Point(12, 10), 5, 0},
      {"two apart in a column", Point(10, 12), 5, 0},
      {"corner to its previous cell only: step t alone counts", Point(11, 8), 4, 0},
  };
  for (const Case& c : cases) {
    ConflictSet cs(1);
    EXPECT_EQ(check(0, 1, c.p, c.t, cs), c.expected) << c.name;
    EXPECT_EQ(cs.total, 0) << c.name << ": the sibling is never recorded";
  }

  // The first subnet to be searched has no routed sibling.
  result->net_routes[0].arrival[1] = -1;
  ConflictSet cs(1);
  EXPECT_EQ(check(0, 0, Point(11, 11), 5, cs), 0);
}

TEST_F(FluidicTest, SiblingGoneIntoWasteReservoirConstrainsNothing) {
  // Both sources merge on the waste reservoir; subnet 0 enters it at step 3 and its path ends.
  build({{Point(12, 0), Point(15, 6), kWat}});
  place(0, 0, walk(Point(12, 0), "rrr", kT + 1), 3);
  result->net_routes[0].paths[0].resize(4);  // stale cells behind the end, as above
  struct Case {
    const char* name;
    Point p;
    int t;
    int expected;
  };
  const Case cases[] = {
      {"beside the reservoir at the sibling's arrival", Point(15, 1), 3, 1},
      {"beside the reservoir after the sibling left", Point(15, 1), 4, 0},
      {"corner after the sibling left", Point(14, 1), 9, 0},
      {"beside its earlier cell after it left", Point(13, 1), kT, 0},
  };
  for (const Case& c : cases) {
    ConflictSet cs(1);
    EXPECT_EQ(check(0, 1, c.p, c.t, cs), c.expected) << c.name;
  }
}

TEST_F(FluidicTest, TwoPinNetHasNoSibling) {
  build({{Point(3, 3), Point(3, 3)}});
  // A stray second path on a two-pin net is never read.
  place(0, 1, stay(Point(4, 4)), 0);
  ConflictSet cs(1);
  EXPECT_EQ(check(0, 0, Point(4, 5), 5, cs), 0);
  EXPECT_EQ(check(0, 0, Point(5, 5), 5, cs), 0);
}

TEST_F(FluidicTest, StepOutsideTheTimeRangeStops) {
  build({{Point(3, 3), Point(3, 3)}});
  ConflictSet cs(1);
  EXPECT_DEATH(check(0, 0, Point(1, 1), kT + 1, cs), "\\(t <= this->T\\) && \\(t >= 0\\)");
  EXPECT_DEATH(check(0, 0, Point(1, 1), -1, cs), "\\(t <= this->T\\) && \\(t >= 0\\)");
}

}  // namespace
