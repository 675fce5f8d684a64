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

#include "Router.h"
#include "check.h"
#include "parser.h"
#include "report.h"
#include "result_json.h"
#include "test_support.h"

namespace {

// A path from start following moves: R +x, L -x, U +y, D -y, '.' wait; padded with its last
// cell to T + 1 entries unless it ends in the waste reservoir.
std::vector<Point> moves_from(Point start, const std::string& moves, int T, bool pad = true) {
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

// Router-style output of subproblem id solved with these paths. Every step drives the row of
// each moving droplet's new cell H and its column L, and Act lists all crossings.
std::string report_text(const Chip& chip, const Paths& paths, int id = 1) {
  std::ostringstream o;
  const int T = chip.time_constraint;
  o << "--- Solving subproblem [" << id << "] ---\nnet order: [ ";
  for (size_t i = 0; i < paths.size(); ++i) o << i << " ";
  o << "]\n";
  for (size_t i = 0; i < paths.size(); ++i) o << "** Routing net[" << i << "] **\n";
  o << "*** Subproblem [" << id << "] solved! ***\n";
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

ReportSubproblem read_one(const Chip& chip, const std::string& text) {
  Report report;
  std::string error;
  std::istringstream in(text);
  EXPECT_TRUE(read_report(in, chip, &report, &error)) << error;
  EXPECT_EQ(report.subproblems.size(), 1u);
  return report.subproblems.empty() ? ReportSubproblem() : report.subproblems[0];
}

// A problem file without subproblems, for tests of the reader's lines alone: no subproblem read
// is the chip's, so no merge record is inferred.
const Chip& no_problem() {
  static const std::unique_ptr<Chip> chip = [] {
    std::unique_ptr<Chip> c = make_chip(4, 4, 3, Point(3, 3), {});
    c->num_subproblems = 0;
    return c;
  }();
  return *chip;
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

// ---- Running the tools ----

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

// The first subproblem of chip as a problem file, with names given to what the fixture left
// unnamed (b<k>, n<k>, p<k>).
std::string chip_file_text(const Chip& chip) {
  std::unique_ptr<Chip> named(new Chip(chip));
  named->num_subproblems = 1;
  Subproblem& p = named->subproblems[1];
  auto name = [](char* field, const std::string& text) {
    if (field[0] == '\0') snprintf(field, NAME_LEN, "%s", text.c_str());
  };
  for (int b = 0; b < p.num_blocks; ++b) name(p.blocks[b].name, "b" + std::to_string(b));
  for (int n = 0; n < p.num_nets; ++n) {
    name(p.nets[n].name, "n" + std::to_string(n));
    for (int i = 0; i < p.nets[n].num_pins; ++i)
      name(p.nets[n].pins[i].name, "p" + std::to_string(i));
  }
  return write_problem(*named);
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
  std::vector<Point> first = moves_from(Point(1, 9), "......RR", T);
  first[9] = Point(4, 9);  // the merge record
  f.paths = {{moves_from(Point(0, 5), "RRR", T)},
             {moves_from(Point(6, 0), "...RRR", T, false)},
             {first, moves_from(Point(5, 9), "........LL", T)}};
  return f;
}

TEST(RouterCheck, RightRoutingPassesWithExactStatistics) {
  Fixture f = main_fixture();
  ReportSubproblem sub = read_one(*f.chip, report_text(*f.chip, f.paths));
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
         (*p)[0][0] = moves_from(Point(0, 5), "R", 12);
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
       [](Chip*, Paths* p) { (*p)[0][0] = moves_from(Point(0, 5), "RR", 12); }, nullptr, V_TARGET,
       12, 0, 0, true},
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
    ReportSubproblem sub = read_one(*f.chip, report_text(*f.chip, f.paths));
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
  ReportSubproblem sub = read_one(*f.chip, report_text(*f.chip, f.paths));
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
    Paths paths = {{moves_from(Point(2, 2), "", 4)},
                   {moves_from(sc.b_source, sc.b_moves, 4, sc.b_pad)}};
    CheckResult r = check_subproblem(*chip, 1, read_one(*chip, report_text(*chip, paths)));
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
    Paths paths = {{moves_from(Point(7, 2), "DD", 6, false)},
                   {moves_from(Point(4, 1), c.second == 3 ? "R.R" : "RR", 6)}};
    CheckResult r = check_subproblem(*chip, 1, read_one(*chip, report_text(*chip, paths)));
    if (c.second == 3) {
      EXPECT_TRUE(r.violations.empty()) << c.first << "\n" << all_text(r);
    } else {
      ASSERT_FALSE(r.violations.empty()) << c.first;
      EXPECT_EQ(r.violations[0].kind, V_FLUIDIC) << c.first << "\n" << all_text(r);
      EXPECT_EQ(r.violations[0].t, 2) << c.first << "\n" << all_text(r);
    }
  }
}

// BioViz compares a droplet's last cell with the others one step later, so that it flags a
// droplet next to the reservoir the step after another drained into it. No rule is broken;
// router-check names the pair in a note.
TEST(RouterCheck, NeighbourOfADrainedDropletIsANote) {
  // Net 0 comes down column 7 into the reservoir (7,0), arriving at step 2 (at step 3 when the
  // note is due at step 4); net 1 moves along row 1 with the moves given.
  const struct {
    const char* name;
    const char* moves;
    Point target;
    int note_step;  // -1: no note
  } cases[] = {
      {"next to the reservoir the step after the drain", "R.R", Point(6, 1), 3},
      {"a later drain, next to it the step after", "R..R", Point(6, 1), 4},
      {"two cells off the reservoir the step after", "R..", Point(5, 1), -1},
      {"next to it two steps after the drain", "R...R", Point(6, 1), -1},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Chip> chip = make_chip(
        8, 8, 6, Point(7, 0), {two_pin(Point(7, 2), Point(7, 0)), two_pin(Point(4, 1), c.target)});
    Paths paths = {{moves_from(Point(7, 2), c.note_step == 4 ? ".DD" : "DD", 6, false)},
                   {moves_from(Point(4, 1), c.moves, 6)}};
    const CheckResult r = check_subproblem(*chip, 1, read_one(*chip, report_text(*chip, paths)));
    EXPECT_TRUE(r.violations.empty()) << c.name << "\n" << all_text(r);
    if (c.note_step < 0) {
      EXPECT_TRUE(r.notes.empty()) << c.name << ": " << r.notes[0].text;
      continue;
    }
    ASSERT_EQ(r.notes.size(), 1u) << c.name;
    EXPECT_EQ(r.notes[0].kind, V_BESIDE_DRAIN);
    EXPECT_EQ(r.notes[0].t, c.note_step);
    EXPECT_EQ(r.notes[0].text, "subproblem 1 step " + std::to_string(c.note_step) +
                                   ": note: net 0 drains into the waste reservoir (7,0) at step " +
                                   std::to_string(c.note_step - 1) +
                                   " and net 1 stands on (6,1) next to it at step " +
                                   std::to_string(c.note_step) +
                                   ": no rule is broken, but BioViz flags the pair as too close");
  }

  // The two droplets of one net draining one after the other are left alone, as BioViz does.
  std::unique_ptr<Chip> chip =
      make_chip(8, 8, 6, Point(7, 0), {three_pin(Point(7, 2), Point(5, 0), Point(7, 0))});
  const Paths both = {
      {moves_from(Point(7, 2), "DD", 6, false), moves_from(Point(5, 0), ".RR", 6, false)}};
  const CheckResult r = check_subproblem(*chip, 1, read_one(*chip, report_text(*chip, both)));
  EXPECT_TRUE(r.violations.empty()) << all_text(r);
  EXPECT_TRUE(r.notes.empty());
}

TEST(RouterCheck, PassingOverTheReservoirIsAViolationUnlessAllowed) {
  // Net 0 runs along row 0 through the reservoir at (4,0) to (6,0).
  std::unique_ptr<Chip> chip = make_chip(8, 8, 8, Point(4, 0), {two_pin(Point(2, 0), Point(6, 0))});
  Paths paths = {{moves_from(Point(2, 0), "RRRR", 8)}};
  const ReportSubproblem sub = read_one(*chip, report_text(*chip, paths));
  CheckResult r = check_subproblem(*chip, 1, sub);
  ASSERT_EQ(r.violations.size(), 1u) << all_text(r);
  EXPECT_EQ(r.violations[0].kind, V_WASTE);
  EXPECT_EQ(r.violations[0].t, 2);
  EXPECT_EQ(r.stats.waste_transits, 1);
  // A droplet that starts on the reservoir and leaves it has not stepped onto it.
  std::unique_ptr<Chip> from_reservoir =
      make_chip(8, 8, 8, Point(2, 0), {two_pin(Point(2, 0), Point(6, 0))});
  CheckResult leaving = check_subproblem(
      *from_reservoir, 1,
      read_one(*from_reservoir,
               report_text(*from_reservoir, {{moves_from(Point(2, 0), ".RRRR", 8)}})));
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
  std::vector<Point> first = moves_from(Point(0, 3), "RRR", T);
  std::vector<Point> second = moves_from(Point(6, 3), "LLL", T);
  std::vector<Point> recorded = first;
  recorded[2] = second[2];
  ReportSubproblem sub = read_one(*chip, report_text(*chip, {{first, second}}));
  // The lines are those of the real moves; only the path shows the record.
  sub.paths[0][0] = recorded;
  infer_merge_records(*chip, &sub);
  CheckResult r = check_subproblem(*chip, 1, sub);
  EXPECT_TRUE(r.violations.empty()) << all_text(r);
  EXPECT_EQ(r.stats.moves, 6);
  EXPECT_EQ(r.stats.latest_arrival, 3);

  // The same paths as two different nets break the spacing rule at step 3.
  std::unique_ptr<Chip> two = make_chip(
      8, 8, T, Point(7, 7), {two_pin(Point(0, 3), Point(3, 3)), two_pin(Point(6, 3), Point(3, 3))});
  CheckResult apart =
      check_subproblem(*two, 1, read_one(*two, report_text(*two, {{first}, {second}})));
  EXPECT_TRUE(has_kind(apart, V_FLUIDIC)) << all_text(apart);
}

TEST(RouterCheck, ReportNotFittingTheProblemIsAShapeViolation) {
  Fixture f = main_fixture();
  Paths fewer = f.paths;
  fewer.pop_back();
  CheckResult r = check_subproblem(*f.chip, 1, read_one(*f.chip, report_text(*f.chip, fewer)));
  ASSERT_EQ(r.violations.size(), 1u);
  EXPECT_EQ(r.violations[0].kind, V_SHAPE);

  f.chip->time_constraint = 11;
  r = check_subproblem(*f.chip, 1,
                       read_one(*main_fixture().chip, report_text(*main_fixture().chip, f.paths)));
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
  ASSERT_TRUE(read_report(in, no_problem(), &report, &error)) << error;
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
  ASSERT_TRUE(read_report(in, no_problem(), &report, &error)) << error;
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
    ASSERT_TRUE(read_report(in, *make_chip(4, 4, 3, Point(3, 3), {}), &report, &error)) << error;
    EXPECT_TRUE(report.route_failed);
    // Only the failure line tells a failed run from one that was stopped.
    EXPECT_EQ(report.failure_reported, text != stdout_only);
    EXPECT_EQ(report_cut_off(report), text == stdout_only);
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
      {"step block cut short before more text", head + "[t = 1]\nROW:\t(0=H) \n[t = 2]\n", 9},
      {"value other than H, L, G", head + "[t = 1]\nROW:\t(0=X) \nCOL:\t\nAct:\t\n", 8},
      {"steps out of sequence", head + "[t = 2]\nROW:\t\nCOL:\t\nAct:\t\n", 7},
      {"number too large", head + "[t = 1]\nROW:\t(99999999999=H) \nCOL:\t\nAct:\t\n", 8},
      {"output after the failure",
       "--- Solving subproblem [1] ---\nnet order: [ 0 ]\n"
       "Error: route failed!\n** Routing net[0] **\n",
       4},
      {"unknown progress line", "--- Solving subproblem [1] ---\nnet order: [ 0 ]\nrouting\n", 3},
      {"failure after the solved banner", head + step + "Error: route failed!\n", 11},
      {"failure before any subproblem", "Error: route failed!\n", 1},
      {"a first line that does not read, without its line break", "hello", 1},
      // The first header was taken for a second subnet of "no net yet", whose paths it read.
      {"first net header naming net -1",
       "--- Solving subproblem [1] ---\nnet order: [ 1 0 ]\n*** Subproblem [1] solved! ***\n"
       "net[-1]:40\n",
       4},
      {"first net header naming net 1", head.substr(0, head.find("net[0]")) + "net[1]:1\n", 4},
  };
  for (const Case& c : cases) {
    Report report;
    std::string error;
    std::istringstream in(c.text);
    EXPECT_FALSE(read_report(in, no_problem(), &report, &error)) << c.name;
    EXPECT_EQ(error.find("line " + std::to_string(c.line) + ":"), 0u) << c.name << ": " << error;
  }
}

// A stream that gives head and then pattern over and over, counting what it handed out: the
// readers must stop at a bound of their own, whatever the stream holds.
class EndlessBuffer : public std::streambuf {
 public:
  EndlessBuffer(const std::string& head, const std::string& pattern) : next_(head) {
    while (block_.size() < (1 << 16)) block_ += pattern;
  }
  long long handed_out() const { return handed_out_; }

