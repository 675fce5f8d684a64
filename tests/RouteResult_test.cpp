// Result records: construction, deep copies and the conflict tally.
#include <gtest/gtest.h>

#include <vector>

#include "Router.h"

namespace {

// The position in pins_per_net becomes the net index, and its size becomes num_nets, so {2, 3, 2}
// gives nets 0, 1 and 2. An empty list gives a subproblem with no nets.
Subproblem subproblem_with_pins(const std::vector<int>& pins_per_net) {
  Subproblem p;
  p.num_nets = static_cast<int>(pins_per_net.size());
  for (int i = 0; i < p.num_nets; ++i) p.nets[i].num_pins = pins_per_net[i];
  return p;
}

TEST(RouteResultConstruction, ShapesFollowTheBoundAndTheArray) {
  // Width 5 differs from height 3 so that a swap of rows and columns shows.
  Subproblem p = subproblem_with_pins({2, 3, 2});
  // The arguments are the bound, the width and the height, in that order. The result keeps the
  // address of p, so p must outlive it.
  const RouteResult r(7, 5, 3, &p);
  EXPECT_EQ(r.T, 7);
  EXPECT_EQ(r.width, 5);
  EXPECT_EQ(r.height, 3);
  EXPECT_EQ(r.prob, &p);
  ASSERT_EQ(r.net_routes.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const NetRoute& n = r.net_routes[i];
    EXPECT_EQ(n.net_id, i);
    EXPECT_EQ(n.num_pins, p.nets[i].num_pins) << "net " << i;
    EXPECT_EQ(n.merge_time, -1) << "net " << i;
    EXPECT_FALSE(n.routed) << "net " << i;
    // Both subnet slots exist even for a net with 2 pins, and both start empty with arrival -1.
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(n.arrival[j], -1) << "net " << i << " subnet " << j;
      EXPECT_TRUE(n.paths[j].empty()) << "net " << i << " subnet " << j;
      EXPECT_TRUE(n.cells[j].empty()) << "net " << i << " subnet " << j;
    }
  }
  // The bound is inclusive: T = 7 means steps 0 to 7, hence 8 entries. These asserts stop the test
  // before the loop below could index past a shorter vector.
  ASSERT_EQ(r.row_colors.size(), 8u);
  ASSERT_EQ(r.col_colors.size(), 8u);
  ASSERT_EQ(r.actuated.size(), 8u);
  for (int k = 0; k <= 7; ++k) {
    // Rows are counted by the height (3) and columns by the width (5), and each line starts as H.
    EXPECT_EQ(r.row_colors[k], std::vector<COLOR>(3, H)) << "step " << k;
    EXPECT_EQ(r.col_colors[k], std::vector<COLOR>(5, H)) << "step " << k;
    EXPECT_TRUE(r.actuated[k].empty()) << "step " << k;
  }
}

TEST(RouteResultConstruction, NoNetsStillHasEveryStep) {
  Subproblem p;
  // The per-step containers are sized from the bound alone, so 4 gives 5 entries even with no
  // nets.
  const RouteResult r(4, 2, 2, &p);
  EXPECT_TRUE(r.net_routes.empty());
  EXPECT_EQ(r.row_colors.size(), 5u);
  EXPECT_EQ(r.col_colors.size(), 5u);
  EXPECT_EQ(r.actuated.size(), 5u);
}

TEST(RouteResultConstruction, BoundZeroHasOneStep) {
  Subproblem p = subproblem_with_pins({2});
  const RouteResult r(0, 3, 4, &p);
  ASSERT_EQ(r.row_colors.size(), 1u);
  EXPECT_EQ(r.row_colors[0].size(), 4u);
  EXPECT_EQ(r.col_colors[0].size(), 3u);
}

TEST(NetRouteConstruction, StoresIdAndPinsOnly) {
  for (int pins : {2, 3}) {
    const NetRoute n(11, pins);
    EXPECT_EQ(n.net_id, 11);
    EXPECT_EQ(n.num_pins, pins);
    EXPECT_EQ(n.merge_time, -1);
    EXPECT_EQ(n.arrival[0], -1);
    EXPECT_EQ(n.arrival[1], -1);
    EXPECT_FALSE(n.routed);
    EXPECT_TRUE(n.paths[0].empty() && n.paths[1].empty());
    EXPECT_TRUE(n.cells[0].empty() && n.cells[1].empty());
  }
}

// ---- Deep copies ----

