// Rip-up and reroute: take a routed net off the array so that a failed net can try again.
#include <cstdlib>
#include <string>

#include "Router.h"
#include "report_format.h"
#include "util.h"

int Router::choose_ripped(int net, RouteResult& result, ConflictSet const& conflict_set) {
  int running[MAX_NETS];
  int candidates[MAX_NETS];
  int num_candidates = 0;
  int sum = 0;
  for (int i = 0; i < conflict_set.n_net; ++i) {
    if (i != net && i != last_ripup_net) sum += conflict_set.conflicts[i] + 1;
    running[i] = sum;
    if (result.net_routes[i].routed && i != last_ripup_net) candidates[num_candidates++] = i;
  }
  if (sum == 0) return protected_victim(net, result);
  const int r = next_random() % sum;
  int picked = -1;
  for (int i = 0; i < conflict_set.n_net && i <= 500; ++i) {
    if (running[i] > r) {
      picked = i;
      break;
    }
  }
  if (picked < 0) _report_exit("Router:choose_ripped", "Infinite loop 1");
  if (result.net_routes[picked].routed) return picked;
  if (num_candidates == 0) return protected_victim(net, result);
  return candidates[next_random() % num_candidates];
}

int Router::protected_victim(int net, const RouteResult& result) const {
  const bool usable = strategy.rip_protected && last_ripup_net >= 0 && last_ripup_net != net &&
                      result.net_routes[last_ripup_net].routed;
  return usable ? last_ripup_net : -1;
}

bool Router::ripup_reroute(int net, RouteResult& result, ConflictSet& conflict_set) {
  const int victim = choose_ripped(net, result, conflict_set);
  if (victim < 0) {
    last_failure.ripup = RIPUP_NO_VICTIM;
    return false;
  }
  // Without a bound, three nets that route alone but not together rip each other up for ever.
  const int limit = RIPUP_LIMIT_PER_NET * num_nets;
  if (ripup_count >= limit) {
    write_ripup_limit(err(), limit);
    last_failure.ripup = RIPUP_LIMIT;
    return false;
  }
  ripup_count += 1;
  write_ripup(out(), victim);
  result.ripped.push_back(victim);

  release_route(victim, result);
  conflict_set.reset();

  int victim_pos = -1;
  int failed_pos = -1;
  for (int i = 0; i < num_nets; ++i) {
    if (net_order[i] == victim) victim_pos = i;
    if (net_order[i] == net) failed_pos = i;
  }
  net_queue.push_front(victim);
  for (int i = victim_pos; i + 1 < num_nets; ++i) net_order[i] = net_order[i + 1];
  for (int i = num_nets - 1; i > failed_pos; --i) net_order[i] = net_order[i - 1];
  net_order[failed_pos] = victim;

  rebuild_graphs(net, result);
  last_ripup_net = net;
  return true;
}

void Router::release_route(int net, RouteResult& result) {
  NetRoute& route = result.net_routes[net];
  for (int j = 0; j <= route.num_pins - 2; ++j) {
    for (const Point& p : route.cells[j]) cell_use[p.x][p.y] -= 1;
    route.paths[j].clear();
    route.cells[j].clear();
  }
  route.arrival[0] = -1;
  route.arrival[1] = -1;
  route.merge_time = -1;
  route.merge_overwritten = false;
  route.routed = false;
}

void Router::rebuild_graphs(int net, RouteResult& result) {
  destroy_graph();
  allocate_graph();
  for (int i = 0; i < num_nets && net_order[i] != net; ++i) recommit_net(net_order[i], result);
}

// Replays a kept net exactly as it was committed: where the droplets really were (not the merge
// record), and a three-pin net's subnets in search order, the first without its sibling in view.
// Replayed so, the rebuild only adds constraints that were once accepted.
void Router::recommit_net(int net, RouteResult& result) {
  NetRoute& route = result.net_routes[net];
  if (route.num_pins != 3) {
    update_graph(net, 0, route.paths[0], result);
    return;
  }
  const int first = route.first_routed;
  const int second = 1 - first;
  const std::vector<Point> first_path = route.committed_path(first);
  std::vector<Point> hidden;
  hidden.swap(route.paths[second]);
  update_graph(net, first, first_path, result);
  hidden.swap(route.paths[second]);
  update_graph(net, second, route.paths[second], result);
}
