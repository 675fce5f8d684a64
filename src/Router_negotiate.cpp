// Negotiated routing: every net is routed against the current paths of all the others as
// prices, round after round, until no conflict is left; the plan is then replayed through the
// fluidic and electrode checks and committed net by net.
#include <algorithm>
#include <cassert>
#include <vector>

#include "Router.h"
#include "report_format.h"
#include "soft_plan.h"

long long Router::soft_expansions() const {
  return soft_ ? soft_->expansions : 0;
}

bool Router::soft_route_net(int net) {
  SoftPlan& s = *soft_;
  const Net& n = pProb->nets[net];
  std::vector<Point> old[2] = {s.path[net][0], s.path[net][1]};
  const bool was_placed[2] = {s.placed[net][0], s.placed[net][1]};
  soft_lift(net, 0);
  soft_lift(net, 1);
  // A three-pin net is one net: its first droplet is searched without its sibling, the second
  // against the first under the rules between them, and neither is charged for the other.
  const int first = n.num_pins == 3 ? first_subnet(n) : 0;
  const int count = n.num_pins == 3 ? 2 : 1;
  std::vector<Point> path;
  for (int k = 0; k < count; ++k) {
    const int j = k == 0 ? first : 1 - first;
    if (!soft_search(net, j, &path)) {
      soft_lift(net, first);
      for (int i = 0; i < 2; ++i) {
        if (was_placed[i]) soft_place(net, i, old[i]);
      }
      return false;
    }
    soft_place(net, j, path);
  }
  return true;
}

// Pre: a fresh router state for subproblem id (prepare) with the soft plan reset.
// Post: the result as solve_subproblem would give it for the nets in net_order, printed the
// same way. Why a round without conflicts replays: see the model's rules in Router_soft.cpp;
// every net's planned paths are checked again by the real checks before they are committed,
// so a conflict that the model missed sends that net to the search and the blocking rip-up,
// never into the report.
RouteResult Router::negotiate_subproblem(int id, const Strategy& strategy_of_solve,
                                         const NegotiationConfig& config) {
  assert(check_request(id).empty());
  strategy = strategy_of_solve;
  write_solving(out(), id);
  prepare(id);
  soft_reset();
  negotiation_rounds_.clear();
  int present = config.present_first;
  std::vector<char> reroute(num_nets, 1);
  std::vector<char> unplaced(num_nets, 0);
  for (int round = 0; round < config.max_rounds; ++round) {
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) break;
    soft_prices(present, config.history_step);
    NegotiationRound done;
    const long long before = soft_->expansions;
    for (int i = 0; i < num_nets; ++i) {
      const int net = net_order[i];
      if (!reroute[net]) continue;
      unplaced[net] = soft_route_net(net) ? 0 : 1;
      done.rerouted += 1;
    }
    std::vector<char> in_conflict;
    done.conflicts = soft_conflicts(&in_conflict, true, -1, &done.electrical);
    for (int net = 0; net < num_nets; ++net) done.conflicts += unplaced[net];
    done.expansions = soft_->expansions - before;

    negotiation_rounds_.push_back(done);
    if (done.conflicts == 0) break;
    for (int net = 0; net < num_nets; ++net) reroute[net] = in_conflict[net] || unplaced[net];
    present = static_cast<int>(std::min<long long>(
        static_cast<long long>(present) * config.present_growth / 100, config.present_cap));
  }

  output_netorder(net_order, num_nets);
  RouteResult result(T, width, height, pProb);
  result.initial_order.assign(net_order, net_order + num_nets);
  // The plan is kept apart: the blocking rip-up of the nets that it cannot commit reuses the
  // soft model.
  std::vector<char> planned(num_nets, 0);
  std::vector<std::vector<Point>> plan(2 * num_nets);
  for (int net = 0; net < num_nets; ++net) {
    planned[net] = !unplaced[net];
    for (int j = 0; j < 2; ++j) plan[2 * net + j] = soft_->path[net][j];
  }
  while (!net_queue.empty()) {
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) return result;
    const int net = net_queue.front();
    net_queue.pop_front();
    write_routing_net(out(), net);
    output_netinfo(&pProb->nets[net]);
    std::vector<Point> paths[2];
    bool routed = false;
    if (planned[net]) {
      // A plan is tried once: a net ripped up later is routed as the solve loop routes it.
      planned[net] = 0;
      for (int j = 0; j < 2; ++j) {
        paths[j] = plan[2 * net + j];
        if (replay_hook_ && !paths[j].empty()) replay_hook_(net, j, paths[j]);
      }
      routed = commit_planned(net, paths, result);
    }
    if (!routed && !route_or_rip_blocking(net, result)) {
      tried_time += 1;
      result.failure = last_failure;
      result.final_order.assign(net_order, net_order + num_nets);
      return result;
    }
    result.net_routes[net].routed = true;
  }
  write_solved(out(), id);
  if (print_report_) {
    output_result(result);  // records the step tables as it prints them
  } else {
    record_step_tables(result);
  }
  result.solved = true;
  result.final_order.assign(net_order, net_order + num_nets);
  return result;
}

