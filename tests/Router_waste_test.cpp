// A droplet that reaches the waste reservoir leaves the array, so no path may cross that cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Router.h"
#include "parser.h"
#include "test_support.h"

namespace {

// A 5 x 1 strip: the waste reservoir sits at (2,0) between source and target.
const char* kStrip =
    "ARRAY: 5 3\nTIME: 0\nTIMECONSTRAINT: 12\nWAT: 2 0\nNUMSUBPROBLEMS: 1\n"
    "BEGIN SUBPROBLEM 1\nNUMBLOCKS: 0\nNUMNETS: 2\n"
    "NET across\nNUMPINS: 2\nPIN a\n0 0\nPIN b\n4 0\n"
    "NET drain\nNUMPINS: 2\nPIN c\n0 2\nPIN d\n2 0\n"
    "END SUBPROBLEM 1\n";

// The caller owns the router. The result and conflict tables of both tests take their sizes from
// it, so they are built only after the text is loaded.
std::unique_ptr<Router> router_for(const char* text) {
  std::unique_ptr<Router> router(new Router());
  load_subproblem(router.get(), text);
  return router;
}

TEST(WasteReservoir, PathsOfOtherTargetsGoAroundIt) {
  std::unique_ptr<Router> router = router_for(kStrip);
  RouteResult result(router->T, router->width, router->height, router->pProb);
  ConflictSet conflicts(router->num_nets);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(router->route_2pin(0, result, conflicts));
  testing::internal::GetCapturedStdout();
  // The assertion above ends the test when routing fails, so a path exists before it is indexed.
  const std::vector<Point>& path = result.net_routes[0].paths[0];
  // A straight run from (0,0) to (4,0) would cross (2,0), so the path has to leave row 0.
  for (size_t t = 0; t < path.size(); ++t) {
    EXPECT_NE(path[t], router->chip.wat) << "step " << t;
  }
  // Without this, a path that stopped short of the reservoir would pass too.
  EXPECT_EQ(path.back(), Point(4, 0));
}

TEST(WasteReservoir, ItsOwnNetsStillEndThere) {
  std::unique_ptr<Router> router = router_for(kStrip);
  RouteResult result(router->T, router->width, router->height, router->pProb);
  ConflictSet conflicts(router->num_nets);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(router->route_2pin(1, result, conflicts));
  testing::internal::GetCapturedStdout();
  const NetRoute& route = result.net_routes[1];
  EXPECT_EQ(route.paths[0].back(), router->chip.wat);
  // A path holds one point for each step from 0 to arrival, so an arrival at step 4 means five
  // points.
  EXPECT_EQ(static_cast<int>(route.paths[0].size()), route.arrival[0] + 1);
}

}  // namespace
