// Reader of router's standard output: the progress lines of every subproblem and, for each
// solved one, the paths of every droplet and the line values and actuated electrodes of every
// step; and the cells where droplets really stand where the report's merge record does not show
// them. Shared by the route checker, the viewer and the BioGram export.
#ifndef ROUTER_TOOLS_REPORT_H_
#define ROUTER_TOOLS_REPORT_H_

#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "ConstraintGraph.h"
#include "header.h"

// One "[t = n]" block: the values that drive the moves from step n - 1 to step n.
struct ReportStep {
  int t = 0;
  std::vector<std::pair<int, COLOR>> rows;  // (row y, value), driven rows only, y ascending
  std::vector<std::pair<int, COLOR>> cols;  // (column x, value), driven columns only
  std::vector<Point> act;                   // the "Act:" cells in printed order
};

struct ReportSubproblem {
  int id = 0;                      // number from "--- Solving subproblem [id] ---"
  bool solved = false;             // "*** Subproblem [id] solved! ***" was seen
  bool failed = false;             // reported as failed and passed over (router --keep-going)
  int ripups = 0;                  // "** ripup net [" lines
  int time_bound = -1;             // T from the "net[i]:T" headers; -1 when no header was printed
  std::vector<int> initial_order;  // first "net order:" line
  std::vector<int> final_order;    // last "net order:" line
  std::vector<std::vector<std::vector<Point>>> paths;  // [net][subnet][t], as printed
  std::vector<ReportStep> steps;                       // steps[t-1] is block "[t = t]"
};

struct Report {
  std::vector<ReportSubproblem> subproblems;  // in the order printed
  // The last subproblem is left unsolved: the run failed there, or the report is cut off in it.
  // A subproblem cut off after its solved banner is read as unsolved, its partial paths and steps
  // dropped.
  bool route_failed = false;
  bool failure_reported = false;  // "Error: route failed!" was read: the run failed
  int failed_id = -1;             // id of the subproblem left unsolved (the first reported as
                                  // failed under --keep-going); -1 when none
  bool complete = false;          // the keep-going summary was read: nothing is cut off
  int summary_solved = 0;         // its figures: "solved <summary_solved> of <summary_total>"
  int summary_total = 0;
};

// Reads a whole report. Lines that router writes to standard error may be mixed in (2>&1) and
// are recognised. Returns false with a one-line reason naming the line number in *error when
// the text is not router output. A run that failed or a report that ends early is not an error:
// route_failed is set and the last subproblem is marked unsolved. Only with "Error: route
// failed!" in the text (standard error captured too) does it read as a failed run; without it
// the report is cut off. A last line without its line break that does not read is taken as cut.
bool read_report(std::istream& in, Report* report, std::string* error);

// Whether the report ends early without the failure line: the router was stopped partway, or its
// standard error was not captured.
inline bool report_cut_off(const Report& report) {
  return report.route_failed && !report.failure_reported;
}

// The subproblem with the given id, or nullptr.
const ReportSubproblem* find_subproblem(const Report& report, int id);

using Paths = std::vector<std::vector<std::vector<Point>>>;  // [net][subnet][t]

// The merge record of a three-pin net: the report shows the droplet routed first (first_subnet)
// on its partner's cell one step before the partner arrives, wherever it really was. A net whose
// target is the waste reservoir has none: both droplets drain there and their paths end on it.
struct MergeRecord {
  int net = -1;
  int subnet = -1;  // the droplet the record is written on
  int step = -1;
  Point recorded;  // the partner's cell
  Point real;      // the cell the droplet really held
};

// The paths of solved subproblem sub with every merge record replaced by the cell its droplet
// really held: a cell next to or equal to both its previous and its next cell, chosen among those
// by the step's electrodes and spacing (the one that breaks the fewest rules there, waiting
// first on a tie), so that it is actuated if the droplet moved there whenever the report allows.
// Where no such cell exists the record stays. Each record found is appended to *records.
// Nets whose paths do not fit the subproblem are copied as they are.
// REQUIRES: sub.solved and 1 <= sub.id <= chip.num_subproblems.
Paths real_paths(const Chip& chip, const ReportSubproblem& sub,
                 std::vector<MergeRecord>* records = nullptr);

#endif  // ROUTER_TOOLS_REPORT_H_
