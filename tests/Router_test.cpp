// The driver and the solve loop: net ordering (cmp_net, sort_net), the blockage map, the
// per-subproblem reset, the solve of one subproblem, the command-line forms through
// solve_cmdline, and the fatal ends of a solve.
#include "Router.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GridPoint.h"
#include "test_support.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

Net make_net(const std::vector<Point>& pins) {
  Net net;
  net.num_pins = static_cast<int>(pins.size());
  for (size_t k = 0; k < pins.size(); ++k) net.pins[k].pt = pins[k];
  return net;
}

class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    router.reset(new Router());
  }

  // Writes text to a file in the test's own scratch directory and returns its path.
  std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = scratch / name;
    FILE* f = fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
    return path;
  }

  void read(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    router->read_file(static_cast<int>(argv.size()), argv.data());
  }

  ScratchDir scratch;
  std::unique_ptr<Router> router;
  Subproblem prob;  // nets for the ordering tests, read through pProb
};

// Three subproblems on a 6 x 5 array with T = 3: one net, no nets, one net. The section numbers
// in the file are not the subproblem ids.
const char* const kThree =
    "ARRAY: 6 5\nTIME: 9\nTIMECONSTRAINT: 3\nWAT: 5 4\nNUMSUBPROBLEMS: 3\n"
    "BEGIN SUBPROBLEM 7\nNUMBLOCKS: 0\nNUMNETS: 1\nNET a\nNUMPINS: 2\nPIN s\n0 0\nPIN d\n2 0\n"
    "END SUBPROBLEM 7\n"
    "BEGIN SUBPROBLEM 3\nNUMBLOCKS: 1\nBLOCK w\n2 3 4 3\nNUMNETS: 0\nEND SUBPROBLEM 3\n"
    "BEGIN SUBPROBLEM 1\nNUMBLOCKS: 0\nNUMNETS: 1\nNET b\nNUMPINS: 2\nPIN s\n0 4\nPIN d\n1 4\n"
    "END SUBPROBLEM 1\n";

TEST_F(RouterTest, CmpNetContainmentFirstThenLength) {
  struct Case {
    const char* name;
    std::vector<Point> a, b;
    int a_b, b_a;  // cmp_net(A, B) and cmp_net(B, A)
  };
  const Case cases[] = {
      {"A's first pin inside B's box, A longer",
       {Point(2, 2), Point(12, 12)},
       {Point(0, 0), Point(4, 4)},
       -1,
       1},
      {"each first pin inside the other's box",
       {Point(1, 1), Point(5, 5)},
       {Point(3, 3), Point(0, 0)},
       -1,
       -1},
      {"first pin on a corner of the other's box",
       {Point(4, 4), Point(9, 9)},
       {Point(0, 0), Point(4, 4)},
       -1,
       1},
      {"first pin one cell outside", {Point(5, 4), Point(9, 9)}, {Point(0, 0), Point(4, 4)}, 1, -1},
      {"lengths 7 and 3", {Point(0, 0), Point(3, 4)}, {Point(10, 10), Point(12, 11)}, 4, -4},
      {"equal lengths", {Point(0, 0), Point(2, 1)}, {Point(10, 10), Point(11, 12)}, 0, 0},
      {"third pin ignored",
       {Point(0, 0), Point(1, 1), Point(15, 15)},
       {Point(10, 10), Point(13, 13)},
       -4,
       4},
      {"second pin inside the other's box does not count",
       {Point(0, 0), Point(4, 4)},
       {Point(10, 10), Point(2, 2)},
       -8,
       8},
  };
  prob.num_nets = 2;
  const int a = 0;
  const int b = 1;
  for (const Case& c : cases) {
    prob.nets[0] = make_net(c.a);
    prob.nets[1] = make_net(c.b);
    EXPECT_EQ(Router::cmp_net(&a, &b, &prob), c.a_b) << c.name;
    EXPECT_EQ(Router::cmp_net(&b, &a, &prob), c.b_a) << c.name;
  }
}

