// Runs of a request beyond the specified one, all opt-in: going on past a failed subproblem,
// trying each subproblem with several candidate strategies and keeping the best, and solving
// in parallel threads. Whatever the options, the bytes written depend only on the problem, the
// seed and the options, never on the thread count or the timing.
#ifndef ROUTER_RUNNER_H_
#define ROUTER_RUNNER_H_

#include <ostream>
#include <string>
#include <vector>

#include "Router.h"
#include "candidates.h"
#include "header.h"

// A run as the command line asks for it: built once from the options and ROUTER_SEED, and
// read by every part of the run, down to the JSON document that echoes it.
struct RunRequest {
  int subproblem = -1;      // the subproblem id asked for; -1: all
  unsigned int seed = 0;    // ROUTER_SEED, or the calendar time it fell back to
  bool keep_going = false;  // a failed subproblem is reported and the run goes on
  int quality = 1;          // candidates per subproblem; 1 is the specified run alone
  int jobs = 1;             // threads that solve subproblems and candidates
  bool json = false;        // one JSON document on standard output in place of the reports
  // The candidates tried, by number, in place of 0 .. quality - 1 when not empty. The first
  // takes candidate 0's place: the others are kept only when nowhere worse than it.
  std::vector<int> candidates;
};

// The candidates a request tries, by number, in the order they are compared.
std::vector<int> candidate_numbers(const RunRequest& request);
const int MAX_JOBS = 256;

// Figures that the quality mode compares solved results by (all over the droplets of every
// net): the latest and the mean arrival step, and the distinct cells of all paths.
struct ResultFigures {
  bool solved = false;
  int latest_arrival = -1;
  double average_arrival = 0.0;
  int cells_used = 0;
};
ResultFigures result_figures(const RouteResult& result);

// Whether a is the better of two candidates' results: solved first, then the earlier latest
// arrival, the earlier average arrival, the fewer cells, the lower candidate number.
bool better_result(const ResultFigures& a, int a_number, const ResultFigures& b, int b_number);

// How a failed subproblem's routing ended, for its line on standard error: "net <name>
// (net[<i>]) not routed: <how the last search ended>; <why rip-up could not help>".
std::string describe_failure(const RouteFailure& failure, const Subproblem& prob);

// Solves subproblems ids of chip, in order, as the command line does with request: each
// subproblem's output is written to out and err when its turn comes, exactly as the chosen
// attempt printed it. Without keep_going the first failed subproblem ends the run with
// "Error: route failed!"; with it, the failure is reported and the run goes on, and a summary
// line ends it. With json, standard output gets one JSON document of every subproblem tried in
// place of the progress lines and reports; standard error is as without it. Returns the exit
// status: 0 when every subproblem was solved, else 1.
// REQUIRES: every id is within 1..chip.num_subproblems; request.quality in
// 1..candidate_count(); request.jobs >= 1; request.candidates at most 64 distinct numbers
// below candidate_count(), candidate 0 only first.
int run_request(const Chip& chip, const std::vector<int>& ids, const RunRequest& request,
                std::ostream& out, std::ostream& err);

#endif  // ROUTER_RUNNER_H_
