// Net routing: the progress printers, the subnet order of three-pin nets, the merge record and
// its edge cases, what a failed attempt leaves behind, and the messages of route_net with and
// without a rip-up.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A router that has read the board's file and done everything solve_subproblem does before its
// queue loop, with net_order as given (the identity when empty).
class NetTest : public ::testing::Test {
 protected:
  void start(const Board& board, const std::vector<int>& order = {}) {
    router.reset(new Router());
    load_subproblem(router.get(), problem_text(board), 1, order);
    result.reset(new RouteResult(router->T, router->width, router->height, router->pProb));
  }

  // route_3pin with its standard output.
  bool route_3pin(int net, std::string* out) {
    ConflictSet conflict_set(router->num_nets);
    CaptureStdout();
    const bool ok = router->route_3pin(net, *result, conflict_set);
    *out = GetCapturedStdout();
    return ok;
  }

  NetRoute& route(int net) { return result->net_routes[net]; }

  std::unique_ptr<Router> router;
  std::unique_ptr<RouteResult> result;
};

TEST_F(NetTest, ProgressPrinters) {
  start({16, 16, 10, Point(15, 0), {}, {{Point(0, 0), Point(12, 3)}}});
  int order[3] = {2, 0, 1};
  CaptureStdout();
  router->output_netorder(order, 3);
  router->output_netorder(order, 0);
  router->output_netinfo(&router->pProb->nets[0]);
  EXPECT_EQ(GetCapturedStdout(),
            "net order: [ 2 0 1 ]\n"
            "net order: [ ]\n"
            "\tpin 0:(0,0)\n"
            "\tpin 1:(12,3)\n");
}