RouteResult filled_result(Subproblem* p) {
  // The subproblem must have at least two nets, because net 1 is filled and net 0 is left empty
  // for expect_filled to check. The bound of 3 gives steps 0 to 3, which leaves room for scribble
  // to write to step 2.
  RouteResult r(3, 2, 2, p);
  NetRoute& n = r.net_routes[1];
  // The path is indexed by step and repeats (1,1) at steps 2 and 3, while the cells below hold it
  // once. That is why expect_filled wants 4 path entries but 3 cells, and why arrival[0] is 2.
  n.paths[0] = {Point(0, 0), Point(1, 0), Point(1, 1), Point(1, 1)};
  n.paths[1] = {Point(0, 1), Point(1, 1)};
  n.cells[0] = {Point(0, 0), Point(1, 0), Point(1, 1)};
  n.cells[1] = {Point(0, 1), Point(1, 1)};
  n.arrival[0] = 2;
  n.arrival[1] = 1;
  n.merge_time = 1;
  n.routed = true;
  r.row_colors[0] = {L, H};
  r.col_colors[0] = {H, L};
  r.actuated[0] = {Point(0, 0)};
  return r;
}

// Works as a set with filled_result and scribble: a member added to the records needs a value in
// the first, a change in the second and a check here, or a shared container would go unnoticed.
void expect_filled(const RouteResult& r, const char* what) {
  const NetRoute& n = r.net_routes[1];
  EXPECT_EQ(n.paths[0].size(), 4u) << what;
  EXPECT_EQ(n.paths[0][1], Point(1, 0)) << what;
  EXPECT_EQ(n.paths[1].size(), 2u) << what;
  EXPECT_EQ(n.cells[0].size(), 3u) << what;
  EXPECT_EQ(n.cells[1].count(Point(0, 1)), 1u) << what;
  EXPECT_EQ(n.arrival[0], 2) << what;
  EXPECT_EQ(n.merge_time, 1) << what;
  EXPECT_TRUE(n.routed) << what;
  EXPECT_EQ(r.row_colors[0], (std::vector<COLOR>{L, H})) << what;
  EXPECT_EQ(r.col_colors[0], (std::vector<COLOR>{H, L})) << what;
  // A failed assert leaves only this helper, not the calling test; it guards the element access on
  // the next line.
  ASSERT_EQ(r.actuated[0].size(), 1u) << what;
  EXPECT_EQ(r.actuated[0][0], Point(0, 0)) << what;
  EXPECT_TRUE(r.net_routes[0].paths[0].empty()) << what;
}

// Mixes writes in place, growth, erasure and clearing, since storage shared between copies might
// show through only some of these. The indexes rely on the shape built by filled_result.
void scribble(RouteResult& r) {
  NetRoute& n = r.net_routes[1];
  n.paths[0][1] = Point(9, 9);
  n.paths[0].push_back(Point(8, 8));
  n.paths[1].clear();
  n.cells[0].insert(Point(7, 7));
  n.cells[1].erase(Point(0, 1));
  n.arrival[0] = 0;
  n.merge_time = -1;
  n.routed = false;
  r.net_routes[0].paths[0].push_back(Point(5, 5));
  r.row_colors[0][0] = G;
  r.col_colors[0].push_back(G);
  r.actuated[0].clear();
  r.actuated[2].push_back(Point(1, 1));
}

TEST(RouteResultCopy, CopiesShareNoContainer) {
  Subproblem p = subproblem_with_pins({2, 3});
  {
    RouteResult original = filled_result(&p);
    RouteResult copy(original);
    scribble(copy);
    expect_filled(original, "copy constructed, copy changed");
    EXPECT_EQ(copy.prob, &p) << "the subproblem is shared, not copied";
  }
  {
    RouteResult original = filled_result(&p);
    RouteResult copy(original);
    // The opposite direction to the block above: here the copy must survive changes to its source.
    scribble(original);
    expect_filled(copy, "copy constructed, original changed");
  }
  {
    RouteResult original = filled_result(&p);
    Subproblem other = subproblem_with_pins({2, 2, 2, 2});
    // The target starts with another shape, 4 nets and bound 1, so the assignment has to replace
    // its contents and sizes rather than write over matching elements.
    RouteResult assigned(1, 1, 1, &other);
    assigned = original;
    EXPECT_EQ(assigned.net_routes.size(), 2u);
    EXPECT_EQ(assigned.T, 3);
    scribble(assigned);
    expect_filled(original, "assigned, copy changed");
  }
  {
    // The router keeps results by value in a vector that grows.
    RouteResult original = filled_result(&p);
    std::vector<RouteResult> results;
    // No capacity is reserved, so growth may relocate earlier elements; results[0] and results[4]
    // must still be independent afterwards.
    for (int k = 0; k < 5; ++k) results.push_back(original);
    scribble(results[0]);
    expect_filled(original, "kept in a vector");
    expect_filled(results[4], "kept in a vector, other element");
  }
}

TEST(NetRouteCopy, CopiesShareNoContainer) {
  NetRoute a(0, 3);
  a.paths[1] = {Point(2, 2)};
  a.cells[1] = {Point(2, 2)};
  NetRoute b = a;
  b.paths[1][0] = Point(3, 3);
  b.cells[1].clear();
  EXPECT_EQ(a.paths[1][0], Point(2, 2));
  EXPECT_EQ(a.cells[1].size(), 1u);
}