 protected:
  int_type underflow() override {
    current_ = next_.empty() ? block_ : next_;
    next_.clear();
    handed_out_ += static_cast<long long>(current_.size());
    setg(&current_[0], &current_[0], &current_[0] + current_.size());
    return traits_type::to_int_type(current_[0]);
  }

 private:
  std::string next_;
  std::string block_;
  std::string current_;
  long long handed_out_ = 0;
};

// Endless or hostile input, generated here: each is refused with a message naming where, having
// read no more than the bound that stops it (with a block of slack).
TEST(ReportReader, EndlessAndHostileInputIsRefusedWithinBounds) {
  const std::unique_ptr<Chip> chip = make_chip(4, 4, 3, Point(3, 3), {});
  const std::string started = "--- Solving subproblem [1] ---\nnet order: [ 0 ]\n";
  const long long slack = 1 << 17;
  std::string steps_to_100 =
      "--- Solving subproblem [1] ---\nnet order: [ ]\n*** Subproblem [1] solved! ***\n";
  for (int t = 1; t <= MAX_T; ++t) {
    steps_to_100 += "[t = " + std::to_string(t) + "]\nROW:\t\nCOL:\t\nAct:\t\n";
  }
  struct Case {
    const char* name;
    std::string head;
    std::string pattern;
    const char* error;  // start of the message
    long long bound;    // bytes that may be read
  };
  const Case cases[] = {
      {"yes", "", "y\n", "line 1: expected \"--- Solving subproblem [\"", slack},
      {"/dev/zero", "", std::string(1, '\0'), "line 1: longer than 65536 bytes", slack},
      {"progress lines without end", started, "** Routing net[0] **\n",
       "the report goes on past 268435456 bytes", MAX_TEXT_REPORT_BYTES + slack},
      {"a path longer than T + 1",
       "--- Solving subproblem [1] ---\nnet order: [ ]\n*** Subproblem [1] solved! ***\nnet[0]:3\n"
       "\t0:(0,0)\n\t1:(0,0)\n\t2:(0,0)\n\t3:(0,0)\n",
       "\t4:(0,0)\n", "line 9: path entry 4 beyond the time bound 3", slack},
      {"step blocks beyond the largest T", steps_to_100, "[t = 101]\n",
       "line 404: step block [t = 101] beyond the time bound 100", slack},
      {"a document without end", "{", " ", "the JSON result: larger than 67108864 bytes",
       MAX_JSON_RESULT_BYTES + slack},
  };
  for (const Case& c : cases) {
    EndlessBuffer buffer(c.head, c.pattern);
    std::istream in(&buffer);
    Report report;
    std::string error;
    EXPECT_FALSE(read_any_report(in, *chip, &report, &error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    EXPECT_LE(buffer.handed_out(), c.bound) << c.name;
  }

  // Documents that the tree of a parser would take gigabytes or a deep stack for.
  const std::string deep =
      "{\"a\":" + std::string(60000, '[') + std::string(60000, ']') + ",\"b\":0}";
  std::string wide = "{\"format\":\"router-result\",\"x\":[";
  for (int k = 0; k < 8000000; ++k) wide += "[],";
  wide += "[]]}";
  std::string wide_subproblem = "{\"subproblems\":[{\"x\":[";
  for (int k = 0; k < 2100000; ++k) wide_subproblem += "0,";
  wide_subproblem += "0]}]}";
  const struct {
    const char* name;
    const std::string* text;
    const char* error;
  } documents[] = {
      {"nested 60000 deep", &deep, "the JSON result: nested deeper than the 9 levels of a result"},
      {"24 MB of empty arrays", &wide,
       "the JSON result: more values outside the subproblems than any result holds"},
      {"a subproblem of two million numbers", &wide_subproblem,
       "the JSON result: subproblems[0]: more values than any subproblem of a result holds"},
  };
  for (const auto& d : documents) {
    std::istringstream in(*d.text);
    Report report;
    std::string error;
    EXPECT_FALSE(read_any_report(in, *chip, &report, &error)) << d.name;
    EXPECT_EQ(error, d.error) << d.name;
  }
}

TEST(ReportReader, ReportThatEndsEarlyIsCutOff) {
  const std::string head =
      "--- Solving subproblem [1] ---\nnet order: [ 0 ]\n** Routing net[0] **\n"
      "\tpin 0:(0,0)\n\tpin 1:(1,0)\n*** Subproblem [1] solved! ***\n";
  const std::string paths = "net[0]:2\n\t0:(0,0)\n\t1:(1,0)\n\t2:(1,0)\n";
  const std::string steps =
      "[t = 1]\nROW:\t(0=H) \nCOL:\t(1=L) \nAct:\t(1,0) \n[t = 2]\nROW:\t\nCOL:\t\nAct:\t\n";
  const std::string whole = head + paths + steps;
  const std::string second = "--- Solving subproblem [2] ---\nnet order: [ 0 ]\n";
  struct Case {
    const char* name;
    std::string text;
    size_t subproblems;
    int failed_id;  // -1: the report reads as complete
  };
  const Case cases[] = {
      {"complete", whole, 1, -1},
      {"before the solved banner", head.substr(0, head.find("*** Subproblem")), 1, 1},
      {"inside the paths", head + paths.substr(0, paths.size() - 9), 1, 1},
      {"between paths and steps", head + paths, 1, 1},
      {"inside a step block", head + paths + steps.substr(0, 40), 1, 1},
      {"one step block short", head + paths + steps.substr(0, steps.find("[t = 2]")), 1, 1},
      {"inside the last line", whole.substr(0, whole.size() - 3), 1, 1},
      {"inside a path entry's line", head + paths.substr(0, paths.size() - 4), 1, 1},
      {"in the next subproblem", whole + second, 2, 2},
  };
  for (const Case& c : cases) {
    Report report;
    std::string error;
    std::istringstream in(c.text);
    ASSERT_TRUE(read_report(in, no_problem(), &report, &error)) << c.name << ": " << error;
    ASSERT_EQ(report.subproblems.size(), c.subproblems) << c.name;
    EXPECT_FALSE(report.failure_reported) << c.name;
    EXPECT_EQ(report.route_failed, c.failed_id >= 0) << c.name;
    EXPECT_EQ(report.failed_id, c.failed_id) << c.name;
    const ReportSubproblem& last = report.subproblems.back();
    EXPECT_EQ(last.solved, c.failed_id < 0) << c.name;
    if (!last.solved) {
      EXPECT_TRUE(last.paths.empty() && last.steps.empty()) << c.name << ": a part is kept";
    }
  }
}

// Two copies of the main fixture's subproblem.
std::unique_ptr<Chip> two_subproblem_chip() {
  std::unique_ptr<Chip> chip = main_fixture().chip;
  chip->num_subproblems = 2;
  chip->subproblems[2] = chip->subproblems[1];
  return chip;
}

TEST(RouterCheck, VerdictTellsValidBrokenFailedAndIncomplete) {
  const std::unique_ptr<Chip> chip = two_subproblem_chip();
  const Paths good = main_fixture().paths;
  Paths jumping = good;
  jumping[0][0][2] = Point(2, 4);
  const std::string one = report_text(*chip, good, 1);
  const std::string two = report_text(*chip, good, 2);
  const std::string two_broken = report_text(*chip, jumping, 2);
  const std::string two_started =
      "--- Solving subproblem [2] ---\nnet order: [ 0 1 2 ]\n** Routing net[0] **\n";
  const std::string failure = "Give up: time left=0, remaining MHT=3\nError: route failed!\n";
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> ids;
    Verdict verdict;
    std::vector<Coverage> coverage;  // of the requested subproblems
  };
  const Case cases[] = {
      {"both solved", one + two, {}, VERDICT_VALID, {COVERED, COVERED}},
      {"one asked for, one solved", two, {2}, VERDICT_VALID, {COVERED}},
      {"a rule broken", one + two_broken, {}, VERDICT_BROKEN, {COVERED, COVERED}},
      {"failed in the second",
       one + two_started + failure,
       {},
       VERDICT_ROUTE_FAILED,
       {COVERED, ROUTE_FAILED}},
      {"failed in the first",
       two_started.substr(0, 0) + one.substr(0, one.find("*** ")) + failure,
       {},
       VERDICT_ROUTE_FAILED,
       {ROUTE_FAILED, ROUTE_FAILED}},
      {"failed, but after the one asked for",
       one + two_started + failure,
       {1},
       VERDICT_VALID,
       {COVERED}},
      {"broken before the failure",
       report_text(*chip, jumping, 1) + two_started + failure,
       {},
       VERDICT_BROKEN,
       {COVERED, ROUTE_FAILED}},
      {"stopped in the second", one + two_started, {}, VERDICT_INCOMPLETE, {COVERED, CUT_OFF}},
      {"stopped after the first", one, {}, VERDICT_INCOMPLETE, {COVERED, MISSING}},
      {"stopped right after the solved banner",
       one + two.substr(0, two.find("net[0]:")),
       {},
       VERDICT_INCOMPLETE,
       {COVERED, CUT_OFF}},
      {"empty", "", {}, VERDICT_INCOMPLETE, {MISSING, MISSING}},
      {"the one asked for missing", two, {1}, VERDICT_INCOMPLETE, {MISSING}},
      // router --keep-going: a failed subproblem is marked and the run goes on.
      {"kept going past the first",
       one.substr(0, one.find("*** ")) + "*** Subproblem [1] failed! ***\n" + two,
       {},
       VERDICT_ROUTE_FAILED,
       {ROUTE_FAILED, COVERED}},
      {"kept going, standard error captured too",
       one.substr(0, one.find("*** ")) +
           "*** Subproblem [1] failed! ***\nError: subproblem 1 "
           "failed: net n0 (net[0]) not routed: Too much conflict; no net was left to rip up\n" +
           two + "solved 1 of 2 subproblems\n",
       {},
       VERDICT_ROUTE_FAILED,
       {ROUTE_FAILED, COVERED}},
      {"kept going, cut off after the failure",
       one.substr(0, one.find("*** ")) + "*** Subproblem [1] failed! ***\n" + two_started,
       {},
       VERDICT_INCOMPLETE,
       {ROUTE_FAILED, CUT_OFF}},
      {"kept going, the failed one not asked for",
       one.substr(0, one.find("*** ")) + "*** Subproblem [1] failed! ***\n" + two,
       {2},
       VERDICT_VALID,
       {COVERED}},
      {"kept going, everything solved",
       one + two + "solved 2 of 2 subproblems\n",
       {},
       VERDICT_VALID,
       {COVERED, COVERED}},
      // Under --keep-going a failure never ends the run: what is missing after it is cut off.
      {"kept going, cut off between subproblems after a failure",
       one.substr(0, one.find("*** ")) + "*** Subproblem [1] failed! ***\n",
       {},
       VERDICT_INCOMPLETE,
       {ROUTE_FAILED, CUT_OFF}},
      {"kept going, standard error captured, cut off before the summary",
       one.substr(0, one.find("*** ")) +
           "*** Subproblem [1] failed! ***\nError: subproblem 1 "
           "failed: net n0 (net[0]) not routed: Too much conflict; no net was left to rip up\n",
       {},
       VERDICT_INCOMPLETE,
       {ROUTE_FAILED, CUT_OFF}},
      {"kept going over the one asked for",
       one.substr(0, one.find("*** ")) +
           "*** Subproblem [1] failed! ***\nsolved 0 of 1 subproblem\n",
       {},
       VERDICT_INCOMPLETE,
       {ROUTE_FAILED, MISSING}},
  };
  for (const Case& c : cases) {
    Report report;
    std::string error;
    std::istringstream in(c.text);
    ASSERT_TRUE(read_report(in, *chip, &report, &error)) << c.name << ": " << error;
    const std::vector<CheckResult> results = check_report(*chip, report, c.ids);
    EXPECT_EQ(verdict_of(results), c.verdict) << c.name;
    ASSERT_EQ(results.size(), c.coverage.size()) << c.name;
    for (size_t k = 0; k < results.size(); ++k) {
      EXPECT_EQ(results[k].coverage, c.coverage[k]) << c.name << ", result " << k;
      EXPECT_EQ(results[k].checked, c.coverage[k] == COVERED) << c.name << ", result " << k;
    }
    // The JSON never says ok unless every asked-for subproblem is solved and valid.
    const nlohmann::ordered_json json = results_to_json(results, report);
    EXPECT_EQ(json["ok"], c.verdict == VERDICT_VALID) << c.name;
    EXPECT_EQ(json["status"], static_cast<int>(c.verdict)) << c.name;
    EXPECT_EQ(json["verdict"], verdict_name(c.verdict)) << c.name;
  }
}

// ---- The merge record ----

// The three-pin net of a 9 x 9 array whose droplets come from (4,0) and (4,8) to (4,4): both
// four cells away, so droplet 0 is routed first and recorded on droplet 1's cell (4,5) at step 3.
struct Join {
  std::unique_ptr<Chip> chip;
  std::vector<Point> first;  // its real path
  std::vector<Point> second;
};

Join join_fixture() {
  Join j;
  j.chip = make_chip(9, 9, 12, Point(8, 8), {three_pin(Point(4, 0), Point(4, 8), Point(4, 4))});
  j.first = moves_from(Point(4, 0), "UUUU", 12);
  j.second = moves_from(Point(4, 8), "DDDD", 12);
  return j;
}

// The report of the join as read, lines from the real moves, with the record written in.
ReportSubproblem join_report(const Join& j) {
  ReportSubproblem sub = read_one(*j.chip, report_text(*j.chip, {{j.first, j.second}}));
  sub.paths[0][0][3] = j.second[3];
  infer_merge_records(*j.chip, &sub);
  return sub;
}

TEST(MergeRecord, ReadAsTheCellTheDropletReallyHeld) {
  const Join j = join_fixture();
  const ReportSubproblem sub = join_report(j);
  const std::vector<MergeRecord>& records = sub.merge_records;
  const Paths& real = sub.paths;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].net, 0);
  EXPECT_EQ(records[0].subnet, first_subnet(j.chip->subproblems[1].nets[0]));
  EXPECT_EQ(records[0].subnet, 0);
  EXPECT_EQ(records[0].step, 3);
  EXPECT_EQ(records[0].recorded, Point(4, 5));
  EXPECT_EQ(records[0].real, Point(4, 3));
  EXPECT_EQ(real[0][0], j.first);
  EXPECT_EQ(real[0][1], j.second);
  CheckResult r = check_subproblem(*j.chip, 1, sub);
  EXPECT_TRUE(r.violations.empty()) << all_text(r);
  EXPECT_EQ(r.stats.moves, 8);
}

