// Planted subproblems: the droplets are moved first, step by step under the fluidic and the
// electrical rules, and the cells where they start and end become the pins. Every planted
// subproblem therefore has a solution, the plan, which the generator hands back as a solved
// report that the route checker reads.
#ifndef ROUTER_TOOLS_GEN_PLANTED_H_
#define ROUTER_TOOLS_GEN_PLANTED_H_

#include <string>
#include <vector>

#include "gen.h"
#include "gen_random.h"
#include "header.h"
#include "report.h"

// Fills *prob (blocks and nets) from a plan made with the draws of r, and *plan with that plan
// as the solved report of subproblem id. Returns false with a one-line reason in *error when
// the sources or goals cannot be placed after a bounded number of tries; *prob and *plan are
// then unspecified. The planning itself always succeeds: a droplet that cannot move waits.
// REQUIRES: check_gen_options(o) holds and o.planted; chip's size, time bound and reservoir set.
bool plant_subproblem(GenRandom* r, const GenOptions& o, const Chip& chip, int id, Subproblem* prob,
                      ReportSubproblem* plan, std::string* error);

// The plans as the text report that router writes for the same subproblems solved (banner,
// routing order, solved line, paths and step blocks), for router-check and router-view.
std::string plans_to_report(const std::vector<ReportSubproblem>& plans);

#endif  // ROUTER_TOOLS_GEN_PLANTED_H_
