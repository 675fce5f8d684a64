// Subnet search: candidate cells, node weights, the visit map, the destination wait test, the
// waste reservoir, blockages, every way a search gives up, and what a found path commits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "Router.h"
#include "test_support.h"

namespace {

bool near(const Point& a, const Point& b) {
  return abs(a.x - b.x) <= 1 && abs(a.y - b.y) <= 1;
}

struct Captured {
  bool found;
  std::string out;
  std::string err;
};

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ROUTER_SEED", "1", 1);
    srand(1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }

  // One subproblem; blocks are (lower-left, upper-right) pairs.
  void build(int width, int height, int T, Point wat, const std::vector<std::vector<Point>>& nets,
             const std::vector<std::pair<Point, Point>>& blocks = {}) {
    router.reset(new Router());
    Board board{width, height, T, wat, {}, nets};
    for (const std::pair<Point, Point>& b : blocks) {
      board.blocks.push_back({b.first.x, b.first.y, b.second.x, b.second.y});
    }
    load_subproblem(router.get(), problem_text(board));
    result.reset(new RouteResult(T, width, height, router->pProb));
  }

  // An earlier net's droplet, written and committed as a found path would be.
  void place(int net, int subnet, const std::vector<Point>& path, int arrival) {
    NetRoute& route = result->net_routes[net];
    route.paths[subnet] = path;
    route.arrival[subnet] = arrival;
    for (const Point& p : path) {
      if (route.cells[subnet].insert(p).second) router->cell_use[p.x][p.y] += 1;
    }
    router->update_graph(net, subnet, path, *result);
  }

  // Searches the net's subnet from its pin to its last pin, capturing both streams.
  Captured route(int net, int subnet, ConflictSet& cs) {
    const Net& n = router->pProb->nets[net];
    return route_between(n.pins[subnet].pt, n.pins[n.num_pins - 1].pt, net, subnet, cs);
  }
  Captured route_between(Point src, Point dst, int net, int subnet, ConflictSet& cs) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool found = router->route_subnet(src, dst, net, subnet, *result, cs);
    Captured c;
    c.out = testing::internal::GetCapturedStdout();
    c.err = testing::internal::GetCapturedStderr();
    c.found = found;
    return c;
  }

  bool all_lines_undriven() const {
    for (int t = 1; t <= router->T; ++t) {
      const ConstraintGraph& g = *router->graph[t];
      for (int x = 0; x < router->width; ++x) {
        if (g.get_node_color(VLINE, x) != G) return false;
      }
      for (int y = 0; y < router->height; ++y) {
        if (g.get_node_color(HLINE, y) != G) return false;
      }
    }
    return true;
  }

  bool cell_use_all_zero() const {
    for (int x = 0; x < MAX_GRID; ++x) {
      for (int y = 0; y < MAX_GRID; ++y) {
        if (router->cell_use[x][y] != 0) return false;
      }
    }
    return true;
  }

  // A found path: one move or wait per step inside the array, off every blocked cell after the
  // source, from src to dst at its arrival, then on dst until T unless dst is the reservoir;
  // its cells are the distinct cells of the path.
  void expect_well_formed(int net, int subnet, Point src, Point dst) {
    const NetRoute& route = result->net_routes[net];
    const std::vector<Point>& path = route.paths[subnet];
    const int arrival = route.arrival[subnet];
    ASSERT_GE(arrival, 0);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), src);
    EXPECT_EQ(path[arrival], dst);
    const bool to_waste = dst == router->chip.wat;
    EXPECT_EQ(static_cast<int>(path.size()), to_waste ? arrival + 1 : router->T + 1);
    for (size_t t = 0; t < path.size(); ++t) {
      EXPECT_TRUE(router->in_grid(path[t])) << "step " << t;
      if (t > 0) {
        EXPECT_LE(abs(path[t].x - path[t - 1].x) + abs(path[t].y - path[t - 1].y), 1)
            << "step " << t;
        EXPECT_EQ(router->blocked[path[t].x][path[t].y], 0) << "step " << t;
      }
      if (static_cast<int>(t) >= arrival) {
        EXPECT_EQ(path[t], dst) << "step " << t;
      }
    }
    EXPECT_EQ(route.cells[subnet], std::set<Point>(path.begin(), path.end()));
  }

  std::unique_ptr<Router> router;
  std::unique_ptr<RouteResult> result;
};

TEST_F(SearchTest, CandidateCellsInOrderWithFewerOnTheBorder) {
  build(8, 6, 10, Point(7, 5), {});
  struct Case {
    const char* name;
    Point p;
    std::vector<Point> expected;
  };
  const Case cases[] = {
      {"interior", Point(3, 2), {Point(2, 2), Point(4, 2), Point(3, 3), Point(3, 1), Point(3, 2)}},
      {"lower-left corner", Point(0, 0), {Point(1, 0), Point(0, 1), Point(0, 0)}},
      {"upper-right corner", Point(7, 5), {Point(6, 5), Point(7, 4), Point(7, 5)}},
      {"left border", Point(0, 3), {Point(1, 3), Point(0, 4), Point(0, 2), Point(0, 3)}},
      {"right border", Point(7, 3), {Point(6, 3), Point(7, 4), Point(7, 2), Point(7, 3)}},
      {"bottom border", Point(4, 0), {Point(3, 0), Point(5, 0), Point(4, 1), Point(4, 0)}},
      {"top border", Point(4, 5), {Point(3, 5), Point(5, 5), Point(4, 4), Point(4, 5)}},
  };
  for (const Case& c : cases) EXPECT_EQ(router->get_neighbour(c.p), c.expected) << c.name;

  build(1, 1, 10, Point(0, 0), {});
  EXPECT_EQ(router->get_neighbour(Point(0, 0)), std::vector<Point>{Point(0, 0)})
      << "a single cell: the stay alone";
}

