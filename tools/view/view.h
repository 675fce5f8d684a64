// router-view: turns a problem file and router's report into one self-contained HTML page, and
// each solved subproblem into a BioGram file for the BioViz visualiser.
#ifndef ROUTER_TOOLS_VIEW_H_
#define ROUTER_TOOLS_VIEW_H_

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "header.h"
#include "report.h"

// The JSON text of value made safe inside an HTML <script> element: '<', '>' and '&' are
// written as \u escapes, so that no "</script>" or "<!--" can appear, and so are U+2028 and
// U+2029; invalid UTF-8 becomes U+FFFD.
std::string script_json(const nlohmann::ordered_json& value);
// Text made safe for HTML element content and attribute values.
std::string html_escape(const std::string& text);

// First step from which the two droplets of a three-pin net stand on one cell up to the end of
// the shorter path; -1 when they never do. Given the droplets' own cells (a report's paths), this
// is the step at which they join.
int merge_step(const std::vector<Point>& a, const std::vector<Point>& b);

// Why the report cannot be shown against this problem (a subproblem id outside the file, a net
// count, subnet count or time bound that differs from the problem), or "" when it fits.
std::string report_mismatch(const Chip& chip, const Report& report);

// The page's data: chip, subproblems with their nets, the droplets' real paths, line values and
// check results.
// REQUIRES: report_mismatch(chip, report) is empty.
std::string view_json(const Chip& chip, const Report& report, const std::string& problem_name);
// The whole page.
// REQUIRES: report_mismatch(chip, report) is empty.
void write_view_html(std::ostream& out, const Chip& chip, const Report& report,
                     const std::string& problem_name);

// Why subproblem sp cannot be written as BioGram (a pin or path cell off the array, whose
// coordinates BioViz cannot parse or look up, or a droplet that moves more than one cell in a
// step even at its real cells, which BioViz refuses as a jump), or "" when it can.
// REQUIRES: report_mismatch(chip, report) is empty for the report holding sp.
std::string biogram_obstacle(const Chip& chip, const ReportSubproblem& sp);
// One BioGram file for solved subproblem sp, every droplet at its real cells.
// REQUIRES: sp.solved and biogram_obstacle(chip, sp) is empty.
void write_biogram(std::ostream& out, const Chip& chip, const ReportSubproblem& sp,
                   const std::string& problem_name);

#endif  // ROUTER_TOOLS_VIEW_H_
