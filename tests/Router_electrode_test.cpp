// Electrode check through the router: moves become line constraints, other droplets' cells
// forbid stray actuations, refusals are charged to the disturbed net, and check mode leaves the
// stored graph exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Router.h"
#include "test_support.h"

namespace {

bool same_conflicts(const ConflictSet& a, const ConflictSet& b) {
  return a.n_net == b.n_net && a.worst_net == b.worst_net && a.total == b.total &&
         a.conflicts == b.conflicts;
}

// A router set up by hand for one subproblem, with paths committed directly.
class ElectrodeCheck : public ::testing::Test {
 protected:
  // nets[i] is net i's pin count; the routing order is the net order unless order() says else.
  void build(int width, int height, int T, const std::vector<int>& pins) {
    router.reset(new Router());
    Chip& chip = router->chip;
    chip.width = width;
    chip.height = height;
    chip.time_constraint = T;
    chip.num_subproblems = 1;
    Subproblem& p = chip.subproblems[1];
    p.num_nets = static_cast<int>(pins.size());
    for (int i = 0; i < p.num_nets; ++i) p.nets[i].num_pins = pins[i];
    router->pProb = &p;
    router->num_nets = p.num_nets;
    router->init();
    result.reset(new RouteResult(T, width, height, &p));
  }
  void order(const std::vector<int>& nets) {
    for (size_t k = 0; k < nets.size(); ++k) router->net_order[k] = nets[k];
  }
  // The path as given, padded with its last cell up to T unless it ends early on purpose.
  std::vector<Point> padded(std::vector<Point> path) const {
    while (static_cast<int>(path.size()) <= router->T) path.push_back(path.back());
    return path;
  }
  void commit(int net, int subnet, const std::vector<Point>& path) {
    result->net_routes[net].paths[subnet] = path;
    router->update_graph(net, subnet, path, *result);
  }
  bool check(int net, int subnet, Point prev, Point cur, int t, ConflictSet& conflicts) {
    return router->electrode_check(net, subnet, cur, prev, t, *result, conflicts, 0);
  }
  // Check mode, asserting on the way that the stored graph of step t is left as it was.
  bool check_untouched(int net, int subnet, Point prev, Point cur, int t, ConflictSet& conflicts) {
    const GraphSnapshot before = snapshot(*router->graph[t]);
    const bool fits = check(net, subnet, prev, cur, t, conflicts);
    EXPECT_TRUE(snapshot(*router->graph[t]) == before) << "check mode changed graph " << t;
    return fits;
  }
  bool commit_move(int net, int subnet, Point prev, Point cur, int t) {
    ConflictSet scratch(router->num_nets);
    return router->electrode_check(net, subnet, cur, prev, t, *result, scratch, 1);
  }
  const ConstraintGraph& graph(int t) const { return *router->graph[t]; }