TEST_F(SearchTest, InGridBounds) {
  build(8, 6, 10, Point(7, 5), {});
  struct Case {
    Point p;
    bool inside;
  };
  const Case cases[] = {
      {Point(0, 0), true},   {Point(7, 5), true},   {Point(7, 0), true},  {Point(0, 5), true},
      {Point(-1, 0), false}, {Point(0, -1), false}, {Point(8, 0), false}, {Point(0, 6), false},
      {Point(8, 6), false},  {Point(5, 7), false},
  };
  for (const Case& c : cases) EXPECT_EQ(router->in_grid(c.p), c.inside) << c.p;
}

TEST_F(SearchTest, ExpansionWeightsAndTheVisitMap) {
  // (2,0) is in use by a routed subnet; the other cells are fresh.
  build(16, 16, 20, Point(15, 15), {{Point(0, 0), Point(7, 0)}});
  router->cell_use[2][0] = 1;
  Point dst(7, 0);
  ConflictSet cs(1);
  GridHeap queue;
  GridPoint* source = new GridPoint(Point(0, 0), nullptr, 0, 0, 0.0, 0, 0);
  source->mht = 7;
  queue.push(source);

  auto pushed_at = [&](Point p, int t) -> GridPoint* {
    for (GridPoint* n : queue.c) {
      if (n->pt == p && n->t == t) return n;
    }
    return nullptr;
  };

  EXPECT_TRUE(router->propagate_nbrs(0, 0, source, dst, *result, queue, cs));
  ASSERT_EQ(queue.size(), 4);  // the source and its three candidates
  struct Case {
    const char* name;
    Point p;
    int id;
    int steps;
    double cost;
    int mht;
    double weight;
  };
  const Case first[] = {
      // The router numbers them, from 0 after init.
      {"move to a fresh cell", Point(1, 0), 0, 1, 10.0, 6, 18.0},
      {"move away to a fresh cell", Point(0, 1), 1, 1, 10.0, 8, 20.0},
      {"stay: one step, no move, no cost", Point(0, 0), 2, 0, 0.0, 7, 8.0},
  };
  for (const Case& c : first) {
    const GridPoint* n = pushed_at(c.p, 1);
    ASSERT_NE(n, nullptr) << c.name;
    EXPECT_EQ(n->id, c.id) << c.name << ": pushed in candidate order";
    EXPECT_EQ(n->parent, source) << c.name;
    EXPECT_EQ(n->steps, c.steps) << c.name;
    EXPECT_DOUBLE_EQ(n->cost, c.cost) << c.name;
    EXPECT_EQ(n->mht, c.mht) << c.name;
    EXPECT_DOUBLE_EQ(n->weight, c.weight) << c.name;
  }

  // Moving into the used cell costs nothing; the third move reaches the worked example:
  // 3 steps + 3 moves + two fresh cells + 4 from the target = 30.
  GridPoint* one = pushed_at(Point(1, 0), 1);
  EXPECT_TRUE(router->propagate_nbrs(0, 0, one, dst, *result, queue, cs));
  GridPoint* two = pushed_at(Point(2, 0), 2);
  ASSERT_NE(two, nullptr);
  EXPECT_DOUBLE_EQ(two->cost, 10.0);
  EXPECT_DOUBLE_EQ(two->weight, 2 + 2 + 10.0 + 5);
  EXPECT_TRUE(router->propagate_nbrs(0, 0, two, dst, *result, queue, cs));
  GridPoint* three = pushed_at(Point(3, 0), 3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->steps, 3);
  EXPECT_DOUBLE_EQ(three->cost, 20.0);
  EXPECT_EQ(three->mht, 4);
  EXPECT_DOUBLE_EQ(three->weight, 30.0);
  // Waiting on a fresh cell adds exactly one.
  GridPoint* waited = pushed_at(Point(2, 0), 3);
  ASSERT_NE(waited, nullptr);
  EXPECT_DOUBLE_EQ(waited->weight, two->weight + 1.0);

  // Every candidate of an expansion is marked at the next step.
  for (const Point& p : {Point(1, 0), Point(0, 1), Point(0, 0)}) {
    EXPECT_EQ(router->visit_map[p.x][p.y][1], 1) << p;
  }
  EXPECT_EQ(router->visit_map[2][0][1], 0);

  // A second node on the source cell at step 0: its moves are closed, its stay never is.
  GridPoint* again = new GridPoint(Point(0, 0), nullptr, 0, 0, 0.0, 7, 100);
  queue.store(again);
  const int before = queue.size();
  EXPECT_TRUE(router->propagate_nbrs(0, 0, again, dst, *result, queue, cs));
  ASSERT_EQ(queue.size(), before + 1);
  int children = 0;
  for (GridPoint* n : queue.c) {
    if (n->parent != again) continue;
    ++children;
    EXPECT_EQ(n->pt, Point(0, 0));
    EXPECT_EQ(n->t, 1);
  }
  EXPECT_EQ(children, 1);

  // A node on (1,1) at step 0 finds (0,1) and (1,0) closed at step 1.
  GridPoint* beside = new GridPoint(Point(1, 1), nullptr, 0, 0, 0.0, 7, 101);
  queue.store(beside);
  const int before_beside = queue.size();
  EXPECT_TRUE(router->propagate_nbrs(0, 0, beside, dst, *result, queue, cs));
  // (2,1), (1,2) and the stay are pushed.
  EXPECT_EQ(queue.size(), before_beside + 3);
  EXPECT_EQ(cs.total, 0);
}

