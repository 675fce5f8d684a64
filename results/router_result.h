// The router's own result in the terms of the results layer: a RouteResult as the model that the
// readers fill, and how a failed routing ended, in words.
#ifndef ROUTER_RESULTS_ROUTER_RESULT_H_
#define ROUTER_RESULTS_ROUTER_RESULT_H_

#include <string>

#include "Router.h"
#include "header.h"
#include "report.h"

// The model of a solved result: every droplet's committed cells and each merge record with the
// cell it replaced, the steps' line values and actuated electrodes, the rip-ups and the net
// orders. Exact where a text report's reading infers.
// REQUIRES: result.solved
ReportSubproblem report_of(const RouteResult& result, int id);

// How a failed subproblem's routing ended, for its line on standard error and the JSON
// document: "net <name> (net[<i>]) not routed: <how the last search ended>; <why rip-up could
// not help>".
std::string describe_failure(const RouteFailure& failure, const Subproblem& prob);

#endif  // ROUTER_RESULTS_ROUTER_RESULT_H_
