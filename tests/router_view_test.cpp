// router-view: escaping of input text, the page's data, the command line's failures, and the
// BioGram files checked against the format's grammar rules and against the report.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "output_file.h"
#include "parser.h"
#include "report.h"
#include "result_json.h"
#include "runner.h"
#include "test_support.h"
#include "view.h"

namespace fs = std::filesystem;

namespace {

// ROUTER_SOURCE_DIR has to expand to a string literal, because some tests below join it to a path
// by literal concatenation. The fixtures are then found whatever directory the tests are started
// from.
const std::string SOURCE = ROUTER_SOURCE_DIR;
const std::string FIXTURES = SOURCE + "/tests/view";

// Takes the directory of ROUTER_BINARY and puts router-view in it, so both programs have to be
// built side by side. The BioGram tests find router-gen the same way.
std::string view_binary() {
  return (fs::path(ROUTER_BINARY).parent_path() / "router-view").string();
}

// The caller owns the returned Chip, which some tests change before use. The stream is needed only
// while parse() runs and is closed here.
std::unique_ptr<Chip> read_chip(const std::string& path) {
  FILE* file = fopen(path.c_str(), "r");
  EXPECT_NE(file, nullptr) << path;
  std::unique_ptr<Chip> chip(new Chip());
  parse(file, chip.get());
  fclose(file);
  return chip;
}

// Returns a value, so it cannot use the ASSERT_ macros, which need a void function. A report that
// does not read is recorded as a failure and the test goes on with what was filled in.
Report read_report_file(const Chip& chip, const std::string& path) {
  std::ifstream in(path);
  Report report;
  std::string error;
  EXPECT_TRUE(read_report(in, chip, &report, &error)) << path << ": " << error;
  return report;
}

// A scratch directory of its own per test.
class TempDir {
 public:
  // Must run inside a test, because current_test_info() is null outside one. Suite, test name and
  // process id make the name, for example router_view_test_Page_LargeRoutingStaysSmall_1234, so
  // test processes running side by side keep apart. Two objects alive in the same test would share
  // one directory, and the second would empty it.
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ =
        fs::temp_directory_path() / ("router_view_test_" + std::string(info->test_suite_name()) +
                                     "_" + info->name() + "_" + std::to_string(getpid()));
    // Process ids come round again, so a directory of the same name may be left from a run that
    // was killed. Tests that list the directory's files need it to start empty.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // The directory goes with the object, also when an ASSERT_ leaves the test early. A copy would
  // delete it a second time and too soon, which is why the helpers take a TempDir by const
  // reference.
  ~TempDir() { fs::remove_all(path_); }
  // Division binds tighter than addition, so dir / "a.txt" + "'" appends the quote to the finished
  // path. An empty name gives the directory itself with a trailing slash.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// What one run left behind: both streams in full, read back from the files they were redirected
// to.
struct RunResult {
  // The exit status, or -1 when the command did not exit normally, so that a crash matches no
  // expected status.
  int status;
  std::string out;
  std::string err;
};

// Runs router-view through the shell and waits for it. The args go into the command line as they
// are, so callers quote each path themselves. The files stdout.txt and stderr.txt in dir are
// overwritten by each run, so their text is read into the result before the next one. They also
// count as entries of dir, which matters to a test that lists it.
RunResult run_view(const TempDir& dir, const std::string& args,
                   const std::string& stdin_file = "") {
  const std::string out = dir / "stdout.txt";
  const std::string err = dir / "stderr.txt";
  std::string command = "'" + view_binary() + "' " + args + " >'" + out + "' 2>'" + err + "'";
  // Without a file, standard input is /dev/null, so a run that reads from "-" meets the end of its
  // input at once and does not wait on a terminal.
  command += stdin_file.empty() ? " </dev/null" : " <'" + stdin_file + "'";
  // std::system returns a wait status and not the exit code. WIFEXITED has to be asked before
  // WEXITSTATUS means anything.
  const int raw = std::system(command.c_str());
  RunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, file_text(out), file_text(err)};
  return result;
}

// Single quotes keep spaces and other special characters from the shell. This holds for paths that
// contain no single quote themselves.
std::string quoted(const std::string& path) {
  return "'" + path + "'";
}

// ---- escaping ----

TEST(Escaping, JsonTextCannotLeaveItsStringOrScript) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;  // the JSON string, quotes included
  };
  const Case cases[] = {
      {"plain", "alpha_1", "\"alpha_1\""},
      {"script end", "</script>", "\"\\u003c/script\\u003e\""},
      {"comment open", "<!--", "\"\\u003c!--\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"ampersand", "a&amp;b", "\"a\\u0026amp;b\""},
      {"control characters", std::string("a\nb\tc\x01", 6), "\"a\\nb\\tc\\u0001\""},
      {"valid UTF-8 kept", "t\xC3\xA9", "\"t\xC3\xA9\""},
      {"four-byte UTF-8 kept", "\xF0\x9F\x92\xA7", "\"\xF0\x9F\x92\xA7\""},
      {"stray continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"truncated sequence", "a\xC3", "\"a\xEF\xBF\xBD\""},
      {"line separator", "\xE2\x80\xA8", "\"\\u2028\""},
      {"paragraph separator", "\xE2\x80\xA9", "\"\\u2029\""},
  };
  // The case name goes into the message because a loop would otherwise not tell which row failed.
  for (const Case& c : cases) EXPECT_EQ(script_json(c.in), c.want) << c.name;
  // Invalid bytes anywhere leave the whole text readable: one replacement each, nothing lost.
  const std::string mixed = script_json({{"name", "\xC0\xAF<b>\xED\xA0\x80"}});
  // The name holds an overlong sequence before the tag and an encoded surrogate after it. Neither
  // may make the escaper skip the tag between them.
  EXPECT_EQ(mixed.find('<'), std::string::npos) << mixed;
  EXPECT_NE(mixed.find("\\u003cb\\u003e"), std::string::npos) << mixed;
  // rfind with position 0 can match only at the very start, so this is a prefix test. The same
  // form is used for messages and pages further down.
  EXPECT_EQ(mixed.rfind("{\"name\":\"", 0), 0u) << mixed;
}

// Each character is replaced once: the ampersand of a new &lt; must not be escaped again into
// &amp;lt;. Both kinds of quotes are covered too, so the text also fits inside an attribute value.
TEST(Escaping, HtmlText) {
  EXPECT_EQ(html_escape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
  EXPECT_EQ(html_escape("chip.txt"), "chip.txt");
}

// ---- merge step of a three-pin net ----

TEST(MergeStep, FirstStepOfTheCommonTail) {
  // Four distinct cells are enough, since the cases depend only on which steps have equal cells
  // and not on how far apart the cells are.
  const Point a(1, 1), b(2, 1), c(3, 1), d(2, 2);
  struct Case {
    const char* name;
    std::vector<Point> first, second;
    int want;
  };
  // The result is the first index from which both paths stay on the same cells through the last
  // step they share, or -1. In the first case indexes 0 and 1 differ (a/d, b/d) and 2, 3 and 4
  // agree, so it is 2. Meeting in the middle and parting again gives -1. With paths of three and
  // two cells only indexes 0 and 1 are compared, and the match at 1 counts although the longer
  // path goes on.
  const Case cases[] = {
      {"merge record one step before the arrival", {a, b, b, c, c}, {d, d, b, c, c}, 2},
      {"never on one cell", {a, a, a}, {c, c, c}, -1},
      {"together at the end only", {a, b, c}, {d, d, c}, 2},
      {"together from the start", {b, b}, {b, b}, 0},
      {"apart again at the end", {a, b, a}, {c, b, c}, -1},
      {"shorter path into the reservoir", {a, b, c}, {d, b}, 1},
      {"an empty path", {}, {a}, -1},
  };
  for (const Case& c2 : cases) EXPECT_EQ(merge_step(c2.first, c2.second), c2.want) << c2.name;
}

// ---- report against problem ----

TEST(ReportMismatch, NamesWhatDoesNotFit) {
  const auto chip = read_chip(SOURCE + "/examples/chip.txt");
  const Report good = read_report_file(*chip, FIXTURES + "/chip_hand.report");
  // The unchanged report has to fit first. Only then does a message below come from the mutation
  // and not from the fixture.
  ASSERT_EQ(report_mismatch(*chip, good), "");

  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*mutate)(Report*);
    const char* want;  // part of the message
  };
  // Ids count from 1, so with one subproblem both 0 and 2 are out of range. The fixture has T =
  // 40: dropping one step block leaves 39, a time bound of 41 differs by one, and one more cell on
  // a path that already has its 41 positions makes it too long.
  const Case cases[] = {
      {"id beyond the file", [](Report* r) { r->subproblems[0].id = 2; }, "has 1 subproblem"},
      {"id zero", [](Report* r) { r->subproblems[0].id = 0; }, "has 1 subproblem"},
      {"same id twice", [](Report* r) { r->subproblems.push_back(r->subproblems[0]); }, "twice"},
      {"a net missing", [](Report* r) { r->subproblems[0].paths.pop_back(); }, "1 net(s)"},
      {"a subnet missing", [](Report* r) { r->subproblems[0].paths[1].pop_back(); },
       "net 1: the report has 1 path(s), the net needs 2"},
      {"an extra subnet",
       [](Report* r) { r->subproblems[0].paths[0].push_back(r->subproblems[0].paths[0][0]); },
       "net 0: the report has 2 path(s)"},
      {"a path beyond T", [](Report* r) { r->subproblems[0].paths[0][0].push_back(Point(12, 3)); },
       "longer than"},
      {"another time bound", [](Report* r) { r->subproblems[0].time_bound = 41; }, "time bound 41"},
      {"a step block missing", [](Report* r) { r->subproblems[0].steps.pop_back(); },
       "39 step block(s)"},
  };
  for (const Case& c : cases) {
    // Each case works on a fresh copy, so the mutations do not add up.
    Report report = good;
    c.mutate(&report);
    const std::string why = report_mismatch(*chip, report);
    EXPECT_NE(why.find(c.want), std::string::npos) << c.name << ": " << why;
  }
}

