// Rip up what blocks: a net whose search fails is given the cheapest path of a soft search
// through the routed nets, and the nets on that path give way to it.
#include <algorithm>
#include <vector>

#include "Router.h"
#include "report_format.h"
#include "soft_plan.h"

namespace {

// Prices of the soft search that names the blocking nets: a conflict costs as much as eight
// waits, so that a short detour around a routed net is preferred to ripping it up, and every
// state contested once before as much as one wait, so that two nets do not take the same
// cells from each other in turn.
const int BLOCKING_PRESENT = 8 * SOFT_TICKS;
const int BLOCKING_HISTORY = SOFT_TICKS;

}  // namespace

bool Router::route_subnet_own_budgets(Point src, Point dst, int net, int subnet,
                                      RouteResult& result, ConflictSet& tally) {
  ConflictSet own(num_nets);
  const bool found = route_subnet(src, dst, net, subnet, result, own);
  for (int k = 0; k < own.n_net; ++k) {
    tally.conflicts[k] += own.conflicts[k];
    tally.total += own.conflicts[k];
    if (own.conflicts[k] > 0 &&
        (tally.worst_net == -1 || tally.conflicts[tally.worst_net] < tally.conflicts[k])) {
      tally.worst_net = k;
    }
  }
  return found;
}

std::vector<int> Router::blocking_nets(int net, const RouteResult& result,
                                       std::vector<Point> (*paths)[2], bool* found) {
  SoftPlan& s = *soft_;
  for (int n = 0; n < num_nets; ++n) {
    soft_lift(n, 0);
    soft_lift(n, 1);
  }
  for (int i = 0; i < num_nets && net_order[i] != net; ++i) {
    const NetRoute& route = result.net_routes[net_order[i]];
    for (int j = 0; j <= route.num_pins - 2; ++j) {
      if (!route.paths[j].empty()) soft_place(net_order[i], j, route.committed_path(j));
    }
  }
  soft_prices(BLOCKING_PRESENT, BLOCKING_HISTORY);
  std::vector<int> blockers;
  *found = soft_route_net(net);
  if (*found) {
    for (int j = 0; j < 2; ++j) (*paths)[j] = s.path[net][j];
    // Taking nets away only takes constraints away, so once the path is clear of the nets
    // that are left it stays clear; each pass names the nets of the conflicts still there.
    std::vector<char> named;
    std::vector<char> counted(num_nets, 0);
    counted[net] = 1;
    bool learn = true;
    while (soft_conflicts(&named, learn, &counted) > 0) {
      learn = false;
      bool more = false;
      for (int k = 0; k < num_nets; ++k) {
        if (k == net || !named[k] ||
            std::find(blockers.begin(), blockers.end(), k) != blockers.end()) {
          continue;
        }
        blockers.push_back(k);
        soft_lift(k, 0);
        soft_lift(k, 1);
        more = true;
      }
      if (!more) break;  // only the net's own droplets clash: no other net can help
    }
    std::sort(blockers.begin(), blockers.end());
  }
  for (int n = 0; n < num_nets; ++n) {
    soft_lift(n, 0);
    soft_lift(n, 1);
  }
  return blockers;
}

bool Router::route_net_blocking(int net, RouteResult& result) {
  write_routing_net(out(), net);
  output_netinfo(&pProb->nets[net]);
  return route_or_rip_blocking(net, result);
}

bool Router::route_or_rip_blocking(int net, RouteResult& result) {
  ConflictSet conflict_set(num_nets);
  while (true) {
    if (route_attempt(net, result, conflict_set)) return true;
    if (last_failure.search == SEARCH_STOPPED) return false;  // no rip-up: the solve is over
    // A three-pin net whose first droplet was found has committed it.
    const NetRoute& route = result.net_routes[net];
    const bool partly = route.arrival[0] >= 0 || route.arrival[1] >= 0;
    release_route(net, result);
    if (partly) rebuild_all_graphs(net, result);
    if (net_order[0] == net) {  // nothing is routed before it
      last_failure.ripup = RIPUP_FIRST_IN_ORDER;
      return false;
    }
    std::vector<Point> paths[2];
    bool found = false;
    const std::vector<int> blockers = blocking_nets(net, result, &paths, &found);
    if (stop_requested()) {  // the soft search may have been cut short
      last_failure.search = SEARCH_STOPPED;
      return false;
    }
    if (!found) {
      last_failure.ripup = RIPUP_NO_VICTIM;
      return false;
    }
    write_ripup_warning(err(), net);
    const int limit = strategy.ripup_limit_per_net * num_nets;
    if (ripup_count + static_cast<int>(blockers.size()) > limit) {
      write_ripup_limit(err(), limit);
      last_failure.ripup = RIPUP_LIMIT;
      return false;
    }
    for (int victim : blockers) {
      ripup_count += 1;
      write_ripup(out(), victim);
      result.ripped.push_back(victim);
      release_route(victim, result);
    }
    // The victims follow the failed net in the routing order and are routed next, in the
    // order they were named.
    std::vector<int> order;
    auto ripped = [&](int k) {
      return std::find(blockers.begin(), blockers.end(), k) != blockers.end();
    };
    for (int i = 0; i < num_nets; ++i) {
      if (ripped(net_order[i])) continue;
      order.push_back(net_order[i]);
      if (net_order[i] == net) order.insert(order.end(), blockers.begin(), blockers.end());
    }
    std::copy(order.begin(), order.end(), net_order);
    for (auto v = blockers.rbegin(); v != blockers.rend(); ++v) net_queue.push_front(*v);
    rebuild_all_graphs(net, result);
    output_netorder(net_order, num_nets);
    write_reroute(out(), net);
    last_ripup_net = net;
    if (commit_planned(net, paths, result)) return true;
    // The checks refused a path that the soft model found clear of the nets left: with nothing
    // ripped nothing would change, else the search tries again without the victims.
    if (blockers.empty()) {
      last_failure.ripup = RIPUP_NO_VICTIM;
      return false;
    }
    conflict_set.reset();
  }
}
