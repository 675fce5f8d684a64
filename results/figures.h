// The figures of a result: the statistics of router's JSON document, what router-check and
// router-view print for a checked subproblem, and what the quality mode compares candidates by.
// One definition, so that the three can never disagree.
#ifndef ROUTER_RESULTS_FIGURES_H_
#define ROUTER_RESULTS_FIGURES_H_

#include <nlohmann/json.hpp>

#include "header.h"
#include "report.h"

struct ResultFigures {
  int nets = 0;
  int droplets = 0;
  int ripups = 0;
  int latest_arrival = -1;       // -1 without an arrived droplet
  double average_arrival = 0.0;  // over the arrived droplets; 0 without one
  int cells_used = 0;            // distinct cells of the array on all paths
  int moves = 0;                 // steps at which a droplet changes cell
  int actuated = 0;              // actuated electrodes summed over the steps
  int stray = 0;                 // actuated electrodes that are no moving droplet's target
  int stray_isolated = 0;        // of those, the ones within one cell of no droplet
  int waste_transits = 0;        // steps at which a droplet stands on the reservoir in passing
};

// The figures of subproblem result of chip, every droplet at its own cells. Only the rip-ups
// when it is not solved or its shape does not fit the subproblem (paths per net, time bound,
// one step block per step); cells off the array count for no cell, no move and no transit, and
// line values off the array or listed twice drive nothing beyond their first listing.
// A droplet arrives at the first step from which its path stays on its target to the end (on
// the reservoir: where its path ends).
// REQUIRES: 1 <= result.id <= chip.num_subproblems.
ResultFigures figures_of(const Chip& chip, const ReportSubproblem& result);

// The figures as one JSON object, average_arrival to three decimals; router's statistics,
// router-check's and router-view's stats.
nlohmann::ordered_json figures_to_json(const ResultFigures& figures);

#endif  // ROUTER_RESULTS_FIGURES_H_