// The source nearer to the target is searched first, pin 0 on a tie; the subnet index stays the
// pin's index whichever goes first.
TEST_F(NetTest, ThreePinNetRoutesTheNearerSourceFirst) {
  struct Case {
    const char* name;
    Point pin0, pin1, target;
    int first;
  };
  const Case cases[] = {
      {"distances 4 and 4", Point(1, 1), Point(5, 5), Point(5, 1), 0},
      {"distances 5 and 3", Point(0, 6), Point(8, 6), Point(5, 6), 1},
      {"distances 3 and 5", Point(2, 6), Point(10, 6), Point(5, 6), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start({12, 12, 20, Point(11, 11), {}, {{c.pin0, c.pin1, c.target}}});
    std::string out;
    ASSERT_TRUE(route_3pin(0, &out));
    const int second = 1 - c.first;
    const NetRoute& r = route(0);
    const std::vector<std::string> lines = lines_of(out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "subnet routing order: <" + std::to_string(c.first) + " " +
                            std::to_string(second) + ">");
    // The Find lines come in search order.
    EXPECT_EQ(lines[1], "Find (" + std::to_string(c.target.x) + "," + std::to_string(c.target.y) +
                            ") at time " + std::to_string(r.arrival[c.first]) + "!");
    EXPECT_EQ(lines[2].substr(lines[2].find(" at time ")),
              " at time " + std::to_string(r.arrival[second]) + "!");
    EXPECT_EQ(r.first_routed, c.first);
    EXPECT_EQ(r.paths[0].front(), c.pin0);
    EXPECT_EQ(r.paths[1].front(), c.pin1);
    ASSERT_EQ(r.paths[0].size(), 21u);
    ASSERT_EQ(r.paths[1].size(), 21u);
    // The join: merge_time one step before the second arrives, both paths on one cell there.
    const int m = r.arrival[second] - 1;
    EXPECT_EQ(r.merge_time, m);
    EXPECT_EQ(r.paths[c.first][m], r.paths[second][m]);
  }
}

// Two droplets arriving together: the merge record puts the first one on its partner's cell,
// three cells from where it really was; what was committed for it is kept.
TEST_F(NetTest, MergeRecordKeepsTheCommittedCell) {
  start({9,
         9,
         12,
         Point(8, 8),
         {},
         {{Point(4, 0), Point(4, 8), Point(4, 4)}, {Point(0, 8), Point(1, 8)}}},
        {0, 1});
  std::string out;
  ASSERT_TRUE(route_3pin(0, &out));
  EXPECT_EQ(out,
            "subnet routing order: <0 1>\n"
            "Find (4,4) at time 4!\n"
            "Find (4,4) at time 4!\n");
  const NetRoute& r = route(0);
  EXPECT_EQ(r.merge_time, 3);
  const std::vector<Point> recorded = {Point(4, 0), Point(4, 1), Point(4, 2), Point(4, 5),
                                       Point(4, 4)};
  EXPECT_EQ(std::vector<Point>(r.paths[0].begin(), r.paths[0].begin() + 5), recorded);
  EXPECT_EQ(r.committed_cell(0, 3), Point(4, 3));
  EXPECT_EQ(r.committed_cell(1, 3), Point(4, 5));
  EXPECT_EQ(r.committed_path(0)[3], Point(4, 3));
  // Cells, their use counts and the committed constraints follow the real move to (4,3).
  EXPECT_EQ(r.cells[0].count(Point(4, 3)), 1u);
  EXPECT_EQ(r.cells[0].count(Point(4, 5)), 0u);
  EXPECT_EQ(router->cell_use[4][3], 1);
  EXPECT_EQ(router->cell_use[4][5], 1);
  EXPECT_EQ(router->graph[3]->get_node_color(HLINE, 3), L);
  EXPECT_EQ(router->graph[3]->get_node_color(HLINE, 5), L);
  EXPECT_EQ(router->graph[3]->get_node_color(VLINE, 4), H);
  // A later net sees the droplet where it was: (4,2) at step 4 is next to (4,3) at step 3, and
  // two or more cells from every other position of both droplets at steps 3 and 4.
  ConflictSet later(2);
  EXPECT_EQ(router->fluidic_check(1, 0, Point(4, 2), 4, *result, later), 1);
  EXPECT_EQ(later.conflicts[0], 1);
  // A later move to (6,2) at step 4 drives row 2, which runs two rows from the droplet's cell
  // at step 4 and next to its cell (4,3) at step 3: (4,2) must stay off, so row 2 is tied to
  // column 4 (driven by the join's moves into (4,4)).
  ASSERT_TRUE(router->electrode_check(1, 0, Point(6, 2), Point(6, 1), 4, *result, later, 1));
  const ConstraintGraph& g4 = *router->graph[4];
  EXPECT_EQ(g4.get_node_color(HLINE, 2), g4.get_node_color(VLINE, 4));
  EXPECT_NE(g4.get_node_color(HLINE, 2), g4.get_node_color(VLINE, 6));
}

TEST_F(NetTest, BothSourcesOnTheTargetJoinAtStepZeroWithoutOverwriting) {
  start({6, 6, 5, Point(5, 5), {}, {{Point(2, 2), Point(2, 2), Point(2, 2)}}});
  std::string out;
  ASSERT_TRUE(route_3pin(0, &out));
  const NetRoute& r = route(0);
  EXPECT_EQ(r.arrival[0], 0);
  EXPECT_EQ(r.arrival[1], 0);
  EXPECT_EQ(r.merge_time, 0);
  EXPECT_FALSE(r.merge_overwritten);
  EXPECT_EQ(r.paths[0], std::vector<Point>(6, Point(2, 2)));
  EXPECT_EQ(r.paths[1], std::vector<Point>(6, Point(2, 2)));
}

// Both droplets drain into the waste reservoir, so nothing joins on the array: no merge record,
// every step of both paths is where the droplet really was, and the net is one droplet from the
// later arrival on. (Here the first droplet is still on its way when its partner is one step
// from the reservoir: a record would have made it jump.)
TEST_F(NetTest, ThreePinNetOnTheReservoirHasNoMergeRecord) {
  start({10, 10, 20, Point(3, 5), {}, {{Point(0, 0), Point(8, 8), Point(3, 5)}}});
  std::string out;
  ASSERT_TRUE(route_3pin(0, &out));
  const NetRoute& r = route(0);
  EXPECT_FALSE(r.merge_overwritten);
  EXPECT_EQ(r.merge_time, std::max(r.arrival[0], r.arrival[1]));
  for (int j = 0; j < 2; ++j) {
    ASSERT_EQ(r.paths[j].size(), static_cast<size_t>(r.arrival[j] + 1)) << j;
    EXPECT_EQ(r.paths[j].back(), Point(3, 5));
    for (size_t t = 1; t < r.paths[j].size(); ++t) {
      const Point a = r.paths[j][t - 1];
      const Point b = r.paths[j][t];
      EXPECT_LE(abs(a.x - b.x) + abs(a.y - b.y), 1) << "subnet " << j << " step " << t;
    }
  }
}

// The target is the waste reservoir: the nearer droplet arrives and leaves the array first.
TEST_F(NetTest, FirstDropletGoneThroughTheWasteReservoirIsNotOverwritten) {
  start({8, 3, 10, Point(7, 1), {}, {{Point(6, 1), Point(1, 1), Point(7, 1)}}});
  std::string out;
  ASSERT_TRUE(route_3pin(0, &out));
  const NetRoute& r = route(0);
  EXPECT_EQ(r.first_routed, 0);
  EXPECT_EQ(r.paths[0], (std::vector<Point>{Point(6, 1), Point(7, 1)}));
  ASSERT_GE(r.arrival[1], 6);
  EXPECT_EQ(r.paths[1].size(), static_cast<size_t>(r.arrival[1] + 1));
  EXPECT_EQ(r.merge_time, r.arrival[1]);
  EXPECT_FALSE(r.merge_overwritten);
}

TEST_F(NetTest, FailedTwoPinAttemptLeavesTheRouteUntouched) {
  // The target is 9 moves away with T = 4.
  start({8, 6, 4, Point(7, 0), {}, {{Point(0, 3), Point(7, 5)}}});
  ConflictSet conflict_set(1);
  CaptureStderr();
  EXPECT_FALSE(router->route_2pin(0, *result, conflict_set));
  EXPECT_EQ(GetCapturedStderr(), "Give up: time left=4, remaining MHT=9\n");
  const NetRoute& r = route(0);
  EXPECT_TRUE(r.paths[0].empty());
  EXPECT_TRUE(r.cells[0].empty());
  EXPECT_EQ(r.arrival[0], -1);
  EXPECT_EQ(r.merge_time, -1);
  EXPECT_EQ(router->cell_use[0][3], 0);
}

// A three-pin attempt whose second subnet fails keeps the first one committed; the next attempt
// clears its path and cells but not its cell counts, which the new commit adds to again.
TEST_F(NetTest, FailedThreePinAttemptKeepsTheFirstSubnet) {
  // Pin 1 is 2 moves from the target, pin 0 is 9 moves away with T = 6.
  start({12, 4, 6, Point(11, 3), {}, {{Point(0, 1), Point(9, 3), Point(9, 1)}}});
  std::string out;
  CaptureStderr();
  EXPECT_FALSE(route_3pin(0, &out));
  GetCapturedStderr();
  EXPECT_EQ(out, "subnet routing order: <1 0>\nFind (9,1) at time 2!\n");
  const NetRoute& r = route(0);
  EXPECT_EQ(r.arrival[1], 2);
  EXPECT_EQ(r.paths[1].size(), 7u);
  EXPECT_EQ(r.arrival[0], -1);
  EXPECT_TRUE(r.paths[0].empty());
  EXPECT_EQ(r.merge_time, -1);
  EXPECT_EQ(router->cell_use[9][1], 1);
  EXPECT_EQ(router->graph[2]->get_node_color(VLINE, 9), H);

  CaptureStderr();
  EXPECT_FALSE(route_3pin(0, &out));
  GetCapturedStderr();
  EXPECT_EQ(r.arrival[1], 2);
  EXPECT_EQ(r.cells[1].size(), 3u);
  for (const Point& p : r.cells[1]) EXPECT_EQ(router->cell_use[p.x][p.y], 2) << p;
}

TEST_F(NetTest, NetFirstInTheOrderFailsWithoutRipup) {
  start({8, 6, 4, Point(7, 0), {}, {{Point(0, 3), Point(7, 5)}, {Point(0, 0), Point(1, 0)}}},
        {0, 1});
  CaptureStdout();
  CaptureStderr();
  EXPECT_FALSE(router->route_net(0, *result));
  EXPECT_EQ(GetCapturedStderr(), "Give up: time left=4, remaining MHT=9\n");
  EXPECT_EQ(GetCapturedStdout(), "** Routing net[0] **\n\tpin 0:(0,3)\n\tpin 1:(7,5)\n");
  EXPECT_TRUE(router->net_queue.empty());
  EXPECT_EQ(router->net_order[0], 0);
  EXPECT_EQ(router->net_order[1], 1);
}

// A droplet parked inside a one-cell corridor blocks the only way through; ripping it up lets the
// long net pass. Each rip-up prints the warning (standard error), then the ripup line, the new
// order and the re-route line, and the retry follows.
TEST_F(NetTest, RipupAndRetryPrintInOrder) {
  const Board corridor = {11,
                          7,
                          20,
                          Point(0, 6),
                          {{2, 0, 6, 1}, {2, 3, 6, 6}},
                          {{Point(0, 2), Point(10, 0)}, {Point(10, 6), Point(5, 2)}}};
  start(corridor, {1, 0});
  CaptureStdout();
  ASSERT_TRUE(router->route_net(1, *result));
  GetCapturedStdout();
  route(1).routed = true;

  CaptureStdout();
  CaptureStderr();
  ASSERT_TRUE(router->route_net(0, *result));
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(GetCapturedStdout(),
            "** Routing net[0] **\n"
            "\tpin 0:(0,2)\n"
            "\tpin 1:(10,0)\n"
            "** ripup net [1] **\n"
            "net order: [ 0 1 ]\n"
            "re-route net [0]\n"
            "Find (10,0) at time 12!\n");
  const std::string warning = "** Warning: route net[0] failed, try ripup-reroute **\n";
  ASSERT_GE(err.size(), warning.size());
  EXPECT_EQ(err.substr(err.size() - warning.size()), warning);
  EXPECT_EQ(router->net_queue, std::deque<int>{1});
  EXPECT_FALSE(route(1).routed);
  EXPECT_TRUE(route(1).paths[0].empty());
  EXPECT_EQ(router->last_ripup_net, 0);
}

}  // namespace
