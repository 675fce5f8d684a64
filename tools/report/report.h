// Reader of router's standard output: the progress lines of every subproblem and, for each
// solved one, the paths of every droplet and the line values and actuated electrodes of every
// step. Shared by the route checker and the viewer.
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
  int ripups = 0;                  // "** ripup net [" lines
  int time_bound = -1;             // T from the "net[i]:T" headers; -1 when no header was printed
  std::vector<int> initial_order;  // first "net order:" line
  std::vector<int> final_order;    // last "net order:" line
  std::vector<std::vector<std::vector<Point>>> paths;  // [net][subnet][t]
  std::vector<ReportStep> steps;                       // steps[t-1] is block "[t = t]"
};

struct Report {
  std::vector<ReportSubproblem> subproblems;  // in the order printed
  bool route_failed = false;  // "Error: route failed!" seen, or the last subproblem unsolved
  int failed_id = -1;         // id of the subproblem left unsolved; -1 when none
};

// Reads a whole report. Lines that router writes to standard error may be mixed in (2>&1) and
// are recognised. Returns false with a one-line reason naming the line number in *error when
// the text is not router output; a run that failed is not an error (route_failed is set and the
// last subproblem is marked unsolved).
bool read_report(std::istream& in, Report* report, std::string* error);

// The subproblem with the given id, or nullptr.
const ReportSubproblem* find_subproblem(const Report& report, int id);

#endif  // ROUTER_TOOLS_REPORT_H_