// The second subproblem of this fixture is marked unsolved. Checking its paths against the nets
// would report every net as missing, so a mismatch check has to pass over it.
TEST(ReportMismatch, UnsolvedSubproblemNeedsNoPaths) {
  const auto chip = read_chip(FIXTURES + "/names.txt");
  const Report report = read_report_file(*chip, FIXTURES + "/names.report");
  ASSERT_EQ(report.subproblems.size(), 2u);
  // Guards the fixture: if this subproblem were solved, the empty message below would show nothing
  // about unsolved ones.
  EXPECT_FALSE(report.subproblems[1].solved);
  EXPECT_EQ(report_mismatch(*chip, report), "");
}

// ---- the page ----

// The JSON between the data script's tags.
std::string page_data(const std::string& page) {
  // The opening tag is matched letter by letter, so a change of its attributes in the page
  // template has to be made here as well.
  const std::string open = "<script id=\"router-data\" type=\"application/json\">";
  const size_t from = page.find(open);
  EXPECT_NE(from, std::string::npos);
  const size_t start = from + open.size();
  // Takes the first end tag after the opening one, just as a browser would. If a name could close
  // the script, the data returned here would be cut short at that point.
  const size_t end = page.find("</script>", start);
  EXPECT_NE(end, std::string::npos);
  return page.substr(start, end - start);
}

// The fixture uses names made of markup and quotes for a net, a pin and a block, and the file name
// passed in carries the five special HTML characters. One page thus shows both kinds of escaping:
// JSON in the data script and HTML entities in the title.
TEST(Page, InputNamesStayInsideTheirStrings) {
  const auto chip = read_chip(FIXTURES + "/names.txt");
  const Report report = read_report_file(*chip, FIXTURES + "/names.report");
  std::ostringstream out;
  write_view_html(out, *chip, report, "a<b>&\"'.txt");
  const std::string page = out.str();
  const std::string data = page_data(page);
  // The whole data block is searched, not just the known names, so a field that is written without
  // escaping shows up too.
  EXPECT_EQ(data.find('<'), std::string::npos) << "markup could start inside the data";
  EXPECT_EQ(data.find('>'), std::string::npos);
  EXPECT_NE(data.find("\"\\u003c/script\\u003e\\u003cimg/src=x/onerror=1\\u003e\""),
            std::string::npos);
  EXPECT_NE(data.find("\"p\\\"1\""), std::string::npos);
  EXPECT_NE(data.find("\"blk\\u003c1\\u003e\""), std::string::npos);
  EXPECT_NE(page.find("<title>router-view: a&lt;b&gt;&amp;&quot;&#39;.txt</title>"),
            std::string::npos);
  EXPECT_EQ(page.find("@@"), std::string::npos) << "a template mark was left";
  // Exactly the two scripts of the template: the data and the code.
  size_t scripts = 0;
  // Counting opening tags over the whole page catches a script that got in anywhere, not only
  // within the data. The search goes on one character after each hit, so it ends.
  for (size_t at = page.find("<script"); at != std::string::npos;
       at = page.find("<script", at + 1)) {
    scripts++;
  }
  EXPECT_EQ(scripts, 2u);
  // The first such address after the body starts has to be the SVG namespace. That is only a name
  // for the element type, and a browser does not fetch it.
  EXPECT_EQ(page.find("http://", page.find("<body")), page.find("http://www.w3.org/2000/svg"))
      << "the page must not reach for anything on the network";
}

TEST(Page, FailedRunAndItsSubproblems) {
  const auto chip = read_chip(FIXTURES + "/names.txt");
  const Report report = read_report_file(*chip, FIXTURES + "/names.report");
  const std::string data = view_json(*chip, report, "names.txt");
  // The run as a whole failed at subproblem 2, and that is told by these two fields. The failed
  // flag of a single subproblem and the failed_ids list stay unset here; the keep-going test below
  // shows them filled.
  EXPECT_NE(data.find("\"failed\":true,\"failed_id\":2"), std::string::npos) << data.substr(0, 200);
  EXPECT_NE(data.find("{\"id\":1,\"solved\":true,\"failed\":false,\"ripups\":0"),
            std::string::npos);
  EXPECT_NE(data.find("{\"id\":2,\"solved\":false,\"failed\":false,\"ripups\":0"),
            std::string::npos);
  EXPECT_NE(data.find("\"failed_ids\":[]"), std::string::npos);
  // The droplet into the waste reservoir: nine moves right, then gone.
  EXPECT_NE(data.find("\"paths\":[[0,0,\"R9\"]]"), std::string::npos);
  // An unsolved subproblem must not make the solved one count as breaking a rule.
  EXPECT_NE(data.find("\"violation_count\":0"), std::string::npos);
}

// A run that went on past failed subproblems (router --keep-going) names each of them.
TEST(Page, KeepGoingRunNamesEveryFailedSubproblem) {
  // Uses the saved output of an end-to-end case, so the page is checked against text in the
  // router's own form without running the router here.
  const auto chip = read_chip(ROUTER_SOURCE_DIR "/tests/e2e/keep_going/three.txt");
  std::istringstream in(file_text(ROUTER_SOURCE_DIR "/tests/e2e/keep_going/stdout"));
  Report report;
  std::string error;
  ASSERT_TRUE(read_report(in, *chip, &report, &error)) << error;
  const std::string data = view_json(*chip, report, "three.txt");
  EXPECT_NE(data.find("\"failed_ids\":[2]"), std::string::npos) << data.substr(0, 300);
  // Subproblem 3 comes after the failed one and is solved, so the run reached its end and does not
  // count as cut off.
  EXPECT_NE(data.find("\"cut_off\":false"), std::string::npos);
  EXPECT_NE(data.find("{\"id\":2,\"solved\":false,\"failed\":true"), std::string::npos);
  EXPECT_NE(data.find("{\"id\":3,\"solved\":true,\"failed\":false"), std::string::npos);
}

// The router's standard output, then its standard error, as one report (the readers take the
// failure lines wherever they stand).
Report report_of_case(const Chip& chip, const std::string& e2e_case) {
  // The directory of an end-to-end case holds both streams as separate files. The reasons for a
  // failure are on standard error, so a report built from standard output alone would lack them.
  const std::string dir = SOURCE + "/tests/e2e/" + e2e_case;
  std::istringstream in(file_text(dir + "/stdout") + file_text(dir + "/stderr"));
  Report report;
  std::string error;
  EXPECT_TRUE(read_report(in, chip, &report, &error)) << e2e_case << ": " << error;
  return report;
}

