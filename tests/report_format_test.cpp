// The report's line formats: every kind parses back into what was written, and whole runs of
// the router read back through the companions' report reader into the paths, line values and
// outcome the router holds.
#include "report_format.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Router.h"
#include "parser.h"
#include "report.h"
#include "test_support.h"

namespace {

// Splits text at newlines and drops them. A final newline adds no empty entry, a blank line in the
// middle is kept, and empty text gives no lines: "a\n\nb\n" becomes "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives the writer's exact output for one line, its closing newline included, which is why callers
// compare it with the text plus "\n".
std::string written(const ReportLine& line) {
  std::ostringstream os;
  write_report_line(os, line);
  return os.str();
}

// Each row goes from text to a parsed ReportLine and back to text, so a change to either the
// parser or the writer alone shows up here. The lists that some kinds carry are checked separately
// after the loop.
TEST(ReportFormat, EveryKindParsesWhatItsWriterWrote) {
  struct Case {
    const char* text;
    LineKind kind;
    // The numbers expected in the parsed line's a and b, with 0 where the kind puts nothing there.
    // Not every number in a text lands in them: "Find (4,5) at time 17!" gives a = 17 without the
    // cell, and the seed row expects 0 in both.
    int a, b;
  };
  // Tabs and trailing blanks are part of the format: ROW, COL and Act entries each end in a blank,
  // so a row with no entries is just the tag and a tab.
  const Case cases[] = {
      {"--- Solving subproblem [12] ---", LINE_SOLVING, 12, 0},
      {"net order: [ 2 0 1 ]", LINE_NET_ORDER, 0, 0},
      {"net order: [ ]", LINE_NET_ORDER, 0, 0},
      {"** Routing net[3] **", LINE_ROUTING_NET, 3, 0},
      {"\tpin 2:(10,-1)", LINE_PIN, 2, 0},
      {"subnet routing order: <1 0>", LINE_SUBNET_ORDER, 1, 0},
      {"Find (4,5) at time 17!", LINE_FIND, 17, 0},
      {"** ripup net [4] **", LINE_RIPUP, 4, 0},
      {"re-route net [5]", LINE_REROUTE, 5, 0},
      {"*** Subproblem [2] solved! ***", LINE_SOLVED, 2, 0},
      {"net[7]:40", LINE_NET_HEADER, 7, 40},
      {"\t13:(0,15)", LINE_PATH_ENTRY, 13, 0},
      {"[t = 9]", LINE_STEP, 9, 0},
      {"ROW:\t(1=H) (11=L) ", LINE_ROW, 0, 0},
      {"ROW:\t", LINE_ROW, 0, 0},
      {"COL:\t(4=L) ", LINE_COL, 0, 0},
      {"Act:\t(4,1) (4,11) ", LINE_ACT, 0, 0},
      {"Act:\t", LINE_ACT, 0, 0},
      {"heap size exceed", LINE_HEAP_EXCEEDED, 0, 0},
      {"Too much conflict", LINE_TOO_MUCH_CONFLICT, 0, 0},
      {"Too much conflict by net [6]", LINE_CONFLICT_BY_NET, 6, 0},
      {"Give up: time left=4, remaining MHT=9", LINE_GIVE_UP, 4, 9},
      {"** Warning: route net[1] failed, try ripup-reroute **", LINE_RIPUP_WARNING, 1, 0},
      {"** Warning: rip-up limit of 60 reached **", LINE_RIPUP_LIMIT, 60, 0},
      {"Error: route failed!", LINE_ROUTE_FAILED, 0, 0},
      {"*** Subproblem [4] failed! ***", LINE_FAILED, 4, 0},
      {"Error: subproblem 4 failed: net a_b (net[1]) not routed: why", LINE_SUBPROBLEM_FAILED, 4,
       0},
      {"solved 26 of 28 subproblems", LINE_SUMMARY, 26, 28},
      {"solved 0 of 1 subproblem", LINE_SUMMARY, 0, 1},
      {"solved 2 of 3 subproblems; try --quality 8", LINE_SUMMARY, 2, 3},
      {"quality: subproblem 2: candidate 3 won", LINE_QUALITY, 2, 0},
      {"time limit: subproblem 5: stopped after 2 s", LINE_TIME_LIMIT, 5, 0},
      {"seed: 1712345678 (the calendar time)", LINE_SEED, 0, 0},
      {"progress: 3/10 subproblems", LINE_PROGRESS, 0, 0},
  };
  // Indexed by kind, so the kinds must run from 0 to NUM_LINE_KINDS - 1 without gaps.
  bool seen[NUM_LINE_KINDS] = {};
  for (const Case& c : cases) {
    ReportLine line;
    // Asserts rather than expects, because the checks below read fields that mean nothing after a
    // failed parse.
    ASSERT_TRUE(parse_report_line(c.text, &line)) << c.text;
    EXPECT_EQ(line.kind, c.kind) << c.text;
    EXPECT_EQ(line.a, c.a) << c.text;
    EXPECT_EQ(line.b, c.b) << c.text;
    // The comparison is byte for byte, so a free tail such as "; try --quality 8" or "(the
    // calendar time)" has to survive in the parsed line although a and b do not hold it.
    EXPECT_EQ(written(line), std::string(c.text) + "\n") << c.text;
    // The order of the enumeration carries meaning: kinds from LINE_HEAP_EXCEEDED on belong to
    // standard error, those before it to the report. A new kind has to be placed on its proper
    // side.
    EXPECT_EQ(is_diagnostic_line(line.kind), line.kind >= LINE_HEAP_EXCEEDED) << c.text;
    seen[line.kind] = true;
  }
  // Makes the table complete: a kind added to the enumeration without a row above fails here.
  for (int k = 0; k < NUM_LINE_KINDS; ++k) EXPECT_TRUE(seen[k]) << "kind " << k << " untested";

  // The kinds with lists, checked by content and order, since the round trip alone would also pass
  // if the parser merely kept the raw text. "(1=H) (11=L) " must become the pairs 1, H and 11, L.
  ReportLine row;
  ASSERT_TRUE(parse_report_line("ROW:\t(1=H) (11=L) ", &row));
  EXPECT_EQ(row.values, (std::vector<std::pair<int, COLOR>>{{1, H}, {11, L}}));
  ReportLine act;
  ASSERT_TRUE(parse_report_line("Act:\t(4,1) (4,11) ", &act));
  EXPECT_EQ(act.cells, (std::vector<Point>{Point(4, 1), Point(4, 11)}));
  ReportLine order;
  ASSERT_TRUE(parse_report_line("net order: [ 2 0 1 ]", &order));
  EXPECT_EQ(order.order, (std::vector<int>{2, 0, 1}));
}

// Near misses of real lines: a blank too many or too few, a missing bracket, a letter for a
// number, an empty tail. The noun must also agree with the total, so "1 of 2 subproblem" and "1 of
// 1 subproblems" are both refused.
TEST(ReportFormat, OtherTextIsNotALine) {
  for (const char* text : {"",
                           "--- Solving subproblem [x] ---",
                           "net order: [ 1 2",
                           "net order: [ 1 2]",
                           "net[1]:",
                           "\t3:(1,2) ",
                           "\t3:(1 2)",
                           "ROW:\t(1=X) ",
                           "ROW:\t(1=H)",
                           "Act:\t(1,2)",
                           "Find (1,2) at time 3",
                           "[t = 2] ",
                           "Too much conflict by net []",
                           "heap size exceed ",
                           "net[1]:99999999",
                           "** ripup net [1]**",
                           "Error: route failed",
                           "solved 1 of 2 subproblem",
                           "solved 1 of 1 subproblems",
                           "solved 1 of 2 subproblems;",
                           "solved 1 of 2 subproblems; ",
                           "solved 1 of 2 subproblems, try",
                           "time limit: subproblem x: stopped",
                           "Error: subproblem 2 failed:"}) {
    ReportLine line;
    EXPECT_FALSE(parse_report_line(text, &line)) << "'" << text << "'";
  }
}

// A problem the router solves (or fails), captured; every line it wrote must be a line of the
// format that writes back to itself, and the report reader must see what the router held.
struct Captured {
  std::unique_ptr<Router> router;
  // One result for each subproblem tried, in order of id. If the run failed, the unsolved one is
  // the last.
  std::vector<RouteResult> results;
  bool failed = false;
  std::string out;
  std::string err;
};

// Reads the problem text and solves its subproblems in order with a fixed seed. The chip, the seed
// and the streams are all set before the first solve, so that the whole run depends on them and
// all its lines are captured.
Captured run(const std::string& problem, unsigned seed) {
  Captured c;
  c.router.reset(new Router());
  std::unique_ptr<Chip> chip(new Chip());
  // Opens the string's own bytes as a file, since read_problem takes a FILE. The cast only
  // satisfies the signature: mode "r" does not write to the buffer.
  FILE* file = fmemopen(const_cast<char*>(problem.data()), problem.size(), "r");
  std::string err;
  EXPECT_TRUE(read_problem(file, chip.get(), &err)) << err;
  fclose(file);
  c.router->set_chip(*chip);
  c.router->seed_random(seed);
  std::ostringstream out;
  std::ostringstream diagnostics;
  c.router->set_streams(&out, &diagnostics);
  // Subproblem ids start at 1. The loop ends at the first one not solved, so later ones leave
  // neither results nor lines.
  for (int id = 1; id <= c.router->chip.num_subproblems; ++id) {
    c.results.push_back(c.router->solve_subproblem(id));
    if (!c.results.back().solved) {
      c.failed = true;
      break;
    }
  }
  c.out = out.str();
  c.err = diagnostics.str();
  return c;
}

// Checks a run twice: line by line against the format, then as a whole through read_report against
// the RouteResult that the router returned.
TEST(ReportFormat, WholeReportsReadBackAsTheRouterHeldThem) {
  struct Case {
    const char* name;
    Board board;
    bool solves;
  };
  // Every board has one subproblem. In the last, the net spans 7 + 2 = 9 cells while the time
  // given is 4, so it has to fail; the board without nets still has to give its full number of
  // steps.
  const Case cases[] = {
      {"two- and three-pin nets",
       {16,
        16,
        40,
        Point(15, 0),
        {{6, 6, 8, 9}},
        {{Point(0, 0), Point(12, 3)}, {Point(2, 14), Point(4, 10), Point(10, 12)}}},
       true},
      {"a net and a three-pin net ending on the reservoir",
       {10,
        10,
        20,
        Point(3, 5),
        {},
        {{Point(0, 0), Point(8, 8), Point(3, 5)}, {Point(9, 0), Point(9, 3)}}},
       true},
      {"no nets: every step empty", {6, 5, 3, Point(5, 4), {}, {}}, true},
      {"a net that cannot reach its target in time",
       {8, 6, 4, Point(7, 0), {}, {{Point(0, 3), Point(7, 5)}}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Captured got = run(problem_text(c.board), 1);
    EXPECT_EQ(got.failed, !c.solves);
    // Every line of standard output must parse, be of a report kind and write back unchanged.
    for (const std::string& text : lines_of(got.out)) {
      ReportLine line;
      ASSERT_TRUE(parse_report_line(text, &line)) << "'" << text << "'";
      EXPECT_FALSE(is_diagnostic_line(line.kind)) << text;
      EXPECT_EQ(written(line), text + "\n");
    }
    for (const std::string& text : lines_of(got.err)) {
      ReportLine line;
      ASSERT_TRUE(parse_report_line(text, &line)) << "'" << text << "'";
      EXPECT_TRUE(is_diagnostic_line(line.kind)) << text;
    }

    // The command line ends a failed run with this line on standard error.
    std::istringstream in(got.out + got.err + (got.failed ? "Error: route failed!\n" : ""));
    Report report;
    std::string error;
    // The reader gets one stream, standard output followed by standard error, and a chip parsed
    // afresh from the same text.
    ASSERT_TRUE(read_report(in, *chip_of(problem_text(c.board)), &report, &error)) << error;
    EXPECT_EQ(report.route_failed, got.failed);
    ASSERT_EQ(report.subproblems.size(), 1u);
    const ReportSubproblem& sub = report.subproblems[0];
    const RouteResult& result = got.results[0];
    EXPECT_EQ(sub.solved, result.solved);
    // For an unsolved subproblem only the verdict is compared; there are no finished routes to set
    // against the report.
    if (!result.solved) continue;
    // The paths as printed: each merge record over the cell read for its droplet.
    Paths printed = sub.paths;
    // The reader keeps the droplet's real cell in its paths, whereas the router's paths hold the
    // recorded cell at the merge step. Putting the recorded cells into a copy makes the two
    // comparable.
    for (const MergeRecord& m : sub.merge_records) printed[m.net][m.subnet][m.step] = m.recorded;
    ASSERT_EQ(printed.size(), result.net_routes.size());
    for (size_t i = 0; i < printed.size(); ++i) {
      const NetRoute& route = result.net_routes[i];
      // A net has one droplet path fewer than pins: one for two pins, two for three.
      ASSERT_EQ(printed[i].size(), static_cast<size_t>(route.num_pins - 1));
      for (size_t j = 0; j < printed[i].size(); ++j) EXPECT_EQ(printed[i][j], route.paths[j]);
    }
    ASSERT_EQ(sub.steps.size(), static_cast<size_t>(result.T));
    // Steps count from 1 but the vectors from 0, so step t is entry t - 1 on both sides.
    for (int t = 1; t <= result.T; ++t) {
      const ReportStep& step = sub.steps[t - 1];
      EXPECT_EQ(step.act, result.actuated[t - 1]) << "step " << t;
      // The report lists lines as pairs of index and value, so each is looked up by its index in
      // the router's colors for that step.
      for (const auto& row : step.rows) EXPECT_EQ(row.second, result.row_colors[t - 1][row.first]);
      for (const auto& col : step.cols) EXPECT_EQ(col.second, result.col_colors[t - 1][col.first]);
    }
  }
}

}  // namespace
