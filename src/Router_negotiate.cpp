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
    // Its path before bounds the search (the same path, found sooner).
    if (!soft_search(net, j, &path, was_placed[j] ? &old[j] : nullptr)) {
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

int Router::negotiation_pass(const NegotiationConfig& config, const std::vector<char>& frozen,
                             int rounds, int* present, std::vector<std::vector<Point>>* plan,
                             std::vector<char>* planned, bool* hopeless) {
  const bool first_pass = negotiation_rounds_.empty();
  std::vector<char> movable(num_nets, 0);
  for (int net = 0; net < num_nets; ++net) movable[net] = !frozen[net];
  const int nets = static_cast<int>(std::count(movable.begin(), movable.end(), 1));
  // A give-up rule's test: more conflicts than share percent of the movable nets, halved
  // `halvings` times.
  auto beyond = [nets](int conflicts, int share, int halvings) {
    return static_cast<long long>(conflicts) * 100 >
           (static_cast<long long>(share) * nets >> std::min(halvings, 62));
  };
  std::vector<char> reroute = movable;
  // A pass after the first starts from its best plan: every movable net is placed, or marked.
  std::vector<char> unplaced(num_nets, 0);
  for (int net = 0; net < num_nets; ++net) {
    unplaced[net] = movable[net] && !soft_->placed[net][0] && !soft_->placed[net][1];
  }
  // The replay commits the frozen nets first and the others in net_order.
  if (config.replay_order) soft_order(net_order, num_nets);
  soft_yielding(config);
  if (config.pass_from_plan && !first_pass) {
    // A later pass goes on from the plan it is given: only the nets in its conflicts reroute.
    std::vector<char> in_conflict;
    soft_conflicts(&in_conflict, false, &movable);
    for (int net = 0; net < num_nets; ++net)
      reroute[net] = movable[net] && (in_conflict[net] || unplaced[net]);
  }
  int fewest = -1;
  int since_best = 0;  // rounds since the plan with the fewest conflicts
  for (int round = 0; round < rounds; ++round) {
    if (stop_requested()) break;
    const bool first = negotiation_rounds_.empty();
    soft_prices(*present, config.history_step, config.history_rounds, config.tie_price,
                config.tie_share);
    NegotiationRound done;
    done.present = *present;
    const long long before = soft_->expansions;
    for (int i = 0; i < num_nets; ++i) {
      const int net = net_order[i];
      if (!reroute[net]) continue;
      unplaced[net] = soft_route_net(net) ? 0 : 1;
      done.rerouted += 1;
    }
    std::vector<char> in_conflict;
    done.conflicts = soft_conflicts(&in_conflict, true, &movable, &done.electrical);
    for (int net = 0; net < num_nets; ++net) done.conflicts += unplaced[net];
    done.expansions = soft_->expansions - before;
    negotiation_rounds_.push_back(done);
    if (fewest < 0 || done.conflicts < fewest) {
      fewest = done.conflicts;
      since_best = 0;
      for (int net = 0; net < num_nets; ++net) {
        if (!movable[net]) continue;
        (*planned)[net] = !unplaced[net];
        for (int j = 0; j < 2; ++j) (*plan)[2 * net + j] = soft_->path[net][j];
      }
    } else {
      since_best += 1;
    }
    if (done.conflicts == 0) break;
    if (first_pass && config.give_up_round > 0 && (round + 1) % config.give_up_round == 0) {
      // Checked after give_up_round rounds, twice as many, four times as many, ...: the bound
      // halves at each.
      const int times = (round + 1) / config.give_up_round;
      int halvings = 0;
      while ((times >> halvings) > 1) ++halvings;
      if ((times & (times - 1)) == 0 && beyond(fewest, config.give_up_share, halvings)) {
        *hopeless = true;
        break;
      }
    }
    if (config.restart_best > 0 && since_best > 0 && since_best % config.restart_best == 0) {
      // Back to the best plan: the nets in its conflicts reroute from there, at today's prices
      // and with everything learnt since.
      restore_plan(movable, *plan);
      for (int net = 0; net < num_nets; ++net) unplaced[net] = movable[net] && !(*planned)[net];
      soft_conflicts(&in_conflict, false, &movable);
    }
    for (int net = 0; net < num_nets; ++net) {
      reroute[net] = movable[net] && (in_conflict[net] || unplaced[net]);
    }
    if (first) continue;
    const bool stalled = config.present_hold > 0 && since_best >= config.present_hold;
    if (!stalled) {
      *present = static_cast<int>(std::min<long long>(
          static_cast<long long>(*present) * config.present_growth / 100, config.present_cap));
    } else if (config.present_back < 100 && since_best % config.present_hold == 0) {
      *present = std::max(config.present_first, static_cast<int>(static_cast<long long>(*present) *
                                                                 config.present_back / 100));
    }
  }
  // The plan of the round with the fewest conflicts, the earliest on a tie, is the one kept.
  restore_plan(movable, *plan);
  if (!first_pass && config.give_up_pass_share > 0 && beyond(fewest, config.give_up_pass_share, 0))
    *hopeless = true;
  return fewest;
}

void Router::restore_plan(const std::vector<char>& movable,
                          const std::vector<std::vector<Point>>& plan) {
  for (int net = 0; net < num_nets; ++net) {
    if (!movable[net]) continue;
    for (int j = 0; j < 2; ++j) {
      soft_lift(net, j);
      if (!plan[2 * net + j].empty()) soft_place(net, j, plan[2 * net + j]);
    }
  }
}

NegotiationConfig negotiation_config(const Strategy& strategy) {
  NegotiationConfig config;
  config.yield_closing = strategy.yield_closing;
  config.tie_price = strategy.tie_price;
  if (strategy.present_cap > 0) config.present_cap = strategy.present_cap;
  if (strategy.negotiation_rounds > 0) config.max_rounds = strategy.negotiation_rounds;
  if (strategy.give_up) {
    config.give_up_round = GIVE_UP_ROUND;
    config.give_up_share = GIVE_UP_SHARE;
    config.give_up_pass_share = GIVE_UP_PASS_SHARE;
  }
  return config;
}

// Pre: nothing; the router is set up for subproblem id here.
// Post: the result as solve_subproblem would give it, printed the same way.
// Passes: each negotiates the nets not yet committed against the committed ones (which stay as
// they were committed), and then replays its best plan net by net, in the first round's order,
// through the fluidic and electrode checks: every net that passes is committed behind the nets
// committed before it, so the nets in front of a net are always the ones committed before it.
// A pass without conflicts commits every net (see the model's rules in Router_soft.cpp); a
// conflict that the model missed only keeps that net back, it never reaches the report. The
// committed nets that the refused ones run into are taken off again for the next pass. When
// more than 1 / repair_share of the nets were refused, when none of them runs into a committed
// net, after max_passes later passes, or after a pass that a give-up rule of config found
// hopeless, the nets left are routed one by one by route_net under the strategy (which rips up
// what blocks them).
RouteResult Router::negotiate_subproblem(int id, const Strategy& strategy_of_solve,
                                         const NegotiationConfig& config) {
  assert(check_request(id).empty());
  strategy = strategy_of_solve;
  write_solving(out(), id);
  prepare(id);
  soft_reset();
  negotiation_rounds_.clear();
  negotiation_passes_.clear();
  output_netorder(net_order, num_nets);
  RouteResult result(T, width, height, pProb);
  result.initial_order.assign(net_order, net_order + num_nets);

  std::vector<char> committed(num_nets, 0);
  std::vector<int> done_order;  // the committed nets, in the order they were committed
  std::vector<std::vector<Point>> plan(2 * num_nets);
  std::vector<char> planned(num_nets, 0);
  int present = config.present_first;
  int rounds = config.max_rounds;
  int passes = 0;
  while (true) {
    NegotiationPass pass;
    pass.ripups = ripup_count;
    const size_t rounds_before = negotiation_rounds_.size();
    bool hopeless = false;
    pass.fewest = negotiation_pass(config, committed, rounds, &present, &plan, &planned, &hopeless);
    pass.rounds = static_cast<int>(negotiation_rounds_.size() - rounds_before);
    rounds = config.pass_rounds;
    std::vector<int> waiting;
    for (int i = 0; i < num_nets; ++i) {
      if (!committed[net_order[i]]) waiting.push_back(net_order[i]);
    }
    std::vector<int> refused;
    for (size_t w = 0; w < waiting.size(); ++w) {
      const int net = waiting[w];
      if (stopped_before(net, result)) return result;
      // In front: the committed nets; behind: the refused ones and those still to come.
      std::vector<int> order = done_order;
      order.push_back(net);
      order.insert(order.end(), refused.begin(), refused.end());
      order.insert(order.end(), waiting.begin() + static_cast<long>(w) + 1, waiting.end());
      std::copy(order.begin(), order.end(), net_order);
      std::vector<Point> paths[2];
      for (int j = 0; j < 2; ++j) {
        paths[j] = plan[2 * net + j];
        if (replay_hook_ && !paths[j].empty()) replay_hook_(net, j, paths[j]);
      }
      if (planned[net] && commit_planned(net, paths, result, true)) {
        committed[net] = 1;
        done_order.push_back(net);
        result.net_routes[net].routed = true;
        // Later passes negotiate around the cells it was committed on.
        for (int j = 0; j < 2; ++j) {
          soft_lift(net, j);
          if (!paths[j].empty()) soft_place(net, j, paths[j]);
        }
      } else {
        refused.push_back(net);
      }
    }
    std::copy(done_order.begin(), done_order.end(), net_order);
    std::copy(refused.begin(), refused.end(), net_order + done_order.size());
    pass.waiting = static_cast<int>(waiting.size());
    pass.refused = static_cast<int>(refused.size());
    pass.gave_up = hopeless;
    negotiation_passes_.push_back(pass);
    if (refused.empty()) break;
    passes += 1;
    // The committed nets that the refused nets' plans run into are taken off again, so that
    // the next pass negotiates them with the refused ones.
    std::vector<char> counted(num_nets, 0);
    for (int net : refused) counted[net] = 1;
    std::vector<char> named;
    soft_conflicts(&named, false, &counted);
    std::vector<int> blockers;
    for (int net : done_order) {
      if (named[net]) blockers.push_back(net);
    }
    negotiation_passes_.back().blockers = static_cast<int>(blockers.size());
    const int limit = strategy.ripup_limit_per_net * num_nets;
    const bool close = static_cast<int>(refused.size()) * config.repair_share <= num_nets;
    if (hopeless || passes > config.max_passes || !close || blockers.empty() ||
        ripup_count + static_cast<int>(blockers.size()) > limit) {
      // Nothing more to gain from negotiating: the rest are routed one by one (route_net rips
      // up what blocks, as the strategy asks).
      negotiation_passes_.back().last = true;
      net_queue.assign(refused.begin(), refused.end());
      if (!route_queue(result)) return result;
      break;
    }
    // Printed as a rip-up for the first refused net, which is routed again later.
    const int failed = refused[0];
    write_routing_net(out(), failed);
    output_netinfo(&pProb->nets[failed]);
    write_ripup_warning(err(), failed);
    for (int victim : blockers) {
      ripup_count += 1;
      write_ripup(out(), victim);
      result.ripped.push_back(victim);
      release_route(victim, result);
      committed[victim] = 0;
      done_order.erase(std::find(done_order.begin(), done_order.end(), victim));
    }
    std::vector<int> order = done_order;
    order.push_back(failed);
    order.insert(order.end(), blockers.begin(), blockers.end());
    order.insert(order.end(), refused.begin() + 1, refused.end());
    std::copy(order.begin(), order.end(), net_order);
    rebuild_all_graphs(failed, result);
    output_netorder(net_order, num_nets);
    write_reroute(out(), failed);
    last_ripup_net = failed;
  }
  net_queue.clear();
  finish_solved(id, result);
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

bool Router::commit_planned(int net, const std::vector<Point> (&paths)[2], RouteResult& result,
                            bool header) {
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
        rebuild_all_graphs(net, result);
      }
      return false;
    }
    commit(j, paths[j]);
  }
  if (header) {
    write_routing_net(out(), net);
    output_netinfo(&pProb->nets[net]);
  }
  if (count == 2) write_subnet_order(out(), first, 1 - first);
  for (int k = 0; k < count; ++k)
    write_find(out(), target, route.arrival[k == 0 ? first : 1 - first]);
  if (count == 2) join_three_pin(net, first, result);
  return true;
}
