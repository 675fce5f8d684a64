// Every line that router writes, in one place: the router writes each kind through the writer
// below, and readers of its output recognise the same kinds through parse_report_line, so the
// two cannot drift apart. docs/report-format.md describes the lines and their order.
#ifndef ROUTER_REPORT_FORMAT_H_
#define ROUTER_REPORT_FORMAT_H_

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ConstraintGraph.h"
#include "header.h"

enum LineKind {
  // Standard output: progress of the solve loop, net routing, the search and rip-up.
  LINE_SOLVING,       // "--- Solving subproblem [a] ---"
  LINE_NET_ORDER,     // "net order: [ " then "n " per entry of order, then "]"
  LINE_ROUTING_NET,   // "** Routing net[a] **"
  LINE_PIN,           // "\tpin a:" cell p
  LINE_SUBNET_ORDER,  // "subnet routing order: <a b>"
  LINE_FIND,          // "Find " cell p " at time a!"
  LINE_RIPUP,         // "** ripup net [a] **"
  LINE_REROUTE,       // "re-route net [a]"
  LINE_SOLVED,        // "*** Subproblem [a] solved! ***"
  LINE_FAILED,        // "*** Subproblem [a] failed! ***" (--keep-going: the run goes on)
  // Standard output: the report of a solved subproblem.
  LINE_NET_HEADER,  // "net[a]:b", b the time bound; one per subnet
  LINE_PATH_ENTRY,  // "\ta:" cell p, the subnet's cell at step a
  LINE_STEP,        // "[t = a]"
  LINE_ROW,         // "ROW:\t" then "(y=V) " per driven row of values
  LINE_COL,         // "COL:\t" then "(x=V) " per driven column of values
  LINE_ACT,         // "Act:\t" then cell and " " per actuated electrode of cells
  // Standard error: why a search or a net's routing stopped, and the fatal end of a run.
  LINE_HEAP_EXCEEDED,      // "heap size exceed"
  LINE_TOO_MUCH_CONFLICT,  // "Too much conflict"
  LINE_CONFLICT_BY_NET,    // "Too much conflict by net [a]"
  LINE_GIVE_UP,            // "Give up: time left=a, remaining MHT=b"
  LINE_RIPUP_WARNING,      // "** Warning: route net[a] failed, try ripup-reroute **"
  LINE_RIPUP_LIMIT,        // "** Warning: rip-up limit of a reached **"
  LINE_ROUTE_FAILED,       // "Error: route failed!"
  LINE_SUBPROBLEM_FAILED,  // "Error: subproblem a failed: " then text (--keep-going)
  LINE_SUMMARY,            // "solved a of b subproblems" ("subproblem" when b is 1), then
                           // "; " and text when text (a hint) is not empty
  LINE_QUALITY,            // "quality: subproblem a: " then text (--quality)
  LINE_TIME_LIMIT,         // "time limit: subproblem a: " then text (--time-limit)
  LINE_SEED,               // "seed: " then text (a run with options given no seed)
  LINE_PROGRESS,           // "progress: " then text (--progress, standard error no terminal)
  NUM_LINE_KINDS
};

// One line taken apart: which fields a kind uses is given beside it above.
struct ReportLine {
  LineKind kind = LINE_SOLVING;
  int a = 0;
  int b = 0;
  Point p;
  std::vector<int> order;                     // LINE_NET_ORDER
  std::vector<std::pair<int, COLOR>> values;  // LINE_ROW, LINE_COL: (line index, H or L)
  std::vector<Point> cells;                   // LINE_ACT
  std::string text;                           // the free text that ends some kinds
  bool operator==(const ReportLine& o) const;
};

// True for the kinds that router writes to standard error.
bool is_diagnostic_line(LineKind kind);

// Recognises one line (without its line end) as router writes it; false for any other text.
// Numbers are plain decimal, a leading '-' allowed, and must lie within +-1000000.
bool parse_report_line(const std::string& text, ReportLine* line);

// Writes the line and a line end, and flushes.
void write_report_line(std::ostream& os, const ReportLine& line);

// The writers that the router calls; each writes one whole line as the table above gives it.
void write_solving(std::ostream& os, int id);
void write_net_order(std::ostream& os, const int* order, int n);
void write_routing_net(std::ostream& os, int net);
void write_pin(std::ostream& os, int i, const Point& p);
void write_subnet_order(std::ostream& os, int first, int second);
void write_find(std::ostream& os, const Point& p, int t);
void write_ripup(std::ostream& os, int net);
void write_reroute(std::ostream& os, int net);
void write_solved(std::ostream& os, int id);
void write_net_header(std::ostream& os, int net, int T);
void write_path_entry(std::ostream& os, int t, const Point& p);
void write_step(std::ostream& os, int t);
void write_line_values(std::ostream& os, NType kind,
                       const std::vector<std::pair<int, COLOR>>& values);
void write_actuated(std::ostream& os, const std::vector<Point>& cells);
void write_heap_exceeded(std::ostream& os);
void write_too_much_conflict(std::ostream& os);
void write_conflict_by_net(std::ostream& os, int net);
void write_give_up(std::ostream& os, int time_left, int remaining);
void write_ripup_warning(std::ostream& os, int net);
void write_ripup_limit(std::ostream& os, int limit);
void write_failed(std::ostream& os, int id);
void write_subproblem_failed(std::ostream& os, int id, const std::string& why);
void write_summary(std::ostream& os, int solved, int total, const std::string& hint = "");
void write_quality(std::ostream& os, int id, const std::string& text);
void write_time_limit(std::ostream& os, int id, const std::string& text);
void write_seed(std::ostream& os, const std::string& text);
void write_progress(std::ostream& os, const std::string& text);

// The text of the fatal end of a run whose net could not be routed.
extern const char* const ROUTE_FAILED_TEXT;  // "Error: route failed!"

#endif  // ROUTER_REPORT_FORMAT_H_