// With the electrode of its real cell taken out of one step, the move there breaks the
// electrical rule, at the record's step as at any other.
TEST(MergeRecord, MovesAroundTheRecordAreChecked) {
  for (int t : {2, 3, 4}) {
    const Join j = join_fixture();
    ReportSubproblem sub = join_report(j);
    const Point cell = j.first[t];
    ReportStep& step = sub.steps[t - 1];
    std::vector<std::pair<int, COLOR>> rows;
    for (const auto& e : step.rows) {
      if (e.first != cell.y) rows.push_back(e);
    }
    step.rows = rows;
    std::vector<Point> act;
    for (const Point& p : step.act) {
      if (p != cell) act.push_back(p);
    }
    step.act = act;
    const CheckResult r = check_subproblem(*j.chip, 1, sub);
    ASSERT_FALSE(r.violations.empty()) << "step " << t;
    // At step 4 droplet 1 moves onto the same cell and is named too.
    EXPECT_EQ(r.violations.size(), t == 4 ? 2u : 1u) << "step " << t << "\n" << all_text(r);
    for (const Violation& v : r.violations) {
      EXPECT_EQ(v.kind, V_NOT_ACTUATED) << all_text(r);
      EXPECT_EQ(v.t, t) << all_text(r);
    }
    EXPECT_EQ(r.violations[0].net[0], 0);
    EXPECT_EQ(r.violations[0].subnet[0], 0);
  }
}