// A subproblem that was not solved names the net that failed and how its routing ended, from
// the text report with standard error mixed in and from the JSON result alike, and the page
// gives router's advice where the quality mode may help.
TEST(Page, FailedSubproblemNamesItsNetWhyAndTheHint) {
  const auto hopeless = read_chip(SOURCE + "/tests/runner/one_hopeless.txt");
  // Ends right after the hint's key, so each check below can append the hint it expects and test
  // reason and advice in a single search.
  const std::string limit_reached =
      "\"failure\":\"net net1 (net[1]) not routed: its search tried every reachable state; the "
      "rip-up limit was reached\",\"hint\":";
  const std::string text = view_json(
      *hopeless, read_report_file(*hopeless, FIXTURES + "/hopeless.report"), "one_hopeless.txt");
  EXPECT_NE(text.find(limit_reached + "\"try router --quality 8\""), std::string::npos) << text;
  // The JSON result is made here by the runner itself. Quality 1 gives the same reason and advice
  // as the text report; a run that already used the quality mode gets the reason without the
  // advice to try it.
  for (int quality : {1, 2}) {
    RunRequest request;
    request.keep_going = true;
    request.effort = 1;
    request.json = true;
    // A fixed seed and effort make the search end the same way each time, since the test compares
    // the exact wording of the failure.
    request.seed = 1;
    request.quality = quality;
    std::ostringstream out;
    std::ostringstream err;
    run_request(*hopeless, {2}, request, out, err);
    std::istringstream in(out.str());
    Report report;
    std::string error;
    // The input is JSON this time, so the reader that takes either form is used and not the one
    // for text reports.
    ASSERT_TRUE(read_any_report(in, *hopeless, &report, &error)) << error;
    const std::string data = view_json(*hopeless, report, "one_hopeless.txt");
    // Candidate 1 of the quality mode fails the same way here.
    EXPECT_NE(data.find(limit_reached + (quality == 1 ? "\"try router --quality 8\"" : "\"\"")),
              std::string::npos)
        << quality << ": " << data.substr(0, 400);
  }
  // The first net of the order failing alone: no candidate routes it better, no hint.
  const auto three = read_chip(SOURCE + "/tests/e2e/keep_going/three.txt");
  // Only the end of the reason differs from the case above: the net gave up with 16 steps left
  // against 22 remaining, and no other net stood in its way. The numbers must reach the page
  // unchanged, followed by an empty hint.
  EXPECT_NE(view_json(*three, report_of_case(*three, "keep_going"), "three.txt")
                .find("\"failure\":\"net too_far (net[0]) not routed: Give up: time left=16, "
                      "remaining MHT=22; no net is routed before it\",\"hint\":\"\""),
            std::string::npos);
  // A run that ended with "Error: route failed!": the diagnostics before it tell the same.
  const auto failed = read_chip(SOURCE + "/tests/e2e/route_failed/fail.txt");
  const Report fatal = report_of_case(*failed, "route_failed");
  EXPECT_NE(view_json(*failed, fatal, "fail.txt")
                .find("not routed: Give up: time left=4, remaining MHT=9; no net is routed "
                      "before it\",\"hint\":\"\""),
            std::string::npos);
  const auto cycle = read_chip(SOURCE + "/tests/e2e/regress_ripup_limit/cycle.txt");
  // Only the net's index and the start of the reason are compared, so this case does not depend on
  // how the search words its end.
  EXPECT_NE(view_json(*cycle, report_of_case(*cycle, "regress_ripup_limit"), "cycle.txt")
                .find("(net[2]) not routed: "),
            std::string::npos);
  // Without standard error the report does not say: nothing is made up.
  const std::string bare = view_json(
      *failed, read_report_file(*failed, SOURCE + "/tests/e2e/route_failed/stdout"), "fail.txt");
  EXPECT_NE(bare.find("\"failure\":\"\",\"hint\":\"\""), std::string::npos) << bare;
}

TEST(Page, PathsShowWhereDropletsReallyAre) {
  // Runs are written once with their length. Net 1's droplet from pin 1 is routed first; the
  // report records it on its partner's cell (10,13) at step 32, one step before the partner
  // arrives, while it waited on the target (10,12): the page shows the wait.
  const auto chip = read_chip(SOURCE + "/examples/chip.txt");
  const Report report = read_report_file(*chip, FIXTURES + "/chip_hand.report");
  const std::string data = view_json(*chip, report, "chip.txt");
  const ReportSubproblem& sub = report.subproblems[0];
  // Pins down the fixture before the page is checked: exactly one merge record, for net 1, subnet
  // 1, step 32. If the fixture changed, the failure would show here and not in the encoded paths.
  ASSERT_EQ(sub.merge_records.size(), 1u);
  const MergeRecord& record = sub.merge_records[0];
  ASSERT_EQ(std::vector<int>({record.net, record.subnet, record.step}),
            std::vector<int>({1, 1, 32}));
  ASSERT_EQ(record.recorded, Point(10, 13));
  // The report's first path has been given its real cell back by the reader or still carries the
  // record, and the two lines tell which: subnet 0 is on (10,13) and subnet 1 on its target
  // (10,12), one cell away. The droplets are therefore not yet together at step 32.
  ASSERT_EQ(sub.paths[1][0][32], Point(10, 13));
  EXPECT_EQ(sub.paths[1][1][32], Point(10, 12));
  // 15 waits, 6 right, 2 up onto the target, and waits there to the end.
  EXPECT_NE(data.find("[4,10,\".15R6U2.17\"]"), std::string::npos) << data;
  // They join when the partner arrives.
  EXPECT_NE(data.find("\"merge\":33"), std::string::npos);
  // The page carries the report's own Act: cells only for steps where they differ from what the
  // page works out, so a report that agrees leaves this object empty.
  EXPECT_NE(data.find("\"act_report\":{}"), std::string::npos) << "Act: lines agree here";
  // Steps that are no single move are written as cells.
  const Report broken = read_report_file(*chip, FIXTURES + "/chip_broken.report");
  // The encoding starts at (0,0). R4 reaches (4,0) at step 4, steps 5 and 6 are the cells (5,2)
  // and (6,0), R6 reaches (12,0) at step 12, U3 reaches (12,3) at step 15, and 25 waits fill up
  // the 40 steps. A jump is written as the cell it lands on, so the following moves count from
  // there.
  EXPECT_NE(view_json(*chip, broken, "chip.txt").find("[0,0,\"R4(5,2)(6,0)R6U3.25\"]"),
            std::string::npos);
}

TEST(Page, ActLineThatDisagreesIsShownAsReported) {
  const auto chip = read_chip(SOURCE + "/examples/chip.txt");
  Report report = read_report_file(*chip, FIXTURES + "/chip_hand.report");
  // Steps are stored from index 0 for t = 1, so index 4 is the step the page shows under the key
  // "5".
  report.subproblems[0].steps[4].act = {Point(1, 1)};
  const std::string data = view_json(*chip, report, "chip.txt");
  EXPECT_NE(data.find("\"act_report\":{\"5\":[[1,1]]}"), std::string::npos);
  // The changed Act: line also breaks a rule, so the count of zero seen for the untouched fixture
  // must be gone.
  EXPECT_EQ(data.find("\"violation_count\":0"), std::string::npos) << "router-check sees it too";
}

// A valid routing of a 48 x 48 array with T = 100 in many subproblems: one droplet moves per
// step, rows two apart, so that nothing breaks a rule and the page holds no violation list.
void write_large_case(const std::string& problem, const std::string& report, int subproblems) {
  // Net i stays in row 2i, so 24 nets use rows 0 to 46 of 48. Each needs four steps, and the last
  // one moves in steps 93 to 96, which fits into T = 100. Raising either number needs this sum
  // done again.
  const int nets = 24, T = 100;
  std::ostringstream p, r;
  p << "ARRAY: 48 48\nTIME: 100\nTIMECONSTRAINT: " << T
    << "\nWAT: 47 0\nNUMSUBPROBLEMS: " << subproblems << "\n";
  for (int s = 1; s <= subproblems; s++) {
    // The block covers columns 20 to 30 while the droplets stay in columns 0 to 4, so it never
    // stands in their way.
    p << "BEGIN SUBPROBLEM " << s << "\nNUMBLOCKS: 1\nBLOCK b\n20 20 30 30\nNUMNETS: " << nets
      << "\n";
    r << "--- Solving subproblem [" << s << "] ---\nnet order: [ ";
    for (int i = 0; i < nets; i++) r << i << ' ';
    r << "]\n";
    for (int i = 0; i < nets; i++) {
      p << "NET net_" << i << "\nNUMPINS: 2\nPIN s" << i << "\n0 " << 2 * i << "\nPIN d" << i
        << "\n4 " << 2 * i << "\n";
    }
    p << "END SUBPROBLEM " << s << "\n";
    r << "*** Subproblem [" << s << "] solved! ***\n";
    for (int i = 0; i < nets; i++) {
      r << "net[" << i << "]:" << T << "\n";
      for (int t = 0; t <= T; t++) {
        // Net i waits for 4i steps, moves right for four and then rests on its target. For net 2
        // that gives 0 up to t = 8, 1 at t = 9 and 4 from t = 12 on.
        const int moved = std::min(4, std::max(0, t - 4 * i));
        r << '\t' << t << ":(" << moved << ',' << 2 * i << ")\n";
      }
    }
    for (int t = 1; t <= T; t++) {
      r << "[t = " << t << "]\n";
      // The step's electrodes have to agree with the positions written above. At t = 9 this gives
      // net 2 and x = 1, the cell that droplet enters in that step. From t = 97 on i is 24, no net
      // is left to move, and the lines are written empty.
      const int i = (t - 1) / 4;
      if (i < nets) {
        const int x = (t - 1) % 4 + 1;
        // One row is driven high and one column low, so the cell where they cross is the only one
        // on the Act: line.
        r << "ROW:\t(" << 2 * i << "=H) \nCOL:\t(" << x << "=L) \nAct:\t(" << x << ',' << 2 * i
          << ") \n";
      } else {
        r << "ROW:\t\nCOL:\t\nAct:\t\n";
      }
    }
  }
  write_file(problem, p.str());
  write_file(report, r.str());
}