TEST_F(SearchTest, RefusedCandidateStillClosesItsCellAndStep) {
  // Net 0 parks on (3,2): (2,1) is too close at step 1 for net 1.
  build(8, 8, 10, Point(7, 7), {{Point(3, 2), Point(3, 2)}, {Point(1, 1), Point(7, 1)}});
  place(0, 0, walk(Point(3, 2), "", 11), 0);
  Point dst(7, 1);
  ConflictSet cs(2);
  GridHeap queue;
  GridPoint* node = new GridPoint(Point(1, 1), nullptr, 0, 0, 0.0, 6, 0);
  queue.push(node);
  EXPECT_TRUE(router->propagate_nbrs(1, 0, node, dst, *result, queue, cs));
  // Of the candidates (0,1), (2,1), (1,2), (1,0) and the stay, only (2,1) lies next to (3,2).
  EXPECT_EQ(router->visit_map[2][1][1], 1);
  for (GridPoint* n : queue.c) EXPECT_NE(n->pt, Point(2, 1));
  EXPECT_EQ(cs.total, 1);
  EXPECT_EQ(cs.conflicts[0], 1);

  // Nothing pushed: false.
  build(3, 1, 10, Point(2, 0), {{Point(1, 0), Point(2, 0)}}, {{Point(0, 0), Point(2, 0)}});
  GridHeap walled;
  GridPoint* inside = new GridPoint(Point(1, 0), nullptr, 0, 0, 0.0, 1, 0);
  walled.push(inside);
  Point wall_dst(2, 0);
  ConflictSet none(1);
  EXPECT_FALSE(router->propagate_nbrs(0, 0, inside, wall_dst, *result, walled, none));
  EXPECT_EQ(walled.size(), 1);
}

TEST_F(SearchTest, FoundPathIsWrittenCountedAndCommitted) {
  build(16, 16, 10, Point(15, 15), {{Point(0, 0), Point(3, 0)}});
  ConflictSet cs(1);
  const Captured c = route(0, 0, cs);
  ASSERT_TRUE(c.found) << c.err;
  EXPECT_EQ(c.out, "Find (3,0) at time 3!\n");
  EXPECT_EQ(c.err, "");
  const NetRoute& r = result->net_routes[0];
  EXPECT_EQ(r.arrival[0], 3);
  EXPECT_EQ(r.paths[0], walk(Point(0, 0), "rrr", 11));
  expect_well_formed(0, 0, Point(0, 0), Point(3, 0));
  EXPECT_TRUE(r.paths[1].empty());
  EXPECT_EQ(r.arrival[1], -1);
  EXPECT_EQ(router->maxt, 3);
  for (int x = 0; x < 16; ++x) {
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(router->cell_use[x][y], (y == 0 && x <= 3) ? 1 : 0) << Point(x, y);
    }
  }
  // Each move drove its target's row and column apart; the waiting steps drive nothing.
  for (int t = 1; t <= 10; ++t) {
    const ConstraintGraph& g = *router->graph[t];
    if (t <= 3) {
      const COLOR col = g.get_node_color(VLINE, t);
      const COLOR row = g.get_node_color(HLINE, 0);
      EXPECT_NE(col, G) << "step " << t;
      EXPECT_NE(row, G) << "step " << t;
      EXPECT_NE(col, row) << "step " << t;
    }
    int driven = 0;
    for (int x = 0; x < 16; ++x) driven += g.get_node_color(VLINE, x) != G;
    for (int y = 0; y < 16; ++y) driven += g.get_node_color(HLINE, y) != G;
    EXPECT_EQ(driven, t <= 3 ? 2 : 0) << "step " << t;
  }
}

TEST_F(SearchTest, MaxtOnlyRises) {
  struct Case {
    int before;
    int after;
  };
  const Case cases[] = {{-1, 3}, {2, 3}, {3, 3}, {7, 7}};
  for (const Case& k : cases) {
    build(16, 16, 10, Point(15, 15), {{Point(0, 0), Point(3, 0)}});
    router->maxt = k.before;
    ConflictSet cs(1);
    ASSERT_TRUE(route(0, 0, cs).found);
    EXPECT_EQ(router->maxt, k.after) << "maxt before " << k.before;
  }
}

