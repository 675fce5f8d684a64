// Runs of a request beyond the default one, all opt-in: going on past a failed subproblem,
// trying each subproblem with several candidate strategies and keeping the best, and solving
// in parallel threads. Whatever the options, the bytes written depend only on the problem, the
// seed and the options, never on the thread count or the timing; the one exception is a time
// limit, and only for the subproblems that it cuts short (which the run names).
#ifndef ROUTER_RUNNER_H_
#define ROUTER_RUNNER_H_

#include <ostream>
#include <string>
#include <vector>

#include "Router.h"
#include "candidates.h"
#include "figures.h"
#include "header.h"
#include "result_json.h"

// A run as the command line asks for it: built once from the options and ROUTER_SEED, and
// read by every part of the run, down to the JSON document that echoes what it asked for (the
// fields of ResultRequest: subproblem, seed, keep_going, quality, candidates, time_limit,
// effort).
struct RunRequest : ResultRequest {
  int jobs = 1;        // threads that solve subproblems and candidates
  bool json = false;   // one JSON document on standard output in place of the reports
  bool quiet = false;  // standard error without the searches' reasons, rip-up warnings and
                       // quality lines
  bool TEST_try_every_candidate = false;  // no candidate left untried at the floor
};
const int MAX_JOBS = 256;

// The candidates a request tries, by number, in the order they are compared: those that
// --candidates named, else 0 .. quality - 1.
std::vector<int> candidate_numbers(const RunRequest& request);
const int MAX_EFFORT = 1000;
const double MAX_TIME_LIMIT = 1e6;

// A candidate's result as the quality mode compares it: whether it solved the subproblem and,
// when it did, the figures of its result (figures_of).
struct CandidateOutcome {
  bool solved = false;
  ResultFigures figures;
};

// What a run reports as it goes, for a display of its progress: the command line draws it, the
// run prints none of it. Calls come from the run's threads, one at a time.
class RunStatus {
 public:
  virtual ~RunStatus() = default;
  // Before anything is solved: the subproblems' ids in the order solved, and the candidates of
  // each.
  virtual void run_started(const std::vector<int>& ids, int candidates) = 0;
  // A candidate of the subproblem at position index of the request ended with this outcome;
  // stopped: the time limit cut it short.
  virtual void candidate_finished(size_t index, const CandidateOutcome& outcome, bool stopped) = 0;
  // The subproblem at position index, id in the file, is written out.
  virtual void subproblem_finished(size_t index, int id, bool solved, bool cut_short) = 0;
  // Everything is written; the run ends with status.
  virtual void run_finished(int status) = 0;
};

// Whether a is the better of two candidates' results: solved first, then the earlier latest
// arrival, the earlier average arrival, the fewer cells, the lower candidate number.
bool better_result(const CandidateOutcome& a, int a_number, const CandidateOutcome& b,
                   int b_number);

// The candidate that the quality mode keeps of outcomes (candidate 0's first): the best solved
// one by better_result; with the default ranking only one that is nowhere worse than candidate
// 0 (latest arrival, average arrival, cells) when candidate 0 solved it, else candidate 0.
int kept_candidate(const std::vector<CandidateOutcome>& outcomes, bool plain_ranking);

// Figures that no solved result of a subproblem goes below: every droplet arrives no earlier
// than the moves from its source to its target, and a result whose every droplet arrives then
// uses at least `cells` cells. A candidate at the floor (at_floor) cannot be beaten by one
// after it, and the quality mode tries no more candidates of that subproblem.
struct RankingFloor {
  int droplets = 0;
  int latest = 0;             // the most moves of a droplet
  long long arrival_sum = 0;  // the moves of all droplets
  int cells = 0;
};
RankingFloor ranking_floor(const Chip& chip, int id);
// Whether outcome is solved and reaches floor in latest arrival, average arrival and cells.
bool at_floor(const CandidateOutcome& outcome, const RankingFloor& floor);

// The advice for a subproblem that failed in a run without the quality mode, "try --quality 8",
// or "" where it cannot help: the quality mode was used, the failed net was the first in the
// order (no candidate routes it alone any better), or the time limit stopped it.
std::string failure_hint(const RouteFailure& failure, const RunRequest& request);

// Solves subproblems ids of chip, in order, as the command line does with request: each
// subproblem's output is written to out and err when its turn comes, exactly as the chosen
// attempt printed it. Without keep_going the first failed subproblem ends the run with
// "Error: route failed!"; with it, the failure is reported and the run goes on, and a summary
// line ends it. With json, standard output gets one JSON document of every subproblem tried in
// place of the progress lines and reports; standard error is as without it. Returns the exit
// status: 0 when every subproblem was solved, else 1. With a time limit, the attempts at a
// subproblem still running time_limit seconds after its turn came stop, the best solved so far
// is kept, and a line on err names the subproblem. status, when given, hears how the run goes.
// REQUIRES: every id is within 1..chip.num_subproblems; request.quality in
// 1..candidate_count(); request.jobs >= 1; request.candidates empty, or request.quality distinct
// numbers below candidate_count(), candidate 0 only first.
int run_request(const Chip& chip, const std::vector<int>& ids, const RunRequest& request,
                std::ostream& out, std::ostream& err, RunStatus* status = nullptr);

#endif  // ROUTER_RUNNER_H_