TEST_F(RouterTest, SortNetOrdersTheFirstNumNetsEntries) {
  struct Case {
    const char* name;
    std::vector<Point> net0, net1;
    std::vector<int> expected;
  };
  const Case cases[] = {
      // Net 1 is the longer one, but its first pin lies inside net 0's box.
      {"containment before length",
       {Point(0, 0), Point(4, 4)},
       {Point(2, 2), Point(15, 15)},
       {1, 0}},
      {"shorter first", {Point(0, 0), Point(3, 4)}, {Point(10, 10), Point(12, 11)}, {1, 0}},
      {"already in order", {Point(10, 10), Point(12, 11)}, {Point(0, 0), Point(3, 4)}, {0, 1}},
  };
  for (const Case& c : cases) {
    prob = Subproblem();
    prob.num_nets = 2;
    prob.nets[0] = make_net(c.net0);
    prob.nets[1] = make_net(c.net1);
    int order[MAX_NETS];
    for (int i = 0; i < MAX_NETS; ++i) order[i] = i;
    router->sort_net(&prob, order);
    EXPECT_EQ(std::vector<int>(order, order + 2), c.expected) << c.name;
    for (int i = 2; i < MAX_NETS; ++i) EXPECT_EQ(order[i], i) << c.name << ", entry " << i;
  }
}

TEST_F(RouterTest, InitPlaceMarksExactlyTheBlockedCells) {
  prob.num_blocks = 2;
  prob.blocks[0].ll = Point(2, 3);
  prob.blocks[0].ur = Point(4, 3);
  prob.blocks[1].ll = Point(8, 9);  // corners swapped: covers nothing
  prob.blocks[1].ur = Point(6, 6);
  router->blocked[10][10] = 1;  // left over from an earlier subproblem
  router->init_place(&prob);
  int count = 0;
  for (int x = 0; x < MAX_GRID; ++x) {
    for (int y = 0; y < MAX_GRID; ++y) count += router->blocked[x][y];
  }
  EXPECT_EQ(count, 3);
  EXPECT_EQ(router->blocked[2][3], 1);
  EXPECT_EQ(router->blocked[3][3], 1);
  EXPECT_EQ(router->blocked[4][3], 1);
}

// Nothing of one subproblem's state reaches the next: every table init resets is rebuilt.
TEST_F(RouterTest, InitResetsEveryPerSubproblemTable) {
  read({"router", write_file("three.txt", kThree)});
  CaptureStdout();
  router->solve_subproblem(1);
  GetCapturedStdout();
  ASSERT_EQ(router->cell_use[1][0], 1);
  ASSERT_EQ(router->graph[1]->get_node_color(VLINE, 1), H);
  router->net_order[0] = 5;
  router->last_ripup_net = 0;
  router->ripup_count = 7;
  router->visit_map[3][3][3] = 1;
  ASSERT_GT(router->nodes_created(), 0);

  router->pProb = &router->chip.subproblems[3];
  router->num_nets = 1;
  router->init();
  for (int i = 0; i < MAX_NETS; ++i) EXPECT_EQ(router->net_order[i], i);
  EXPECT_EQ(router->T, 3);
  EXPECT_EQ(router->width, 6);
  EXPECT_EQ(router->height, 5);
  EXPECT_EQ(router->get_maxt(), -1);
  EXPECT_EQ(router->last_ripup_net, -1);
  EXPECT_EQ(router->ripup_count, 0);
  EXPECT_EQ(router->nodes_created(), 0);
  EXPECT_EQ(router->visit_map[3][3][3], 0);
  EXPECT_EQ(router->cell_use[1][0], 0);
  EXPECT_EQ(router->graph[0], nullptr);
  for (int t = 1; t <= 3; ++t) {
    ASSERT_NE(router->graph[t], nullptr) << "step " << t;
    for (const GNode& n : router->graph[t]->nodes) EXPECT_EQ(n.color, G) << "step " << t;
  }
  EXPECT_EQ(router->graph[4], nullptr);
}

TEST_F(RouterTest, SubproblemWithoutNetsPrintsBannersAndAnEmptyReport) {
  read({"router", write_file("three.txt", kThree)});
  CaptureStdout();
  const RouteResult result = router->solve_subproblem(2);
  const std::string bare = "ROW:\t\nCOL:\t\nAct:\t\n";
  EXPECT_EQ(GetCapturedStdout(),
            "--- Solving subproblem [2] ---\n"
            "net order: [ ]\n"
            "*** Subproblem [2] solved! ***\n"
            "[t = 1]\n" +
                bare + "[t = 2]\n" + bare + "[t = 3]\n" + bare);
  EXPECT_TRUE(result.net_routes.empty());
  EXPECT_EQ(result.row_colors.size(), 4u);
  EXPECT_EQ(result.actuated.size(), 4u);
  EXPECT_EQ(result.prob, &router->chip.subproblems[2]);
  // The block of subproblem 2 is marked while it is solved.
  EXPECT_EQ(router->blocked[3][3], 1);
}