TEST_F(SearchTest, CellUseCountsDistinctCellsPerSubnet) {
  build(16, 16, 12, Point(15, 15),
        {{Point(6, 6), Point(6, 6)}, {Point(0, 0), Point(3, 0)}, {Point(0, 3), Point(0, 0)}});
  ConflictSet cs(3);
  // A droplet on its target from the start: T + 1 entries, one cell, counted once.
  Captured c = route(0, 0, cs);
  ASSERT_TRUE(c.found) << c.err;
  EXPECT_EQ(c.out, "Find (6,6) at time 0!\n");
  EXPECT_EQ(result->net_routes[0].paths[0], walk(Point(6, 6), "", 13));
  EXPECT_EQ(result->net_routes[0].arrival[0], 0);
  EXPECT_EQ(router->cell_use[6][6], 1);
  EXPECT_EQ(router->maxt, 0);
  EXPECT_TRUE(all_lines_undriven());

  ASSERT_TRUE(route(1, 0, cs).found);
  ASSERT_TRUE(route(2, 0, cs).found);
  expect_well_formed(2, 0, Point(0, 3), Point(0, 0));
  // Every count equals the number of subnets whose cells hold the cell: (0,0) is shared.
  for (int x = 0; x < 16; ++x) {
    for (int y = 0; y < 16; ++y) {
      int holders = 0;
      for (int k = 0; k < 3; ++k) holders += result->net_routes[k].cells[0].count(Point(x, y));
      EXPECT_EQ(router->cell_use[x][y], holders) << Point(x, y);
    }
  }
  EXPECT_EQ(router->cell_use[0][0], 2);
}

TEST_F(SearchTest, DestinationIsAcceptedOnlyIfTheDropletCanWaitThereUntilT) {
  // Net 0 steps up from (4,8) to (4,6) at step 6 and back by step 8: (4,5) is next to it at
  // step 6 and, through the previous step, at step 7.
  const std::vector<Point> visitor = walk(Point(4, 8), "wwwwdduu", 31);
  ASSERT_EQ(visitor[6], Point(4, 6));
  build(16, 16, 30, Point(15, 15), {{Point(4, 8), Point(4, 8)}, {Point(0, 5), Point(4, 5)}});
  place(0, 0, visitor, 8);
  ConflictSet cs(2);
  const Captured c = route(1, 0, cs);
  ASSERT_TRUE(c.found) << c.err;
  const NetRoute& r = result->net_routes[1];
  // Reachable at step 4, but waiting there would meet net 0: the droplet arrives after it left.
  EXPECT_GE(r.arrival[0], 8);
  EXPECT_EQ(c.out, "Find (4,5) at time " + std::to_string(r.arrival[0]) + "!\n");
  EXPECT_EQ(c.err, "");
  expect_well_formed(1, 0, Point(0, 5), Point(4, 5));
  for (int t = 1; t <= 30; ++t) {
    EXPECT_FALSE(near(r.paths[0][t], visitor[t]) || near(r.paths[0][t], visitor[t - 1]))
        << "step " << t << " at " << r.paths[0][t];
  }
  // The refused wait was charged to net 0.
  EXPECT_GT(cs.conflicts[0], 0);
  EXPECT_EQ(cs.worst_net, 0);
}

TEST_F(SearchTest, WaitTestAlsoAsksTheElectrodeCheck) {
  // At step 10 three far droplets move at once: A to (2,7), B to (9,14), C to (2,14). Their
  // lines make column 9 equal to column 2 and opposite to row 7, so (9,7) is actuated, next to
  // the target (8,8): a droplet waiting there is disturbed, though no droplet is near it.
  build(16, 16, 20, Point(15, 15),
        {{Point(1, 7), Point(2, 7)},
         {Point(10, 14), Point(9, 14)},
         {Point(2, 15), Point(2, 14)},
         {Point(8, 4), Point(8, 8)}});
  place(0, 0, walk(Point(1, 7), "wwwwwwwwwr", 21), 10);
  place(1, 0, walk(Point(10, 14), "wwwwwwwwwl", 21), 10);
  place(2, 0, walk(Point(2, 15), "wwwwwwwwwd", 21), 10);
  ConflictSet probe(4);
  ASSERT_EQ(router->fluidic_check(3, 0, Point(8, 8), 10, *result, probe), 0);
  ASSERT_FALSE(router->electrode_check(3, 0, Point(8, 8), Point(8, 8), 10, *result, probe, 0));

  ConflictSet cs(4);
  const Captured c = route(3, 0, cs);
  ASSERT_TRUE(c.found) << c.err;
  const NetRoute& r = result->net_routes[3];
  EXPECT_GE(r.arrival[0], 11) << "reachable at step 4, but not waitable through step 10";
  EXPECT_NE(r.paths[0][10], Point(8, 8));
  expect_well_formed(3, 0, Point(8, 4), Point(8, 8));
  EXPECT_GT(cs.conflicts[0], 0) << "the refused wait is charged to the droplet whose row it is";
}

TEST_F(SearchTest, WasteReservoirTargetIsAcceptedWithoutWaiting) {
  // The same visitor, but the target is the waste reservoir: the droplet leaves on arrival.
  build(16, 16, 30, Point(4, 5), {{Point(4, 8), Point(4, 8)}, {Point(0, 5), Point(4, 5)}});
  place(0, 0, walk(Point(4, 8), "wwwwdduu", 31), 8);
  ConflictSet cs(2);
  const Captured c = route(1, 0, cs);
  ASSERT_TRUE(c.found) << c.err;
  EXPECT_EQ(c.out, "Find (4,5) at time 4!\n");
  const NetRoute& r = result->net_routes[1];
  EXPECT_EQ(r.arrival[0], 4);
  EXPECT_EQ(r.paths[0], walk(Point(0, 5), "rrrr", 0));
  expect_well_formed(1, 0, Point(0, 5), Point(4, 5));
  // Nothing is committed after the arrival: steps 5 to 8 hold only the visitor's own move (its
  // row and column), later steps nothing.
  for (int t = 5; t <= 30; ++t) {
    int driven = 0;
    for (int x = 0; x < 16; ++x) driven += router->graph[t]->get_node_color(VLINE, x) != G;
    for (int y = 0; y < 16; ++y) driven += router->graph[t]->get_node_color(HLINE, y) != G;
    EXPECT_EQ(driven, t <= 8 ? 2 : 0) << "step " << t;
  }
}

