// Proofs that a subproblem has no solution. Each check is a necessary condition of every
// solution that router-check accepts (paths around the blocks, the waste reservoir, droplets of
// different nets a cell apart at each step and against the step before, line values that
// actuate every move's target and no electrode next to a droplet, every droplet that is not
// bound for the reservoir on its target at step T); a subproblem that breaks one has no
// solution, whatever the router. A subproblem that breaks none is "no proof": it may still have
// no solution, since only single droplets, pairs of droplets and the moves that the pins force
// are examined, and the cells that several nets must pass.
#ifndef ROUTER_BENCH_FEASIBILITY_H_
#define ROUTER_BENCH_FEASIBILITY_H_

#include <string>
#include <vector>

#include "header.h"

enum ProofKind {
  PROOF_TARGET_BLOCKED,  // a target on a blocked cell (or a reservoir target on a block)
  PROOF_NO_WAY,          // no way around the blocks from a source to its target
  PROOF_TOO_FAR,         // the shortest way around the blocks is longer than T
  PROOF_TARGETS_TOUCH,   // two nets wait on targets within one cell of each other at step T
  PROOF_START,           // sources within one cell force moves at step 1 that cannot be made
  PROOF_FORCED_MOVES,    // moves that the time bound forces at one step contradict the lines
  PROOF_PAIR,            // two droplets alone cannot keep a cell apart all the way
  PROOF_CUT,             // more nets must pass one cell than it lets through in their time
  NUM_PROOF_KINDS
};

// Short name of a kind, as printed ("too far", "pair", ...).
const char* proof_kind_name(ProofKind kind);

// One reason why the subproblem has no solution, with the nets and cells it involves.
struct Proof {
  ProofKind kind = PROOF_NO_WAY;
  int step = -1;          // the step it is tied to, -1 for none
  std::vector<int> nets;  // the nets involved, in the order the text names them
  std::vector<Point> cells;
  std::string text;  // the whole reason, one line
};

struct FeasibilityOptions {
  bool pairs = true;        // the pair search (the costly check); off: the cheap checks only
  int max_start_group = 8;  // largest group of forced step-1 movers whose moves are enumerated
};

// What the analysis of one subproblem found, and how much it examined.
struct FeasibilityResult {
  int subproblem = 0;
  std::vector<Proof> proofs;  // empty: no proof
  int droplets = 0;
  int pairs = 0;            // droplet pairs of different nets examined
  int pairs_apart = 0;      // ... whose shortest paths, taken at once, keep apart
  int pairs_one_waits = 0;  // ... where one droplet can go round the other's fixed way
  int pairs_searched = 0;   // ... that needed the exhaustive search of both droplets
  int forced_steps = 0;     // steps with at least three forced movers, whose lines were checked
  int cut_cells = 0;        // cells that every way of two or more nets passes, checked
  Point busiest_cut;        // the cut cell that the most nets must pass
  int busiest_nets = 0;     // ... those nets (0: no cut cell)
  int busiest_room = 0;     // ... and how many nets it takes from the first one's earliest
                            // step on it to the last one's latest
  int start_groups_skipped = 0;  // step-1 groups too large to enumerate (left unproved)
  int least_slack = -1;          // T less the longest shortest way of a droplet, -1 none
  int least_slack_net = -1;      // ... and that droplet's net and subnet
  int least_slack_subnet = -1;
};

// Analyses subproblem id of chip.
// REQUIRES: 1 <= id <= chip.num_subproblems; chip as the reader leaves it (pins on the array).
FeasibilityResult analyse_feasibility(const Chip& chip, int id,
                                      const FeasibilityOptions& options = FeasibilityOptions());

// The result as printed by bench/feasibility: one verdict line, then one indented line per
// proof. name prefixes the verdict line (the file name).
std::string feasibility_text(const std::string& name, const FeasibilityResult& result);

#endif  // ROUTER_BENCH_FEASIBILITY_H_
