// Independent checker of a routed subproblem: it replays the reported paths and line values
// against the chip's physical rules (paths, droplet spacing, electrode actuation) and gathers
// the statistics used to compare routings. It shares nothing with the router's own checks.
#ifndef ROUTER_TOOLS_CHECK_H_
#define ROUTER_TOOLS_CHECK_H_

#include <string>
#include <vector>

#include "header.h"
#include "report.h"

enum ViolationKind {
  V_SHAPE,         // the report does not fit the subproblem (net or subnet count, time bound)
  V_START,         // a path does not begin on its source pin
  V_OUTSIDE,       // a path cell lies outside the array
  V_JUMP,          // a step is neither a wait nor a move to a side neighbour
  V_BLOCKED,       // a droplet enters a blocked cell
  V_WASTE,         // a droplet passes over the waste reservoir on its way to another cell
  V_TARGET,        // a path does not reach its target, or leaves it again before step T
  V_LENGTH,        // a path has the wrong number of entries for its target
  V_FLUIDIC,       // droplets of two nets within one cell of each other
  V_ACT_MISMATCH,  // the Act: line differs from the crossings that ROW:/COL: actuate
  V_LINE_VALUE,    // a line out of range or listed twice, or a value other than H and L
  V_NOT_ACTUATED,  // a droplet moves into a cell whose electrode is not actuated
  V_STRAY,         // an actuated electrode within one cell of a droplet it is not meant for
  NUM_VIOLATION_KINDS
};

// Short name of a kind, as printed ("fluidic", "stray", ...).
const char* violation_kind_name(ViolationKind kind);

// One broken rule. Droplets are named by net and subnet; unused slots hold -1.
struct Violation {
  int subproblem = 0;
  int t = -1;  // step, -1 when the violation is not tied to one step
  ViolationKind kind = V_SHAPE;
  int net[2] = {-1, -1};
  int subnet[2] = {-1, -1};
  int num_cells = 0;
  Point cell[2];
  std::string text;  // the whole printed line
};

struct CheckStats {
  int nets = 0;
  int droplets = 0;
  int ripups = 0;
  int latest_arrival = -1;       // -1 without droplets
  double average_arrival = 0.0;  // over droplets; 0 without droplets
  int cells_used = 0;            // distinct cells on all paths
  int moves = 0;                 // steps at which a droplet changes cell
  int actuated = 0;              // actuated electrodes summed over the steps
  int stray = 0;                 // actuated electrodes that are no moving droplet's target
  int stray_isolated = 0;        // of those, the ones within one cell of no droplet
  int waste_transits = 0;        // steps at which a droplet stands on the reservoir in passing
};

struct CheckOptions {
  // A droplet bound elsewhere that steps on the reservoir would fall in; a router that treats
  // the reservoir as an ordinary cell can be checked with this off, which makes it a note.
  bool waste_transit_is_violation = true;
};

struct CheckResult {
  int subproblem = 0;
  bool checked = false;  // false when the subproblem was not solved (nothing to check)
  std::vector<Violation> violations;
  std::vector<Violation> notes;  // observations that break no rule (allowed waste transits)
  CheckStats stats;
};

// Checks subproblem id of chip against its solved report. An unsolved report is not checked
// (checked = false) and yields only the rip-up count.
// REQUIRES: 1 <= id <= chip.num_subproblems.
CheckResult check_subproblem(const Chip& chip, int id, const ReportSubproblem& sub,
                             const CheckOptions& options = CheckOptions());

// Sums of the per-subproblem statistics; latest_arrival is the maximum and average_arrival the
// mean over all droplets of the checked subproblems.
CheckStats total_stats(const std::vector<CheckResult>& results);

// One JSON object holding the violations and statistics of every result and the totals.
std::string results_to_json(const std::vector<CheckResult>& results, bool route_failed,
                            int failed_id);

#endif  // ROUTER_TOOLS_CHECK_H_
