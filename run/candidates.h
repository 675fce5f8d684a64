// The candidate strategies of the quality mode: one table, by number. Candidate 0 is the
// default run; every other one departs from it in the ways its row gives. --help lists the
// table, and a test holds README and the man page to it.
#ifndef ROUTER_CANDIDATES_H_
#define ROUTER_CANDIDATES_H_

#include <string>
#include <vector>

#include "Router.h"

// One candidate, as the run solves it.
struct Candidate {
  std::string name;       // as the quality line and the JSON document name it
  Strategy strategy;      // of its first round
  Rounds rounds;          // how it learns from a failed round
  bool own_seed = false;  // draws from a seed of its own instead of the run's sequence
};

// How many candidates the table holds: --quality takes up to this many.
int candidate_count();

// Candidate number, from its row.
// REQUIRES: 0 <= number < candidate_count()
Candidate candidate(int number);

// The table as --help, README and the man page list it: one entry per row, its numbers ("3"
// or "9-63") and its description.
struct CandidateListing {
  std::string numbers;
  std::string description;
};
std::vector<CandidateListing> candidate_listing();

// The candidates --quality K tries: the first K of the quality order, which holds every number
// once and starts with 0.
// REQUIRES: 1 <= k <= candidate_count()
std::vector<int> quality_candidates(int k);

// The quality order as --help, README and the man page give it, such as
// "0, 64, 70, 71, 73, 65, 1-63, 66-69, 72".
std::string quality_order_text();

#endif  // ROUTER_CANDIDATES_H_
