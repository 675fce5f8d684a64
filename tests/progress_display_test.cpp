// The progress display of runs with options: the line it keeps, plain "progress: " lines where
// standard error is no terminal, the in-place line on a terminal erased before every other line,
// and the summary. A clock of the test's own drives it; no thread ticks.
#include "progress_display.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "report_format.h"

namespace {

struct Fixture {
  explicit Fixture(bool terminal, int width = 80) {
    ProgressDisplay::Settings settings;
    settings.terminal = terminal;
    settings.width = [width] { return width; };
    settings.clock = [this] { return now; };
    settings.ticker = false;
    display.reset(new ProgressDisplay(sink, terminal ? &output : nullptr, settings));
  }
  double now = 100;
  std::ostringstream sink;
  std::ostringstream output;
  std::unique_ptr<ProgressDisplay> display;
};

CandidateOutcome solved_with(int latest) {
  CandidateOutcome f;
  f.solved = true;
  f.figures.latest_arrival = latest;
  return f;
}

TEST(ProgressDisplay, PlainLinesWhenSubproblemsEndAndWhileOneTakesLong) {
  Fixture f(false);
  f.display->run_started({2, 5, 7}, 4);
  EXPECT_EQ(f.sink.str(), "");
  EXPECT_EQ(f.display->TEST_line(),
            "0 s, subproblems 0/3 (0 solved), candidates 0/12; "
            "subproblem 2: routing");
  f.display->candidate_finished(0, CandidateOutcome(), false);
  EXPECT_EQ(f.display->TEST_line(),
            "0 s, subproblems 0/3 (0 solved), candidates 1/12; "
            "subproblem 2: none solved yet");
  f.display->candidate_finished(0, solved_with(31), false);
  f.display->candidate_finished(0, solved_with(28), false);
  f.display->candidate_finished(0, solved_with(30), false);
  f.display->candidate_finished(1, solved_with(9), false);  // a later subproblem, ahead
  f.now = 105;
  EXPECT_EQ(f.display->TEST_line(),
            "5 s, subproblems 0/3 (0 solved), candidates 5/12; "
            "subproblem 2: latest arrival 28");
  f.display->tick();
  EXPECT_EQ(f.sink.str(), "");  // less than 10 s without a line
  f.display->subproblem_finished(0, 2, true, false);
  EXPECT_EQ(f.sink.str(),
            "progress: 5 s, subproblems 1/3 (1 solved), candidates 5/12; "
            "subproblem 5: latest arrival 9\n");
  f.sink.str("");
  f.now = 114;
  f.display->tick();
  EXPECT_EQ(f.sink.str(), "");
  f.now = 175.5;
  f.display->tick();
  EXPECT_EQ(f.sink.str(),
            "progress: 1:15, subproblems 1/3 (1 solved), candidates 5/12; "
            "subproblem 5: latest arrival 9\n");
  f.sink.str("");
  f.display->subproblem_finished(1, 5, false, true);
  f.display->diagnostics() << "Error: subproblem 5 failed: why\n" << std::flush;
  f.now = 3800;
  f.display->run_finished(1);
  EXPECT_EQ(f.sink.str(),
            "progress: 1:15, subproblems 2/3 (1 solved, 1 cut short), candidates 5/12; "
            "subproblem 7: routing\n"
            "Error: subproblem 5 failed: why\n"
            "progress: done in 1:01:40: 1 of 3 subproblems solved, 1 not reached, 1 cut short by "
            "the time limit, 5 candidates tried\n");
  // Every line is one the report readers know (as router's standard error mixed in).
  std::istringstream lines(f.sink.str());
  for (std::string text; std::getline(lines, text);) {
    ReportLine line;
    EXPECT_TRUE(parse_report_line(text, &line)) << text;
    EXPECT_TRUE(is_diagnostic_line(line.kind)) << text;
  }
}

TEST(ProgressDisplay, TerminalLineIsRedrawnInPlaceAndErasedBeforeOtherLines) {
  Fixture f(true, 60);
  f.display->run_started({1}, 1);
  EXPECT_EQ(f.sink.str(), "\r0 s, subproblems 0/1 (0 solved); subproblem 1: routing\033[K");
  f.sink.str("");
  // Standard output on the same terminal goes by the display, erasing the line first.
  f.display->output() << "--- Solving subproblem [1] ---\n" << std::flush;
  f.display->diagnostics() << "Give up: time left=4, remaining MHT=9\n" << std::flush;
  EXPECT_EQ(f.sink.str(), "\r\033[KGive up: time left=4, remaining MHT=9\n");
  EXPECT_EQ(f.output.str(), "--- Solving subproblem [1] ---\n");
  f.sink.str("");
  // The ticker's call draws it again, with the time moved on.
  f.now = 161;
  f.display->tick();
  EXPECT_EQ(f.sink.str(), "\r1:01, subproblems 0/1 (0 solved); subproblem 1: routing\033[K");
  f.sink.str("");
  f.display->run_finished(1);
  EXPECT_EQ(f.sink.str(),
            "\r\033[Kprogress: done in 1:01: 0 of 1 subproblem solved, 1 not "
            "reached\n");
}

// A line wider than the terminal loses whole parts from its end, never half a number.
TEST(ProgressDisplay, TerminalLineFitsTheWidth) {
  Fixture f(true, 50);
  f.display->run_started({1, 2}, 8);
  f.display->candidate_finished(0, solved_with(97), false);
  f.sink.str("");
  f.now = 101;
  f.display->tick();
  EXPECT_EQ(f.sink.str(), "\r1 s, subproblems 0/2 (0 solved), candidates 1/16\033[K");
}

// Candidates end in the pool's threads while the run writes its lines and the ticker redraws:
// every call takes the display's lock, and what it wrote is whole lines around the progress.
TEST(ProgressDisplay, ThreadsAndTheTickerShareIt) {
  std::ostringstream sink;
  std::ostringstream output;
  ProgressDisplay::Settings settings;
  settings.terminal = true;
  settings.width = [] { return 100; };
  {
    ProgressDisplay display(sink, &output, settings);
    display.run_started({1, 2, 3, 4}, 8);
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t) {
      pool.emplace_back([&display, t] {
        for (int c = 0; c < 8; ++c) display.candidate_finished(t, solved_with(20 + c), false);
      });
    }
    for (int i = 0; i < 200; ++i) display.output() << "line " << i << "\n" << std::flush;
    for (std::thread& thread : pool) thread.join();
    for (int i = 0; i < 4; ++i) display.subproblem_finished(i, i + 1, true, false);
    display.run_finished(0);
  }
  const std::string text = sink.str();
  EXPECT_NE(text.find("progress: done in 0 s: 4 of 4 subproblems solved, 32 candidates tried\n"),
            std::string::npos)
      << text.substr(text.size() > 300 ? text.size() - 300 : 0);
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(output.str(), expected);
}

TEST(ProgressDisplay, ElapsedTimes) {
  EXPECT_EQ(elapsed_text(0), "0 s");
  EXPECT_EQ(elapsed_text(59.9), "59 s");
  EXPECT_EQ(elapsed_text(60), "1:00");
  EXPECT_EQ(elapsed_text(3599), "59:59");
  EXPECT_EQ(elapsed_text(3600 * 27 + 61), "27:01:01");
}

}  // namespace