TEST_F(RouterTest, SolveRoutesFromTheQueueInSortedOrderAndMarksNetsRouted) {
  const std::string text =
      "ARRAY: 8 8\nTIME: 9\nTIMECONSTRAINT: 8\nWAT: 7 7\nNUMSUBPROBLEMS: 1\n"
      "BEGIN SUBPROBLEM 1\nNUMBLOCKS: 0\nNUMNETS: 2\n"
      "NET long\nNUMPINS: 2\nPIN s\n0 0\nPIN d\n5 0\n"
      "NET short\nNUMPINS: 2\nPIN s\n0 6\nPIN d\n2 6\n"
      "END SUBPROBLEM 1\n";
  read({"router", write_file("two.txt", text)});
  CaptureStdout();
  const RouteResult result = router->solve_subproblem(1);
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(out.substr(0, out.find("*** Subproblem")),
            "--- Solving subproblem [1] ---\n"
            "net order: [ 1 0 ]\n"
            "** Routing net[1] **\n"
            "\tpin 0:(0,6)\n"
            "\tpin 1:(2,6)\n"
            "Find (2,6) at time 2!\n"
            "** Routing net[0] **\n"
            "\tpin 0:(0,0)\n"
            "\tpin 1:(5,0)\n"
            "Find (5,0) at time 5!\n");
  EXPECT_NE(out.find("*** Subproblem [1] solved! ***\nnet[0]:8\n\t0:(0,0)\n"), std::string::npos);
  ASSERT_EQ(result.net_routes.size(), 2u);
  EXPECT_TRUE(result.net_routes[0].routed);
  EXPECT_TRUE(result.net_routes[1].routed);
  EXPECT_TRUE(router->net_queue.empty());
  EXPECT_EQ(router->get_maxt(), 5);
}

// The command line decides what is solved: an id solves that subproblem only; no id, the id -1
// or a fourth argument solve all, in file order.
TEST_F(RouterTest, CommandLineFormsThroughSolveCmdline) {
  const std::string path = write_file("three.txt", kThree);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<int> solved;
  };
  const Case cases[] = {
      {"file only", {"router", path}, {1, 2, 3}},
      {"id 2", {"router", path, "2"}, {2}},
      {"id -1", {"router", path, "-1"}, {1, 2, 3}},
      {"id and a fourth argument", {"router", path, "2", "extra"}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    router.reset(new Router());
    read(c.args);
    CaptureStdout();
    const std::vector<RouteResult> results = router->solve_cmdline();
    const std::string out = GetCapturedStdout();
    ASSERT_EQ(results.size(), c.solved.size()) << c.name;
    ASSERT_EQ(router->results.size(), c.solved.size()) << c.name;
    std::string banners;
    for (size_t i = 0; i < c.solved.size(); ++i) {
      EXPECT_EQ(results[i].prob, &router->chip.subproblems[c.solved[i]]) << c.name;
      EXPECT_EQ(router->results[i].prob, results[i].prob) << c.name;
      banners += "--- Solving subproblem [" + std::to_string(c.solved[i]) + "] ---\n";
    }
    std::string found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("--- Solving", 0) == 0) found += line + "\n";
    }
    EXPECT_EQ(found, banners) << c.name;
  }
}

TEST_F(RouterTest, NoSubproblemsSolvesNothing) {
  read({"router", write_file("none.txt",
                             "ARRAY: 4 4\nTIME: 1\nTIMECONSTRAINT: 5\nWAT: 3 3\n"
                             "NUMSUBPROBLEMS: 0\n")});
  CaptureStdout();
  EXPECT_TRUE(router->solve_cmdline().empty());
  EXPECT_EQ(GetCapturedStdout(), "");
  for (int t = 0; t <= MAX_T; ++t) EXPECT_EQ(router->graph[t], nullptr) << "slot " << t;
}

// A request that cannot be solved is told to the caller; the command line's entry point ends
// the process with its message.
TEST_F(RouterTest, RefusedRequests) {
  EXPECT_EQ(router->check_request(1), "Must read input first!");
  EXPECT_EXIT(router->solve_cmdline(), testing::ExitedWithCode(1), "^Must read input first!\n$");
  read({"router", write_file("three.txt", kThree)});
  for (int id : {0, 4, -1}) EXPECT_EQ(router->check_request(id), "Subproblem id out of bound!");
  EXPECT_EQ(router->check_request(3), "");
  router->subprob_id = 4;
  EXPECT_EXIT(router->solve_cmdline(), testing::ExitedWithCode(1),
              "^Subproblem id out of bound!\n$");
}