// The first droplet waits next to its target for a net passing by, then both droplets enter
// together; where it waited, stepped aside and back, or moved early, the electrodes tell.
TEST(MergeRecord, TheElectrodesTellWhichCellItHeld) {
  const int T = 8;
  struct Case {
    const char* name;
    const char* first_moves;  // droplet 0 from (2,4) to (4,4)
    int record;               // the step its record is written at
  };
  const Case cases[] = {
      {"waits on the target", "RR....", 5},
      {"arrives at the record's step", ".....RR", 5},
      {"steps aside and back", "RR...UD", 5},
      {"waits before the target", "R....R", 5},
  };
  for (const Case& c : cases) {
    // Droplet 1 from (4,1) arrives on (4,4) at step 6 whatever droplet 0 does.
    std::unique_ptr<Chip> chip =
        make_chip(8, 8, T, Point(7, 7), {three_pin(Point(2, 4), Point(4, 1), Point(4, 4))});
    ASSERT_EQ(first_subnet(chip->subproblems[1].nets[0]), 0);
    const std::vector<Point> first = moves_from(Point(2, 4), c.first_moves, T);
    const std::vector<Point> second = moves_from(Point(4, 1), "...UUU", T);
    ReportSubproblem sub = read_one(*chip, report_text(*chip, {{first, second}}));
    sub.paths[0][0][c.record] = second[c.record];
    infer_merge_records(*chip, &sub);
    EXPECT_EQ(sub.paths[0][0], first) << c.name;
    const CheckResult r = check_subproblem(*chip, 1, sub);
    EXPECT_TRUE(r.violations.empty()) << c.name << "\n" << all_text(r);
  }
}

