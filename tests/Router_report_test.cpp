// The console report: the paths section (headers, numbering, index order, empty paths) and the
// per-step line values, byte for byte, with what the report stores in the result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Router.h"
#include "test_support.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A router on a width x height array with time bound T and one subproblem whose nets have the
// given pin counts; graphs are fresh and empty. The report reads only the router's tables and
// the result, so tests write constraints and paths directly.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ROUTER_SEED", "1", 1); }

  void build(int width, int height, int T, const std::vector<int>& pin_counts) {
    router.reset(new Router());
    Chip& chip = router->chip;
    chip.width = width;
    chip.height = height;
    chip.time_constraint = T;
    chip.wat = Point(width - 1, height - 1);
    chip.num_subproblems = 1;
    Subproblem& prob = chip.subproblems[1];
    prob.num_nets = static_cast<int>(pin_counts.size());
    for (size_t i = 0; i < pin_counts.size(); ++i) prob.nets[i].num_pins = pin_counts[i];
    router->pProb = &prob;
    router->num_nets = prob.num_nets;
    router->init();
    result.reset(new RouteResult(T, width, height, router->pProb));
  }

  // Column x and row y opposite (the electrode at (x, y) actuated) in the graph of step t.
  void actuate(int t, int x, int y) {
    ASSERT_TRUE(router->graph[t]->add_edge_color(GNode(VLINE, x), GNode(HLINE, y), DIFF));
  }

  std::string voltage() {
    CaptureStdout();
    router->output_voltage(*result);
    return GetCapturedStdout();
  }

  std::string report() {
    CaptureStdout();
    router->output_result(*result);
    return GetCapturedStdout();
  }

  std::unique_ptr<Router> router;
  std::unique_ptr<RouteResult> result;
};

const std::string kBareStep = "ROW:\t\nCOL:\t\nAct:\t\n";

TEST_F(ReportTest, EmptyStepsPrintBareLabelsAndStoreUndrivenLines) {
  build(3, 2, 2, {});
  // Entries that an earlier report could have left behind are replaced, not appended to.
  result->actuated[0].push_back(Point(1, 1));
  EXPECT_EQ(voltage(), "[t = 1]\n" + kBareStep + "[t = 2]\n" + kBareStep);
  for (int k = 0; k <= 2; ++k) {
    EXPECT_EQ(result->row_colors[k], std::vector<COLOR>(2, G)) << "step index " << k;
    EXPECT_EQ(result->col_colors[k], std::vector<COLOR>(3, G)) << "step index " << k;
  }
  EXPECT_TRUE(result->actuated[0].empty());
  EXPECT_TRUE(result->actuated[1].empty());
}

TEST_F(ReportTest, DrivenLinesPrintInIndexOrderAndListEveryOppositeCrossing) {
  build(5, 4, 3, {});
  // Step 1: two moves to (1,3) and (3,0). The first gives column 1 H and row 3 L; the second
  // column 3 H and row 0 L, so (1,0) and (3,3) are actuated as well, where no droplet is.
  actuate(1, 1, 3);
  actuate(1, 3, 0);
  // Step 2: moves to (2,2) and (4,2) give columns 2 and 4 H against row 2 L; a SAME edge drives
  // column 0 and row 1 H. Row 1 meets no L column; row 2 L meets three H columns.
  ASSERT_TRUE(router->graph[2]->add_edge_color(GNode(VLINE, 2), GNode(HLINE, 2), DIFF));
  ASSERT_TRUE(router->graph[2]->add_edge_color(GNode(VLINE, 4), GNode(HLINE, 2), DIFF));
  ASSERT_TRUE(router->graph[2]->add_edge_color(GNode(VLINE, 0), GNode(HLINE, 1), SAME));
  // Step 3 stays empty.
  const COLOR c22 = router->graph[2]->get_node_color(VLINE, 2);
  const COLOR r2 = router->graph[2]->get_node_color(HLINE, 2);
  ASSERT_EQ(c22, H);
  ASSERT_EQ(r2, L);
  result->actuated[3].push_back(Point(4, 4));  // entry T is not the report's to clear

  const std::string expected =
      "[t = 1]\n"
      "ROW:\t(0=L) (3=L) \n"
      "COL:\t(1=H) (3=H) \n"
      "Act:\t(1,0) (3,0) (1,3) (3,3) \n"
      "[t = 2]\n"
      "ROW:\t(1=H) (2=L) \n"
      "COL:\t(0=H) (2=H) (4=H) \n"
      "Act:\t(0,2) (2,2) (4,2) \n"
      "[t = 3]\n" +
      kBareStep;
  EXPECT_EQ(voltage(), expected);

  EXPECT_EQ(result->row_colors[0], (std::vector<COLOR>{L, G, G, L}));
  EXPECT_EQ(result->col_colors[0], (std::vector<COLOR>{G, H, G, H, G}));
  EXPECT_EQ(result->actuated[0],
            (std::vector<Point>{Point(1, 0), Point(3, 0), Point(1, 3), Point(3, 3)}));
  EXPECT_EQ(result->row_colors[1], (std::vector<COLOR>{G, H, L, G}));
  EXPECT_EQ(result->col_colors[1], (std::vector<COLOR>{H, G, H, G, H}));
  EXPECT_EQ(result->actuated[1], (std::vector<Point>{Point(0, 2), Point(2, 2), Point(4, 2)}));
  EXPECT_EQ(result->row_colors[2], std::vector<COLOR>(4, G));
  EXPECT_TRUE(result->actuated[2].empty());
  EXPECT_EQ(result->row_colors[3], std::vector<COLOR>(4, G));
  EXPECT_EQ(result->col_colors[3], std::vector<COLOR>(5, G));
  EXPECT_EQ(result->actuated[3], std::vector<Point>{Point(4, 4)});
}