// The first net that cannot be routed ends the run, even in the middle of solving all: the
// earlier subproblem's report is printed, no later subproblem is started.
TEST_F(RouterTest, RouteFailureEndsTheWholeRun) {
  const std::string text =
      "ARRAY: 8 6\nTIME: 9\nTIMECONSTRAINT: 4\nWAT: 7 0\nNUMSUBPROBLEMS: 3\n"
      "BEGIN SUBPROBLEM 1\nNUMBLOCKS: 0\nNUMNETS: 1\nNET a\nNUMPINS: 2\nPIN s\n2 2\nPIN d\n4 2\n"
      "END SUBPROBLEM 1\n"
      "BEGIN SUBPROBLEM 2\nNUMBLOCKS: 0\nNUMNETS: 1\nNET far\nNUMPINS: 2\nPIN s\n0 3\nPIN d\n7 5\n"
      "END SUBPROBLEM 2\n"
      "BEGIN SUBPROBLEM 3\nNUMBLOCKS: 0\nNUMNETS: 0\nEND SUBPROBLEM 3\n";
  read({"router", write_file("fail.txt", text)});
  const ChildRun run = run_in_child([&] { router->solve_cmdline(); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Give up: time left=4, remaining MHT=9\nError: route failed!\n");
  const std::string& out = run.out;
  EXPECT_NE(out.find("*** Subproblem [1] solved! ***\n"), std::string::npos);
  const std::string tail =
      "--- Solving subproblem [2] ---\nnet order: [ 0 ]\n"
      "** Routing net[0] **\n\tpin 0:(0,3)\n\tpin 1:(7,5)\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(out.find("subproblem [3]"), std::string::npos);
}

// A set cancel flag stops a solve before its next net, and a search within a few thousand
// pops, printing nothing more: the result says SEARCH_STOPPED and names the net. A flag that
// stays clear changes nothing.
TEST_F(RouterTest, CancelFlagStopsTheSolveAndARunningSearch) {
  // The target is walled in: the search tries every state it can reach, far more than 4096.
  const Board walled{48,
                     48,
                     100,
                     Point(47, 0),
                     {{39, 39, 41, 39}, {39, 41, 41, 41}, {39, 40, 39, 40}, {41, 40, 41, 40}},
                     {{Point(0, 0), Point(40, 40)}, {Point(2, 0), Point(9, 0)}}};
  std::atomic<bool> cancel(true);
  std::ostringstream out;
  std::ostringstream err;
  router->set_streams(&out, &err);
  load_subproblem(router.get(), problem_text(walled));
  router->set_cancel(&cancel);
  const RouteResult stopped = router->solve_subproblem(1);
  EXPECT_FALSE(stopped.solved);
  EXPECT_EQ(stopped.failure.search, SEARCH_STOPPED);
  EXPECT_EQ(stopped.failure.net, 1);  // the first in the order: the shorter net
  EXPECT_EQ(out.str(), "--- Solving subproblem [1] ---\nnet order: [ 1 0 ]\n");
  EXPECT_EQ(err.str(), "");

  // The search itself: stopped while it runs, without its give-up line.
  load_subproblem(router.get(), problem_text(walled));
  out.str("");
  RouteResult result(router->T, router->width, router->height, router->pProb);
  ConflictSet conflicts(router->num_nets);
  EXPECT_FALSE(router->route_subnet(Point(0, 0), Point(40, 40), 0, 0, result, conflicts));
  EXPECT_EQ(router->last_failure.search, SEARCH_STOPPED);
  EXPECT_EQ(out.str() + err.str(), "");

  // A clear flag: the search ends as it always does.
  cancel.store(false);
  Router plain;
  std::ostringstream plain_out;
  std::ostringstream plain_err;
  plain.set_streams(&plain_out, &plain_err);
  load_subproblem(&plain, problem_text(walled));
  RouteResult plain_result(plain.T, plain.width, plain.height, plain.pProb);
  ConflictSet plain_conflicts(plain.num_nets);
  EXPECT_FALSE(plain.route_subnet(Point(0, 0), Point(40, 40), 0, 0, plain_result, plain_conflicts));
  load_subproblem(router.get(), problem_text(walled));
  RouteResult again(router->T, router->width, router->height, router->pProb);
  ConflictSet again_conflicts(router->num_nets);
  EXPECT_FALSE(router->route_subnet(Point(0, 0), Point(40, 40), 0, 0, again, again_conflicts));
  EXPECT_NE(router->last_failure.search, SEARCH_STOPPED);
  EXPECT_EQ(router->last_failure.search, plain.last_failure.search);
  EXPECT_EQ(router->nodes_created(), plain.nodes_created());
  EXPECT_EQ(out.str(), plain_out.str());
  EXPECT_EQ(err.str(), plain_err.str());
  EXPECT_NE(err.str(), "");
}

}  // namespace