TEST_F(SearchTest, SourceOnTargetMustStillBeAbleToWait) {
  // Net 0 passes along row 7 from (9,7) to (0,7): (6,6) is too close at steps 2 to 5.
  const std::vector<Point> passer = walk(Point(9, 7), "lllllllll", 21);
  build(16, 16, 20, Point(15, 15), {{Point(9, 7), Point(0, 7)}, {Point(6, 6), Point(6, 6)}});
  place(0, 0, passer, 9);
  ConflictSet cs(2);
  const Captured c = route(1, 0, cs);
  ASSERT_TRUE(c.found) << c.err;
  const NetRoute& r = result->net_routes[1];
  EXPECT_GE(r.arrival[0], 6) << "not accepted at step 0";
  expect_well_formed(1, 0, Point(6, 6), Point(6, 6));
  EXPECT_EQ(c.out, "Find (6,6) at time " + std::to_string(r.arrival[0]) + "!\n");
  for (int t = 1; t <= 20; ++t) {
    EXPECT_FALSE(near(r.paths[0][t], passer[t]) || near(r.paths[0][t], passer[t - 1]))
        << "step " << t;
  }
}

TEST_F(SearchTest, TargetReachedAtTheLastStepNeedsNoWait) {
  build(16, 16, 3, Point(15, 15), {{Point(0, 0), Point(3, 0)}});
  ConflictSet cs(1);
  const Captured c = route(0, 0, cs);
  ASSERT_TRUE(c.found) << c.err;
  EXPECT_EQ(c.out, "Find (3,0) at time 3!\n");
  EXPECT_EQ(result->net_routes[0].paths[0], walk(Point(0, 0), "rrr", 0));

  // T = 0: a droplet already on its target is done; any other cannot move at all.
  build(16, 16, 0, Point(15, 15), {{Point(2, 2), Point(2, 2)}, {Point(0, 0), Point(1, 0)}});
  ConflictSet zero(2);
  const Captured on_target = route(0, 0, zero);
  ASSERT_TRUE(on_target.found) << on_target.err;
  EXPECT_EQ(result->net_routes[0].paths[0], std::vector<Point>{Point(2, 2)});
  const Captured stuck = route(1, 0, zero);
  EXPECT_FALSE(stuck.found);
  EXPECT_EQ(stuck.err, "Give up: time left=0, remaining MHT=1\n");
}

TEST_F(SearchTest, BlockedCellsAreNeverEntered) {
  // A wall across x = 3 from y = 0 to 4: the droplet goes round it.
  build(8, 8, 20, Point(7, 7), {{Point(0, 2), Point(6, 2)}}, {{Point(3, 0), Point(3, 4)}});
  ConflictSet cs(1);
  const Captured c = route(0, 0, cs);
  ASSERT_TRUE(c.found) << c.err;
  expect_well_formed(0, 0, Point(0, 2), Point(6, 2));
  EXPECT_GE(result->net_routes[0].arrival[0], 12);  // 6 across plus 3 up and 3 down
}

TEST_F(SearchTest, SourceInsideABlockageCanLeaveButNeverWait) {
  build(8, 8, 10, Point(7, 7), {{Point(2, 2), Point(5, 2)}}, {{Point(2, 2), Point(2, 2)}});
  ConflictSet cs(1);
  const Captured c = route(0, 0, cs);
  ASSERT_TRUE(c.found) << c.err;
  EXPECT_EQ(result->net_routes[0].paths[0], walk(Point(2, 2), "rrr", 11));
  expect_well_formed(0, 0, Point(2, 2), Point(5, 2));

  // The same source boxed in by the blockage: no candidate at all, the queue runs dry silently.
  build(8, 8, 10, Point(7, 7), {{Point(2, 2), Point(5, 2)}}, {{Point(1, 1), Point(3, 3)}});
  ConflictSet boxed(1);
  const Captured fail = route(0, 0, boxed);
  EXPECT_FALSE(fail.found);
  EXPECT_EQ(fail.out, "");
  EXPECT_EQ(fail.err, "");
  EXPECT_TRUE(result->net_routes[0].paths[0].empty());
  EXPECT_EQ(result->net_routes[0].arrival[0], -1);
}

TEST_F(SearchTest, SiblingMayShareTheTarget) {
  build(16, 16, 20, Point(15, 15), {{Point(2, 5), Point(8, 5), Point(5, 5)}});
  ConflictSet cs(1);
  ASSERT_TRUE(route(0, 0, cs).found);
  const Captured second = route(0, 1, cs);
  ASSERT_TRUE(second.found) << second.err;
  expect_well_formed(0, 1, Point(8, 5), Point(5, 5));
  EXPECT_EQ(result->net_routes[0].paths[0].back(), result->net_routes[0].paths[1].back());
  EXPECT_EQ(router->cell_use[5][5], 2);
}