// Two droplets from (3,1) and (3,9) into the reservoir (3,5) on a 10 x 10 array, both arriving
// at step 8, as in the report that router used to print: droplet 0 is shown on droplet 1's cell
// (3,6) at step 7, three cells from where it stood at step 6. Nothing joins there, so that is a
// jump; the report with droplet 0's real cell (3,4) passes.
TEST(MergeRecord, NoneOnTheReservoir) {
  const int T = 20;
  std::unique_ptr<Chip> chip =
      make_chip(10, 10, T, Point(3, 5), {three_pin(Point(3, 1), Point(3, 9), Point(3, 5))});
  const std::vector<Point> first = moves_from(Point(3, 1), "....UUUU", T, false);
  const std::vector<Point> second = moves_from(Point(3, 9), "....DDDD", T, false);
  ASSERT_EQ(first.back(), Point(3, 5));
  ASSERT_EQ(second.back(), Point(3, 5));
  const std::string text = report_text(*chip, {{first, second}});
  const ReportSubproblem drained = read_one(*chip, text);
  EXPECT_EQ(drained.paths, (Paths{{first, second}}));
  EXPECT_TRUE(drained.merge_records.empty());
  const CheckResult good = check_subproblem(*chip, 1, drained);
  EXPECT_TRUE(good.violations.empty()) << all_text(good);
  EXPECT_EQ(good.stats.latest_arrival, 8);

  ReportSubproblem overwritten = drained;
  overwritten.paths[0][0][7] = second[7];
  ASSERT_EQ(overwritten.paths[0][0][6], Point(3, 3));
  ASSERT_EQ(overwritten.paths[0][0][7], Point(3, 6));
  const CheckResult bad = check_subproblem(*chip, 1, overwritten);
  ASSERT_FALSE(bad.violations.empty());
  EXPECT_EQ(bad.violations[0].kind, V_JUMP) << all_text(bad);
  EXPECT_EQ(bad.violations[0].t, 7);
  EXPECT_EQ(bad.violations[0].text,
            "subproblem 1 step 7: jump: net 0 droplet 0 jumps from (3,3) to (3,6)");
}

// Generated problems whose three-pin nets end on the reservoir, routed by the router itself:
// the report as router prints it (each droplet's path ends on the reservoir at its arrival)
// obeys every rule, and in the older form, with the merge record written over the first
// droplet's cell, every record that is not where the droplet was is found.
struct RoutedRun {
  std::string report;    // as printed: every reservoir net's paths as committed
  std::string old_form;  // with the merge record over each reservoir net's first droplet
  int overwritten = 0;   // reservoir nets whose record hides a different cell
};

// Routes every subproblem of problem; false when a route fails.
bool route_both_forms(const std::string& problem, unsigned seed, RoutedRun* run) {
  std::unique_ptr<Router> router(new Router());
  std::string err;
  if (!read_problem_file(problem, &router->chip, &err)) return false;
  router->input_read = true;
  router->seed_random(seed);
  std::ostringstream printed;
  std::ostringstream diagnostics;
  router->set_streams(&printed, &diagnostics);
  std::vector<RouteResult> results;
  for (int id = 1; id <= router->chip.num_subproblems; ++id) {
    results.push_back(router->solve_subproblem(id));
    if (!results.back().solved) return false;
  }
  const std::string text = printed.str();
  // The paths of each subproblem stand between its solved banner and its first step block.
  run->overwritten = 0;
  run->old_form.clear();
  size_t from = 0;
  for (size_t k = 0; k < results.size(); ++k) {
    const std::string banner = "*** Subproblem [" + std::to_string(k + 1) + "] solved! ***\n";
    const size_t paths_at = text.find(banner, from) + banner.size();
    const size_t steps_at = text.find("[t = 1]\n", paths_at);
    run->old_form += text.substr(from, paths_at - from);
    const RouteResult& result = results[k];
    for (size_t i = 0; i < result.net_routes.size(); ++i) {
      const NetRoute& route = result.net_routes[i];
      std::vector<Point> paths[2] = {route.paths[0], route.paths[1]};
      const bool to_waste =
          route.num_pins == 3 && result.prob->nets[i].pins[2].pt == router->chip.wat;
      if (to_waste) {
        const int first = route.first_routed;
        const int m = route.arrival[1 - first] - 1;
        if (m >= 0 && m < static_cast<int>(paths[first].size()) &&
            paths[first][m] != paths[1 - first][m]) {
          paths[first][m] = paths[1 - first][m];
          run->overwritten += 1;
        }
      }
      for (int j = 0; j <= route.num_pins - 2; ++j) {
        run->old_form += "net[" + std::to_string(i) + "]:" + std::to_string(result.T) + "\n";
        for (size_t t = 0; t < paths[j].size(); ++t) {
          run->old_form += "\t" + std::to_string(t) + ":(" + std::to_string(paths[j][t].x) + "," +
                           std::to_string(paths[j][t].y) + ")\n";
        }
      }
    }
    from = steps_at;
  }
  run->old_form += text.substr(from);
  run->report = text;
  return true;
}

