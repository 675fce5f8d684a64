// router-view: turns a problem file and router's report into one self-contained HTML page, and
// each solved subproblem into a BioGram file for the BioViz visualiser.
#ifndef ROUTER_TOOLS_VIEW_H_
#define ROUTER_TOOLS_VIEW_H_

#include <ostream>
#include <string>
#include <vector>

#include "header.h"
#include "report.h"

// Text made safe for a JSON string inside an HTML <script> element: quotes, backslashes and
// control characters are escaped, and so are '<', '>' and '&', so that no "</script>" or
// "<!--" can appear; invalid UTF-8 bytes become U+FFFD. The quotes are not included.
std::string json_escape(const std::string& text);
// Text made safe for HTML element content and attribute values.
std::string html_escape(const std::string& text);

// First step from which the two droplets of a three-pin net stand on one cell up to the end of
// the shorter path; -1 when they never do.
int merge_step(const std::vector<Point>& a, const std::vector<Point>& b);

// Why the report cannot be shown against this problem (a subproblem id outside the file, a net
// count, subnet count or time bound that differs from the problem), or "" when it fits.
std::string report_mismatch(const Chip& chip, const Report& report);

// The page's data: chip, subproblems with their nets, paths, line values and check results.
// REQUIRES: report_mismatch(chip, report) is empty.
std::string view_json(const Chip& chip, const Report& report, const std::string& problem_name);
// The whole page.
// REQUIRES: report_mismatch(chip, report) is empty.
void write_view_html(std::ostream& out, const Chip& chip, const Report& report,
                     const std::string& problem_name);

// Why subproblem sp cannot be written as BioGram (a pin or path cell off the array, whose
// coordinates BioViz cannot parse or look up), or "" when it can.
// REQUIRES: report_mismatch(chip, report) is empty for the report holding sp.
std::string biogram_obstacle(const Chip& chip, const ReportSubproblem& sp);
// One BioGram file for solved subproblem sp.
// REQUIRES: sp.solved and biogram_obstacle(chip, sp) is empty.
void write_biogram(std::ostream& out, const Chip& chip, const ReportSubproblem& sp,
                   const std::string& problem_name);

#endif  // ROUTER_TOOLS_VIEW_H_