TEST_F(SearchTest, FailureMessages) {
  struct Case {
    const char* name;
    int T;
    int total;
    int worst_net;
    int worst_count;
    bool found;
    const char* err;
  };
  // Net 0 from (0,0) to (5,0); net 2 exists so that the blamed net differs from the routed one.
  const Case cases[] = {
      {"total over the budget", 10, 10001, -1, 0, false, "Too much conflict\n"},
      {"total at the budget", 10, 10000, -1, 0, true, ""},
      {"one net over its budget: the message names it", 10, 1001, 2, 1001, false,
       "Too much conflict by net [2]\n"},
      {"one net at its budget", 10, 1000, 2, 1000, true, ""},
      {"both over: the total is tested first", 10, 10001, 2, 1001, false, "Too much conflict\n"},
      {"too far for the time left", 3, 0, -1, 0, false, "Give up: time left=3, remaining MHT=5\n"},
  };
  for (const Case& c : cases) {
    build(16, 16, c.T, Point(15, 15),
          {{Point(0, 0), Point(5, 0)}, {Point(9, 9), Point(9, 9)}, {Point(12, 12), Point(12, 12)}});
    ConflictSet cs(3);
    cs.total = c.total;
    cs.worst_net = c.worst_net;
    if (c.worst_net >= 0) cs.conflicts[c.worst_net] = c.worst_count;
    const Captured got = route(0, 0, cs);
    EXPECT_EQ(got.found, c.found) << c.name;
    EXPECT_EQ(got.err, c.err) << c.name;
    if (!c.found) {
      EXPECT_EQ(got.out, "") << c.name;
      const NetRoute& r = result->net_routes[0];
      EXPECT_TRUE(r.paths[0].empty()) << c.name;
      EXPECT_TRUE(r.cells[0].empty()) << c.name;
      EXPECT_EQ(r.arrival[0], -1) << c.name;
      EXPECT_EQ(router->maxt, -1) << c.name;
      EXPECT_TRUE(cell_use_all_zero()) << c.name;
      EXPECT_TRUE(all_lines_undriven()) << c.name;
    }
  }
}

TEST_F(SearchTest, BudgetsAreTestedBeforeEveryExpansion) {
  // The wait test of the visitor case charges net 0; a set already at a budget then fails on
  // the next turn of the loop.
  struct Case {
    const char* name;
    int total;
    int net0_count;
    const char* err;
  };
  const Case cases[] = {
      {"total reaches over its budget", 10000, 0, "Too much conflict\n"},
      {"net 0 reaches over its budget", 1000, 1000, "Too much conflict by net [0]\n"},
  };
  for (const Case& c : cases) {
    build(16, 16, 30, Point(15, 15), {{Point(4, 8), Point(4, 8)}, {Point(0, 5), Point(4, 5)}});
    place(0, 0, walk(Point(4, 8), "wwwwdduu", 31), 8);
    ConflictSet cs(2);
    cs.total = c.total;
    if (c.net0_count > 0) {
      cs.conflicts[0] = c.net0_count;
      cs.worst_net = 0;
    }
    const Captured got = route(1, 0, cs);
    EXPECT_FALSE(got.found) << c.name;
    EXPECT_EQ(got.err, c.err) << c.name;
    EXPECT_EQ(got.out, "") << c.name;
    EXPECT_TRUE(result->net_routes[1].paths[0].empty()) << c.name;
  }
}

TEST_F(SearchTest, EverySearchStartsFresh) {
  build(16, 16, 10, Point(15, 15), {{Point(0, 0), Point(3, 0)}, {Point(9, 9), Point(9, 9)}});
  // Leftovers of an earlier search or a stray change to the budgets must not matter.
  memset(router->visit_map, 1, sizeof(router->visit_map));
  router->MAXCFLT = 0;
  router->MAX_SINGLE_CFLT = 0;
  ConflictSet cs(2);
  cs.total = 5;
  cs.conflicts[1] = 5;
  cs.worst_net = 1;
  const Captured c = route(0, 0, cs);
  ASSERT_TRUE(c.found) << c.err;
  EXPECT_EQ(result->net_routes[0].arrival[0], 3);
  EXPECT_EQ(router->MAXCFLT, 10000);
  EXPECT_EQ(router->MAX_SINGLE_CFLT, 1000);
  // The set is the net's: the search adds to it and never clears it.
  EXPECT_EQ(cs.total, 5);
  EXPECT_EQ(cs.worst_net, 1);
  // The same search again numbers its nodes from 0 again.
  const int nodes = router->nodes_created();
  EXPECT_GT(nodes, 0);
  NetRoute& first = result->net_routes[0];
  for (const Point& p : first.cells[0]) router->cell_use[p.x][p.y] -= 1;
  first = NetRoute(0, 2);
  router->destroy_graph();
  router->allocate_graph();
  ConflictSet again(2);
  ASSERT_TRUE(route(0, 0, again).found);
  EXPECT_EQ(router->nodes_created(), nodes) << "node numbering restarts at 0";
}