TEST(Page, LargeRoutingStaysSmall) {
  TempDir dir;
  write_large_case(dir / "large.txt", dir / "large.report", 30);
  const RunResult run =
      run_view(dir, quoted(dir / "large.txt") + " " + quoted(dir / "large.report") + " -o " +
                        quoted(dir / "large.html"));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = file_text(dir / "large.html");
  int valid = 0;
  // Each subproblem has its own count in the data, so 30 hits mean that all 30 are free of
  // violations. A single broken one would bring a violation list with it and spoil the size that
  // is measured below.
  for (size_t at = page.find("\"violation_count\":0,"); at != std::string::npos;
       at = page.find("\"violation_count\":0,", at + 1)) {
    valid++;
  }
  EXPECT_EQ(valid, 30) << "the fixture must break no rule";
  // The case has 30 * 24 * 101 = 72,720 positions. Written as cells of at least five characters
  // they would take 363,600 bytes, more than the limit of 307,200, so the page stays below it only
  // while paths are stored as runs.
  EXPECT_LT(page.size(), 300u * 1024) << "48 x 48, T = 100, 30 subproblems of 24 nets";
}

// ---- command line ----

TEST(CommandLine, BadUseGivesOneLineAndItsStatus) {
  // Each case must exit with its status, write nothing to standard output and give one line on
  // standard error with the expected start.
  TempDir dir;
  const std::string chip = quoted(SOURCE + "/examples/chip.txt");
  const std::string report = quoted(FIXTURES + "/chip_hand.report");
  // Neither file can be read: one is no router output, the other breaks off at the array width.
  // The reports and problems of the other cases come from the fixtures.
  write_file(dir / "garbage.report", "hello\n");
  write_file(dir / "bad.txt", "ARRAY: x\n");
  struct Case {
    const char* name;
    std::string args;
    int status;        // 2 bad usage, 1 an input or output that fails
    std::string want;  // start of the message
  };
  // Bad usage gives 2 and a file that fails gives 1, so a script can tell a wrong call from a bad
  // input. /dev/full can be opened but refuses each write for lack of space, and a directory below
  // chip.txt cannot be made because chip.txt is a regular file.
  const Case cases[] = {
      {"no arguments", "", 2, "router-view: no problem file; usage: router-view problem.txt"},
      {"no report", chip, 2, "router-view: no report; usage: router-view"},
      {"three files", chip + " " + report + " extra", 2, "router-view: unexpected operand 'extra'"},
      {"unknown option", chip + " " + report + " --fast", 2, "router-view: unknown option --fast"},
      {"-o without a file", chip + " " + report + " -o", 2,
       "router-view: --output expects a value"},
      {"-o with an empty name", chip + " " + report + " -o ''", 2,
       "router-view: -o expects a file name"},
      {"--biogram without a directory", chip + " " + report + " --biogram", 2,
       "router-view: --biogram expects a value"},
      {"both from standard input", "- -", 2, "router-view: the problem file and the report"},
      {"problem missing", quoted(dir / "none.txt") + " " + report, 1,
       "router-view: cannot open '" + dir / "none.txt" + "': No such file or directory"},
      {"report missing", chip + " " + quoted(dir / "none.report"), 1,
       "router-view: cannot open '" + dir / "none.report" + "': No such file or directory"},
      // A fault in a line of an input is named as compilers name it.
      {"report not router output", chip + " " + quoted(dir / "garbage.report"), 1,
       dir / "garbage.report" + ":1: expected"},
      {"report of another problem", chip + " " + quoted(FIXTURES + "/names.report"), 1,
       "router-view: report does not fit the problem"},
      {"problem not readable", quoted(dir / "bad.txt") + " " + report, 1, dir / "bad.txt" + ":1: "},
      {"page not writable", chip + " " + report + " -o " + quoted(dir / "no/such/dir/v.html"), 1,
       "router-view: cannot write"},
      {"page on a full disk", chip + " " + report + " -o /dev/full", 1,
       "router-view: cannot write '/dev/full'"},
      {"BioGram directory not creatable",
       chip + " " + report + " --biogram " + quoted(SOURCE + "/examples/chip.txt/sub"), 1,
       "router-view: cannot create directory"},
  };
  for (const Case& c : cases) {
    const RunResult run = run_view(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    ASSERT_FALSE(run.err.empty()) << c.name;
    // The first line break has to be the last character, which means exactly one line that is
    // properly ended.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.name << ": " << run.err;
    EXPECT_EQ(run.err.rfind(c.want, 0), 0u) << c.name << ": " << run.err;
  }
  const RunResult bad_problem = run_view(dir, quoted(dir / "bad.txt") + " " + report);
  // Compared in full here, because the prefix test above would not notice a second wording of the
  // same error on the line.
  EXPECT_EQ(bad_problem.err, dir / "bad.txt" + ":1: expected an integer for the array width\n")
      << "the reader's own message, once";
}

TEST(CommandLine, HelpVersionAndOptionForms) {
  TempDir dir;
  const RunResult help = run_view(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* part : {"Usage: router-view problem.txt report.txt|- [-o view.html|-]", "-o",
                           "--biogram", "Exit status:", "2  bad usage"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part << " in\n" << help.out;
  }
  const RunResult version = run_view(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("router-view ", 0), 0u) << version.out;
  // --opt=value reads like --opt value, and options may come first.
  const RunResult joined =
      run_view(dir, "--output=" + quoted(dir / "v.html") + " --biogram=" + quoted(dir / "bio") +
                        " " + quoted(SOURCE + "/examples/chip.txt") + " " +
                        quoted(FIXTURES + "/chip_hand.report"));
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(file_text(dir / "v.html").rfind("<!DOCTYPE html>", 0), 0u);
  // The name comes from the problem file without its extension and the subproblem's id. The
  // directory did not exist before, so the run has to create it.
  EXPECT_TRUE(fs::exists(dir / "bio/chip_sp1.bio"));
}

// No output replaces an input, however its path is spelt or linked: the page, the BioGram files,
// the report in either form, the problem file read from standard input.
TEST(CommandLine, NoOutputWritesOverAnInput) {
  // Refusing by comparing names would miss most of these cases: the same file is reached through
  // ./ and ../, a symbolic link, a hard link and standard input. After each refused run all inputs
  // must still hold their text.
  TempDir dir;
  const std::string problem_text = file_text(SOURCE + "/examples/chip.txt");
  const std::string report_text = file_text(FIXTURES + "/chip_hand.report");
  write_file(dir / "p.txt", problem_text);
  write_file(dir / "r.txt", report_text);
  fs::create_directories(dir / "sub");
  fs::create_directories(dir / "bio");
  // A copy of the report under the very name that the export of p.txt gives to subproblem 1, so
  // that --biogram aims at the file being read.
  write_file(dir / "bio/p_sp1.bio", report_text);
  fs::create_symlink(dir / "p.txt", dir / "link.html");
  fs::create_hard_link(dir / "r.txt", dir / "hard.html");
  const std::string json_path = dir / "r.json";
  // The report in its JSON form comes from the real router, with a fixed seed. The run must
  // succeed, or the JSON case below would test a broken input and not the refusal.
  ASSERT_EQ(std::system(("ROUTER_SEED=1 '" + std::string(ROUTER_BINARY) + "' --json " +
                         quoted(dir / "p.txt") + " >" + quoted(json_path))
                            .c_str()),
            0);
  const std::string json_text = file_text(json_path);
  const std::string p = quoted(dir / "p.txt");
  const std::string r = quoted(dir / "r.txt");
  const std::string page = "; it would be written over (choose another -o file)";
  struct Case {
    const char* name;
    std::string args;
    // The file given on standard input, or empty for none. In that case the arguments name the
    // input only as "-".
    std::string stdin_file;
    std::string message;
  };
  const Case cases[] = {
      {"-o the problem file", p + " " + r + " -o " + p, "",
       "'" + dir / "p.txt" + "' is the problem file" + page},
      {"-o the report", p + " " + r + " -o " + r, "",
       "'" + dir / "r.txt" + "' is the report" + page},
      {"through ./", p + " " + r + " -o " + quoted(dir / "./p.txt"), "",
       "'" + dir / "./p.txt" + "' is the problem file" + page},
      {"through ../", p + " " + r + " -o " + quoted(dir / "sub/../r.txt"), "",
       "'" + dir / "sub/../r.txt" + "' is the report" + page},
      {"a symbolic link", p + " " + r + " -o " + quoted(dir / "link.html"), "",
       "'" + dir / "link.html" + "' is the problem file" + page},
      {"a hard link", p + " " + r + " -o " + quoted(dir / "hard.html"), "",
       "'" + dir / "hard.html" + "' is the report" + page},
      {"--biogram onto the report",
       p + " " + quoted(dir / "bio/p_sp1.bio") + " --biogram " + quoted(dir / "bio"), "",
       "'" + dir / "bio/p_sp1.bio" +
           "' is the report; it would be written over (choose another --biogram directory)"},
      {"the problem from standard input", "- " + r + " -o " + p, dir / "p.txt",
       "'" + dir / "p.txt" + "' is the problem file" + page},
      {"the JSON result", p + " " + quoted(json_path) + " -o " + quoted(json_path), "",
       "'" + json_path + "' is the report" + page},
  };
  for (const Case& c : cases) {
    const RunResult run = run_view(dir, c.args, c.stdin_file);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.err, "router-view: " + c.message + "\n") << c.name;
    // The cases share one directory, so everything is compared after each of them. An input
    // damaged by one case is then reported under that case's name and not under a later one.
    EXPECT_EQ(file_text(dir / "p.txt"), problem_text) << c.name;
    EXPECT_EQ(file_text(dir / "r.txt"), report_text) << c.name;
    EXPECT_EQ(file_text(dir / "bio/p_sp1.bio"), report_text) << c.name;
    EXPECT_EQ(file_text(json_path), json_text) << c.name;
  }
}

// A write that fails (here: past the file size limit, as on a full disk) leaves the file that
// stood there, or none, and no part of the new one; the message names the reason.
TEST(CommandLine, FailedWriteLeavesNoPartOfTheFile) {
  // The old files are put in place first, so the test sees both what is kept and what is left
  // over. It starts the program without run_view, whose stdout.txt and stderr.txt would add names
  // to the directory listing at the end.
  TempDir dir;
  const std::string chip = quoted(SOURCE + "/examples/chip.txt");
  const std::string report = quoted(FIXTURES + "/chip_hand.report");
  fs::create_directories(dir / "bio");
  write_file(dir / "v.html", "the old page\n");
  write_file(dir / "bio/chip_sp1.bio", "the old export\n");
  const struct {
    const char* name;
    std::string args;
    std::string file;
    std::string old_text;
  } cases[] = {
      {"the page", "-o " + quoted(dir / "v.html"), dir / "v.html", "the old page\n"},
      {"a BioGram file", "--biogram " + quoted(dir / "bio"), dir / "bio/chip_sp1.bio",
       "the old export\n"},
  };
  for (const auto& c : cases) {
    const std::string err = dir / "err.txt";
    // Going over the file size limit normally kills the process with SIGXFSZ. The empty trap makes
    // the shell ignore that signal, and an ignored signal stays ignored in the program it starts,
    // so the write fails with "File too large" and the program can report it. The limit is a few
    // kilobytes, less than the page or the export needs but enough for the message in err.txt.
    const std::string command = "trap '' XFSZ; ulimit -f 4; '" + view_binary() + "' " + chip + " " +
                                report + " " + c.args + " 2>" + quoted(err);
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << c.name;
    EXPECT_EQ(file_text(err), "router-view: cannot write '" + c.file + "': File too large\n")
        << c.name;
    EXPECT_EQ(file_text(c.file), c.old_text) << c.name;
    // A temporary file that was not removed would stand in this list under a name the test cannot
    // know, so the complete set of names is compared. err.txt is in it because the test itself
    // redirects to it.
    std::vector<std::string> left;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(dir / "v.html").parent_path())) {
      left.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"bio", "chip_sp1.bio", "err.txt", "v.html"}))
        << c.name << ": a part of the new file is left";
  }
}

