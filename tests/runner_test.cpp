// Runs beyond the default one: keep-going, the quality mode and parallel jobs. Whatever the
// options, the bytes depend only on the problem, the seed and the options.
#include "runner.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Router.h"
#include "parser.h"
#include "router_result.h"
#include "test_support.h"

namespace {

// The problem file of several boards on one array: subproblem k is board k's nets and blocks.
std::string problems_text(const std::vector<Board>& boards) {
  std::string text = problem_text(boards[0]);
  const size_t end = text.find("END SUBPROBLEM 1\n") + std::string("END SUBPROBLEM 1\n").size();
  text = text.substr(0, end);
  text.replace(text.find("NUMSUBPROBLEMS: 1"), 17,
               "NUMSUBPROBLEMS: " + std::to_string(boards.size()));
  for (size_t k = 1; k < boards.size(); ++k) {
    std::string section = problem_text(boards[k]);
    section = section.substr(section.find("BEGIN SUBPROBLEM 1"));
    text += section;
  }
  return text;
}

struct Output {
  int status;
  std::string out;
  std::string err;
};

Output run(const Chip& chip, const std::vector<int>& ids, unsigned seed, RunRequest options) {
  std::ostringstream out;
  std::ostringstream err;
  options.seed = seed;
  const int status = run_request(chip, ids, options, out, err);
  return Output{status, out.str(), err.str()};
}

// What the default run prints for all subproblems, up to and including a failed one.
Output default_run(const Chip& chip, unsigned seed) {
  Router router;
  router.set_chip(chip);
  router.seed_random(seed);
  std::ostringstream out;
  std::ostringstream err;
  router.set_streams(&out, &err);
  for (int id = 1; id <= chip.num_subproblems; ++id) {
    if (!router.solve_subproblem(id).solved) {
      return Output{1, out.str(), err.str() + "Error: route failed!\n"};
    }
  }
  return Output{0, out.str(), err.str()};
}

// The default run of subproblem id alone from seed, its lines dropped.
RouteResult solved_alone(const Chip& chip, int id, unsigned seed) {
  Router router;
  router.set_chip(chip);
  std::ostringstream sink;
  router.set_streams(&sink, &sink);
  router.seed_random(seed);
  return router.solve_subproblem(id);
}

std::vector<int> all_ids(const Chip& chip) {
  std::vector<int> ids;
  for (int id = 1; id <= chip.num_subproblems; ++id) ids.push_back(id);
  return ids;
}

// Three subproblems on one 12 x 12 array with T = 16: the second cannot be routed in time.
const std::vector<Board> kThree = {
    {12, 12, 16, Point(11, 0), {}, {{Point(0, 0), Point(5, 3)}, {Point(8, 8), Point(2, 11)}}},
    {12, 12, 16, Point(11, 0), {}, {{Point(0, 0), Point(11, 11)}}},
    {12,
     12,
     16,
     Point(11, 0),
     {{4, 4, 6, 6}},
     {{Point(1, 5), Point(9, 5)}, {Point(3, 9), Point(3, 2), Point(8, 9)}}},
};

TEST(Runner, KeepGoingReportsTheFailureAndGoesOn) {
  const std::unique_ptr<Chip> chip = chip_of(problems_text(kThree));
  RunRequest options;
  options.keep_going = true;
  const Output got = run(*chip, all_ids(*chip), 1, options);
  EXPECT_EQ(got.status, 1);
  EXPECT_NE(got.out.find("*** Subproblem [1] solved! ***\n"), std::string::npos);
  EXPECT_NE(got.out.find("*** Subproblem [2] failed! ***\n--- Solving subproblem [3] ---\n"),
            std::string::npos)
      << got.out;
  EXPECT_NE(got.out.find("*** Subproblem [3] solved! ***\n"), std::string::npos);
  EXPECT_NE(got.err.find("Give up: time left=16, remaining MHT=22\n"
                         "Error: subproblem 2 failed: net n0 (net[0]) not routed: Give up: time "
                         "left=16, remaining MHT=22; no net is routed before it\n"),
            std::string::npos)
      << got.err;
  const std::string summary = "solved 2 of 3 subproblems\n";
  ASSERT_GE(got.err.size(), summary.size());
  EXPECT_EQ(got.err.substr(got.err.size() - summary.size()), summary);

  // Up to the failure, the output is the default run's.
  const Output plain = default_run(*chip, 1);
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(got.out.compare(0, plain.out.size(), plain.out), 0);
  options.keep_going = false;
  const Output stop = run(*chip, all_ids(*chip), 1, options);
  EXPECT_EQ(stop.status, 1);
  EXPECT_EQ(stop.out, plain.out);
  EXPECT_EQ(stop.err, plain.err);
}

TEST(Runner, OneSubproblemKeepGoingSummary) {
  const std::unique_ptr<Chip> chip = chip_of(problems_text(kThree));
  RunRequest options;
  options.keep_going = true;
  EXPECT_NE(run(*chip, {3}, 1, options).err.find("solved 1 of 1 subproblem\n"), std::string::npos);
  EXPECT_NE(run(*chip, {2}, 1, options).err.find("solved 0 of 1 subproblem\n"), std::string::npos);
}

// Problem files of the identity set with rip-ups and failures: every thread count gives the
// bytes of the sequential default run.
TEST(Runner, JobsGiveTheSequentialBytes) {
  for (const char* name : {"identity/c2-22.txt", "identity/c2-23.txt", "identity/c3-34.txt",
                           "identity/c1-12.txt", "identity/c7-79.txt", "identity/c4-46.txt"}) {
    const std::string text = file_text(std::string(ROUTER_SOURCE_DIR "/tests/") + name);
    const std::unique_ptr<Chip> chip = chip_of(text);
    for (unsigned seed : {1u, 22u}) {
      const Output plain = default_run(*chip, seed);
      for (int jobs : {1, 2, 5}) {
        RunRequest options;
        options.jobs = jobs;
        const Output got = run(*chip, all_ids(*chip), seed, options);
        EXPECT_EQ(got.status, plain.status) << name << " seed " << seed << " jobs " << jobs;
        EXPECT_EQ(got.out, plain.out) << name << " seed " << seed << " jobs " << jobs;
        EXPECT_EQ(got.err, plain.err) << name << " seed " << seed << " jobs " << jobs;
      }
    }
  }
}

// Candidate 0 is the default run; the kept candidate is never worse in any figure; the
// choice does not depend on the thread count.
TEST(Runner, QualityKeepsTheBestAndNeverWorse) {
  const std::string text = file_text(ROUTER_SOURCE_DIR "/tests/identity/c2-23.txt");
  const std::unique_ptr<Chip> chip = chip_of(text);
  RunRequest one;
  one.quality = 1;
  one.keep_going = true;
  const Output base = run(*chip, all_ids(*chip), 3, one);
  RunRequest options;
  options.quality = 6;
  options.keep_going = true;
  const Output sequential = run(*chip, all_ids(*chip), 3, options);
  options.jobs = 4;
  const Output parallel = run(*chip, all_ids(*chip), 3, options);
  EXPECT_EQ(sequential.out, parallel.out);
  EXPECT_EQ(sequential.err, parallel.err);
  EXPECT_EQ(sequential.status, parallel.status);
  EXPECT_LE(sequential.status, base.status);
  for (int id = 1; id <= chip->num_subproblems; ++id) {
    EXPECT_NE(sequential.err.find("quality: subproblem " + std::to_string(id) + ": "),
              std::string::npos)
        << sequential.err;
  }

  // Each subproblem alone: the kept figures, as the quality line gives them, are nowhere
  // worse than those of the default run.
  for (int id = 1; id <= chip->num_subproblems; ++id) {
    const RouteResult result = solved_alone(*chip, id, 3);
    const Output got = run(*chip, {id}, 3, options);
    const std::string kept = "quality: subproblem " + std::to_string(id) + ": candidate ";
    const size_t at = got.err.find(kept);
    if (!result.solved) continue;
    const ResultFigures plain = figures_of(*chip, report_of(result, id));
    ASSERT_NE(at, std::string::npos) << got.err;
    int latest = 0;
    double average = 0;
    int cells = 0;
    const size_t figures = got.err.find(") kept: ", at);
    ASSERT_NE(figures, std::string::npos);
    ASSERT_EQ(sscanf(got.err.c_str() + figures,
                     ") kept: latest arrival %d, average arrival %lf, cells used %d", &latest,
                     &average, &cells),
              3);
    EXPECT_LE(latest, plain.latest_arrival);
    EXPECT_LE(average, plain.average_arrival + 0.005);
    EXPECT_LE(cells, plain.cells_used);
  }
}

// "Error: subproblem <id> failed: ..." as the run wrote it, or "".
std::string failure_line(const std::string& err, int id) {
  const std::string start = "Error: subproblem " + std::to_string(id) + " failed: ";
  const size_t at = err.find(start);
  if (at == std::string::npos) return "";
  return err.substr(at, err.find('\n', at) - at);
}

// The lines that subproblem id printed on standard output, up to the next subproblem's.
std::string section_of(const std::string& out, int id) {
  const size_t at = out.find("--- Solving subproblem [" + std::to_string(id) + "] ---\n");
  if (at == std::string::npos) return "";
  const size_t next = out.find("--- Solving subproblem [", at + 1);
  return out.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

// Subproblem 2 of this file cannot be routed, and with --effort 1000 it rips up for half a
// minute (router-gen --size 20x20 --time 40 --subproblems 4 --nets 12-16 --blocks 0-2
// --crowd 0.3 --seed 1): a time limit cuts it short and says so, keeps what the other
// subproblems solved, and what follows it does not depend on where it was cut. Nothing here
// reads the clock: the checks are on the messages and the results.
TEST(Runner, TimeLimitCutsAHopelessSubproblemShort) {
  const std::unique_ptr<Chip> chip =
      chip_of(file_text(ROUTER_SOURCE_DIR "/tests/runner/one_hopeless.txt"));
  RunRequest unlimited;
  unlimited.keep_going = true;
  const Output first = run(*chip, {1}, 1, unlimited);
  ASSERT_EQ(first.status, 0) << first.err;
  Output cut[2];
  for (int j = 0; j < 2; ++j) {
    RunRequest options = unlimited;
    options.effort = 1000;
    options.time_limit = 0.3;
    options.jobs = j == 0 ? 1 : 3;
    cut[j] = run(*chip, all_ids(*chip), 1, options);
    const Output& got = cut[j];
    EXPECT_EQ(got.status, 1);
    EXPECT_NE(got.err.find("time limit: subproblem 2: stopped after 0.3 s, unsolved; the result "
                           "depends on time\n"),
              std::string::npos)
        << got.err;
    const std::string failed = failure_line(got.err, 2);
    EXPECT_NE(failed.find(") not routed: stopped by the time limit"), std::string::npos) << failed;
    EXPECT_EQ(failed.find("try --quality"), std::string::npos) << failed;
    EXPECT_NE(got.out.find("*** Subproblem [2] failed! ***\n--- Solving subproblem [3] ---\n"),
              std::string::npos);
    // The subproblem before the cut one, unless the limit cut it too on a slow machine, is
    // what the run without a limit prints.
    if (got.err.find("time limit: subproblem 1: ") == std::string::npos) {
      EXPECT_EQ(got.out.compare(0, first.out.size(), first.out), 0);
    }
  }
  // The subproblems after the cut one continue the draws from a seed of their own: one that
  // the limit cut in neither run, after the same cuts in both, printed the same in both,
  // whatever a loaded machine cut (a cut subproblem's lines depend on where it was cut).
  auto was_cut = [&](int j, int id) {
    return cut[j].err.find("time limit: subproblem " + std::to_string(id) + ": ") !=
           std::string::npos;
  };
  for (int id = 3; id <= 4; ++id) {
    bool same_cuts_before = true;
    for (int k = 3; k < id; ++k)
      same_cuts_before = same_cuts_before && was_cut(0, k) == was_cut(1, k);
    if (!same_cuts_before || was_cut(0, id) || was_cut(1, id)) continue;
    EXPECT_EQ(section_of(cut[0].out, id), section_of(cut[1].out, id)) << "subproblem " << id;
    EXPECT_EQ(failure_line(cut[0].err, id), failure_line(cut[1].err, id)) << "subproblem " << id;
  }
}

// --effort bounds the rip-ups in counts: the hopeless subproblem gives up at N per net, the
// same bytes at any thread count.
TEST(Runner, EffortBoundsTheRipUps) {
  const std::unique_ptr<Chip> chip =
      chip_of(file_text(ROUTER_SOURCE_DIR "/tests/runner/one_hopeless.txt"));
  RunRequest options;
  options.keep_going = true;
  options.effort = 1;
  const Output sequential = run(*chip, {2}, 1, options);
  EXPECT_EQ(sequential.status, 1);
  // Subproblem 2 has 16 nets.
  EXPECT_NE(sequential.err.find("** Warning: rip-up limit of 16 reached **\n"), std::string::npos)
      << sequential.err;
  EXPECT_NE(failure_line(sequential.err, 2).find("; the rip-up limit was reached; try --quality 8"),
            std::string::npos);
  EXPECT_NE(sequential.err.find("solved 0 of 1 subproblem; try --quality 8\n"), std::string::npos);
  size_t ripups = 0;
  for (size_t at = 0; (at = sequential.out.find("** ripup net [", at)) != std::string::npos; ++at) {
    ripups += 1;
  }
  EXPECT_EQ(ripups, 16u);
  options.jobs = 3;
  const Output parallel = run(*chip, {2}, 1, options);
  EXPECT_EQ(parallel.out, sequential.out);
  EXPECT_EQ(parallel.err, sequential.err);
}

// The time limit stops a candidate that rips up what blocks (in its searches, priced or not,
// and between its rip-ups) as it stops the others: subproblem 2 of this file rips up for tens
// of seconds under candidate 66 with --effort 1000.
TEST(Runner, TimeLimitStopsTheCandidatesThatRipUpWhatBlocks) {
  const std::unique_ptr<Chip> chip =
      chip_of(file_text(ROUTER_SOURCE_DIR "/tests/runner/one_hopeless.txt"));
  RunRequest options;
  options.keep_going = true;
  options.candidates = {66};
  options.effort = 1000;
  options.time_limit = 0.3;
  const Output got = run(*chip, {2}, 1, options);
  EXPECT_EQ(got.status, 1);
  EXPECT_NE(got.err.find("time limit: subproblem 2: stopped after 0.3 s, unsolved; the result "
                         "depends on time\n"),
            std::string::npos)
      << got.err;
  EXPECT_NE(failure_line(got.err, 2).find(") not routed: stopped by the time limit"),
            std::string::npos);
}

// --candidates tries exactly the candidates named: one alone prints what it prints by itself,
// with no quality line; a list is compared as --quality compares, with the first in candidate
// 0's place, and the bytes do not depend on the thread count.
TEST(Runner, CandidatesListTriesExactlyThose) {
  const std::unique_ptr<Chip> chip = chip_of(file_text(ROUTER_SOURCE_DIR "/tests/identity/c2-23.txt"));
  RunRequest alone;
  alone.keep_going = true;
  alone.candidates = {64};
  alone.quality = 1;
  const Output got = run(*chip, all_ids(*chip), 5, alone);
  Router router;
  router.set_chip(*chip);
  std::ostringstream out;
  std::ostringstream err;
  router.set_streams(&out, &err);
  int solved = 0;
  for (int id = 1; id <= chip->num_subproblems; ++id) {
    const RouteResult r = router.solve_subproblem(id, candidate(64).strategy);
    solved += r.solved ? 1 : 0;
    if (!r.solved) out << "*** Subproblem [" << id << "] failed! ***\n";
  }
  EXPECT_EQ(got.out, out.str());
  EXPECT_EQ(got.err.find("quality:"), std::string::npos);
  EXPECT_EQ(got.status, solved == chip->num_subproblems ? 0 : 1);

  // Candidates of their own orders on subproblems with blocks, each thread's router solving
  // others than the sequential one: the same bytes.
  const std::unique_ptr<Chip> blocks = chip_of(file_text(ROUTER_SOURCE_DIR "/bench/files/classic-16x16-s11.txt"));
  RunRequest orders;
  orders.keep_going = true;
  orders.candidates = {64};
  const Output one_thread = run(*blocks, all_ids(*blocks), 5, orders);
  orders.jobs = 6;
  const Output four_threads = run(*blocks, all_ids(*blocks), 5, orders);
  EXPECT_EQ(one_thread.out, four_threads.out);
  EXPECT_EQ(one_thread.err, four_threads.err);

  RunRequest list;
  list.keep_going = true;
  list.candidates = {0, 66, 64};
  list.quality = 3;
  const Output sequential = run(*chip, all_ids(*chip), 5, list);
  list.jobs = 3;
  const Output parallel = run(*chip, all_ids(*chip), 5, list);
  EXPECT_EQ(sequential.out, parallel.out);
  EXPECT_EQ(sequential.err, parallel.err);
  for (int id = 1; id <= chip->num_subproblems; ++id) {
    EXPECT_NE(sequential.err.find("quality: subproblem " + std::to_string(id) + ": "), std::string::npos);
  }
  EXPECT_EQ(sequential.err.find(" of 4 "), std::string::npos);
  EXPECT_NE(sequential.err.find(" of 3 "), std::string::npos) << sequential.err;
  EXPECT_EQ(candidate_numbers(list), std::vector<int>({0, 66, 64}));
  RunRequest plain;
  plain.quality = 4;
  EXPECT_EQ(candidate_numbers(plain), std::vector<int>({0, 64, 70, 71}));
}

// A solved candidate's outcome with these figures.
CandidateOutcome solved_with(int latest, double average, int cells) {
  CandidateOutcome o;
  o.solved = true;
  o.figures.latest_arrival = latest;
  o.figures.average_arrival = average;
  o.figures.cells_used = cells;
  return o;
}

TEST(Runner, BetterResultOrder) {
  const CandidateOutcome failed;
  const CandidateOutcome a = solved_with(20, 10.5, 40);
  const CandidateOutcome later = solved_with(21, 5, 40);
  const CandidateOutcome slower = solved_with(20, 10.75, 10);
  const CandidateOutcome bigger = solved_with(20, 10.5, 41);
  EXPECT_TRUE(better_result(a, 5, failed, 0));
  EXPECT_TRUE(better_result(a, 1, later, 0));
  EXPECT_TRUE(better_result(a, 1, slower, 0));
  EXPECT_TRUE(better_result(a, 1, bigger, 0));
  EXPECT_TRUE(better_result(a, 1, a, 2));
  EXPECT_FALSE(better_result(a, 2, a, 1));
}

// Own draws: the same bytes at every thread count; a subproblem that makes no draw prints what
// the default run prints, one that draws may print something else, and each prints alone what
// it prints in the whole file.
TEST(Runner, OwnDrawsRepeatAtEveryThreadCountAndDifferOnlyWhereDrawn) {
  int differing = 0;
  for (const char* name : {"identity/c2-22.txt", "identity/c2-23.txt", "identity/c1-12.txt",
                           "identity/c5-55.txt", "identity/c1-11.txt"}) {
    const std::unique_ptr<Chip> chip =
        chip_of(file_text(std::string(ROUTER_SOURCE_DIR "/tests/") + name));
    RunRequest plain;
    plain.keep_going = true;
    const Output base = run(*chip, all_ids(*chip), 7, plain);
    RunRequest own = plain;
    own.own_draws = true;
    Output first;
    for (int jobs : {1, 3, 8}) {
      own.jobs = jobs;
      const Output got = run(*chip, all_ids(*chip), 7, own);
      if (jobs == 1) {
        first = got;
        continue;
      }
      EXPECT_EQ(got.out, first.out) << name << " jobs " << jobs;
      EXPECT_EQ(got.err, first.err) << name << " jobs " << jobs;
      EXPECT_EQ(got.status, first.status) << name << " jobs " << jobs;
    }
    own.jobs = 1;
    for (int id = 1; id <= chip->num_subproblems; ++id) {
      const std::string mine = section_of(first.out, id);
      EXPECT_EQ(section_of(run(*chip, {id}, 7, own).out, id), mine) << name << " " << id;
      const std::string theirs = section_of(base.out, id);
      if (theirs.find("** ripup net") == std::string::npos) {
        EXPECT_EQ(mine, theirs) << name << " " << id;
      }
      differing += mine != theirs ? 1 : 0;
    }
  }
  // Subproblems with many rip-ups draw, and some of them draw other victims.
  EXPECT_GT(differing, 0);
}

// Own draws beside the quality mode and a time limit: candidate 0 draws from the subproblem's
// seed, the bytes repeat at any thread count, and a subproblem that a limit cut short changes
// nothing after it (each subproblem that no limit cut prints what it prints without one).
TEST(Runner, OwnDrawsWithQualityAndTimeLimit) {
  const std::unique_ptr<Chip> chip =
      chip_of(file_text(ROUTER_SOURCE_DIR "/tests/identity/c2-23.txt"));
  RunRequest options;
  options.keep_going = true;
  options.own_draws = true;
  options.quality = 4;
  const Output sequential = run(*chip, all_ids(*chip), 5, options);
  options.jobs = 4;
  const Output parallel = run(*chip, all_ids(*chip), 5, options);
  EXPECT_EQ(parallel.out, sequential.out);
  EXPECT_EQ(parallel.err, sequential.err);

  const std::unique_ptr<Chip> hopeless =
      chip_of(file_text(ROUTER_SOURCE_DIR "/tests/runner/one_hopeless.txt"));
  RunRequest own;
  own.keep_going = true;
  own.own_draws = true;
  own.effort = 1000;
  const Output after = run(*hopeless, {3, 4}, 1, own);
  own.time_limit = 0.3;
  own.jobs = 3;
  const Output cut = run(*hopeless, all_ids(*hopeless), 1, own);
  EXPECT_NE(cut.err.find("time limit: subproblem 2: "), std::string::npos) << cut.err;
  for (int id = 3; id <= 4; ++id) {
    if (cut.err.find("time limit: subproblem " + std::to_string(id) + ": ") != std::string::npos) {
      continue;  // a loaded machine cut it too
    }
    EXPECT_EQ(section_of(cut.out, id), section_of(after.out, id)) << id;
  }
}

// The floor of a subproblem, on boards of a few nets: the moves of each droplet, and the cells
// of droplets whose rectangles lie apart plus the cells that the other droplets must pass.
TEST(Runner, RankingFloorOfSmallBoards) {
  struct Case {
    const char* what;
    Board board;
    int droplets, latest;
    long long arrival_sum;
    int cells;
  };
  const Case cases[] = {
      {"one straight net: its cells",
       {12, 12, 16, Point(11, 0), {}, {{Point(1, 2), Point(6, 2)}}},
       1,
       5,
       5,
       6},
      {"two nets far apart: both",
       {12, 12, 16, Point(11, 0), {}, {{Point(0, 0), Point(2, 3)}, {Point(8, 8), Point(10, 11)}}},
       2,
       5,
       10,
       12},
      {"crossing rectangles: the longer one and the other's pin outside it",
       {12, 12, 16, Point(11, 0), {}, {{Point(0, 0), Point(6, 6)}, {Point(2, 8), Point(9, 1)}}},
       2,
       14,
       26,
       16},
      {"a three-pin net: two droplets onto one target",
       {12, 12, 16, Point(11, 0), {}, {{Point(0, 4), Point(8, 4), Point(4, 4)}}},
       2,
       4,
       8,
       9},
      {"into the reservoir: its source only",
       {12, 12, 16, Point(11, 0), {}, {{Point(3, 3), Point(11, 0)}}},
       1,
       11,
       11,
       1},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<Chip> chip = chip_of(problem_text(c.board));
    const RankingFloor floor = ranking_floor(*chip, 1);
    EXPECT_EQ(floor.droplets, c.droplets) << c.what;
    EXPECT_EQ(floor.latest, c.latest) << c.what;
    EXPECT_EQ(floor.arrival_sum, c.arrival_sum) << c.what;
    EXPECT_EQ(floor.cells, c.cells) << c.what;
  }
}

// Candidates left untried at the floor: the bytes of trying them all, under both rankings and
// at any thread count, on files where candidate 0 of some subproblems is at the floor.
TEST(Runner, CandidatesAtTheFloorEndTheSubproblemAsTryingAllWould) {
  int at_the_floor = 0;
  for (const char* name :
       {"identity/c1-13.txt", "identity/c2-23.txt", "identity/c2-24.txt", "identity/c8-88.txt"}) {
    const std::unique_ptr<Chip> chip =
        chip_of(file_text(std::string(ROUTER_SOURCE_DIR "/tests/") + name));
    for (int id = 1; id <= chip->num_subproblems; ++id) {
      const RouteResult result = solved_alone(*chip, id, 2);
      CandidateOutcome outcome;
      outcome.solved = result.solved;
      if (result.solved) outcome.figures = figures_of(*chip, report_of(result, id));
      at_the_floor += at_floor(outcome, ranking_floor(*chip, id)) ? 1 : 0;
    }
    for (bool plain : {false, true}) {
      RunRequest every;
      every.keep_going = true;
      every.quality = 8;
      every.plain_ranking = plain;
      every.TEST_try_every_candidate = true;
      const Output all = run(*chip, all_ids(*chip), 2, every);
      for (int jobs : {1, 4}) {
        RunRequest options = every;
        options.TEST_try_every_candidate = false;
        options.jobs = jobs;
        const Output got = run(*chip, all_ids(*chip), 2, options);
        EXPECT_EQ(got.out, all.out) << name << " plain " << plain << " jobs " << jobs;
        EXPECT_EQ(got.err, all.err) << name << " plain " << plain << " jobs " << jobs;
        EXPECT_EQ(got.status, all.status) << name << " plain " << plain << " jobs " << jobs;
      }
    }
  }
  EXPECT_GT(at_the_floor, 0);
}

// The two rankings on outcomes of the in-vitro shape: a candidate one step earlier with one
// more cell is kept under the plain ranking, never under the default one; one worse in every
// figure under neither; with candidate 0 unsolved both keep the best.
TEST(Runner, PlainRankingKeepsTheEarlierCandidateWithMoreCells) {
  const CandidateOutcome base = solved_with(16, 11.25, 38);
  const CandidateOutcome earlier = solved_with(15, 11.25, 39);
  const CandidateOutcome worse = solved_with(17, 11.25, 37);
  const CandidateOutcome same = base;
  const CandidateOutcome failed;
  struct Case {
    std::vector<CandidateOutcome> outcomes;
    int kept_default, kept_plain;
  };
  const Case cases[] = {
      {{base, earlier}, 0, 1},
      {{base, worse, earlier}, 0, 2},
      {{base, worse}, 0, 0},
      {{base, same, earlier, earlier}, 0, 2},
      {{failed, worse, earlier}, 2, 2},
      {{failed, failed}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kept_candidate(c.outcomes, false), c.kept_default) << c.outcomes.size();
    EXPECT_EQ(kept_candidate(c.outcomes, true), c.kept_plain) << c.outcomes.size();
  }
}

// Two routers in two threads, each on its own problem, print what each prints alone.
TEST(RouterThreads, TwoRoutersInTwoThreadsShareNothing) {
  const std::string texts[2] = {
      file_text(ROUTER_SOURCE_DIR "/tests/identity/c2-22.txt"),
      file_text(ROUTER_SOURCE_DIR "/tests/identity/c4-46.txt"),
  };
  const unsigned seeds[2] = {22, 46};
  Output alone[2];
  std::unique_ptr<Chip> chips[2] = {chip_of(texts[0]), chip_of(texts[1])};
  for (int i = 0; i < 2; ++i) alone[i] = default_run(*chips[i], seeds[i]);
  Output together[2];
  std::thread threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = std::thread([&, i] { together[i] = default_run(*chips[i], seeds[i]); });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(together[i].out, alone[i].out) << i;
    EXPECT_EQ(together[i].err, alone[i].err) << i;
    EXPECT_EQ(together[i].status, alone[i].status) << i;
  }
}

}  // namespace