TEST_F(SearchTest, QueueLimitCannotBeReachedWithinTheTableCapacities) {
  // Every move enters a (cell, step) that the visit map then closes, and each expansion adds at
  // most one stay while it pops one node: the queue never holds more than one node per
  // (cell, step) plus the source. That stays below the limit, so "heap size exceed" cannot be
  // provoked through the public interface; a larger array or time bound would change this.
  static_assert(MAX_GRID * MAX_GRID * MAX_T + 1 <= HEAP_LIMIT,
                "the queue limit is reachable: add a test for \"heap size exceed\"");
  EXPECT_EQ(HEAP_LIMIT, 2097152);
}

TEST_F(SearchTest, PinOutsideTheArrayStops) {
  build(8, 8, 10, Point(7, 7), {{Point(0, 0), Point(3, 0)}});
  ConflictSet cs(1);
  EXPECT_DEATH(router->route_subnet(Point(-1, 0), Point(3, 0), 0, 0, *result, cs),
               "in_grid\\(src\\) && in_grid\\(dst\\)");
  EXPECT_DEATH(router->route_subnet(Point(0, 0), Point(3, 8), 0, 0, *result, cs),
               "in_grid\\(src\\) && in_grid\\(dst\\)");
}

TEST_F(SearchTest, CommittingARefusedMoveStops) {
  // Net 0 moves to (1,0) at step 1, driving column 1 and row 0. A move of net 1 to (2,1) at
  // the same step would actuate next to it: update_graph must refuse to commit it.
  build(8, 8, 4, Point(7, 7), {{Point(0, 0), Point(1, 0)}, {Point(2, 2), Point(2, 1)}});
  place(0, 0, walk(Point(0, 0), "r", 5), 1);
  const std::vector<Point> bad = walk(Point(2, 2), "d", 5);
  EXPECT_DEATH(router->update_graph(1, 0, bad, *result), "success == true");
}

// The search as written out plainly: a node for every push, one binary heap, every check run
// again at every pop. The router's search (repeats replayed from verdicts, wait chains moved as
// streams) must end the same way, with the same records, the same path and as many nodes.
struct LiteralEnd {
  bool found = false;
  std::vector<Point> path;
  int nodes = 0;
  std::string err;
};

LiteralEnd literal_search(Router& r, Point src, Point dst, int net, int subnet,
                          RouteResult& result, ConflictSet& cs) {
  LiteralEnd end;
  memset(r.visit_map, 0, sizeof(r.visit_map));
  // The boards search with the default strategy, whose budgets are the initial ones.
  const int max_total = INITIAL_MAXCFLT;
  const int max_single = INITIAL_MAX_SINGLE_CFLT;
  GridHeap queue;
  GridPoint* source = new GridPoint(src, nullptr, 0, 0, 0.0, 0, -1);
  source->mht = manhattan(src, dst);
  queue.push(source);
  std::ostringstream err;
  while (!queue.empty()) {
    if (queue.size() > HEAP_LIMIT) {
      err << "heap size exceed\n";
      break;
    }
    if (cs.total > max_total) {
      err << "Too much conflict\n";
      break;
    }
    if (cs.worst_net >= 0 && cs.conflicts[cs.worst_net] > max_single) {
      err << "Too much conflict by net [" << cs.worst_net << "]\n";
      break;
    }
    GridPoint* cur = queue.top();
    queue.pop();
    if (cur->pt == dst) {
      bool stays = true;
      for (int s = cur->t + 1; dst != r.chip.wat && stays && s <= r.T; ++s) {
        stays = r.fluidic_check(net, subnet, dst, s, result, cs) != 1 &&
                r.electrode_check(net, subnet, dst, dst, s, result, cs, 0);
      }
      if (stays) {
        for (GridPoint* n = cur; n != nullptr; n = n->parent) end.path.insert(end.path.begin(), n->pt);
        while (dst != r.chip.wat && static_cast<int>(end.path.size()) < r.T + 1) {
          end.path.push_back(dst);
        }
        end.found = true;
        break;
      }
    }
    const int left = r.T - cur->t;
    const int remaining = manhattan(cur->pt, dst);
    if (remaining <= left && cur->t + 1 <= r.T) {
      r.propagate_nbrs(net, subnet, cur, dst, result, queue, cs);
    } else if (queue.empty()) {
      err << "Give up: time left=" << left << ", remaining MHT=" << remaining << "\n";
    }
  }
  end.nodes = static_cast<int>(queue.resource.size());
  end.err = err.str();
  return end;
}