// The writer of every output file: a link keeps pointing at the new content, a device is written
// as it is, an existing file keeps its permissions, and a path it cannot write is named with the
// reason.
TEST(OutputFile, WrittenWholeWhereThePathLeads) {
  TempDir dir;
  std::string error;
  write_file(dir / "target.txt", "old\n");
  // These permissions, 0640, differ from what a new file commonly gets. A writer that replaces the
  // file without carrying them over is therefore noticed.
  fs::permissions(dir / "target.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(dir / "target.txt", dir / "link.txt");
  ASSERT_TRUE(write_file_atomically(dir / "link.txt", "new\n", &error)) << error;
  // Replacing the link itself by a new file would also show the new content through its name. The
  // link must remain, and the text has to arrive in the file it points to.
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(file_text(dir / "target.txt"), "new\n");
  EXPECT_EQ(fs::status(dir / "target.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(write_file_atomically("/dev/null", "nothing\n", &error)) << error;
  // Putting a new file in the place of /dev/null would turn the device into a regular file for the
  // whole system, so the type is checked after the write.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  const struct {
    std::string path;
    const char* reason;
  } refused[] = {
      {dir / "no/such/dir/f.txt", "No such file or directory"},
      {dir / "", "Is a directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const auto& c : refused) {
    // A directory that is missing, a path that is a directory and a device without space fail at
    // different points of the write, but each must return false and set the same form of message.
    EXPECT_FALSE(write_file_atomically(c.path, "text\n", &error)) << c.path;
    EXPECT_EQ(error, "cannot write '" + c.path + "': " + c.reason);
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(fs::path(dir / "target.txt").parent_path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  // After one good write and several refused ones only the two files made by the test may be left,
  // so no temporary file stays behind on either way out.
  EXPECT_EQ(left, (std::vector<std::string>{"link.txt", "target.txt"}));
}

// A page that does not reach its reader is a failure, whichever way standard output is lost.
TEST(CommandLine, LostPageIsAFailure) {
  TempDir dir;
  const std::string command = "'" + view_binary() + "' " + quoted(SOURCE + "/examples/chip.txt") +
                              " " + quoted(FIXTURES + "/chip_hand.report");
  const std::string err = dir / "err.txt";
  struct Case {
    const char* name;
    std::string redirection;  // "" for a pipe whose reader is gone, with SIGPIPE ignored
  };
  // The page goes to standard output both with no -o and with "-o -", and both have to notice the
  // loss. The redirection >&- starts the program with that descriptor closed.
  const Case cases[] = {
      {"full disk", " >/dev/full"},
      {"full disk, -o -", " -o - >/dev/full"},
      {"closed standard output", " >&-"},
      {"reader gone", ""},
  };
  for (const Case& c : cases) {
    int status = -1;
    // A shell redirection cannot give a pipe whose reader has already gone, so the helper sets
    // that up. With SIGPIPE ignored the write returns an error, and the program lives on to report
    // it.
    if (c.redirection.empty()) {
      status = run_into_closed_pipe(command, err);
    } else {
      const int raw = std::system((command + c.redirection + " 2>'" + err + "'").c_str());
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    EXPECT_EQ(status, 1) << c.name;
    const std::string message = file_text(err);
    // The reason after the colon differs from case to case, so only the common start is compared,
    // and then that the message is a single line.
    EXPECT_EQ(message.rfind("router-view: write error on standard output: ", 0), 0u)
        << c.name << ": " << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << c.name << ": " << message;
  }
}

// The problem comes from a file and the report through "-". With neither -o nor --biogram the page
// goes to standard output, which must start with the document type and hold nothing before it.
TEST(CommandLine, ReportFromStandardInputAndPageToStandardOutput) {
  TempDir dir;
  const RunResult run =
      run_view(dir, quoted(SOURCE + "/examples/chip.txt") + " -", FIXTURES + "/chip_hand.report");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(run.out.find("\"violation_count\":0"), std::string::npos);
}

// ---- BioGram ----

struct BioFile {
  std::vector<std::string> comments;                                      // lines starting with '#'
  // Each item is one line split at blanks, so "1 (1,1) -> (5,1)" is kept as four tokens. A section
  // that is not in the file has no key here, which the tests use to see that it was left out.
  std::map<std::string, std::vector<std::vector<std::string>>> sections;  // keyword -> items
};

// Parses a BioGram file by the format's lexical rules; every rule broken is a test failure
// naming the line.
BioFile parse_bio(const std::string& text, const std::string& name) {
  // Keywords are compared as whole lines, so those of two words need no special treatment.
  static const std::set<std::string> keywords = {"grid",           "nets",
                                                 "routes",         "blockages",
                                                 "sinks",          "dispensers",
                                                 "detectors",      "heaters",
                                                 "magnets",        "mixers",
                                                 "fluids",         "droplets",
                                                 "annotations",    "pin assignments",
                                                 "pin actuations", "cell actuations",
                                                 "meda routes",    "meda nets"};
  BioFile bio;
  EXPECT_FALSE(text.empty()) << name;
  EXPECT_EQ(text.back(), '\n') << name << ": the file must end with a line break";
  std::istringstream in(text);
  std::string line;
  std::string open;  // the section being read
  // Points into bio.sections while a section is open. Entries of a std::map do not move when
  // others are added, so the pointer stays good. It is used only after a keyword line has set it.
  std::vector<std::vector<std::string>>* items = nullptr;
  int number = 0;
  while (std::getline(in, line)) {
    number++;
    const std::string where = name + ":" + std::to_string(number) + ": " + line;
    // Comments are accepted only at the start of a line and between sections. A '#' further along
    // is reported as a failure, and the line is then kept as a comment and not as an item.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) {
      EXPECT_EQ(hash, 0u) << where << ": a comment after an item swallows its line break";
      EXPECT_TRUE(open.empty()) << where << ": comment inside a section";
      bio.comments.push_back(line);
      continue;
    }
    if (line.find_first_not_of(" \t") == std::string::npos) {
      // Inside a section a line of blanks fails both checks and an empty line only the second, so
      // the output tells the two apart.
      EXPECT_TRUE(open.empty() || line.empty()) << where << ": blank-only line inside a section";
      EXPECT_TRUE(open.empty()) << where << ": empty line inside a section";
      continue;
    }
    std::string without_arrows = line;
    // The arrow is the only place where the format allows a minus sign. With all arrows taken out,
    // any '-' that is left belongs to a negative number or to a name that does not fit.
    for (size_t at; (at = without_arrows.find("->")) != std::string::npos;) {
      without_arrows.erase(at, 2);
    }
    EXPECT_EQ(without_arrows.find('-'), std::string::npos) << where << ": numbers are unsigned";
    if (open.empty()) {
      EXPECT_TRUE(keywords.count(line)) << where << ": not a section keyword";
      open = line;
      // Indexing creates the section on its keyword line. If it already holds items, the keyword
      // has come a second time.
      items = &bio.sections[line];
      EXPECT_TRUE(items->empty()) << where << ": section written twice";
      continue;
    }
    if (line == "end") {
      // A section needs at least one item before its end, so a writer with nothing to list has to
      // leave the whole section out.
      EXPECT_FALSE(items->empty()) << where << ": empty section " << open;
      open.clear();
      continue;
    }
    // Only the cell actuations put a colon between a cell and its values. Elsewhere it would mean
    // that something was written in the wrong section or form.
    EXPECT_TRUE(open == "cell actuations" || line.find(':') == std::string::npos)
        << where << ": a colon outside actuations";
    std::vector<std::string> tokens;
    std::istringstream words(line);
    for (std::string w; words >> w;) tokens.push_back(w);
    items->push_back(tokens);
  }
  EXPECT_TRUE(open.empty()) << name << ": section " << open << " not closed";
  return bio;
}

// Turns a token into router coordinates: the format counts cells from 1, the router from 0, so
// "(10,1)" is Point(9, 0). A trailing comma is accepted because the first start cell of a
// three-pin net has one.
Point bio_cell(const std::string& token, const std::string& where) {
  static const std::regex cell("\\(([0-9]+),([0-9]+)\\),?");
  std::smatch m;
  EXPECT_TRUE(std::regex_match(token, m, cell)) << where << ": not a cell: " << token;
  // A token that is no cell has already been recorded as a failure. The far-off point then makes
  // later comparisons fail too, without an exception ending the test.
  if (m.empty()) return Point(-1000, -1000);
  return Point(std::stoi(m[1]) - 1, std::stoi(m[2]) - 1);
}

// Checks one written file against the grammar and against the report's subproblem.
void check_biogram(const std::string& text, const std::string& name, const Chip& chip,
                   const ReportSubproblem& sp) {
  // An ASSERT_ in here leaves only this function and the calling test goes on. Each message
  // carries the file's name to tell the files apart.
  const BioFile bio = parse_bio(text, name);
  // chip.subproblems is indexed by the id itself, which counts from 1, so no 1 is taken off.
  const Subproblem& prob = chip.subproblems[sp.id];
  const int T = chip.time_constraint;

  ASSERT_EQ(bio.sections.count("grid"), 1u) << name;
  ASSERT_EQ(bio.sections.at("grid").size(), 1u);
  EXPECT_EQ(bio.sections.at("grid")[0],
            (std::vector<std::string>{"(1,1)", "(" + std::to_string(chip.width) + "," +
                                                   std::to_string(chip.height) + ")"}));

  // One annotation per step with every line's value.
  std::vector<std::string> annotations;
  for (const std::string& c : bio.comments) {
    if (c.rfind("#!", 0) == 0) annotations.push_back(c);
  }
  ASSERT_EQ(static_cast<int>(annotations.size()), T) << name;
  for (int t = 1; t <= T; t++) {
    // Lines the report does not mention for a step are written as G, and the driven ones are then
    // set to H or L. With four rows and only row 2 high this gives "GGHG". Index 0 is the first
    // character.
    std::string rows(chip.height, 'G'), cols(chip.width, 'G');
    for (const auto& [y, c] : sp.steps[t - 1].rows) rows[y] = c == H ? 'H' : 'L';
    for (const auto& [x, c] : sp.steps[t - 1].cols) cols[x] = c == H ? 'H' : 'L';
    // Annotation and step block for time t both sit at index t - 1, so this also checks that the
    // steps are written in order.
    EXPECT_EQ(annotations[t - 1], "#! t=" + std::to_string(t) + " rows=" + rows + " cols=" + cols);
  }

  // Nets and routes: droplet ids in net order, one per subnet, routes equal to the droplets'
  // real paths shifted by one, T + 1 positions unless the droplet ends in the waste reservoir,
  // one cell at most from each position to the next.
  const Paths& real = sp.paths;
  ASSERT_EQ(bio.sections.count("nets"), prob.num_nets > 0 ? 1u : 0u);
  ASSERT_EQ(bio.sections.at("nets").size(), static_cast<size_t>(prob.num_nets));
  const auto& routes = bio.sections.at("routes");
  // Both counters run on across all nets: route counts the items of the routes section, id the
  // droplets. Each droplet has one route, so they advance together, with id ahead by one.
  size_t route = 0;
  int id = 1;
  for (int i = 0; i < prob.num_nets; i++) {
    const Net& net = prob.nets[i];
    const auto& item = bio.sections.at("nets")[i];
    const std::string where = name + " net " + std::to_string(i);
    // A two-pin net is one droplet and reads "id start -> target". A three-pin net has two and
    // reads "id start, id+1 start -> target", with the comma attached to the first cell, which
    // makes six tokens.
    if (net.num_pins == 2) {
      ASSERT_EQ(item.size(), 4u) << where;
      EXPECT_EQ(item[0], std::to_string(id));
      EXPECT_EQ(bio_cell(item[1], where), net.pins[0].pt);
      EXPECT_EQ(item[2], "->");
      EXPECT_EQ(bio_cell(item[3], where), net.pins[1].pt);
    } else {
      ASSERT_EQ(item.size(), 6u) << where;
      EXPECT_EQ(item[0], std::to_string(id));
      EXPECT_EQ(item[1].back(), ',') << where;
      EXPECT_EQ(bio_cell(item[1], where), net.pins[0].pt);
      EXPECT_EQ(item[2], std::to_string(id + 1));
      EXPECT_EQ(bio_cell(item[3], where), net.pins[1].pt);
      EXPECT_EQ(item[4], "->");
      EXPECT_EQ(bio_cell(item[5], where), net.pins[2].pt);
    }
    // A three-pin net passes here twice, so the next net starts two ids later, as the number at
    // the start of its item expects.
    for (size_t j = 0; j < sp.paths[i].size(); j++, id++, route++) {
      ASSERT_LT(route, routes.size()) << where;
      const auto& r = routes[route];
      const std::vector<Point>& path = real[i][j];
      EXPECT_EQ(r[0], std::to_string(id)) << where;
      // A route is the id followed by one cell per position, so position t of the path is token t
      // + 1.
      ASSERT_EQ(r.size(), path.size() + 1) << where;
      // The last pin is the target. When that is the waste reservoir the droplet leaves the array
      // on arrival, and its path may end before T.
      const bool to_waste = net.pins[net.num_pins - 1].pt == chip.wat;
      if (!to_waste) {
        EXPECT_EQ(static_cast<int>(path.size()), T + 1) << where;
      }
      for (size_t t = 0; t < path.size(); t++) {
        EXPECT_EQ(bio_cell(r[t + 1], where), path[t]) << where << " position " << t;
        if (t > 0) {
          // Equal neighbours are a wait, distance 1 is a move, and anything more could not be done
          // in one step.
          EXPECT_LE(manhattan(bio_cell(r[t], where), bio_cell(r[t + 1], where)), 1)
              << where << ": a jump at position " << t;
        }
      }
    }
  }
  EXPECT_EQ(route, routes.size()) << name << ": more routes than subnets";

  // Every cell once, T + 1 characters, X first, 1 exactly where the report's Act: line has it.
  const auto& act = bio.sections.at("cell actuations");
  ASSERT_EQ(static_cast<int>(act.size()), chip.width * chip.height) << name;
  std::set<Point> seen;
  for (const auto& item : act) {
    ASSERT_EQ(item.size(), 2u) << name;
    ASSERT_EQ(item[0].back(), ':') << name;
    // The colon is cut off first, since bio_cell accepts nothing but a comma after the cell.
    const Point p = bio_cell(item[0].substr(0, item[0].size() - 1), name);
    // Together with the number of items checked above, this shows that no cell was written twice
    // in place of another.
    EXPECT_TRUE(seen.insert(p).second) << name << ": cell written twice";
    const std::string& v = item[1];
    ASSERT_EQ(static_cast<int>(v.size()), T + 1) << name;
    // Character 0 stands for the starting position, for which the report has no step block, so the
    // value there is unknown.
    EXPECT_EQ(v[0], 'X');
    for (int t = 1; t <= T; t++) {
      // The Act: cells are taken from the report in the same router coordinates that bio_cell
      // returns, so they can be compared directly. A cell on the list must be 1 in that step and a
      // cell missing from it must be 0.
      const auto& listed = sp.steps[t - 1].act;
      const bool on = std::find(listed.begin(), listed.end(), p) != listed.end();
      EXPECT_EQ(v[t], on ? '1' : '0') << name << " cell (" << p.x << "," << p.y << ") step " << t;
    }
  }
}

TEST(BioGram, WrittenFilesFollowTheGrammarAndTheReport) {
  struct Case {
    const char* problem;
    const char* report;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"/examples/chip.txt", "/tests/view/chip_hand.report", {"chip_sp1.bio"}},
      {"/tests/view/names.txt", "/tests/view/names.report", {"names_sp1.bio"}},
  };
  for (const Case& c : cases) {
    // Built anew for each case. Both cases use the same directory name, so the first object has to
    // be gone before the second is made, which the loop's scope sees to.
    TempDir dir;
    const RunResult run =
        run_view(dir, quoted(SOURCE + c.problem) + " " + quoted(SOURCE + c.report) + " --biogram " +
                          quoted(dir / "bio"));
    ASSERT_EQ(run.status, 0) << c.problem << ": " << run.err;
    EXPECT_EQ(run.out, "") << "no page asked for";
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir / "bio")) {
      written.push_back(entry.path().filename().string());
    }
    // The second problem has two subproblems of which only the first is solved, so just one file
    // may appear. No sorting is needed while each case expects a single name.
    EXPECT_EQ(written, c.files) << c.problem << ": one file per solved subproblem";
    const auto chip = read_chip(SOURCE + c.problem);
    const Report report = read_report_file(*chip, SOURCE + c.report);
    for (size_t k = 0; k < c.files.size(); k++) {
      // File k belongs to the k-th subproblem of the report, which holds only while the solved
      // ones come first, as they do in both fixtures.
      check_biogram(file_text(dir / ("bio/" + c.files[k])), c.files[k], *chip,
                    report.subproblems[k]);
    }
  }
}

// Cells of every route of a BioGram file, by droplet id, in router coordinates.
std::map<std::string, std::vector<Point>> bio_routes(const std::string& text,
                                                     const std::string& name) {
  std::map<std::string, std::vector<Point>> routes;
  const BioFile bio = parse_bio(text, name);
  // A file without routes gives an empty map, so callers that loop over the result have nothing to
  // do.
  if (bio.sections.count("routes") == 0) return routes;
  for (const auto& item : bio.sections.at("routes")) {
    // The first token is the droplet's id and serves as the key. The cells after it keep their
    // order, so index t is the position at step t.
    std::vector<Point>& cells = routes[item[0]];
    for (size_t k = 1; k < item.size(); k++) cells.push_back(bio_cell(item[k], name));
  }
  return routes;
}

// A 12 x 12 problem of three-pin nets: with ROUTER_SEED=1 net 2's first droplet stands on (2,11) at
// step 15 and on its target (2,10) at step 17, and the report records it on its partner's cell
// (2,9) at step 16, which BioViz refused as a jump.
const char* const TWELVE =
    "ARRAY: 12 12\nTIME: 24\nTIMECONSTRAINT: 24\nWAT: 11 0\nNUMSUBPROBLEMS: 1\n"
    "BEGIN SUBPROBLEM 1\nNUMBLOCKS: 0\nNUMNETS: 5\n"
    "NET n0\nNUMPINS: 3\nPIN p0_0\n2 6\nPIN p0_1\n5 0\nPIN p0_2\n11 10\n"
    "NET n1\nNUMPINS: 3\nPIN p1_0\n6 3\nPIN p1_1\n10 3\nPIN p1_2\n5 9\n"
    "NET n2\nNUMPINS: 3\nPIN p2_0\n1 11\nPIN p2_1\n7 6\nPIN p2_2\n2 10\n"
    "NET n3\nNUMPINS: 3\nPIN p3_0\n1 2\nPIN p3_1\n9 9\nPIN p3_2\n4 4\n"
    "NET n4\nNUMPINS: 2\nPIN p4_0\n9 0\nPIN p4_1\n11 0\nEND SUBPROBLEM 1\n";

// Routes problem with the real router and writes the page and the BioGram files; returns how
// many merge records the exported routes replaced, -1 when nothing was solved.
int export_routing(const TempDir& dir, const std::string& name, unsigned seed) {
  // All files of one routing share the stem name in dir, while the exports of all problems go into
  // one bio directory. Callers therefore need a different name for each problem.
  const std::string problem = dir / (name + ".txt");
  const std::string report = dir / (name + ".report");
  const std::string command = "ROUTER_SEED=" + std::to_string(seed) + " '" + ROUTER_BINARY + "' " +
                              quoted(problem) + " >" + quoted(report) + " 2>/dev/null";
  // The router's exit status is not looked at: a problem it cannot route is a normal outcome here
  // and shows in the report as unsolved. router-view has to accept that report as well.
  std::system(command.c_str());
  const RunResult run =
      run_view(dir, quoted(problem) + " " + quoted(report) + " -o " +
                        quoted(dir / (name + ".html")) + " --biogram " + quoted(dir / "bio"));
  EXPECT_EQ(run.status, 0) << name << ": " << run.err;
  const auto chip = read_chip(problem);
  const Report routed = read_report_file(*chip, report);
  int records = 0;
  bool solved = false;
  for (const ReportSubproblem& sp : routed.subproblems) {
    if (!sp.solved) continue;
    solved = true;
    // A record whose cell equals the real one changes nothing in the route, so only those that
    // differ are counted.
    for (const MergeRecord& r : sp.merge_records) records += r.recorded != r.real ? 1 : 0;
  }
  // Zero means solved without any record to replace, and callers treat that differently from -1.
  return solved ? records : -1;
}

// Every route of every written file moves at most one cell per step, and so does every path
// of the page (a step that is no single move would be written as a cell there).
void expect_no_jumps(const TempDir& dir, const std::string& name) {
  for (const auto& entry : fs::directory_iterator(dir / "bio")) {
    const std::string file = entry.path().filename().string();
    // The bio directory holds the files of several problems. With "_sp" in the prefix, gen1 does
    // not also pick up the files of gen10.
    if (file.rfind(name + "_sp", 0) != 0) continue;
    for (const auto& [id, cells] : bio_routes(file_text(entry.path().string()), file)) {
      for (size_t t = 1; t < cells.size(); t++) {
        EXPECT_LE(manhattan(cells[t - 1], cells[t]), 1)
            << file << ", droplet " << id << ": position " << t - 1 << " to " << t;
      }
    }
  }
  // The last argument turns exceptions off, so text that is no JSON gives a discarded value that
  // the next line reports as an ordinary failure.
  const nlohmann::json data =
      nlohmann::json::parse(page_data(file_text(dir / (name + ".html"))), nullptr, false);
  ASSERT_FALSE(data.is_discarded()) << name << ": the page's data is no JSON";
  for (const auto& sp : data["subproblems"]) {
    for (const auto& net : sp["nets"]) {
      for (const auto& path : net["paths"]) {
        // A subnet without a route has an empty entry, which has no third element to look at.
        if (path.empty()) continue;
        // A path is its start x, its start y and the string of runs. An opening bracket in that
        // string marks a step written as a cell, which happens only when it is no wait or single
        // move.
        EXPECT_EQ(path[2].get<std::string>().find('('), std::string::npos)
            << name << ", subproblem " << sp["id"] << ", net " << net["name"] << ": " << path;
      }
    }
  }
}

TEST(BioGram, ExportedRoutesMoveOneCellAtMost) {
  TempDir dir;
  write_file(dir / "twelve.txt", TWELVE);
  // At least one record must have been replaced. Otherwise this routing would hold no jump to
  // remove and the checks after it would pass for any writer.
  ASSERT_GE(export_routing(dir, "twelve", 1), 1);
  expect_no_jumps(dir, "twelve");
  const auto chip = read_chip(dir / "twelve.txt");
  const auto routes = bio_routes(file_text(dir / "bio/twelve_sp1.bio"), "twelve");
  // Droplets 1 to 4 are nets 0 and 1; droplet 5 is net 2's first.
  const std::vector<Point>& first = routes.at("5");
  // From (2,11) at step 15 to the recorded (2,9) would be two cells in one step. The real cell at
  // step 16 has to lie within one cell of both neighbours, and (2,9) does not.
  EXPECT_EQ(first[15], Point(2, 11));
  EXPECT_EQ(first[17], Point(2, 10));
  EXPECT_NE(first[16], Point(2, 9)) << "the record is exported as it stands";

  // Generated problems rich in three-pin nets.
  int records = 0;
  int solved = 0;
  // The loop's number seeds both the generator and the router, so a failing problem can be made
  // again from its name alone.
  for (int seed = 1; seed <= 10; seed++) {
    const std::string name = "gen" + std::to_string(seed);
    const std::string command =
        "'" + (fs::path(ROUTER_BINARY).parent_path() / "router-gen").string() +
        "' --size 12x12 --time 30 --subproblems 2 --nets 3-6 --three-pin 0.9 " +
        "--blocks 0-2 --waste 0.3 --seed " + std::to_string(seed) + " -o " +
        quoted(dir / (name + ".txt"));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const int replaced = export_routing(dir, name, seed);
    // Nothing was solved, so there are no exported routes to check and the problem counts towards
    // neither total.
    if (replaced < 0) continue;
    solved += 1;
    records += replaced;
    expect_no_jumps(dir, name);
  }
  // 8 of them solve at least one subproblem, with 50 records over another cell.
  EXPECT_GE(solved, 6);
  // The limits are set below the figures given above, so a change in the router's search may shift
  // the results a little without failing the test.
  EXPECT_GE(records, 10) << "too few merge records over another cell to show anything";
}

TEST(BioGram, ReservoirSinkBlockagesAndMergingNet) {
  const auto chip = read_chip(FIXTURES + "/names.txt");
  const Report report = read_report_file(*chip, FIXTURES + "/names.report");
  std::ostringstream out;
  // Writes into a stream without starting the program, so single sections can be looked at
  // directly.
  write_biogram(out, *chip, report.subproblems[0], "names.txt");
  const BioFile bio = parse_bio(out.str(), "names");
  // WAT (9,0) on the east edge of a 10-column array.
  ASSERT_EQ(bio.sections.count("sinks"), 1u);
  // The format counts from 1, so WAT (9,0) becomes (10,1). The blockage and the net below are
  // shifted in the same way.
  EXPECT_EQ(bio.sections.at("sinks")[0], (std::vector<std::string>{"(10,1)", "E"}));
  EXPECT_EQ(bio.sections.at("blockages")[0], (std::vector<std::string>{"(6,4)", "(7,6)"}));
  // Net 0 has one droplet with id 1, so the two droplets of this three-pin net get ids 2 and 3.
  EXPECT_EQ(bio.sections.at("nets")[1],
            (std::vector<std::string>{"2", "(1,8),", "3", "(5,8)", "->", "(3,5)"}));
  // The droplet into the reservoir vanishes on arrival: ten positions, not T + 1.
  EXPECT_EQ(bio.sections.at("routes")[0].size(), 11u);
}

TEST(BioGram, SinkDirectionFollowsTheEdge) {
  struct Case {
    Point wat;
    const char* want;  // "" for no sink
  };
  // The array is 16 x 16, so 0 and 15 are its edges. The corner (0,0) lies on the west and the
  // south edge and gives W, so the side edges are tried first. A cell in the middle has no edge to
  // leave by and (16,5) is off the array, so neither may produce a sink.
  const Case cases[] = {{Point(0, 5), "W"},  {Point(15, 5), "E"}, {Point(5, 0), "S"},
                        {Point(5, 15), "N"}, {Point(0, 0), "W"},  {Point(5, 5), ""},
                        {Point(16, 5), ""}};
  auto chip = read_chip(SOURCE + "/examples/chip.txt");
  const Report report = read_report_file(*chip, FIXTURES + "/chip_hand.report");
  for (const Case& c : cases) {
    // Only the problem's reservoir is moved and the report stays the same, since just the sinks
    // section is looked at.
    chip->wat = c.wat;
    std::ostringstream out;
    write_biogram(out, *chip, report.subproblems[0], "chip.txt");
    const BioFile bio = parse_bio(out.str(), "chip");
    const std::string where =
        "WAT (" + std::to_string(c.wat.x) + "," + std::to_string(c.wat.y) + ")";
    if (std::string(c.want).empty()) {
      EXPECT_EQ(bio.sections.count("sinks"), 0u) << where;
    } else {
      ASSERT_EQ(bio.sections.count("sinks"), 1u) << where;
      EXPECT_EQ(bio.sections.at("sinks")[0][1], c.want) << where;
    }
  }
}

TEST(BioGram, BlocksAreCutToTheArrayAndEmptyOnesLeftOut) {
  auto chip = read_chip(SOURCE + "/examples/chip.txt");
  const Report report = read_report_file(*chip, FIXTURES + "/chip_hand.report");
  // Index 1 is the subproblem with id 1, the same one that is the first entry of the report.
  Subproblem& prob = chip->subproblems[1];
  prob.blocks[0].ll = Point(8, 9);  // corners swapped: covers no cell
  prob.blocks[0].ur = Point(6, 6);
  std::ostringstream none;
  write_biogram(none, *chip, report.subproblems[0], "chip.txt");
  // With its corners swapped the block covers no cell. It is the only one that could fill the
  // section, so the section has to be missing altogether.
  EXPECT_EQ(parse_bio(none.str(), "swapped").sections.count("blockages"), 0u)
      << "an empty section is a syntax error";
  prob.blocks[0].ll = Point(-3, 14);
  prob.blocks[0].ur = Point(2, 20);
  std::ostringstream cut;
  write_biogram(cut, *chip, report.subproblems[0], "chip.txt");
  // The block from (-3,14) to (2,20) is cut to (0,14) and (2,15) on the 16 x 16 array, and
  // counting from 1 makes that (1,15) and (3,16).
  EXPECT_EQ(parse_bio(cut.str(), "cut").sections.at("blockages")[0],
            (std::vector<std::string>{"(1,15)", "(3,16)"}));
}

TEST(BioGram, OffArrayCellsRefusedBeforeAnyFileIsWritten) {
  TempDir dir;
  std::string text = file_text(FIXTURES + "/chip_hand.report");
  const std::string from = "\t5:(5,0)\n";
  // The text to be replaced must be there, or the test would run on an unchanged report. The first
  // match is used, and the message expected below shows that it belongs to net 0.
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(), "\t5:(-1,0)\n");
  write_file(dir / "off.report", text);
  const RunResult run =
      run_view(dir, quoted(SOURCE + "/examples/chip.txt") + " " + quoted(dir / "off.report") +
                        " --biogram " + quoted(dir / "bio"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "router-view: cannot write BioGram: subproblem 1, net 0: step 5 is on (-1,0), off the "
            "array\n");
  // The directory has been made but holds nothing: the cells are checked before the first file is
  // opened, so no incomplete export is left.
  EXPECT_TRUE(fs::is_empty(dir / "bio"));
  // The page still shows such a report, with router-check's findings.
  const RunResult page =
      run_view(dir, quoted(SOURCE + "/examples/chip.txt") + " " + quoted(dir / "off.report") +
                        " -o " + quoted(dir / "off.html"));
  EXPECT_EQ(page.status, 0) << page.err;
  // A page for an impossible position is still useful for finding the error, so the run succeeds,
  // and the count of violations must not be zero.
  EXPECT_EQ(file_text(dir / "off.html").find("\"violation_count\":0"), std::string::npos);
}

}  // namespace
