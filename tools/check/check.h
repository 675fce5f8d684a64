// Independent checker of a routed subproblem: it replays the reported paths and line values
// against the chip's physical rules (paths, droplet spacing, electrode actuation) and gives the
// figures of the result (figures_of) beside what it found. It shares nothing with the router's
// own checks.
#ifndef ROUTER_TOOLS_CHECK_H_
#define ROUTER_TOOLS_CHECK_H_

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "figures.h"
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
  V_MERGE_RECORD,  // a JSON result's merge record that is not the one the text report writes
  V_BESIDE_DRAIN,  // a note only: a droplet next to the reservoir the step after another drained
                   // into it, which breaks no rule but which BioViz takes for too close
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

struct CheckOptions {
  // A droplet bound elsewhere that steps on the reservoir would fall in; a router that treats
  // the reservoir as an ordinary cell can be checked with this off, which makes it a note.
  bool waste_transit_is_violation = true;
};

// How far the report covers one requested subproblem.
enum Coverage {
  COVERED,       // solved: checked against every rule
  ROUTE_FAILED,  // the run failed in it, or in an earlier one ("Error: route failed!")
  CUT_OFF,       // the report ends inside it, or before it, without that line; under
                 // --keep-going, where a failure never ends the run, also after a failed one
  MISSING,       // the report, complete as far as it goes, does not hold it
};

struct CheckResult {
  int subproblem = 0;
  bool checked = false;  // false when the subproblem was not solved (nothing to check)
  Coverage coverage = COVERED;
  std::vector<Violation> violations;
  std::vector<Violation> notes;  // observations that break no rule (allowed waste transits,
                                 // neighbours of a drained droplet that BioViz flags)
  ResultFigures stats;  // figures_of the subproblem's result; the rip-ups alone when unsolved
};

// Checks subproblem id of chip against its solved report. An unsolved report is not checked
// (checked = false) and yields only the rip-up count.
// REQUIRES: 1 <= id <= chip.num_subproblems.
CheckResult check_subproblem(const Chip& chip, int id, const ReportSubproblem& sub,
                             const CheckOptions& options = CheckOptions());

// Checks every requested subproblem, in the order asked: ids, or every subproblem of the chip
// when ids is empty (as router solves them without an id).
// REQUIRES: every id of ids and of the report lies in 1..chip.num_subproblems, none twice.
std::vector<CheckResult> check_report(const Chip& chip, const Report& report,
                                      const std::vector<int>& ids,
                                      const CheckOptions& options = CheckOptions());

// What a check of a whole report found; each is an exit status of router-check.
enum Verdict {
  VERDICT_VALID = 0,         // every requested subproblem is solved and obeys every rule
  VERDICT_BROKEN = 1,        // a checked subproblem breaks a rule
  VERDICT_ROUTE_FAILED = 3,  // the run failed before solving them all; the rest obeys the rules
  VERDICT_INCOMPLETE = 4,    // empty, cut off or without one of them; the rest obeys the rules
};
// Status 2, between them, belongs to the command line: bad usage, unreadable input, lost output.

Verdict verdict_of(const std::vector<CheckResult>& results);
// "valid", "broken", "route failed", "incomplete".
const char* verdict_name(Verdict verdict);

// Sums of the per-subproblem statistics; latest_arrival is the maximum and average_arrival the
// mean over all droplets of the checked subproblems.
ResultFigures total_stats(const std::vector<CheckResult>& results);

// One violation or note: step, kind, the droplets and cells it names, and its printed line.
nlohmann::ordered_json violation_to_json(const Violation& violation);

// The text router-check prints: violations, notes, one line per subproblem, the total and the
// verdict line.
std::string results_to_text(const std::vector<CheckResult>& results, const Report& report);
// The same as one JSON object, with the verdict.
nlohmann::ordered_json results_to_json(const std::vector<CheckResult>& results,
                                       const Report& report);

#endif  // ROUTER_TOOLS_CHECK_H_