TEST_F(SearchTest, MatchesTheLiteralSearchOnRandomBoards) {
  std::mt19937 rng(20261230);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  int searches = 0;
  int found = 0;
  int gave_up = 0;
  int over_budget = 0;
  for (int board = 0; board < 60; ++board) {
    const int side = 8 + pick(7);
    const int T = 14 + pick(24);
    const Point wat(pick(side), pick(side));
    std::vector<std::vector<Point>> nets;
    const int num_nets = 3 + pick(7);
    for (int i = 0; i < num_nets; ++i) {
      const Point from(pick(side), pick(side));
      const Point to = pick(5) == 0 ? wat : Point(pick(side), pick(side));
      nets.push_back({from, to});
    }
    std::vector<std::pair<Point, Point>> blocks;
    for (int b = pick(3); b > 0; --b) {
      const Point ll(pick(side - 1), pick(side - 1));
      blocks.push_back({ll, Point(ll.x + pick(2), ll.y + pick(2))});
    }
    build(side, side, T, wat, nets, blocks);
    for (int i = 0; i < num_nets; ++i) {
      const int net = router->net_order[i];
      const Point src = nets[net][0];
      const Point dst = nets[net][1];
      ConflictSet cs(num_nets);
      // Now and then a set near its budgets, so that the budgets end some searches.
      if (pick(6) == 0) {
        cs.worst_net = router->net_order[0];
        cs.conflicts[cs.worst_net] = INITIAL_MAX_SINGLE_CFLT - pick(4);
        cs.total = cs.conflicts[cs.worst_net];
      }
      ConflictSet literal_cs = cs;
      const LiteralEnd want = literal_search(*router, src, dst, net, 0, *result, literal_cs);
      const Captured got = route_between(src, dst, net, 0, cs);
      const std::string where = "board " + std::to_string(board) + " net " + std::to_string(net);
      ASSERT_EQ(got.found, want.found) << where;
      EXPECT_EQ(got.err, want.err) << where;
      EXPECT_EQ(cs.total, literal_cs.total) << where;
      EXPECT_EQ(cs.worst_net, literal_cs.worst_net) << where;
      EXPECT_EQ(cs.conflicts, literal_cs.conflicts) << where;
      EXPECT_EQ(router->nodes_created(), want.nodes) << where;
      if (got.found) {
        EXPECT_EQ(result->net_routes[net].paths[0], want.path) << where;
      }
      ++searches;
      found += got.found;
      gave_up += got.err.rfind("Give up", 0) == 0;
      over_budget += got.err.rfind("Too much", 0) == 0;
    }
  }
  // The boards reach every way a search ends.
  EXPECT_GT(found, searches / 3);
  EXPECT_GT(gave_up, 0);
  EXPECT_GT(over_budget, 0);
  EXPECT_GT(searches - found - gave_up - over_budget, 0) << "searches that end on an empty queue";
}

}  // namespace

// Learnt congestion: a dearer state is avoided when the strategy asks for it and only then, and
// only the searches that failed teach, each record its whole neighbourhood.
TEST_F(SearchTest, LearntCongestionSteersOnlyWhenAskedFor) {
  for (const bool congestion : {false, true}) {
    build(8, 8, 20, Point(7, 7), {{Point(0, 0), Point(4, 0)}});
    Strategy strategy;
    strategy.congestion = congestion;
    router->TEST_set_strategy(strategy);
    for (int t = 0; t <= 21; ++t)
      router->TEST_set_congestion(Point(2, 0), t, CONGESTION_MAX_ROUNDS);
    ConflictSet cs(1);
    const Captured c = route(0, 0, cs);
    ASSERT_TRUE(c.found) << c.err;
    expect_well_formed(0, 0, Point(0, 0), Point(4, 0));
    const std::set<Point>& cells = result->net_routes[0].cells[0];
    EXPECT_EQ(cells.count(Point(2, 0)) == 0, congestion) << "congestion " << congestion;
    EXPECT_EQ(result->net_routes[0].arrival[0], congestion ? 6 : 4);
  }
}

TEST_F(SearchTest, OnlyFailedSearchesTeachCongestion) {
  struct Case {
    const char* name;
    bool congestion;
    bool parked;  // net 0 stays next to net 1's target: net 1's search fails
    int learnt;   // states that learn_congestion reports
  };
  const Case cases[] = {
      {"failed search, strategy on", true, true, -1},
      {"failed search, strategy off", false, true, 0},
      {"found path with records", true, false, 0},
  };
  for (const Case& k : cases) {
    build(16, 16, 30, Point(15, 15), {{Point(4, 8), Point(4, 8)}, {Point(0, 5), Point(4, 5)}});
    Strategy strategy;
    strategy.congestion = k.congestion;
    router->TEST_set_strategy(strategy);
    place(0, 0, k.parked ? std::vector<Point>(31, Point(4, 6)) : walk(Point(4, 8), "wwwwdduu", 31),
          k.parked ? 0 : 8);
    ConflictSet cs(2);
    const Captured c = route(1, 0, cs);
    EXPECT_EQ(c.found, !k.parked) << k.name;
    EXPECT_GT(cs.total, 0) << k.name;
    const int learnt = router->learn_congestion();
    if (k.learnt >= 0) {
      EXPECT_EQ(learnt, k.learnt) << k.name;
      continue;
    }
    EXPECT_GT(learnt, 0) << k.name;
    // The refused waits on the target teach their cell, its neighbours and the steps beside.
    int learnt_steps = 0;
    for (int t = 0; t <= 31; ++t) learnt_steps += router->TEST_congestion(Point(4, 5), t) > 0;
    EXPECT_GT(learnt_steps, 0) << k.name;
    for (int t = 1; t <= 30; ++t) {
      if (router->TEST_congestion(Point(4, 5), t) == 0) continue;
      EXPECT_GT(router->TEST_congestion(Point(3, 4), t - 1) +
                    router->TEST_congestion(Point(3, 4), t) +
                    router->TEST_congestion(Point(3, 4), t + 1),
                0)
          << k.name << " step " << t;
    }
    EXPECT_EQ(router->TEST_congestion(Point(10, 10), 5), 0) << k.name;
    EXPECT_EQ(router->learn_congestion(), 0) << k.name << ": the records are used once";
    router->clear_congestion();
    EXPECT_EQ(router->TEST_congestion(Point(4, 5), 10), 0) << k.name;
  }
}
