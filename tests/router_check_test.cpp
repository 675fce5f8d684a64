// The route checker against small hand-made routings: right ones pass with exact statistics,
// and each broken rule is named with its step, droplet and cell. Reports are written in the
// router's text format and read back, so the reader is exercised on every case as well.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "report.h"

namespace {

using Paths = std::vector<std::vector<std::vector<Point>>>;  // [net][subnet][t]

// A path from start following moves: R +x, L -x, U +y, D -y, '.' wait; padded with its last
// cell to T + 1 entries unless it ends in the waste reservoir.
std::vector<Point> walk(Point start, const std::string& moves, int T, bool pad = true) {
  std::vector<Point> path{start};
  for (char m : moves) {
    Point p = path.back();
    if (m == 'R') p.x += 1;
    if (m == 'L') p.x -= 1;
    if (m == 'U') p.y += 1;
    if (m == 'D') p.y -= 1;
    path.push_back(p);
  }
  while (pad && static_cast<int>(path.size()) < T + 1) path.push_back(path.back());
  return path;
}

Net two_pin(Point src, Point dst) {
  Net n;
  n.num_pins = 2;
  n.pins[0].pt = src;
  n.pins[1].pt = dst;
  return n;
}

Net three_pin(Point a, Point b, Point dst) {
  Net n;
  n.num_pins = 3;
  n.pins[0].pt = a;
  n.pins[1].pt = b;
  n.pins[2].pt = dst;
  return n;
}

std::unique_ptr<Chip> make_chip(int width, int height, int T, Point wat,
                                const std::vector<Net>& nets) {
  std::unique_ptr<Chip> chip(new Chip());
  chip->width = width;
  chip->height = height;
  chip->time_constraint = T;
  chip->time = 100;
  chip->wat = wat;
  chip->num_subproblems = 1;
  Subproblem& p = chip->subproblems[1];
  p.num_nets = static_cast<int>(nets.size());
  for (size_t i = 0; i < nets.size(); ++i) p.nets[i] = nets[i];
  return chip;
}

// Router-style output of subproblem 1 solved with these paths. Every step drives the row of
// each moving droplet's new cell H and its column L, and Act lists all crossings.
std::string report_text(const Chip& chip, const Paths& paths) {
  std::ostringstream o;
  const int T = chip.time_constraint;
  o << "--- Solving subproblem [1] ---\nnet order: [ ";
  for (size_t i = 0; i < paths.size(); ++i) o << i << " ";
  o << "]\n";
  for (size_t i = 0; i < paths.size(); ++i) o << "** Routing net[" << i << "] **\n";
  o << "*** Subproblem [1] solved! ***\n";
  for (size_t i = 0; i < paths.size(); ++i) {
    for (const std::vector<Point>& path : paths[i]) {
      o << "net[" << i << "]:" << T << "\n";
      for (size_t t = 0; t < path.size(); ++t) {
        o << "\t" << t << ":(" << path[t].x << "," << path[t].y << ")\n";
      }
    }
  }
  for (int t = 1; t <= T; ++t) {
    std::vector<bool> row(chip.height, false), col(chip.width, false);
    for (const auto& net : paths) {
      for (const std::vector<Point>& path : net) {
        if (t < static_cast<int>(path.size()) && path[t] != path[t - 1]) {
          row[path[t].y] = true;
          col[path[t].x] = true;
        }
      }
    }
    o << "[t = " << t << "]\nROW:\t";
    for (int y = 0; y < chip.height; ++y) {
      if (row[y]) o << "(" << y << "=H) ";
    }
    o << "\nCOL:\t";
    for (int x = 0; x < chip.width; ++x) {
      if (col[x]) o << "(" << x << "=L) ";
    }
    o << "\nAct:\t";
    for (int y = 0; y < chip.height; ++y) {
      for (int x = 0; x < chip.width; ++x) {
        if (row[y] && col[x]) o << "(" << x << "," << y << ") ";
      }
    }
    o << "\n";
  }
  return o.str();
}

ReportSubproblem read_one(const std::string& text) {
  Report report;
  std::string error;
  std::istringstream in(text);
  EXPECT_TRUE(read_report(in, &report, &error)) << error;
  EXPECT_EQ(report.subproblems.size(), 1u);
  return report.subproblems.empty() ? ReportSubproblem() : report.subproblems[0];
}

bool has_kind(const CheckResult& r, ViolationKind kind) {
  for (const Violation& v : r.violations) {
    if (v.kind == kind) return true;
  }
  return false;
}

std::string all_text(const CheckResult& r) {
  std::string s;
  for (const Violation& v : r.violations) s += v.text + "\n";
  return s.empty() ? "(no violations)\n" : s;
}

// The main fixture on a 10 x 10 array with T = 12 and the reservoir at (9,0):
//   net 0 moves (0,5) -> (3,5) in steps 1..3;
//   net 1 moves (6,0) into the reservoir in steps 4..6, where its path ends;
//   net 2 has sources (1,9) and (5,9) and target (3,9): droplet 0 (nearer on a tie, so routed
//   first) arrives at step 8, droplet 1 at step 10, and droplet 0 carries the merge record on
//   its partner's cell (4,9) at step 9.
struct Fixture {
  std::unique_ptr<Chip> chip;
  Paths paths;
};

Fixture main_fixture() {
  const int T = 12;
  Fixture f;
  f.chip = make_chip(10, 10, T, Point(9, 0),
                     {two_pin(Point(0, 5), Point(3, 5)), two_pin(Point(6, 0), Point(9, 0)),
                      three_pin(Point(1, 9), Point(5, 9), Point(3, 9))});
  std::vector<Point> first = walk(Point(1, 9), "......RR", T);
  first[9] = Point(4, 9);  // the merge record
  f.paths = {{walk(Point(0, 5), "RRR", T)},
             {walk(Point(6, 0), "...RRR", T, false)},
             {first, walk(Point(5, 9), "........LL", T)}};
  return f;
}

TEST(RouterCheck, RightRoutingPassesWithExactStatistics) {
  Fixture f = main_fixture();
  ReportSubproblem sub = read_one(report_text(*f.chip, f.paths));
  sub.ripups = 2;
  CheckResult r = check_subproblem(*f.chip, 1, sub);
  EXPECT_TRUE(r.checked);
  EXPECT_TRUE(r.violations.empty()) << all_text(r);
  EXPECT_EQ(r.stats.nets, 3);
  EXPECT_EQ(r.stats.droplets, 4);
  EXPECT_EQ(r.stats.ripups, 2);
  // Arrivals 3, 6 (the reservoir), 8 (seen through the merge record) and 10.
  EXPECT_EQ(r.stats.latest_arrival, 10);
  EXPECT_DOUBLE_EQ(r.stats.average_arrival, 6.75);
  EXPECT_EQ(r.stats.cells_used, 13);
  EXPECT_EQ(r.stats.moves, 10);
  EXPECT_EQ(r.stats.actuated, 10);
  EXPECT_EQ(r.stats.stray, 0);
  EXPECT_EQ(r.stats.stray_isolated, 0);
}

// Each case breaks one rule of the main fixture; the checker must name it at the given step
// and droplet. Cases marked alone must produce no other kind of violation.
struct BrokenCase {
  const char* name;
  std::function<void(Chip*, Paths*)> break_paths;       // applied before the report is made
  std::function<void(ReportSubproblem*)> break_report;  // applied to the report read back
  ViolationKind kind;
  int t;
  int net;
  int subnet;
  bool alone;
};

TEST(RouterCheck, EachBrokenRuleIsNamed) {
  const std::vector<BrokenCase> cases = {
      {"source pin elsewhere",
       [](Chip* c, Paths*) { c->subproblems[1].nets[0].pins[0].pt = Point(0, 4); }, nullptr,
       V_START, 0, 0, 0, true},
      {"jump of two cells",
       [](Chip*, Paths* p) {
         (*p)[0][0] = walk(Point(0, 5), "R", 12);
         (*p)[0][0][2] = Point(3, 5);
         for (int t = 3; t <= 12; ++t) (*p)[0][0][t] = Point(3, 5);
       },
       nullptr, V_JUMP, 2, 0, 0, true},
      {"enters a block",
       [](Chip* c, Paths*) {
         Subproblem& s = c->subproblems[1];
         s.blocks[0].ll = Point(2, 4);
         s.blocks[0].ur = Point(2, 5);
         s.num_blocks = 1;
       },
       nullptr, V_BLOCKED, 2, 0, 0, true},
      {"stops short of its target",
       [](Chip*, Paths* p) { (*p)[0][0] = walk(Point(0, 5), "RR", 12); }, nullptr, V_TARGET, 12, 0,
       0, true},
      {"path ends before T", [](Chip*, Paths* p) { (*p)[0][0].resize(10); }, nullptr, V_LENGTH, -1,
       0, 0, true},
      {"path goes on after the reservoir",
       [](Chip*, Paths* p) { (*p)[1][0].push_back(Point(9, 0)); }, nullptr, V_WASTE, 6, 1, 0, true},
      {"cell outside the array", [](Chip*, Paths* p) { (*p)[0][0][12] = Point(10, 5); }, nullptr,
       V_OUTSIDE, 12, 0, 0, false},
      {"Act misses an actuated crossing", nullptr,
       [](ReportSubproblem* s) { s->steps[0].act.clear(); }, V_ACT_MISMATCH, 1, -1, -1, true},
      {"Act lists a cell nothing actuates", nullptr,
       [](ReportSubproblem* s) { s->steps[11].act.push_back(Point(5, 5)); }, V_ACT_MISMATCH, 12, -1,
       -1, true},
      {"row listed twice", nullptr,
       [](ReportSubproblem* s) {
         s->steps[0].rows.push_back({5, H});
       },
       V_LINE_VALUE, 1, -1, -1, true},
      {"row beyond the array", nullptr,
       [](ReportSubproblem* s) {
         s->steps[11].rows.push_back({10, H});
       },
       V_LINE_VALUE, 12, -1, -1, true},
      {"move without actuation", nullptr,
       [](ReportSubproblem* s) {
         s->steps[1].rows.clear();
         s->steps[1].cols.clear();
         s->steps[1].act.clear();
       },
       V_NOT_ACTUATED, 2, 0, 0, true},
      {"stray actuation next to a moving droplet", nullptr,
       [](ReportSubproblem* s) {
         s->steps[0].cols.insert(s->steps[0].cols.begin(), {2, L});
         s->steps[0].act = {Point(1, 5), Point(2, 5)};
       },
       V_STRAY, 1, 0, 0, true},
      {"stray actuation next to a waiting droplet's previous cell", nullptr,
       [](ReportSubproblem* s) {
         // Step 4: net 0 waits on (3,5); the crossing (4,4) is next to it.
         s->steps[3].rows.insert(s->steps[3].rows.begin(), {4, L});
         s->steps[3].cols.push_back({4, H});
         s->steps[3].act = {Point(7, 0), Point(4, 4)};
       },
       V_STRAY, 4, 0, 0, true},
      {"merge record on the wrong cell is a jump",
       [](Chip*, Paths* p) { (*p)[2][0][9] = Point(6, 9); }, nullptr, V_JUMP, 9, 2, 0, false},
  };
  for (const BrokenCase& bc : cases) {
    Fixture f = main_fixture();
    if (bc.break_paths) bc.break_paths(f.chip.get(), &f.paths);
    ReportSubproblem sub = read_one(report_text(*f.chip, f.paths));
    if (bc.break_report) bc.break_report(&sub);
    CheckResult r = check_subproblem(*f.chip, 1, sub);
    bool named = false;
    for (const Violation& v : r.violations) {
      if (v.kind == bc.kind && v.t == bc.t && v.net[0] == bc.net && v.subnet[0] == bc.subnet) {
        named = true;
        EXPECT_EQ(v.subproblem, 1) << bc.name;
        EXPECT_EQ(v.text.find("subproblem 1"), 0u) << bc.name << ": " << v.text;
        EXPECT_NE(v.text.find(violation_kind_name(bc.kind)), std::string::npos) << bc.name;
      }
      if (bc.alone) {
        EXPECT_EQ(v.kind, bc.kind) << bc.name << ": also " << v.text;
      }
    }
    EXPECT_TRUE(named) << bc.name << ": expected " << violation_kind_name(bc.kind) << " at step "
                       << bc.t << ", got\n"
                       << all_text(r);
  }
}

TEST(RouterCheck, StrayActuationNextToNobodyIsCountedNotReported) {
  Fixture f = main_fixture();
  ReportSubproblem sub = read_one(report_text(*f.chip, f.paths));
  sub.steps[0].cols.push_back({8, L});  // row 5 H and column 8 L also actuate (8,5)
  sub.steps[0].act.push_back(Point(8, 5));
  CheckResult r = check_subproblem(*f.chip, 1, sub);
  EXPECT_TRUE(r.violations.empty()) << all_text(r);
  EXPECT_EQ(r.stats.actuated, 11);
  EXPECT_EQ(r.stats.stray, 1);
  EXPECT_EQ(r.stats.stray_isolated, 1);
}

// Droplets A (waits on (2,2)) and B; each case gives B's path on a 8 x 8 array with T = 4.
struct SpacingCase {
  const char* name;
  Point b_source;
  Point b_target;
  const char* b_moves;
  bool b_pad;
  int violation_step;  // -1: no fluidic violation
};

TEST(RouterCheck, FluidicSpacingAtTheSameAndThePreviousStep) {
  const Point wat(7, 0);
  const std::vector<SpacingCase> cases = {
      {"diagonal neighbour", Point(3, 3), Point(3, 3), "", true, 1},
      {"two cells apart", Point(4, 4), Point(4, 4), "", true, -1},
      {"moves away from A's cell, A stays: close to B at step 0 only", Point(3, 3), Point(5, 3),
       "RR", true, 1},
      {"moves next to A", Point(5, 2), Point(3, 2), ".LL", true, 3},
      {"enters the reservoir and is gone", Point(7, 4), Point(7, 0), "DDDD", false, -1},
      {"close to A only after starting two apart", Point(4, 2), Point(4, 2), "", true, -1},
  };
  for (const SpacingCase& sc : cases) {
    std::unique_ptr<Chip> chip = make_chip(
        8, 8, 4, wat, {two_pin(Point(2, 2), Point(2, 2)), two_pin(sc.b_source, sc.b_target)});
    Paths paths = {{walk(Point(2, 2), "", 4)}, {walk(sc.b_source, sc.b_moves, 4, sc.b_pad)}};
    CheckResult r = check_subproblem(*chip, 1, read_one(report_text(*chip, paths)));
    int first = -1;
    for (const Violation& v : r.violations) {
      EXPECT_EQ(v.kind, V_FLUIDIC) << sc.name << ": " << v.text;
      if (first < 0) first = v.t;
    }
    EXPECT_EQ(first, sc.violation_step) << sc.name << "\n" << all_text(r);
  }
}

TEST(RouterCheck, ReservoirIsFreeOnlyAfterTheDropletLeft) {
  // Net 0 comes down column 7 into the reservoir (7,0) at step 2 and is gone from step 3 on.
  // Net 1 moves along row 1 onto (6,1), next to the reservoir, at the step given (its first
  // move shares row 1 with net 0's, so the lines actuate nothing else).
  const std::vector<std::pair<const char*, int>> cases = {{"arrives the step after", 3},
                                                          {"arrives the same step", 2}};
  for (const auto& c : cases) {
    std::unique_ptr<Chip> chip =
        make_chip(8, 8, 6, Point(7, 0),
                  {two_pin(Point(7, 2), Point(7, 0)), two_pin(Point(4, 1), Point(6, 1))});
    Paths paths = {{walk(Point(7, 2), "DD", 6, false)},
                   {walk(Point(4, 1), c.second == 3 ? "R.R" : "RR", 6)}};
    CheckResult r = check_subproblem(*chip, 1, read_one(report_text(*chip, paths)));
    if (c.second == 3) {
      EXPECT_TRUE(r.violations.empty()) << c.first << "\n" << all_text(r);
    } else {
      ASSERT_FALSE(r.violations.empty()) << c.first;
      EXPECT_EQ(r.violations[0].kind, V_FLUIDIC) << c.first << "\n" << all_text(r);
      EXPECT_EQ(r.violations[0].t, 2) << c.first << "\n" << all_text(r);
    }
  }
}

TEST(RouterCheck, PassingOverTheReservoirIsAViolationUnlessAllowed) {
  // Net 0 runs along row 0 through the reservoir at (4,0) to (6,0).
  std::unique_ptr<Chip> chip = make_chip(8, 8, 8, Point(4, 0), {two_pin(Point(2, 0), Point(6, 0))});
  Paths paths = {{walk(Point(2, 0), "RRRR", 8)}};
  const ReportSubproblem sub = read_one(report_text(*chip, paths));
  CheckResult r = check_subproblem(*chip, 1, sub);
  ASSERT_EQ(r.violations.size(), 1u) << all_text(r);
  EXPECT_EQ(r.violations[0].kind, V_WASTE);
  EXPECT_EQ(r.violations[0].t, 2);
  EXPECT_EQ(r.stats.waste_transits, 1);
  // A droplet that starts on the reservoir and leaves it has not stepped onto it.
  std::unique_ptr<Chip> from_reservoir =
      make_chip(8, 8, 8, Point(2, 0), {two_pin(Point(2, 0), Point(6, 0))});
  CheckResult leaving =
      check_subproblem(*from_reservoir, 1,
                       read_one(report_text(*from_reservoir, {{walk(Point(2, 0), ".RRRR", 8)}})));
  EXPECT_TRUE(leaving.violations.empty()) << all_text(leaving);

  CheckOptions allow;
  allow.waste_transit_is_violation = false;
  CheckResult relaxed = check_subproblem(*chip, 1, sub, allow);
  EXPECT_TRUE(relaxed.violations.empty()) << all_text(relaxed);
  ASSERT_EQ(relaxed.notes.size(), 1u);
  EXPECT_EQ(relaxed.notes[0].t, 2);
  EXPECT_NE(relaxed.notes[0].text.find("note: net 0 passes over the waste reservoir (4,0)"),
            std::string::npos)
      << relaxed.notes[0].text;
}

TEST(RouterCheck, ThreePinPartnersMayTouchButOtherNetsMayNot) {
  // Net 0's droplets come from (0,3) and (6,3) to (3,3) and arrive together at step 3 from
  // both sides: the merge record puts droplet 0 on droplet 1's cell (4,3) at step 2, and the
  // electrodes show droplet 0 really stood on (2,3).
  const int T = 5;
  std::unique_ptr<Chip> chip =
      make_chip(8, 8, T, Point(7, 7), {three_pin(Point(0, 3), Point(6, 3), Point(3, 3))});
  std::vector<Point> first = walk(Point(0, 3), "RRR", T);
  std::vector<Point> second = walk(Point(6, 3), "LLL", T);
  std::vector<Point> recorded = first;
  recorded[2] = second[2];
  ReportSubproblem sub = read_one(report_text(*chip, {{first, second}}));
  // The lines are those of the real moves; only the path shows the record.
  sub.paths[0][0] = recorded;
  CheckResult r = check_subproblem(*chip, 1, sub);
  EXPECT_TRUE(r.violations.empty()) << all_text(r);
  EXPECT_EQ(r.stats.moves, 6);
  EXPECT_EQ(r.stats.latest_arrival, 3);

  // The same paths as two different nets break the spacing rule at step 3.
  std::unique_ptr<Chip> two = make_chip(
      8, 8, T, Point(7, 7), {two_pin(Point(0, 3), Point(3, 3)), two_pin(Point(6, 3), Point(3, 3))});
  CheckResult apart = check_subproblem(*two, 1, read_one(report_text(*two, {{first}, {second}})));
  EXPECT_TRUE(has_kind(apart, V_FLUIDIC)) << all_text(apart);
}

TEST(RouterCheck, ReportNotFittingTheProblemIsAShapeViolation) {
  Fixture f = main_fixture();
  Paths fewer = f.paths;
  fewer.pop_back();
  CheckResult r = check_subproblem(*f.chip, 1, read_one(report_text(*f.chip, fewer)));
  ASSERT_EQ(r.violations.size(), 1u);
  EXPECT_EQ(r.violations[0].kind, V_SHAPE);

  f.chip->time_constraint = 11;
  r = check_subproblem(*f.chip, 1, read_one(report_text(*main_fixture().chip, f.paths)));
  ASSERT_EQ(r.violations.size(), 1u);
  EXPECT_EQ(r.violations[0].kind, V_SHAPE);
}

// ---- The reader ----

TEST(ReportReader, ReadsProgressPathsAndSteps) {
  const std::string text =
      "--- Solving subproblem [1] ---\n"
      "net order: [ 1 0 ]\n"
      "** Routing net[1] **\n"
      "\tpin 0:(2,1)\n"
      "\tpin 1:(2,2)\n"
      "Find (2,2) at time 1!\n"
      "** Routing net[0] **\n"
      "\tpin 0:(0,0)\n"
      "\tpin 1:(0,1)\n"
      "** Warning: route net[0] failed, try ripup-reroute **\n"
      "** ripup net [1] **\n"
      "net order: [ 0 1 ]\n"
      "re-route net [0]\n"
      "subnet routing order: <0 1>\n"
      "*** Subproblem [1] solved! ***\n"
      "net[0]:2\n\t0:(0,0)\n\t1:(0,1)\n\t2:(0,1)\n"
      "net[1]:2\n\t0:(2,1)\n\t1:(2,2)\n\t2:(2,2)\n"
      "[t = 1]\nROW:\t(1=H) (2=L) \nCOL:\t(0=L) (2=H) \nAct:\t(0,1) (2,2) \n"
      "[t = 2]\nROW:\t\nCOL:\t\nAct:\t\n";
  Report report;
  std::string error;
  std::istringstream in(text);
  ASSERT_TRUE(read_report(in, &report, &error)) << error;
  ASSERT_EQ(report.subproblems.size(), 1u);
  const ReportSubproblem& s = report.subproblems[0];
  EXPECT_TRUE(s.solved);
  EXPECT_FALSE(report.route_failed);
  EXPECT_EQ(s.ripups, 1);
  EXPECT_EQ(s.time_bound, 2);
  EXPECT_EQ(s.initial_order, (std::vector<int>{1, 0}));
  EXPECT_EQ(s.final_order, (std::vector<int>{0, 1}));
  ASSERT_EQ(s.paths.size(), 2u);
  EXPECT_EQ(s.paths[1][0][1], Point(2, 2));
  ASSERT_EQ(s.steps.size(), 2u);
  EXPECT_EQ(s.steps[0].rows, (std::vector<std::pair<int, COLOR>>{{1, H}, {2, L}}));
  EXPECT_EQ(s.steps[0].cols, (std::vector<std::pair<int, COLOR>>{{0, L}, {2, H}}));
  EXPECT_EQ(s.steps[0].act, (std::vector<Point>{Point(0, 1), Point(2, 2)}));
  EXPECT_TRUE(s.steps[1].act.empty());
}

TEST(ReportReader, ThreePinNetGivesTwoSubnetsAndNoNetsGiveOnlySteps) {
  const std::string text =
      "--- Solving subproblem [1] ---\nnet order: [ 0 ]\n*** Subproblem [1] solved! ***\n"
      "net[0]:1\n\t0:(0,0)\n\t1:(1,0)\nnet[0]:1\n\t0:(2,0)\n\t1:(1,0)\n"
      "[t = 1]\nROW:\t(0=H) \nCOL:\t(0=L) (2=L) \nAct:\t(0,0) (2,0) \n"
      "--- Solving subproblem [2] ---\nnet order: [ ]\n*** Subproblem [2] solved! ***\n"
      "[t = 1]\nROW:\t\nCOL:\t\nAct:\t\n";
  Report report;
  std::string error;
  std::istringstream in(text);
  ASSERT_TRUE(read_report(in, &report, &error)) << error;
  ASSERT_EQ(report.subproblems.size(), 2u);
  ASSERT_EQ(report.subproblems[0].paths.size(), 1u);
  EXPECT_EQ(report.subproblems[0].paths[0].size(), 2u);
  EXPECT_TRUE(report.subproblems[1].paths.empty());
  EXPECT_EQ(report.subproblems[1].steps.size(), 1u);
  EXPECT_EQ(find_subproblem(report, 2), &report.subproblems[1]);
  EXPECT_EQ(find_subproblem(report, 3), nullptr);
}

TEST(ReportReader, FailedRunLeavesTheLastSubproblemUnsolved) {
  const std::string stdout_only =
      "--- Solving subproblem [1] ---\nnet order: [ 0 1 ]\n** Routing net[0] **\n"
      "\tpin 0:(0,0)\n\tpin 1:(3,0)\nFind (3,0) at time 3!\n** Routing net[1] **\n"
      "\tpin 0:(0,2)\n\tpin 1:(3,2)\n";
  for (const std::string& text :
       {stdout_only,
        stdout_only + "Give up: time left=0, remaining MHT=3\nError: route failed!\n"}) {
    Report report;
    std::string error;
    std::istringstream in(text);
    ASSERT_TRUE(read_report(in, &report, &error)) << error;
    EXPECT_TRUE(report.route_failed);
    EXPECT_EQ(report.failed_id, 1);
    ASSERT_EQ(report.subproblems.size(), 1u);
    EXPECT_FALSE(report.subproblems[0].solved);
    CheckResult r =
        check_subproblem(*make_chip(4, 4, 3, Point(3, 3), {}), 1, report.subproblems[0]);
    EXPECT_FALSE(r.checked);
    EXPECT_TRUE(r.violations.empty());
  }
}

TEST(ReportReader, RejectsTextThatIsNotARouterReport) {
  const std::string head =
      "--- Solving subproblem [1] ---\nnet order: [ 0 ]\n"
      "*** Subproblem [1] solved! ***\nnet[0]:1\n\t0:(0,0)\n\t1:(1,0)\n";
  const std::string step = "[t = 1]\nROW:\t(0=H) \nCOL:\t(1=L) \nAct:\t(1,0) \n";
  struct Case {
    const char* name;
    std::string text;
    int line;
  };
  const std::vector<Case> cases = {
      {"foreign first line", "hello\n", 1},
      {"path entry out of order", head.substr(0, head.size() - 8) + "\t2:(1,0)\n" + step, 6},
      {"step block cut short", head + "[t = 1]\nROW:\t(0=H) \n", 9},
      {"missing step block", head, 7},
      {"value other than H, L, G", head + "[t = 1]\nROW:\t(0=X) \nCOL:\t\nAct:\t\n", 8},
      {"steps out of sequence", head + "[t = 2]\nROW:\t\nCOL:\t\nAct:\t\n", 7},
      {"number too large", head + "[t = 1]\nROW:\t(99999999999=H) \nCOL:\t\nAct:\t\n", 8},
      {"output after the failure",
       "--- Solving subproblem [1] ---\nnet order: [ 0 ]\n"
       "Error: route failed!\n** Routing net[0] **\n",
       4},
      {"unknown progress line", "--- Solving subproblem [1] ---\nnet order: [ 0 ]\nrouting\n", 3},
  };
  for (const Case& c : cases) {
    Report report;
    std::string error;
    std::istringstream in(c.text);
    EXPECT_FALSE(read_report(in, &report, &error)) << c.name;
    EXPECT_EQ(error.find("line " + std::to_string(c.line) + ":"), 0u) << c.name << ": " << error;
  }
}

// ---- The command line ----

std::string tool(const char* name) {
  std::string router = ROUTER_BINARY;
  return router.substr(0, router.rfind('/') + 1) + name;
}

int run(const std::string& command, std::string* output) {
  const std::string full = command + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[4096];
  output->clear();
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) output->append(buf, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string write_temp(const std::string& name, const std::string& text) {
  const std::string path =
      testing::TempDir() + "router_check_test_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path) << text;
  return path;
}

std::string chip_file_text(const Chip& chip) {
  std::ostringstream o;
  o << "ARRAY: " << chip.width << " " << chip.height
    << "\nTIME: 100\nTIMECONSTRAINT: " << chip.time_constraint << "\nWAT: " << chip.wat.x << " "
    << chip.wat.y << "\nNUMSUBPROBLEMS: 1\nBEGIN SUBPROBLEM 1\n";
  const Subproblem& p = chip.subproblems[1];
  o << "NUMBLOCKS: " << p.num_blocks << "\n";
  for (int b = 0; b < p.num_blocks; ++b) {
    o << "BLOCK b" << b << "\n"
      << p.blocks[b].ll.x << " " << p.blocks[b].ll.y << " " << p.blocks[b].ur.x << " "
      << p.blocks[b].ur.y << "\n";
  }
  o << "NUMNETS: " << p.num_nets << "\n";
  for (int n = 0; n < p.num_nets; ++n) {
    o << "NET n" << n << "\nNUMPINS: " << p.nets[n].num_pins << "\n";
    for (int i = 0; i < p.nets[n].num_pins; ++i) {
      o << "PIN p" << i << "\n" << p.nets[n].pins[i].pt.x << " " << p.nets[n].pins[i].pt.y << "\n";
    }
  }
  o << "END SUBPROBLEM 1\n";
  return o.str();
}

TEST(RouterCheckCommand, ExitStatusTellsRightBrokenAndUnreadable) {
  Fixture f = main_fixture();
  const std::string problem = write_temp("problem.txt", chip_file_text(*f.chip));
  const std::string good = write_temp("good.txt", report_text(*f.chip, f.paths));
  Paths broken_paths = f.paths;
  broken_paths[0][0][2] = Point(2, 4);  // a jump out of row 5 and back
  const std::string bad = write_temp("bad.txt", report_text(*f.chip, broken_paths));
  const std::string garbage = write_temp("garbage.txt", "not a report\n");
  const std::string bad_problem = write_temp("bad_problem.txt", "ARRAY: 4\n");
  const std::string check = tool("router-check");
  std::string out;

  EXPECT_EQ(run(check + " " + problem + " " + good, &out), 0) << out;
  EXPECT_NE(out.find("1 subproblem checked, 0 violations"), std::string::npos) << out;
  EXPECT_EQ(run(check + " " + problem + " - < " + good, &out), 0) << out;
  EXPECT_EQ(run(check + " " + problem + " 1 < " + good, &out), 0) << out;

  EXPECT_EQ(run(check + " " + problem + " " + bad, &out), 1) << out;
  EXPECT_NE(out.find("subproblem 1 step 2: jump: net 0 jumps from (1,5) to (2,4)"),
            std::string::npos)
      << out;

  EXPECT_EQ(run(check + " " + problem + " " + garbage, &out), 2) << out;
  EXPECT_NE(out.find("line 1:"), std::string::npos) << out;
  EXPECT_EQ(run(check + " " + bad_problem + " " + good, &out), 2) << out;
  EXPECT_EQ(run(check + " /nonexistent/problem.txt " + good, &out), 2) << out;
  EXPECT_EQ(run(check + " " + problem + " " + good + " 2", &out), 2) << out;
  EXPECT_EQ(run(check, &out), 2) << out;
}

TEST(RouterCheckCommand, JsonHoldsTheSameContent) {
  Fixture f = main_fixture();
  const std::string problem = write_temp("problem_json.txt", chip_file_text(*f.chip));
  Paths broken_paths = f.paths;
  broken_paths[0][0][2] = Point(2, 4);
  const std::string bad = write_temp("bad_json.txt", report_text(*f.chip, broken_paths));
  std::string out;
  EXPECT_EQ(run(tool("router-check") + " " + problem + " " + bad + " --json", &out), 1);
  EXPECT_EQ(out.front(), '{') << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  for (const char* key : {"\"kind\":\"jump\"", "\"step\":2", "\"cells\":[[1,5],[2,4]]",
                          "\"ok\":false", "\"route_failed\":false", "\"total\":{\"nets\":3"}) {
    EXPECT_NE(out.find(key), std::string::npos) << key << " in " << out;
  }
}

}  // namespace
