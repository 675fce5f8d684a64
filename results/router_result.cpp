/*
 * Two independent conversions from the router's own data to the results layer. The first copies a
 * solved RouteResult into a ReportSubproblem, net by net and then step by step; the second joins
 * the two codes of a RouteFailure into one sentence. Both only read their arguments.
 */
#include "router_result.h"

#include <utility>

ReportSubproblem report_of(const RouteResult& result, int id) {
  ReportSubproblem sub;
  sub.id = id;
  sub.solved = true;
  sub.ripups = static_cast<int>(result.ripped.size());
  // With no net routes the bound is -1, so T is not passed on as if droplets had needed it.
  sub.time_bound = result.net_routes.empty() ? -1 : result.T;
  sub.initial_order = result.initial_order;
  sub.final_order = result.final_order;
  for (const NetRoute& route : result.net_routes) {
    sub.paths.emplace_back();
    // A net gives num_pins - 1 paths: one for two pins, two for three.
    for (int j = 0; j <= route.num_pins - 2; ++j)
      sub.paths.back().push_back(route.committed_path(j));
    if (route.merge_overwritten) {
      MergeRecord record;
      record.net = route.net_id;
      record.subnet = route.first_routed;
      record.step = route.merge_time;
      // recorded is the cell that paths holds at the merge step and real the one kept apart in
      // merge_cell, so the record carries both.
      record.recorded = route.paths[route.first_routed][route.merge_time];
      record.real = route.merge_cell;
      sub.merge_records.push_back(record);
    }
  }
  // Steps count from 1 and the vectors from 0: T = 3 reads entries 0, 1 and 2. Each of the three
  // vectors needs at least T entries.
  for (int t = 1; t <= result.T; ++t) {
    ReportStep step;
    step.t = t;
    for (size_t y = 0; y < result.row_colors[t - 1].size(); ++y) {
      const COLOR c = result.row_colors[t - 1][y];
      // Lines with the value G are left out, so a row that step.rows does not name had G.
      if (c != G) step.rows.push_back(std::make_pair(static_cast<int>(y), c));
    }
    for (size_t x = 0; x < result.col_colors[t - 1].size(); ++x) {
      const COLOR c = result.col_colors[t - 1][x];
      if (c != G) step.cols.push_back(std::make_pair(static_cast<int>(x), c));
    }
    step.act = result.actuated[t - 1];
    sub.steps.push_back(step);
  }
  return sub;
}

std::string describe_failure(const RouteFailure& failure, const Subproblem& prob) {
  std::string text = "net ";
  // An index outside the nets leaves the name empty instead of reading past the array; the index
  // itself is still printed.
  if (failure.net >= 0 && failure.net < prob.num_nets) text += prob.nets[failure.net].name;
  text += " (net[" + std::to_string(failure.net) + "]) not routed: ";
  switch (failure.search) {
    case SEARCH_FOUND:
      text += "its last search found a path";
      break;
    case SEARCH_QUEUE_EMPTY:
      text += "its search tried every reachable state";
      break;
    case SEARCH_HEAP_EXCEEDED:
      text += "heap size exceed";
      break;
    case SEARCH_TOO_MUCH_CONFLICT:
      text += "Too much conflict";
      break;
    case SEARCH_TOO_MUCH_CONFLICT_BY_NET:
      text += "Too much conflict by net [" + std::to_string(failure.conflict_net) + "]";
      break;
    case SEARCH_GAVE_UP:
      text += "Give up: time left=" + std::to_string(failure.time_left) +
              ", remaining MHT=" + std::to_string(failure.remaining);
      break;
    case SEARCH_STOPPED:
      text += "stopped by the time limit";
      break;
  }
  // This part only adds a suffix: when rip-up was not tried, the sentence ends with the search's
  // reason.
  switch (failure.ripup) {
    case RIPUP_NOT_TRIED:
      break;
    case RIPUP_FIRST_IN_ORDER:
      text += "; no net is routed before it";
      break;
    case RIPUP_NO_VICTIM:
      text += "; no net was left to rip up";
      break;
    case RIPUP_LIMIT:
      text += "; the rip-up limit was reached";
      break;
  }
  return text;
}