namespace {

// The step from which a path stays on its target; its last step for the waste reservoir.
int arrival_of(const std::vector<Point>& path, const Point& target, const Point& wat) {
  int a = static_cast<int>(path.size()) - 1;
  if (target == wat) return a;
  while (a > 0 && path[a - 1] == target) --a;
  return a;
}

}  // namespace

bool Router::commit_planned(int net, const std::vector<Point> (&paths)[2], RouteResult& result) {
  const Net& n = pProb->nets[net];
  const Point target = n.num_pins == 2 ? n.pins[1].pt : n.pins[2].pt;
  const int count = n.num_pins == 3 ? 2 : 1;
  const int first = n.num_pins == 3 ? first_subnet(n) : 0;
  NetRoute& route = result.net_routes[net];
  ConflictSet scratch(num_nets);
  // The replay of one subnet, as its search would have checked every step and the wait on the
  // target to T.
  auto passes = [&](int j, const std::vector<Point>& path) {
    const int expected = target == chip.wat ? -1 : T + 1;
    if (path.empty() || path[0] != n.pins[j].pt || path.back() != target ||
        (expected > 0 && static_cast<int>(path.size()) != expected) ||
        static_cast<int>(path.size()) > T + 1) {
      return false;
    }
    for (int t = 1; t < static_cast<int>(path.size()); ++t) {
      const Point& q = path[t];
      if (!in_grid(q) || blocked[q.x][q.y] || manhattan(q, path[t - 1]) > 1) return false;
      if (q == chip.wat && q != target && path[t - 1] != q) return false;  // it would drain
      if (fluidic_check(net, j, q, t, result, scratch) == 1) return false;
      if (!electrode_check(net, j, q, path[t - 1], t, result, scratch, 0)) return false;
    }
    return true;
  };
  auto commit = [&](int j, const std::vector<Point>& path) {
    route.paths[j] = path;
    route.arrival[j] = arrival_of(path, target, chip.wat);
    for (const Point& p : path) {
      if (route.cells[j].insert(p).second) cell_use[p.x][p.y] += 1;
    }
    update_graph(net, j, path, result);
    if (maxt < route.arrival[j]) maxt = route.arrival[j];
  };
  if (count == 2) {
    route.first_routed = first;
    route.merge_overwritten = false;
  }
  for (int k = 0; k < count; ++k) {
    const int j = k == 0 ? first : 1 - first;
    if (!passes(j, paths[j])) {
      if (k > 0) {
        release_route(net, result);
        rebuild_graphs(net, result);
      }
      return false;
    }
    commit(j, paths[j]);
  }
  if (count == 2) write_subnet_order(out(), first, 1 - first);
  for (int k = 0; k < count; ++k) write_find(out(), target, route.arrival[k == 0 ? first : 1 - first]);
  if (count == 2) join_three_pin(net, first, result);
  return true;
}