TEST_F(ReportTest, DrivenLinesOfOneValueActuateNothing) {
  build(4, 3, 1, {});
  // Only SAME constraints: rows 0 and 2 and columns 1 and 2 all carry H, so every driven row
  // meets driven columns of its own value and undriven ones: the Act line stays bare.
  ASSERT_TRUE(router->graph[1]->add_edge_color(GNode(VLINE, 1), GNode(HLINE, 0), SAME));
  ASSERT_TRUE(router->graph[1]->add_edge_color(GNode(VLINE, 2), GNode(HLINE, 2), SAME));
  EXPECT_EQ(voltage(),
            "[t = 1]\n"
            "ROW:\t(0=H) (2=H) \n"
            "COL:\t(1=H) (2=H) \n"
            "Act:\t\n");
  EXPECT_EQ(result->row_colors[0], (std::vector<COLOR>{H, G, H}));
  EXPECT_EQ(result->col_colors[0], (std::vector<COLOR>{G, H, H, G}));
  EXPECT_TRUE(result->actuated[0].empty());
}

TEST_F(ReportTest, PathsInNetIndexOrderWithTheTimeBoundInEveryHeader) {
  // Net 0: two pins, a path of 3 entries (it ended in the waste reservoir). Net 1: three pins,
  // subnet 0 with 2 entries and subnet 1 with none. Net 2: two pins, never routed.
  build(3, 3, 2, {2, 3, 2});
  result->net_routes[0].paths[0] = {Point(0, 0), Point(1, 0), Point(2, 0)};
  result->net_routes[1].paths[0] = {Point(2, 2), Point(2, 1)};
  result->net_routes[1].paths[1].clear();
  // The routing order plays no part in the report.
  router->net_order[0] = 2;
  router->net_order[1] = 1;
  router->net_order[2] = 0;

  const std::string expected =
      "net[0]:2\n"
      "\t0:(0,0)\n"
      "\t1:(1,0)\n"
      "\t2:(2,0)\n"
      "net[1]:2\n"
      "\t0:(2,2)\n"
      "\t1:(2,1)\n"
      "net[1]:2\n"
      "net[2]:2\n"
      "[t = 1]\n" +
      kBareStep + "[t = 2]\n" + kBareStep;
  EXPECT_EQ(report(), expected);
}

TEST_F(ReportTest, SubproblemWithoutNetsPrintsOnlyTheSteps) {
  build(2, 2, 1, {});
  EXPECT_EQ(report(), "[t = 1]\n" + kBareStep);
}

// A solved subproblem owns its step tables whether its report is printed or not: without the
// report the progress is the same up to the "solved!" line, nothing follows it, and the tables
// are the ones the report prints.
TEST(StepTables, RecordedWithoutTheReport) {
  const std::unique_ptr<Chip> chip = chip_of(file_text(ROUTER_SOURCE_DIR "/examples/chip.txt"));
  std::string out[2];
  std::vector<RouteResult> results;
  for (int print = 0; print < 2; ++print) {
    Router router;
    router.set_chip(*chip);
    router.seed_random(1);
    router.set_report(print == 1);
    std::ostringstream o;
    std::ostringstream e;
    router.set_streams(&o, &e);
    results.push_back(router.solve_subproblem(1));
    ASSERT_TRUE(results.back().solved);
    out[print] = o.str();
  }
  const std::string solved = "*** Subproblem [1] solved! ***\n";
  ASSERT_GE(out[1].size(), out[0].size());
  EXPECT_EQ(out[0].substr(out[0].size() - solved.size()), solved);
  EXPECT_EQ(out[1].compare(0, out[0].size(), out[0]), 0);
  EXPECT_NE(out[1].find("[t = 1]\n", out[0].size()), std::string::npos);
  EXPECT_EQ(results[0].row_colors, results[1].row_colors);
  EXPECT_EQ(results[0].col_colors, results[1].col_colors);
  EXPECT_EQ(results[0].actuated, results[1].actuated);
  size_t actuated = 0;
  for (const std::vector<Point>& step : results[0].actuated) actuated += step.size();
  EXPECT_GT(actuated, 0u) << "the example drives lines";
}

}  // namespace
