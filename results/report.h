// The model of router's results, and the reader of its text report: the progress lines of every
// subproblem and, for each solved one, every droplet's cells and the line values and actuated
// electrodes of every step, with each three-pin net's merge record as a field of its own. Shared
// by the route checker, the viewer, the BioGram export and the JSON result, which reads into the
// same model.
#ifndef ROUTER_RESULTS_REPORT_H_
#define ROUTER_RESULTS_REPORT_H_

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

// The merge record of a three-pin net: the text report shows the droplet routed first
// (first_subnet) on its partner's cell one step before the partner arrives, wherever it really
// was. A net whose target is the waste reservoir has none: both droplets drain there and their
// paths end on it.
struct MergeRecord {
  int net = -1;
  int subnet = -1;  // the droplet the record is written on
  int step = -1;
  Point recorded;  // the cell the record shows: the partner's
  Point real;      // the cell the droplet really held
};

struct ReportSubproblem {
  int id = 0;                      // number from "--- Solving subproblem [id] ---"
  bool solved = false;             // "*** Subproblem [id] solved! ***" was seen
  bool failed = false;             // reported as failed and passed over (router --keep-going)
  int ripups = 0;                  // "** ripup net [" lines
  int time_bound = -1;             // T from the "net[i]:T" headers; -1 when no header was printed
  std::vector<int> initial_order;  // first "net order:" line
  std::vector<int> final_order;    // last "net order:" line
  // Every droplet's own cell at every step: a JSON result's as the document gives them, a text
  // report's as printed with each merge record replaced by the cell that infer_merge_records
  // finds for it.
  std::vector<std::vector<std::vector<Point>>> paths;  // [net][subnet][t]
  std::vector<ReportStep> steps;                       // steps[t-1] is block "[t = t]"
  // The merge records, apart from the paths: as the document gives them, or as the text
  // report printed them with the cell inferred for each.
  std::vector<MergeRecord> merge_records;
  // How the routing of a subproblem that was not solved ended, as the run told it: the net that
  // failed (-1: not told) and "<how its last search ended>; <why rip-up could not help>", as
  // router --keep-going's line and the JSON result's message give it after "not routed: " (from
  // the diagnostics before "Error: route failed!" when only they tell it); "" when not told.
  int failed_net = -1;
  std::string failure;
};

struct Report {
  std::vector<ReportSubproblem> subproblems;  // in the order printed
  // A route failed: the last subproblem is left unsolved (the run failed there, or the report
  // is cut off in it), or a subproblem is reported as failed (router --keep-going). A
  // subproblem cut off after its solved banner is read as unsolved, its partial paths and steps
  // dropped.
  bool route_failed = false;
  bool failure_reported = false;  // "Error: route failed!" was read: the run ended in failed_id
  bool cut_off = false;           // the text ends in its last subproblem without that line
  bool kept_going = false;        // a subproblem was reported failed and the run went on past it
  int failed_id = -1;             // id of the subproblem left unsolved, else of the first
                                  // reported as failed under --keep-going; -1 when none
  bool complete = false;          // the keep-going summary was read: nothing is cut off
  bool quality_mode = false;      // the run tried several candidates (quality lines, or the
                                  // JSON result's request)
  int summary_solved = 0;         // its figures: "solved <summary_solved> of <summary_total>"
  int summary_total = 0;
};

// The most a text report may hold: far above what router writes for the largest problem (100
// subproblems of 48 nets on 48 x 48 cells with T = 100, rip-ups and diagnostics included, is
// some tens of megabytes), so that reading any input ends in bounded time and memory.
const long long MAX_TEXT_REPORT_BYTES = 256LL << 20;
// The longest line router writes is an "Act:" line of every cell of the array, under 20 KB.
const int MAX_REPORT_LINE_BYTES = 64 << 10;

// Reads a whole report of a run on chip. Lines that router writes to standard error may be mixed
// in (2>&1) and are recognised. Returns false with a one-line reason naming the line number in
// *error when the text is not router output; reading stops at the first line that is not, and at
// the bounds above (subproblems, nets, path entries and step blocks beyond the format's limits are
// not router output either). A run that failed or a report that ends early is not an error:
// route_failed is set and the last subproblem is marked unsolved. Only with "Error: route
// failed!" in the text (standard error captured too) does it read as a failed run; without it
// the report is cut off. A last line without its line break that does not read is taken as cut.
// Each solved subproblem of chip has its merge records inferred (infer_merge_records); one whose
// id the chip does not have keeps its paths as printed, and report_ids_mismatch names it.
bool read_report(std::istream& in, const Chip& chip, Report* report, std::string* error);
// The same with prefix read before the stream: text that a caller took from it to tell the
// report's form.
bool read_report(const std::string& prefix, std::istream& in, const Chip& chip, Report* report,
                 std::string* error);

// Whether the report ends early without the failure line: the router was stopped partway, or its
// standard error was not captured.
inline bool report_cut_off(const Report& report) {
  return report.cut_off;
}

// Why the report cannot belong to chip: a subproblem id outside the file or one printed twice;
// "" when every id fits. What router-check and router-view require before they look further.
std::string report_ids_mismatch(const Chip& chip, const Report& report);

// The subproblem with the given id, or nullptr.
const ReportSubproblem* find_subproblem(const Report& report, int id);

using Paths = std::vector<std::vector<std::vector<Point>>>;  // [net][subnet][t]

// What read_report does to each solved subproblem: sub's paths, as the text report prints
// them, become every droplet's own cells, and each merge record is appended to
// sub->merge_records. A record is replaced by a cell next to or equal to both its droplet's
// previous and its next cell, chosen among those by the step's electrodes and spacing (the one
// that breaks the fewest rules there, waiting first on a tie), so that it is actuated if the
// droplet moved there whenever the report allows; where no such cell exists the record's cell
// stays. It stays too where the droplet is on its partner's cell at the steps before and after
// the record: the two have joined and the record shows where they are. Nets whose paths do not
// fit the subproblem are left as they are.
// REQUIRES: sub->solved, 1 <= sub->id <= chip.num_subproblems, sub->merge_records empty.
void infer_merge_records(const Chip& chip, ReportSubproblem* sub);

#endif  // ROUTER_RESULTS_REPORT_H_