// A generated problem on a 13 x 13 array with the reservoir in its middle, where every other
// three-pin net ends. Those nets get their second source mirrored through the reservoir where
// that cell is clear of every other pin: equally far, the droplets arrive together, and the
// record of the first one routed would hide its cell.
std::string reservoir_problem(const ScratchDir& dir, int seed) {
  const std::string generated = dir / ("gen" + std::to_string(seed) + ".txt");
  const std::string command = "'" + tool("router-gen") + "' --size 13x13 --time 30 --nets 3-6 " +
                              "--three-pin 0.8 --blocks 0 --waste 0 --wat 6,6 --seed " +
                              std::to_string(seed) + " -o '" + generated + "'";
  EXPECT_EQ(system(command.c_str()), 0) << command;
  std::unique_ptr<Chip> chip(new Chip());
  std::string err;
  EXPECT_TRUE(read_problem_file(generated, chip.get(), &err)) << err;
  Subproblem& prob = chip->subproblems[1];
  int three = 0;
  for (int i = 0; i < prob.num_nets; ++i) {
    Net& net = prob.nets[i];
    if (net.num_pins != 3 || three++ % 2 != 0) continue;
    net.pins[2].pt = chip->wat;
    const Point mirrored(2 * chip->wat.x - net.pins[0].pt.x, 2 * chip->wat.y - net.pins[0].pt.y);
    bool clear = chebyshev(mirrored, chip->wat) > 1;
    for (int k = 0; k < prob.num_nets; ++k) {
      for (int p = 0; p < prob.nets[k].num_pins; ++p) {
        if (k == i && p == 1) continue;
        clear = clear && chebyshev(mirrored, prob.nets[k].pins[p].pt) > 2;
      }
    }
    if (clear) net.pins[1].pt = mirrored;
  }
  const std::string path = dir / ("reservoir" + std::to_string(seed) + ".txt");
  write_file(path, chip_file_text(*chip));
  return path;
}

TEST(MergeRecord, GeneratedReservoirNetsObeyTheRules) {
  ScratchDir dir;
  int routed = 0;
  int overwritten = 0;
  int jumps = 0;
  for (int seed = 1; seed <= 24; ++seed) {
    const std::string problem = reservoir_problem(dir, seed);
    RoutedRun run;
    if (!route_both_forms(problem, seed, &run)) continue;  // the route failed
    routed += 1;
    overwritten += run.overwritten;
    std::unique_ptr<Chip> chip(new Chip());
    std::string err;
    ASSERT_TRUE(read_problem_file(problem, chip.get(), &err)) << err;
    for (const std::string* text : {&run.report, &run.old_form}) {
      Report report;
      std::istringstream in(*text);
      ASSERT_TRUE(read_report(in, *chip, &report, &err)) << err;
      const std::vector<CheckResult> results = check_report(*chip, report, {});
      if (text == &run.report) {
        EXPECT_EQ(verdict_of(results), VERDICT_VALID) << "seed " << seed << "\n"
                                                      << all_text(results[0]);
        continue;
      }
      // Each record over a reservoir net's droplet that stands where it could not be is found.
      const ReportSubproblem& sub = report.subproblems[0];
      for (size_t i = 0; i < sub.paths.size(); ++i) {
        if (chip->subproblems[1].nets[i].pins[2].pt != chip->wat) continue;
        for (size_t j = 0; j < sub.paths[i].size(); ++j) {
          const std::vector<Point>& path = sub.paths[i][j];
          for (size_t t = 1; t < path.size(); ++t) {
            if (manhattan(path[t - 1], path[t]) <= 1) continue;
            jumps += 1;
            bool named = false;
            for (const Violation& v : results[0].violations) {
              named = named || (v.kind == V_JUMP && v.net[0] == static_cast<int>(i) &&
                                v.subnet[0] == static_cast<int>(j));
            }
            EXPECT_TRUE(named) << "seed " << seed << ", net " << i << "\n" << all_text(results[0]);
          }
        }
      }
    }
  }
  // 23 of them route; 8 records hide a different cell, with 13 jumping steps among them.
  EXPECT_GE(routed, 12) << "too few generated problems routed to show anything";
  EXPECT_GE(overwritten, 4) << "too few records over a different cell to show anything";
  EXPECT_GE(jumps, 2) << "too few records that jump to show anything";
}

// ---- The command line ----

// Each kind of report ends with its own status and closing line.
TEST(RouterCheckCommand, StatusTellsValidBrokenUnreadableFailedAndIncomplete) {
  ScratchDir dir;
  Fixture f = main_fixture();
  const std::string problem = dir / "problem.txt";
  write_file(problem, chip_file_text(*f.chip));
  const std::string good_text = report_text(*f.chip, f.paths);
  Paths broken_paths = f.paths;
  broken_paths[0][0][2] = Point(2, 4);  // a jump out of row 5 and back
  const std::string started = good_text.substr(0, good_text.find("*** Subproblem"));
  struct Case {
    const char* name;
    std::string report;  // text of the report file
    std::string args;    // after the problem and the report
    int status;
    const char* last_line;
  };
  const Case cases[] = {
      {"valid", good_text, "", 0, "router-check: 1 subproblem checked, 0 violations"},
      {"valid, id given", good_text, "1", 0, "router-check: 1 subproblem checked, 0 violations"},
      {"a rule broken", report_text(*f.chip, broken_paths), "", 1,
       "router-check: 1 subproblem checked, 2 violations"},
      {"the run failed", started + "Error: route failed!\n", "", 3,
       "router-check: 0 subproblems checked, 0 violations, the route failed in subproblem 1"},
      {"stopped before the solved banner", started, "", 4,
       "router-check: 0 subproblems checked, 0 violations, the report is cut off in subproblem 1"},
      {"stopped inside the steps", good_text.substr(0, good_text.size() - 60), "", 4,
       "router-check: 0 subproblems checked, 0 violations, the report is cut off in subproblem 1"},
      {"empty", "", "", 4,
       "router-check: 0 subproblems checked, 0 violations, the report is empty"},
  };
  const std::string check = tool("router-check");
  for (const Case& c : cases) {
    const std::string report = dir / "report.txt";
    write_file(report, c.report);
    std::string out;
    EXPECT_EQ(run(check + " " + problem + " " + report + " " + c.args, &out), c.status) << c.name;
    ASSERT_FALSE(out.empty()) << c.name;
    const size_t last = out.rfind('\n', out.size() - 2);
    EXPECT_EQ(out.substr(last + 1), std::string(c.last_line) + "\n") << c.name << ":\n" << out;
    // The same verdict from standard input.
    EXPECT_EQ(run(check + " " + problem + " - " + c.args + " < " + report, &out), c.status)
        << c.name;
  }
  std::string out;
  EXPECT_EQ(run(check + " " + problem + " /dev/null", &out), 4) << out;
  EXPECT_NE(out.find("subproblem 1: not in the report\n"), std::string::npos) << out;
}

