// Rip-up and reroute: take a routed net off the array so that a failed net can try again.
#include <cassert>
#include <cstdlib>
#include <vector>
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
  const int limit = strategy.ripup_limit_per_net * num_nets;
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

  rebuild_graphs(net, victim, result);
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

void Router::rebuild_all_graphs(int net, RouteResult& result) {
  destroy_graph();
  allocate_graph();
  for (int i = 0; i < num_nets && net_order[i] != net; ++i) recommit_net(net_order[i], result);
}

// Replays a kept net exactly as it was committed: where the droplets really were (not the merge
// record), and a three-pin net's subnets in search order, the first without its sibling in view.
// Replayed so, the rebuild only adds constraints that were once accepted.
template <class Commit>
void Router::replay_as_committed(int net, RouteResult& result, Commit commit) {
  NetRoute& route = result.net_routes[net];
  if (route.num_pins != 3) {
    commit(0, route.paths[0]);
    return;
  }
  const int first = route.first_routed;
  const int second = 1 - first;
  const std::vector<Point> first_path = route.committed_path(first);
  std::vector<Point> hidden;
  hidden.swap(route.paths[second]);
  commit(first, first_path);
  hidden.swap(route.paths[second]);
  commit(second, route.paths[second]);
}

// The literal rebuild discards every step graph and replays the nets in front of the failed net
// in net_order (recommit_net). This one replays only the steps where that can change anything.
// Pre: victim has just been taken off (its paths are empty) and moved behind failed. For every
// step t, graph[t] is what replaying at step t, on an empty graph, the commits of the nets then
// routed in the order before the rip-up gives, followed by what failed committed in its attempt
// (the first subnet of a three-pin net), and involved_[t] names the nets whose droplets took
// part in an addition there. (Commits happen in net_order order, each net's subnets in search
// order, and a rebuild replays exactly that, so this holds from init on; a step's graph depends
// only on the commits at that step.)
// Post: every graph[t] and involved_[t] is what the literal rebuild gives. Why:
// - A step where neither victim nor failed took part in any addition is kept. Their commits
//   there added nothing, nor did any other net's commit in what it did against their droplets:
//   those calls only read lines (a commit never refuses, so every add_edge_color it makes
//   succeeds and adds). Replaying the step without them makes the same calls, in the same order,
//   on the same graph states: the same edges, counts and values, and the same nets take part.
// - Every other step is cleared and replayed as the literal rebuild does it at that step.
void Router::rebuild_graphs(int failed, int victim, RouteResult& result) {
  const uint64_t gone = uint64_t{1} << failed | uint64_t{1} << victim;
  std::vector<int> steps;
  for (int t = 1; t <= T; ++t) {
    if ((involved_[t] & gone) == 0) continue;
    graph[t]->clear();
    involved_[t] = 0;
    steps.push_back(t);
  }
  if (steps.empty()) return;
  ConflictSet scratch(num_nets);
  auto replay = [&](int net, int subnet, const std::vector<Point>& path) {
    for (int t : steps) {
      if (t >= static_cast<int>(path.size())) break;
      const bool success =
          electrode_check(net, subnet, path[t], path[t - 1], t, result, scratch, 1);
      assert(success == true);
      (void)success;
    }
  };
  for (int i = 0; i < num_nets && net_order[i] != failed; ++i) {
    const int net = net_order[i];
    replay_as_committed(net, result, [&](int subnet, const std::vector<Point>& path) {
      replay(net, subnet, path);
    });
  }
}

void Router::recommit_net(int net, RouteResult& result) {
  replay_as_committed(net, result, [&](int subnet, const std::vector<Point>& path) {
    update_graph(net, subnet, path, result);
  });
}

std::vector<ConstraintGraph> Router::TEST_literal_graphs(int failed, RouteResult& result) {
  ConstraintGraph* own[MAX_T + 1];
  uint64_t own_involved[MAX_T + 1];
  for (int t = 1; t <= T; ++t) {
    own[t] = graph[t];
    own_involved[t] = involved_[t];
    graph[t] = nullptr;
  }
  allocate_graph();
  for (int i = 0; i < num_nets && net_order[i] != failed; ++i) recommit_net(net_order[i], result);
  std::vector<ConstraintGraph> literal;
  for (int t = 1; t <= T; ++t) literal.push_back(*graph[t]);
  for (int t = 1; t <= T; ++t) {
    delete graph[t];
    graph[t] = own[t];
    involved_[t] = own_involved[t];
  }
  return literal;
}
