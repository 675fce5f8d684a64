// Routing of whole nets: two-pin and three-pin nets, with rip-up and retry.
#include <algorithm>
#include <cstdlib>

#include "Router.h"
#include "report_format.h"

bool Router::route_net(int net, RouteResult& result) {
  if (strategy.rip_blocking) return route_net_blocking(net, result);
  write_routing_net(out(), net);
  output_netinfo(&pProb->nets[net]);
  ConflictSet conflict_set(num_nets);
  while (true) {
    if (route_attempt(net, result, conflict_set)) return true;
    if (last_failure.search == SEARCH_STOPPED) return false;  // no rip-up: the solve is over
    if (net_order[0] == net) {                                // nothing is routed before it
      last_failure.ripup = RIPUP_FIRST_IN_ORDER;
      return false;
    }
    write_ripup_warning(err(), net);
    if (!ripup_reroute(net, result, conflict_set)) return false;
    output_netorder(net_order, num_nets);
    write_reroute(out(), net);
  }
}

bool Router::route_attempt(int net, RouteResult& result, ConflictSet& conflict_set) {
  const bool routed = pProb->nets[net].num_pins == 2 ? route_2pin(net, result, conflict_set)
                                                     : route_3pin(net, result, conflict_set);
  if (!routed) last_failure.net = net;
  return routed;
}

bool Router::route_2pin(int net, RouteResult& result, ConflictSet& conflict_set) {
  const Net& n = pProb->nets[net];
  return route_subnet(n.pins[0].pt, n.pins[1].pt, net, 0, result, conflict_set);
}

bool Router::route_3pin(int net, RouteResult& result, ConflictSet& conflict_set) {
  const Net& n = pProb->nets[net];
  const Point target = n.pins[2].pt;
  const int first = first_subnet(n);
  const int second = 1 - first;
  write_subnet_order(out(), first, second);

  NetRoute& route = result.net_routes[net];
  for (int j = 0; j < 2; ++j) {
    route.paths[j].clear();
    route.cells[j].clear();
    route.arrival[j] = -1;
  }
  route.merge_time = -1;
  route.routed = false;
  route.first_routed = first;
  route.merge_overwritten = false;

  if (!route_subnet(n.pins[first].pt, target, net, first, result, conflict_set)) return false;
  const bool found = strategy.subnet_budgets
                         ? route_subnet_own_budgets(n.pins[second].pt, target, net, second, result,
                                                    conflict_set)
                         : route_subnet(n.pins[second].pt, target, net, second, result, conflict_set);
  if (!found) return false;
  join_three_pin(net, first, result);
  return true;
}

void Router::join_three_pin(int net, int first, RouteResult& result) {
  const Point target = pProb->nets[net].pins[2].pt;
  const int second = 1 - first;
  NetRoute& route = result.net_routes[net];
  if (target == chip.wat) {
    // Both droplets drain into the reservoir: nothing joins on the array, so no merge record
    // is written. The net is one droplet, in the reservoir, from the later arrival on.
    route.merge_time = std::max(route.arrival[0], route.arrival[1]);
    return;
  }
  // The merge record: the first droplet is shown on its partner's cell one step before the
  // partner arrives. The committed cell it replaces is kept for the checks and rebuilds that need
  // where the droplet really was.
  const int m = route.arrival[second] - 1;
  if (m < 0) {
    route.merge_time = 0;  // both sources on the target
  } else {
    route.merge_time = m;
    if (m < static_cast<int>(route.paths[first].size())) {
      route.merge_cell = route.paths[first][m];
      route.merge_overwritten = true;
      route.paths[first][m] = route.paths[second][m];
    }
  }
}

void Router::output_netorder(int* order, int n) {
  write_net_order(out(), order, n);
}

void Router::output_netinfo(Net* net) {
  for (int i = 0; i < net->num_pins; ++i) write_pin(out(), i, net->pins[i].pt);
}