TEST(RouterCheckCommand, PipedFromTheRouter) {
  // Three subproblems, the second of which cannot be routed: router stops there with "Error:
  // route failed!" on standard error. Only with that line captured is the report a failed run.
  const std::string problem = std::string(ROUTER_SOURCE_DIR) + "/tests/e2e/route_failed/fail.txt";
  const std::string router = std::string("ROUTER_SEED=1 '") + ROUTER_BINARY + "' '" + problem + "'";
  const std::string check = tool("router-check") + " '" + problem + "' -";
  std::string out;
  EXPECT_EQ(run(router + " 2>/dev/null | " + check, &out), 4) << out;
  EXPECT_NE(out.find("\nsubproblem 3: not in the report (it is cut off before)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("the report is cut off in subproblem 2"), std::string::npos) << out;
  EXPECT_EQ(run(router + " 2>&1 | " + check, &out), 3) << out;
  EXPECT_NE(out.find("\nsubproblem 2: not solved (the route failed), rip-ups 1\n"
                     "subproblem 3: not routed (the run failed before it)\n"),
            std::string::npos)
      << out;
  // Asked for the subproblem it solved, the run is valid.
  EXPECT_EQ(run(router + " 2>&1 | " + check + " 1", &out), 0) << out;
  EXPECT_EQ(run(router + " 2>&1 | " + check + " --json", &out), 3) << out;
  for (const char* key : {"\"route_failed\":true", "\"cut_off\":false", "\"failed_subproblem\":2",
                          "\"verdict\":\"route failed\"", "\"status\":3", "\"ok\":false"}) {
    EXPECT_NE(out.find(key), std::string::npos) << key << " in " << out;
  }
  const std::string example = std::string(ROUTER_SOURCE_DIR) + "/examples/chip.txt";
  EXPECT_EQ(run("ROUTER_SEED=1 '" + std::string(ROUTER_BINARY) + "' '" + example + "' | " +
                    tool("router-check") + " '" + example + "'",
                &out),
            0)
      << out;
}

// A --keep-going run stopped between subproblems (SIGTERM) after a failed one: the failed one
// failed, what follows is cut off, not "not routed"; and a document of a keep-going run that
// was asked for fewer subproblems lacks the others, in the JSON reader alike.
TEST(RouterCheck, KeepGoingRunStoppedAfterAFailureIsCutOff) {
  std::unique_ptr<Chip> chip = main_fixture().chip;
  chip->num_subproblems = 4;
  for (int k = 2; k <= 4; ++k) chip->subproblems[k] = chip->subproblems[1];
  const Paths good = main_fixture().paths;
  const std::string two = report_text(*chip, good, 2);
  const std::string text = report_text(*chip, good, 1) + two.substr(0, two.find("*** ")) +
                           "*** Subproblem [2] failed! ***\n";
  Report report;
  std::string error;
  std::istringstream in(text);
  ASSERT_TRUE(read_report(in, *chip, &report, &error)) << error;
  const std::vector<CheckResult> results = check_report(*chip, report, {});
  EXPECT_EQ(verdict_of(results), VERDICT_INCOMPLETE);
  const std::string out = results_to_text(results, report);
  EXPECT_NE(out.find("subproblem 2: not solved (the route failed), rip-ups 0\n"
                     "subproblem 3: not in the report (it is cut off before)\n"
                     "subproblem 4: not in the report (it is cut off before)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("0 violations, the report is cut off before subproblem 3\n"),
            std::string::npos)
      << out;
  const nlohmann::ordered_json json = results_to_json(results, report);
  EXPECT_EQ(json["cut_off"], true);
  EXPECT_EQ(json["route_failed"], true);
  EXPECT_EQ(json["status"], 4);

  const std::string problem = std::string(ROUTER_SOURCE_DIR) + "/tests/e2e/keep_going/three.txt";
  // Subproblem 2, which fails, alone was asked for; router-check asks for 3 as well.
  const struct {
    const char* mode;
    int status;
    const char* line;
  } runs[] = {
      {" --keep-going ", 4, "subproblem 3: not in the report\n"},
      {" ", 3, "subproblem 3: not routed (the run failed before it)\n"},
  };
  for (const auto& r : runs) {
    const std::string command = "ROUTER_SEED=1 '" + std::string(ROUTER_BINARY) + "' --json" +
                                r.mode + "'" + problem + "' 2 2>/dev/null | " +
                                tool("router-check") + " '" + problem + "' - 2 3";
    std::string checked;
    EXPECT_EQ(run(command, &checked), r.status) << r.mode << checked;
    EXPECT_NE(checked.find(r.line), std::string::npos) << r.mode << checked;
  }
}

// router --keep-going goes past the failed subproblem; router-check and router-view read it.
TEST(RouterCheckCommand, KeepGoingRunReadsAsFailedAndComplete) {
  const std::string problem = std::string(ROUTER_SOURCE_DIR) + "/tests/e2e/keep_going/three.txt";
  const std::string router =
      std::string("ROUTER_SEED=1 '") + ROUTER_BINARY + "' --keep-going '" + problem + "'";
  const std::string check = tool("router-check") + " '" + problem + "' -";
  std::string out;
  for (const char* streams : {" 2>/dev/null | ", " 2>&1 | "}) {
    EXPECT_EQ(run(router + streams + check, &out), 3) << out;
    EXPECT_NE(out.find("subproblem 2: not solved (the route failed), rip-ups 0\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("router-check: 2 subproblems checked, 0 violations, the route failed in "
                       "subproblem 2\n"),
              std::string::npos)
        << out;
  }
  EXPECT_EQ(run(router + " 2>&1 | " + check + " 1 3", &out), 0) << out;
  // The lines of a run with options on standard error (the seed it took, its progress, the
  // hint) are router's too: the readers take them as they come.
  const std::string unseeded = std::string("env -u ROUTER_SEED '") + ROUTER_BINARY +
                               "' --keep-going --progress --effort 5 '" + problem + "' 2>&1";
  std::string mixed;
  run(unseeded, &mixed);
  EXPECT_EQ(mixed.rfind("seed: ", 0), 0u) << mixed;
  EXPECT_NE(mixed.find("\nprogress: done in "), std::string::npos) << mixed;
  EXPECT_EQ(run(unseeded + " | " + check, &out), 3) << out;
  EXPECT_NE(out.find("router-check: 2 subproblems checked, 0 violations, the route failed in "
                     "subproblem 2\n"),
            std::string::npos)
      << out;
}

TEST(RouterCheckCommand, UsageErrorsAreOneLineWithStatusTwo) {
  ScratchDir dir;
  Fixture f = main_fixture();
  const std::string problem = dir / "problem.txt";
  write_file(problem, chip_file_text(*f.chip));
  const std::string report = dir / "report.txt";
  write_file(report, report_text(*f.chip, f.paths));
  write_file(dir / "garbage.txt", "not a report\n");
  write_file(dir / "bad_problem.txt", "ARRAY: 4\n");
  struct Case {
    const char* name;
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"no operands", "", "router-check: no problem file; usage: router-check problem.txt"},
      {"unknown option", problem + " " + report + " --fast", "router-check: unknown option --fast"},
      {"id out of range", problem + " " + report + " 2",
       "router-check: there is no subproblem 2: the file has subproblem 1 only"},
      {"id with letters", problem + " " + report + " 2abc",
       "router-check: subproblem id must be a positive decimal number, got '2abc'"},
      {"both from standard input", "- -",
       "router-check: the problem file and the report cannot both be standard input"},
      // A fault in a line of an input is named as compilers name it.
      {"report not router output", problem + " " + dir / "garbage.txt",
       dir / "garbage.txt" + ":1: expected \"--- Solving subproblem [\""},
      {"problem not readable", dir / "bad_problem.txt" + " " + report,
       dir / "bad_problem.txt" + ":2: expected an integer for the array height"},
      {"problem from standard input", "- " + report + " < " + dir / "bad_problem.txt",
       "<stdin>:2: expected an integer for the array height"},
      {"problem missing", dir / "none.txt" + " " + report,
       "router-check: cannot open '" + dir / "none.txt" + "': No such file or directory"},
      {"report missing", problem + " " + dir / "none.txt",
       "router-check: cannot open '" + dir / "none.txt" + "': No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(run(tool("router-check") + " " + c.args, &out), 2) << c.name;
    EXPECT_EQ(out.rfind(c.message, 0), 0u) << c.name << ": " << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << c.name << ": " << out;
  }
  std::string help;
  EXPECT_EQ(run(tool("router-check") + " --help", &help), 0);
  for (const char* part : {"Usage: router-check problem.txt", "--json", "--allow-waste-transit",
                           "Exit status:", "0  every requested subproblem is solved",
                           "3  the run failed", "4  the report is empty, cut off"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part << " in\n" << help;
  }
  std::string version;
  EXPECT_EQ(run(tool("router-check") + " --version", &version), 0);
  EXPECT_EQ(version.rfind("router-check ", 0), 0u) << version;
}

// Reports that once crashed router-check and router-view, made them abort or grow without end:
// each now ends with the tool's status for an input it cannot read and one line. The inputs are
// generated here, the endless ones by the shell.
TEST(RouterCheckCommand, HostileReportsEndWithOneLine) {
  ScratchDir dir;
  const std::string problem = std::string(ROUTER_SOURCE_DIR) + "/examples/chip.txt";
  write_file(dir / "four_lines.txt",
             "--- Solving subproblem [1] ---\nnet order: [ 1 0 ]\n*** Subproblem [1] solved! ***\n"
             "net[-1]:40\n");
  write_file(dir / "deep.json",
             "{\"a\":" + std::string(60000, '[') + std::string(60000, ']') + ",\"b\":0}");
  const struct {
    const char* name;
    std::string report;  // the report operand; "-" reads what the prefix pipes in
    std::string prefix;
    std::string message;
  } cases[] = {
      {"four lines naming net -1", dir / "four_lines.txt", "",
       std::string(dir / "four_lines.txt") +
           ":4: net header net[-1] out of sequence (expected net[0])"},
      {"nested 60000 deep", dir / "deep.json", "",
       "the JSON result: nested deeper than the 9 levels of a result"},
      {"yes", "-", "yes | ", "<stdin>:1: expected \"--- Solving subproblem [\""},
      {"/dev/zero", "/dev/zero", "", "/dev/zero:1: longer than 65536 bytes"},
  };
  for (const auto& c : cases) {
    for (const char* tool_name : {"router-check", "router-view"}) {
      std::string out;
      const int status =
          run(c.prefix + "timeout 60 " + tool(tool_name) + " " + problem + " " + c.report, &out);
      EXPECT_EQ(status, std::string(tool_name) == "router-check" ? 2 : 1) << c.name << ": " << out;
      // A fault in a line is named as compilers name it; any other after the tool's name.
      const bool located = c.message.find(".json") == std::string::npos &&
                           c.message.find("JSON") == std::string::npos;
      EXPECT_EQ(out.rfind(located ? c.message : std::string(tool_name) + ": ", 0), 0u)
          << c.name << ": " << out;
      EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
      EXPECT_EQ(out.find('\n'), out.size() - 1) << c.name << ": " << out;
    }
  }
}

// A machine short of memory even for what the readers keep gets a message, not an abort. The
// sanitizers reserve more address space than the limit leaves.
TEST(RouterCheckCommand, OutOfMemoryIsAMessage) {
#ifdef ROUTER_SANITIZE
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
  ScratchDir dir;
  const std::string problem = std::string(ROUTER_SOURCE_DIR) + "/examples/chip.txt";
  write_file(dir / "large.json",
             "{\"format\":\"router-result\",\"x\":\"" + std::string(40 << 20, 'a') + "\"}");
  for (const char* tool_name : {"router-check", "router-view"}) {
    std::string out;
    const bool view = std::string(tool_name) == "router-view";
    const int status = run("ulimit -v 30000; " + tool(tool_name) + " " + problem + " " +
                               dir / "large.json" + (view ? " -o " + dir / "view.html" : ""),
                           &out);
    EXPECT_EQ(status, std::string(tool_name) == "router-check" ? 2 : 1) << out;
    EXPECT_EQ(out, std::string(tool_name) + ": out of memory\n");
  }
}

// A verdict that does not reach its reader must not leave the status that says it did.
TEST(RouterCheckCommand, LostOutputIsAnError) {
  ScratchDir dir;
  Fixture f = main_fixture();
  const std::string problem = dir / "problem.txt";
  write_file(problem, chip_file_text(*f.chip));
  const std::string report = dir / "report.txt";
  write_file(report, report_text(*f.chip, f.paths));
  const std::string err = dir / "err.txt";
  for (const char* json : {"", " --json"}) {
    const std::string command = tool("router-check") + " " + problem + " " + report + json;
    struct Case {
      const char* name;
      std::string redirection;  // "" for a pipe whose reader is gone, with SIGPIPE ignored
    };
    const Case cases[] = {
        {"full disk", " >/dev/full"}, {"closed standard output", " >&-"}, {"reader gone", ""}};
    for (const Case& c : cases) {
      int status = -1;
      if (c.redirection.empty()) {
        status = run_into_closed_pipe(command, err);
      } else {
        const int raw = system((command + c.redirection + " 2>'" + err + "'").c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      }
      EXPECT_EQ(status, 2) << c.name << json;
      const std::string message = file_text(err);
      EXPECT_EQ(message.rfind("router-check: write error on standard output: ", 0), 0u)
          << c.name << json << ": " << message;
      EXPECT_EQ(message.find('\n'), message.size() - 1) << c.name << json << ": " << message;
    }
  }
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