  std::unique_ptr<Router> router;
  std::unique_ptr<RouteResult> result;
};

// ---- The droplet's own move ----

TEST_F(ElectrodeCheck, StepZeroFitsAndTouchesNothing) {
  build(6, 6, 3, {2, 2});
  commit(0, 0, padded({Point(3, 3)}));
  ConflictSet conflicts(2);
  // A move into a cell diagonal to net 0's droplet would be refused at any later step.
  EXPECT_FALSE(check(1, 0, Point(1, 2), Point(2, 2), 1, conflicts));
  conflicts.reset();
  std::vector<GraphSnapshot> before;
  for (int t = 1; t <= 3; ++t) before.push_back(snapshot(graph(t)));
  EXPECT_TRUE(check(1, 0, Point(1, 2), Point(2, 2), 0, conflicts));
  EXPECT_TRUE(commit_move(1, 0, Point(1, 2), Point(2, 2), 0));
  EXPECT_TRUE(same_conflicts(conflicts, ConflictSet(2)));
  for (int t = 1; t <= 3; ++t) EXPECT_TRUE(snapshot(graph(t)) == before[t - 1]) << "step " << t;
}

TEST_F(ElectrodeCheck, MoveActuatesItsTargetElectrode) {
  build(6, 5, 2, {2});
  ASSERT_TRUE(commit_move(0, 0, Point(1, 2), Point(2, 2), 1));
  EXPECT_EQ(graph(1).get_node_color(col(2)), H);
  EXPECT_EQ(graph(1).get_node_color(row(2)), L);
  EXPECT_EQ(graph(1).edge(graph(1).slot(col(2)), graph(1).slot(row(2))).type, DIFF);
  EXPECT_TRUE(snapshot(graph(2)) == snapshot(ConstraintGraph(6, 5))) << "other steps untouched";
}

TEST_F(ElectrodeCheck, WaitingDropletAddsNoConstraintOfItsOwn) {
  build(6, 6, 3, {2, 2});
  commit(0, 0, padded({Point(4, 4)}));
  commit(1, 0, padded({Point(1, 1)}));
  for (int t = 1; t <= 3; ++t) {
    EXPECT_TRUE(snapshot(graph(t)) == snapshot(ConstraintGraph(6, 6))) << "step " << t;
  }
}

TEST_F(ElectrodeCheck, WaitingDropletIsTestedAgainstTheMovesOfOthers) {
  build(8, 8, 2, {2, 2});
  commit(0, 0, padded({Point(2, 2), Point(3, 2)}));  // actuates (3,2) at step 1
  struct Case {
    Point at;
    bool fits;
  };
  const Case cases[] = {{Point(4, 3), false},
                        {Point(4, 1), false},
                        {Point(5, 3), true},
                        {Point(3, 4), true},
                        {Point(6, 6), true}};
  for (const Case& c : cases) {
    ConflictSet conflicts(2);
    EXPECT_EQ(check_untouched(1, 0, c.at, c.at, 1, conflicts), c.fits) << "waiting on " << c.at;
    EXPECT_EQ(conflicts.total, c.fits ? 0 : 1) << "waiting on " << c.at;
    if (!c.fits) {
      EXPECT_EQ(conflicts.conflicts[0], 1) << "charged to net 0, at " << c.at;
    }
  }
}

TEST_F(ElectrodeCheck, RefusedOwnMoveIsChargedToNoNet) {
  build(6, 6, 2, {2, 2});
  commit(0, 0, padded({Point(5, 5)}));
  // Column 2 and row 2 already forced equal: the electrode (2,2) cannot be actuated.
  ASSERT_TRUE(router->graph[1]->add_edge_color(col(2), row(2), SAME));
  ConflictSet conflicts(2);
  EXPECT_FALSE(check_untouched(1, 0, Point(1, 2), Point(2, 2), 1, conflicts));
  EXPECT_TRUE(same_conflicts(conflicts, ConflictSet(2)));
  // Waiting on the cell needs no actuation and fits.
  EXPECT_TRUE(check_untouched(1, 0, Point(2, 2), Point(2, 2), 1, conflicts));
}

// ---- Skips ----

TEST_F(ElectrodeCheck, BothMovingInOneRowSkipsTheRowCheck) {
  build(10, 10, 1, {2, 2});
  struct Case {
    const char* name;
    std::vector<Point> other;  // net 0's path over steps 0, 1
    Point prev, cur;           // net 1's move at step 1
    bool fits;
    GNode extra_u, extra_v;  // an edge that a row or column check must have added, if any
    bool has_extra;
  };
  const Case cases[] = {
      // Without the skip, row 2 would have to be equal to column 5, which it differs from.
      {"shared row", {Point(6, 2), Point(5, 2)}, Point(1, 2), Point(2, 2), true, {}, {}, false},
      {"shared column", {Point(2, 6), Point(2, 5)}, Point(2, 1), Point(2, 2), true, {}, {}, false},
      // Same moves one row (column) off: the row (column) check applies and ties the lines.
      {"rows one apart",
       {Point(6, 3), Point(5, 3)},
       Point(1, 2),
       Point(2, 2),
       true,
       col(5),
       row(2),
       true},
      {"columns one apart",
       {Point(3, 6), Point(3, 5)},
       Point(2, 1),
       Point(2, 2),
       true,
       col(2),
       row(5),
       true},
      // In a shared row the column checks still apply: (2,2) lies next to (3,2).
      {"shared row, columns adjacent",
       {Point(4, 2), Point(3, 2)},
       Point(1, 2),
       Point(2, 2),
       false,
       {},
       {},
       false},
      {"shared column, rows adjacent",
       {Point(2, 4), Point(2, 3)},
       Point(2, 1),
       Point(2, 2),
       false,
       {},
       {},
       false},
  };
  for (const Case& c : cases) {
    build(10, 10, 1, {2, 2});
    commit(0, 0, c.other);
    ConflictSet conflicts(2);
    EXPECT_EQ(check_untouched(1, 0, c.prev, c.cur, 1, conflicts), c.fits) << c.name;
    EXPECT_EQ(conflicts.total, c.fits ? 0 : 1) << c.name;
    if (!c.fits) continue;
    ASSERT_TRUE(commit_move(1, 0, c.prev, c.cur, 1)) << c.name;
    const ConstraintGraph& g = graph(1);
    if (c.has_extra) {
      EXPECT_TRUE(g.has_edge(c.extra_u, c.extra_v)) << c.name;
      EXPECT_EQ(g.get_node_color(c.extra_u), g.get_node_color(c.extra_v)) << c.name;
    } else {
      // Only the two DIFF edges of the moves.
      int edges = 0;
      for (int i = 0; i < g.num_lines(); ++i) {
        for (int j = i + 1; j < g.num_lines(); ++j) edges += g.edge(i, j).type != NO_EDGE;
      }
      EXPECT_EQ(edges, 2) << c.name;
    }
  }
}

TEST_F(ElectrodeCheck, UndrivenCrossingLinesGiveNoConstraint) {
  // Net 0 waits at (5,3), next to row 2; net 2 moves to (2,2) and drives row 2.
  for (bool column_driven : {false, true}) {
    build(10, 12, 1, {2, 2, 2});
    commit(0, 0, padded({Point(5, 3)}));
    // Net 1, far away, drives column 5 at step 1 only when asked.
    commit(1, 0,
           column_driven ? std::vector<Point>{Point(5, 9), Point(5, 10)} : padded({Point(8, 10)}));
    ASSERT_TRUE(commit_move(2, 0, Point(1, 2), Point(2, 2), 1));
    const ConstraintGraph& g = graph(1);
    for (int x : {4, 5, 6}) {
      EXPECT_EQ(g.has_edge(col(x), row(2)), column_driven && x == 5)
          << "column " << x << (column_driven ? ", column 5 driven" : ", nothing driven");
    }
    if (column_driven) {
      EXPECT_EQ(g.get_node_color(col(5)), g.get_node_color(row(2)));
    }
  }
}

TEST_F(ElectrodeCheck, DropletWhosePathEndedIsIgnored) {
  build(8, 8, 4, {2, 2});
  // Reaches the reservoir at step 1 and leaves. The cut-off cells stay in the vector's spare
  // capacity, so that a read past the end would find a droplet there.
  std::vector<Point>& path = result->net_routes[0].paths[0];
  path.assign(5, Point(3, 3));
  path.resize(2);
  router->update_graph(0, 0, path, *result);
  ConflictSet conflicts(2);
  EXPECT_FALSE(check_untouched(1, 0, Point(1, 2), Point(2, 2), 1, conflicts));
  EXPECT_EQ(conflicts.conflicts[0], 1);
  for (int t = 2; t <= 4; ++t) {
    EXPECT_TRUE(check_untouched(1, 0, Point(1, 2), Point(2, 2), t, conflicts)) << "step " << t;
  }
  EXPECT_EQ(conflicts.total, 1);
}

TEST_F(ElectrodeCheck, ThreePinDropletsOnOrBesideTheTargetAreIgnored) {
  struct Case {
    int pins;
    Point other;
    bool fits;
  };
  // The moving droplet enters (2,2) from (1,2).
  const Case cases[] = {
      {3, Point(2, 2), true},  {3, Point(3, 2), true},  {3, Point(2, 3), true},
      {3, Point(2, 1), true},  {3, Point(1, 2), true},  {3, Point(3, 3), false},
      {3, Point(1, 1), false}, {2, Point(3, 2), false}, {2, Point(2, 3), false},
  };
  for (const Case& c : cases) {
    build(8, 8, 2, {c.pins, 2});
    commit(0, 0, padded({c.other}));
    ConflictSet conflicts(2);
    EXPECT_EQ(check_untouched(1, 0, Point(1, 2), Point(2, 2), 1, conflicts), c.fits)
        << c.pins << "-pin droplet on " << c.other;
    EXPECT_EQ(conflicts.total, c.fits ? 0 : 1) << c.pins << "-pin droplet on " << c.other;
  }
}

TEST_F(ElectrodeCheck, OtherDropletOfTheSameNet) {
  struct Case {
    Point sibling;
    bool fits;
  };
  const Case cases[] = {{Point(3, 2), true}, {Point(2, 2), true}, {Point(3, 3), false}};
  for (const Case& c : cases) {
    build(8, 8, 2, {2, 3});
    commit(1, 0, padded({c.sibling}));
    ConflictSet conflicts(2);
    EXPECT_EQ(check_untouched(1, 1, Point(1, 2), Point(2, 2), 1, conflicts), c.fits)
        << "sibling on " << c.sibling;
    if (!c.fits) {
      EXPECT_EQ(conflicts.conflicts[1], 1) << "charged to the net itself";
    }
  }
}

// ---- Walk order and charging ----

TEST_F(ElectrodeCheck, NetsBehindTheCurrentNetAreNotConsidered) {
  build(8, 8, 2, {2, 2});
  commit(0, 0, padded({Point(3, 3)}));
  ConflictSet conflicts(2);
  order({1, 0});
  EXPECT_TRUE(check_untouched(1, 0, Point(1, 2), Point(2, 2), 1, conflicts));
  order({0, 1});
  EXPECT_FALSE(check_untouched(1, 0, Point(1, 2), Point(2, 2), 1, conflicts));
}

TEST_F(ElectrodeCheck, FirstDisturbedNetInRoutingOrderIsCharged) {
  build(8, 8, 2, {2, 2, 2});
  commit(0, 0, padded({Point(3, 3)}));
  commit(1, 0, padded({Point(1, 1)}));
  struct Case {
    std::vector<int> order;
    int charged;
  };
  const Case cases[] = {{{0, 1, 2}, 0}, {{1, 0, 2}, 1}};
  for (const Case& c : cases) {
    order(c.order);
    ConflictSet conflicts(3);
    EXPECT_FALSE(check_untouched(2, 0, Point(1, 2), Point(2, 2), 1, conflicts));
    EXPECT_EQ(conflicts.total, 1) << "first in order: net " << c.order[0];
    EXPECT_EQ(conflicts.conflicts[c.charged], 1) << "first in order: net " << c.order[0];
    EXPECT_EQ(conflicts.worst_net, c.charged) << "first in order: net " << c.order[0];
  }
}

TEST_F(ElectrodeCheck, WorstNetMovesOnlyOnAStrictlyLargerCount) {
  build(10, 10, 3, {2, 2, 2});
  commit(0, 0, padded({Point(3, 3)}));  // disturbs a move into (2,2)
  commit(1, 0, padded({Point(8, 8)}));  // disturbs a move into (7,7)
  ConflictSet conflicts(3);
  const Point near0_prev(1, 2), near0(2, 2), near1_prev(6, 7), near1(7, 7);
  struct Step {
    bool near_net0;
    int worst;
  };
  const Step steps[] = {{true, 0}, {false, 0}, {false, 1}, {true, 1}, {true, 0}};
  int k = 0;
  for (const Step& s : steps) {
    const bool fits = s.near_net0 ? check_untouched(2, 0, near0_prev, near0, 1, conflicts)
                                  : check_untouched(2, 0, near1_prev, near1, 1, conflicts);
    EXPECT_FALSE(fits) << "check " << k;
    EXPECT_EQ(conflicts.worst_net, s.worst) << "check " << k;
    EXPECT_EQ(conflicts.total, k + 1) << "check " << k;
    ++k;
  }
  EXPECT_EQ(conflicts.conflicts, (std::vector<int>{3, 2, 0}));
}

// ---- Geometry ----

TEST_F(ElectrodeCheck, LineTwoAwayCountsOnlyWhenTheDropletJustLeftIt) {
  struct Case {
    const char* name;
    std::vector<Point> other;  // steps 0, 1
    bool fits;                 // the move (1,2) -> (2,2) at step 1
  };
  const Case cases[] = {
      {"left row 3 upwards: was next to (2,2)", {Point(3, 3), Point(3, 4)}, false},
      {"came from row 5 towards row 2", {Point(3, 5), Point(3, 4)}, true},
      {"stays two rows away", {Point(3, 4), Point(3, 4)}, true},
      {"left column 3 rightwards: was next to (2,2)", {Point(3, 1), Point(4, 1)}, false},
      {"came from column 5 towards column 2", {Point(5, 3), Point(4, 3)}, true},
  };
  for (const Case& c : cases) {
    build(8, 8, 1, {2, 2});
    commit(0, 0, c.other);
    ConflictSet conflicts(2);
    EXPECT_EQ(check_untouched(1, 0, Point(1, 2), Point(2, 2), 1, conflicts), c.fits) << c.name;
  }
}

TEST_F(ElectrodeCheck, GeometryCellsOfRowsAndColumns) {
  build(6, 5, 1, {});
  struct Case {
    NType kind;
    int line;
    Point from, to;
    std::vector<Point> cells;
    const char* name;
  };
  const Case cases[] = {
      {HLINE, 2, Point(3, 4), Point(3, 3), {Point(2, 2), Point(3, 2), Point(4, 2)}, "row below"},
      {HLINE,
       3,
       Point(2, 3),
       Point(3, 3),
       {Point(2, 3), Point(3, 3), Point(4, 3), Point(1, 3)},
       "own row, moved to larger x"},
      {HLINE,
       3,
       Point(4, 3),
       Point(3, 3),
       {Point(2, 3), Point(3, 3), Point(4, 3), Point(5, 3)},
       "own row, moved to smaller x"},
      {HLINE, 1, Point(0, 1), Point(0, 1), {Point(0, 1), Point(1, 1)}, "clipped at x = 0"},
      {HLINE, 1, Point(5, 1), Point(5, 1), {Point(4, 1), Point(5, 1)}, "clipped at x = width-1"},
      {HLINE,
       1,
       Point(0, 1),
       Point(1, 1),
       {Point(0, 1), Point(1, 1), Point(2, 1)},
       "extra cell clipped at x = 0"},
      {HLINE,
       1,
       Point(5, 1),
       Point(4, 1),
       {Point(3, 1), Point(4, 1), Point(5, 1)},
       "extra cell clipped at x = width-1"},
      {HLINE,
       1,
       Point(2, 2),
       Point(2, 3),
       {Point(1, 1), Point(2, 1), Point(3, 1)},
       "two below, just left"},
      {HLINE,
       4,
       Point(2, 3),
       Point(2, 2),
       {Point(1, 4), Point(2, 4), Point(3, 4)},
       "two above, just left"},
      {HLINE, 4, Point(2, 1), Point(2, 2), {}, "two above, came from below"},
      {HLINE, 4, Point(2, 2), Point(2, 2), {}, "two above, waiting"},
      {HLINE, 3, Point(1, 1), Point(2, 1), {}, "two above, moved along the row"},
      {HLINE, 4, Point(2, 0), Point(2, 1), {}, "three above"},
      {HLINE, 0, Point(2, 4), Point(2, 3), {}, "three below"},
      {VLINE,
       2,
       Point(4, 3),
       Point(3, 3),
       {Point(2, 2), Point(2, 3), Point(2, 4)},
       "column left, moved along x"},
      {VLINE,
       3,
       Point(3, 2),
       Point(3, 3),
       {Point(3, 2), Point(3, 3), Point(3, 4), Point(3, 1)},
       "own column, moved to larger y"},
      {VLINE,
       3,
       Point(3, 3),
       Point(3, 2),
       {Point(3, 1), Point(3, 2), Point(3, 3), Point(3, 4)},
       "own column, moved to smaller y"},
      {VLINE,
       3,
       Point(3, 4),
       Point(3, 3),
       {Point(3, 2), Point(3, 3), Point(3, 4)},
       "extra cell clipped at y = height-1"},
      {VLINE,
       1,
       Point(1, 0),
       Point(1, 1),
       {Point(1, 0), Point(1, 1), Point(1, 2)},
       "extra cell clipped at y = 0"},
      {VLINE, 1, Point(1, 0), Point(1, 0), {Point(1, 0), Point(1, 1)}, "clipped at y = 0"},
      {VLINE, 1, Point(1, 4), Point(1, 4), {Point(1, 3), Point(1, 4)}, "clipped at y = height-1"},
      {VLINE,
       1,
       Point(2, 2),
       Point(3, 2),
       {Point(1, 1), Point(1, 2), Point(1, 3)},
       "two left, just left"},
      {VLINE,
       4,
       Point(3, 2),
       Point(2, 2),
       {Point(4, 1), Point(4, 2), Point(4, 3)},
       "two right, just left"},
      {VLINE, 4, Point(1, 2), Point(2, 2), {}, "two right, came from the left"},
      {VLINE, 4, Point(2, 2), Point(2, 2), {}, "two right, waiting"},
      {VLINE, 4, Point(2, 1), Point(2, 2), {}, "two right, moved along the column"},
      {VLINE, 5, Point(1, 2), Point(2, 2), {}, "three right"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(router->geometry_check(c.kind, c.line, c.from, c.to), c.cells) << c.name;
    const std::vector<Point> direct = c.kind == HLINE
                                          ? router->geometry_check_H(c.line, c.from, c.to)
                                          : router->geometry_check_V(c.line, c.from, c.to);
    EXPECT_EQ(direct, c.cells) << c.name;
  }
}

TEST_F(ElectrodeCheck, TryAddEdgeTiesOnlyDrivenCrossings) {
  build(8, 8, 1, {});
  ConstraintGraph& g = *router->graph[1];
  ASSERT_TRUE(g.add_edge_color(col(4), row(6), DIFF));  // column 4 H
  ASSERT_TRUE(g.add_edge_color(col(2), row(7), SAME));  // column 2 H
  // Row 3 next to a droplet waiting on (3,4): crossings with columns 2, 3 and 4.
  ASSERT_TRUE(router->try_add_edge(HLINE, 3, Point(3, 4), Point(3, 4), 1, &g));
  EXPECT_TRUE(g.has_edge(col(2), row(3)));
  EXPECT_FALSE(g.has_edge(col(3), row(3)));
  EXPECT_TRUE(g.has_edge(col(4), row(3)));
  EXPECT_EQ(g.get_node_color(row(3)), H);
  // Row 6 must differ from column 4 already: tying it to column 4 is refused.
  EXPECT_FALSE(router->try_add_edge(HLINE, 6, Point(4, 5), Point(4, 5), 1, &g));
  // A waiting droplet drives nothing; one that moves checks both of its lines.
  EXPECT_TRUE(
      router->check_droplet_conflict(Point(4, 6), Point(4, 6), Point(4, 5), Point(4, 5), &g, 1, 0));
  EXPECT_FALSE(
      router->check_droplet_conflict(Point(3, 6), Point(4, 6), Point(4, 5), Point(4, 5), &g, 1, 0));
}

TEST_F(ElectrodeCheck, GeometryDeathTest) {
  build(4, 4, 1, {});
  EXPECT_DEATH(router->geometry_check_H(-1, Point(0, 0), Point(0, 0)), "hline>=0");
  EXPECT_DEATH(router->geometry_check_V(-1, Point(0, 0), Point(0, 0)), "vline >= 0");
}

// ---- Check mode against a copy ----

// Random layouts of committed droplets; every candidate move of one more droplet at every step
// is checked in check mode, which must leave the stored graph exactly as it was and agree in
// result and charged conflicts with the same call in commit mode on a copy of the graph.
TEST_F(ElectrodeCheck, CheckModeEqualsCommitOnACopy) {
  const int dx[5] = {-1, 1, 0, 0, 0};
  const int dy[5] = {0, 0, 1, -1, 0};
  int refused = 0, fitted = 0;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    const int width = 7 + seed % 3, height = 9 - seed % 3, T = 6;
    const std::vector<int> pins = {2, 3, 2, 3, 2, 3};
    build(width, height, T, pins);
    std::vector<int> net_order = {0, 1, 2, 3, 4, 5};
    std::shuffle(net_order.begin(), net_order.end(), rng);
    order(net_order);
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Every net before the last in order, and subnet 0 of the last if it has three pins.
    const int last = net_order.back();
    for (int k = 0; k < 6; ++k) {
      const int net = net_order[k];
      for (int j = 0; j <= pins[net] - 2; ++j) {
        if (net == last && j == pins[net] - 2) break;
        std::vector<Point> path = {Point(pick(width), pick(height))};
        for (int t = 1; t <= T; ++t) {
          int moves[5] = {0, 1, 2, 3, 4};
          std::shuffle(moves, moves + 5, rng);
          bool moved = false;
          for (int m : moves) {
            const Point next(path.back().x + dx[m], path.back().y + dy[m]);
            if (!router->in_grid(next)) continue;
            ConflictSet scratch(6);
            if (check(net, j, path.back(), next, t, scratch)) {
              path.push_back(next);
              moved = true;
              break;
            }
          }
          if (!moved) break;  // leaves the array here, like a droplet at the reservoir
        }
        commit(net, j, path);
      }
    }
    const int subnet = pins[last] - 2;
    for (int t = 1; t <= T; ++t) {
      for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
          for (int m = 0; m < 5; ++m) {
            const Point prev(x, y), cur(x + dx[m], y + dy[m]);
            if (!router->in_grid(cur)) continue;
            ConflictSet in_place(6), on_copy(6);
            in_place.record(pick(6));  // a tally already under way
            on_copy = in_place;
            const bool fits = check_untouched(last, subnet, prev, cur, t, in_place);
            ConstraintGraph* stored = router->graph[t];
            ConstraintGraph copy(*stored);
            router->graph[t] = &copy;
            const bool fits_on_copy =
                router->electrode_check(last, subnet, cur, prev, t, *result, on_copy, 1);
            router->graph[t] = stored;
            const std::string where = "seed " + std::to_string(seed) + ", step " +
                                      std::to_string(t) + ", move from (" + std::to_string(x) +
                                      "," + std::to_string(y) + ") direction " + std::to_string(m);
            ASSERT_EQ(fits, fits_on_copy) << where;
            ASSERT_TRUE(same_conflicts(in_place, on_copy)) << where;
            (fits ? fitted : refused) += 1;
          }
        }
      }
    }
  }
  EXPECT_GT(fitted, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