TEST(NetRouteCells, OrderedByColumnThenRow) {
  NetRoute n(0, 2);
  // The duplicate (1,9) is dropped, and the first coordinate is compared before the second, so
  // (1,9) precedes (2,0) although 9 is larger than 0.
  n.cells[0] = {Point(2, 0), Point(1, 9), Point(2, 1), Point(1, 9)};
  const std::vector<Point> in_order(n.cells[0].begin(), n.cells[0].end());
  EXPECT_EQ(in_order, (std::vector<Point>{Point(1, 9), Point(2, 0), Point(2, 1)}));
}

TEST(NetRouteCommitted, OnlyTheMergeRecordDiffers) {
  NetRoute n(0, 3);
  n.paths[0] = {Point(0, 0), Point(1, 0), Point(2, 0), Point(2, 0)};
  n.paths[1] = {Point(4, 0), Point(3, 0), Point(2, 0)};
  EXPECT_EQ(n.committed_path(0), n.paths[0]) << "nothing overwritten";
  // These fields act together: first_routed names the subnet, merge_time the index in its path,
  // and merge_cell the cell that stood there before (3,0) was written over it. committed_cell(0,
  // 1) therefore yields (1,0), while other indexes come straight from the stored path.
  n.first_routed = 0;
  n.merge_time = 1;
  n.merge_overwritten = true;
  n.merge_cell = Point(1, 0);
  n.paths[0][1] = Point(3, 0);
  EXPECT_EQ(n.committed_cell(0, 1), Point(1, 0));
  EXPECT_EQ(n.committed_cell(0, 2), Point(2, 0));
  EXPECT_EQ(n.committed_cell(1, 1), Point(3, 0)) << "the other subnet is not affected";
  EXPECT_EQ(n.committed_path(0),
            (std::vector<Point>{Point(0, 0), Point(1, 0), Point(2, 0), Point(2, 0)}));
  EXPECT_EQ(n.paths[0][1], Point(3, 0)) << "the stored path keeps the merge record";
}

// ---- Conflict tally ----

TEST(ConflictSetRecord, FreshValue) {
  const ConflictSet c(6);
  EXPECT_EQ(c.n_net, 6);
  EXPECT_EQ(c.worst_net, -1);
  EXPECT_EQ(c.total, 0);
  EXPECT_EQ(c.conflicts, std::vector<int>(6, 0));
}

TEST(ConflictSetRecord, WorstNetKeepsTheFirstToReachACount) {
  struct Case {
    const char* name;
    std::vector<int> records;
    std::vector<int> worst_after_each;
  };
  // In the fourth case nets 4 and 2 both stand at 3 after six records and net 4 stays worst; the
  // seventh lifts net 2 to 4 and it takes over. Each worst_after_each needs one entry per record,
  // and net numbers must stay below 6.
  const Case cases[] = {
      {"first record sets it", {3}, {3}},
      {"first record of net 0 sets it", {0}, {0}},
      {"equal counts keep the earlier", {4, 2}, {4, 4}},
      {"net 4 reaches 3 first, net 2 later, then passes",
       {4, 2, 4, 2, 4, 2, 2},
       {4, 4, 4, 4, 4, 4, 2}},
      {"strictly larger takes over at once", {1, 5, 5}, {1, 1, 5}},
      {"a third net must pass the current worst, not the runner-up",
       {0, 0, 1, 1, 2, 2, 2},
       {0, 0, 0, 0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    ConflictSet set(6);
    std::vector<int> expected_counts(6, 0);
    for (size_t k = 0; k < c.records.size(); ++k) {
      set.record(c.records[k]);
      expected_counts[c.records[k]] += 1;
      EXPECT_EQ(set.worst_net, c.worst_after_each[k]) << c.name << ", record " << k;
      EXPECT_EQ(set.total, static_cast<int>(k) + 1) << c.name << ", record " << k;
    }
    EXPECT_EQ(set.conflicts, expected_counts) << c.name;
  }
}

TEST(ConflictSetRecord, ResetGivesTheFreshValue) {
  ConflictSet c(4);
  c.record(2);
  c.record(3);
  c.record(3);
  // Before the reset net 3 leads with 2 records. The single record of net 1 afterwards can take
  // the lead only if the old counts are gone.
  c.reset();
  EXPECT_EQ(c.n_net, 4);
  EXPECT_EQ(c.worst_net, -1);
  EXPECT_EQ(c.total, 0);
  EXPECT_EQ(c.conflicts, std::vector<int>(4, 0));
  c.record(1);
  EXPECT_EQ(c.worst_net, 1);
}

}  // namespace
