// The cell helpers shared by the search and the checks, and the one fatal-error path.
#include "header.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "test_support.h"
#include "util.h"

namespace {

// Only the position is set; the other fields stay as the default construction of Pin leaves them.
Pin pin_at(int x, int y) {
  Pin p;
  p.pt = Point(x, y);
  return p;
}

// Goes through the stream operator of Point, so the failure messages below share the format that
// the first test pins down.
std::string printed(const Point& p) {
  std::ostringstream os;
  os << p;
  return os.str();
}

// The operator must leave the stream's flags in force: under std::hex, 10 and 255 come out as a
// and ff.
TEST(PointHelpers, PrintsAsParenthesisedPairWithoutBlanks) {
  EXPECT_EQ(printed(Point(3, 4)), "(3,4)");
  EXPECT_EQ(printed(Point(-1, 0)), "(-1,0)");
  EXPECT_EQ(printed(Point()), "(0,0)");
  std::ostringstream os;
  os << std::hex << Point(10, 255);
  EXPECT_EQ(os.str(), "(a,ff)") << "numbers follow the stream's integer format";
}

// The row decides only when the columns are equal, so (1,9) comes before (2,0). Equal points are
// not less than each other, as the strict ordering that standard sorting and ordered containers
// require.
TEST(PointHelpers, OrdersByColumnThenRow) {
  struct Case {
    Point a, b;
    bool less;
  };
  const Case cases[] = {
      {Point(1, 9), Point(2, 0), true},  {Point(2, 0), Point(1, 9), false},
      {Point(2, 0), Point(2, 1), true},  {Point(2, 1), Point(2, 0), false},
      {Point(2, 2), Point(2, 2), false}, {Point(-1, 5), Point(0, -5), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a < c.b, c.less) << printed(c.a) << " < " << printed(c.b);
  }
}

TEST(PointHelpers, SwapExchangesValues) {
  int a = 3, b = -8;
  swap(a, b);
  EXPECT_EQ(a, -8);
  EXPECT_EQ(b, 3);
}

TEST(PointHelpers, BoundingBoxTakesMinAndMaxOfEachAxis) {
  struct Case {
    const char* name;
    Point a, b, ll, ur;
  };
  // In the fourth case neither result corner is an input: (1,9) and (5,2) give (1,2) and (5,9), so
  // each axis has to be compared separately.
  const Case cases[] = {
      {"same cell", Point(4, 7), Point(4, 7), Point(4, 7), Point(4, 7)},
      {"lower left to upper right", Point(1, 2), Point(5, 9), Point(1, 2), Point(5, 9)},
      {"upper right to lower left", Point(5, 9), Point(1, 2), Point(1, 2), Point(5, 9)},
      {"upper left to lower right", Point(1, 9), Point(5, 2), Point(1, 2), Point(5, 9)},
      {"one row", Point(8, 3), Point(0, 3), Point(0, 3), Point(8, 3)},
  };
  for (const Case& c : cases) {
    Pin a = pin_at(c.a.x, c.a.y);
    Pin b = pin_at(c.b.x, c.b.y);
    // One pin gets a name so that the check for an empty box name would notice a name carried over
    // from the pin.
    snprintf(a.name, sizeof(a.name), "pin_a");
    const Block box = get_bbox(a, b);
    EXPECT_EQ(box.ll, c.ll) << c.name;
    EXPECT_EQ(box.ur, c.ur) << c.name;
    EXPECT_STREQ(box.name, "") << c.name;
  }
}

// The scan reaches past the rectangle on all four sides, so a bound that is off by one in either
// direction shows up.
TEST(PointHelpers, RectangleIncludesBothCornersAndAllEdges) {
  Block r;
  r.ll = Point(2, 3);
  r.ur = Point(5, 7);
  for (int x = 0; x <= 8; ++x) {
    for (int y = 0; y <= 10; ++y) {
      const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 7;
      EXPECT_EQ(pt_in_rect(r, Point(x, y)), inside) << printed(Point(x, y));
    }
  }
  // Swapped corners describe an empty rectangle.
  Block swapped;
  // No x is both at least 8 and at most 6, so nothing is inside. The scan covers both corners and
  // the cells between them.
  swapped.ll = Point(8, 9);
  swapped.ur = Point(6, 6);
  for (int x = 5; x <= 9; ++x) {
    for (int y = 5; y <= 10; ++y) EXPECT_FALSE(pt_in_rect(swapped, Point(x, y)));
  }
}

// Distance is the sum of the column and row differences to the target. From (5,2) to (4,4) it is 1
// + 2 = 3, which beats 8 from (0,0), so the answer is 1. Pin 1 must be strictly nearer to win.
TEST(NetHelpers, FirstSubnetIsTheNearerSourceAndPinZeroOnATie) {
  struct Case {
    Point a, b, target;
    int first;
  };
  const Case cases[] = {
      {Point(0, 0), Point(8, 8), Point(4, 4), 0},  // 8 and 8
      {Point(0, 0), Point(5, 2), Point(4, 4), 1},  // 8 and 3
      {Point(4, 3), Point(9, 9), Point(4, 4), 0},  // 1 and 10
      {Point(0, 5), Point(5, 0), Point(0, 0), 0},  // 5 and 5 along different axes
      {Point(7, 1), Point(1, 1), Point(2, 1), 1},  // 5 and 1
      {Point(2, 1), Point(3, 1), Point(2, 1), 0},  // a source on the target
  };
  for (const Case& c : cases) {
    Net net;
    // With three pins, pins 0 and 1 are the sources and pin 2 is their common target.
    net.num_pins = 3;
    net.pins[0].pt = c.a;
    net.pins[1].pt = c.b;
    net.pins[2].pt = c.target;
    EXPECT_EQ(first_subnet(net), c.first) << printed(c.a) << " " << printed(c.b);
  }
}

// Codes 0 and 1 mean that a lies in a smaller or larger column than b, whatever the rows. In the
// same column, 2 means a larger row, 3 a smaller one and 4 the same cell.
TEST(PointHelpers, RelativePositionComparesColumnsFirst) {
  struct Case {
    Point a, b;
    int code;
  };
  const Case cases[] = {
      {Point(2, 9), Point(3, 0), 0}, {Point(4, 0), Point(3, 9), 1}, {Point(3, 5), Point(3, 4), 2},
      {Point(3, 3), Point(3, 4), 3}, {Point(3, 4), Point(3, 4), 4}, {Point(0, 0), Point(1, 0), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pt_relative_pos(c.a, c.b), c.code) << printed(c.a) << " from " << printed(c.b);
  }
}

// For every neighbour of a cell (and the cell itself) the code indexes the move that reaches it.
TEST(PointHelpers, RelativePositionIndexesTheMoveTables) {
  const int dx[] = {-1, 1, 0, 0, 0};
  const int dy[] = {0, 0, 1, -1, 0};
  const Point b(5, 5);
  const Point around[] = {Point(4, 5), Point(6, 5), Point(5, 6), Point(5, 4), Point(5, 5)};
  for (const Point& a : around) {
    const int code = pt_relative_pos(a, b);
    // These bounds are asserted, not just expected, because the code indexes the five-entry arrays
    // next.
    ASSERT_GE(code, 0);
    ASSERT_LE(code, 4);
    EXPECT_EQ(Point(b.x + dx[code], b.y + dy[code]), a) << printed(a);
  }
}

// Two equal cells share both coordinates and so do not bend.
TEST(PointHelpers, BendingNeedsDifferentColumnAndRow) {
  struct Case {
    Point a, b;
    bool bends;
  };
  const Case cases[] = {
      {Point(1, 1), Point(1, 7), false}, {Point(1, 1), Point(5, 1), false},
      {Point(1, 1), Point(2, 2), true},  {Point(1, 1), Point(1, 1), false},
      {Point(7, 0), Point(0, 7), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_bending(c.a, c.b), c.bends) << printed(c.a) << " to " << printed(c.b);
  }
}

// Runs _report_exit in a child after printing pending to standard output without a newline.
ChildRun report_exit_in_child(const char* tag, const char* msg, const char* pending) {
  // The pending text is written inside the child, so it sits in the child's own stdout buffer when
  // _report_exit runs.
  return run_in_child([&] {
    fputs(pending, stdout);
    _report_exit(tag, msg);
  });
}

// The tag must not appear in either stream; comparing the whole text catches it, and also checks
// the single newline added after the message.
TEST(ReportExit, PrintsTheMessageAloneAndExitsWithOne) {
  const ChildRun r = report_exit_in_child("parser:37", "Error: too many subproblems", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: too many subproblems\n");
  EXPECT_EQ(r.out, "");
}

TEST(ReportExit, KeepsNewlinesInsideTheMessage) {
  const ChildRun r =
      report_exit_in_child("Router:61", "Usage: \n$ ./router filename [subproblem id]", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Usage: \n$ ./router filename [subproblem id]\n");
}

// Progress printed before a fatal error must not be lost in the stdout buffer.
TEST(ReportExit, FlushesStandardOutputFirst) {
  const ChildRun r = report_exit_in_child("Router:146", "Error: route failed!", "partial line");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "partial line");
  EXPECT_EQ(r.err, "Error: route failed!\n");
}

// The pattern needs to match only part of standard error; the exact text is compared in the tests
// above.
TEST(ReportExitDeathTest, EndsTheProcess) {
  EXPECT_EXIT(_report_exit("test:1", "Error: boom"), ::testing::ExitedWithCode(1), "Error: boom");
}

}  // namespace
