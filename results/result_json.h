// The structured result of a run (router --json): one JSON document, written by the router and
// read by router-check and router-view in place of the text report. docs/result.schema.json is
// its schema; it reads into the model that the run's text reads into (report.h), exactly where
// the text's reading infers, so both forms get the same verdicts and pictures.
#ifndef ROUTER_RESULTS_RESULT_JSON_H_
#define ROUTER_RESULTS_RESULT_JSON_H_

#include <string>
#include <vector>

#include "Router.h"
#include "header.h"
#include "report.h"

// What a run was asked for, as its document records it ("request"): the run's own request
// (RunRequest) adds how the run is carried out, which the result does not depend on.
struct ResultRequest {
  int subproblem = -1;      // the subproblem id asked for; -1: all
  unsigned int seed = 0;    // ROUTER_SEED, or the calendar time it fell back to
  bool keep_going = false;  // a failed subproblem is reported and the run goes on
  int quality = 1;          // candidates per subproblem; 1 is the default run alone
  double time_limit = 0;    // seconds that each subproblem may take from its turn on; 0: none
  int effort = 0;           // rip-ups per net of a subproblem at most; 0: the default 20
  // --candidates: the candidates tried, by number, in place of 0 .. quality - 1 when not empty.
  // The first takes candidate 0's place: the others are kept only when nowhere worse than it.
  std::vector<int> candidates;
  // How the draws are made and the candidates chosen, when not as in the default run.
  bool own_draws = false;      // each subproblem draws from a seed of its own (--own-draws)
  bool plain_ranking = false;  // the quality mode keeps the best by the ranking alone
};

// One requested subproblem: the result that was kept and, in quality mode, its candidate.
struct JsonSubproblem {
  int id = 0;
  const RouteResult* result = nullptr;  // not owned
  int candidate = 0;                    // the kept candidate
  std::string strategy;                 // its strategy, as the quality line names it
  bool cut_short = false;               // the time limit stopped an attempt at it
};

// The document on one line, keys in a fixed order, and a line end; its "request" is run's.
// Names are bytes of any kind; those that are not UTF-8 are written with U+FFFD in their place.
// Its statistics and the quality figures are figures_of the results; nothing is checked.
std::string result_to_json(const Chip& chip, const ResultRequest& run,
                           const std::vector<JsonSubproblem>& subproblems, int status);

// The largest document read: router's largest result (100 subproblems of 48 three-pin nets on
// 48 x 48 cells with T = 100) is some 15 MB, and reading stops well above it, so that any input
// is refused in bounded time and memory.
const long long MAX_JSON_RESULT_BYTES = 64LL << 20;

// Whether text is a JSON document (its first non-blank character opens an object) rather than
// a text report.
bool looks_like_json(const std::string& text);

// Reads a document written by result_to_json for chip into the model that the run's text report
// reads into, each droplet's cells and each merge record exactly as the document gives them, so
// that what the document says is what is checked and shown.
// False with a one-line reason in *error ("subproblems[0].nets[1]: ...") when the text is not
// such a document (nested deeper, wider or larger than a result is, with a NUL byte or anything
// after the document, a number out of range) or does not fit the chip.
bool read_result_json(const std::string& text, const Chip& chip, Report* report,
                      std::string* error);

// Reads a whole report from in, the text form or the JSON one, whichever it holds: a text report
// line by line up to the first line that is not router's, a document up to its size bound.
bool read_any_report(std::istream& in, const Chip& chip, Report* report, std::string* error);

#endif  // ROUTER_RESULTS_RESULT_JSON_H_
