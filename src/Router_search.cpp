// Best-first search of one droplet path through the time-expanded grid, and its commit.
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "Router.h"
#include "report_format.h"

namespace {

const int dx[5] = {-1, 1, 0, 0, 0};
const int dy[5] = {0, 0, 1, -1, 0};

}  // namespace

int Router::neighbours(const Point& p, Point out[5]) const {
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    const Point q(p.x + dx[i], p.y + dy[i]);
    if (in_grid(q)) out[n++] = q;
  }
  out[n++] = p;
  return n;
}

std::vector<Point> Router::get_neighbour(const Point& p) {
  Point cells[5];
  const int n = neighbours(p, cells);
  return std::vector<Point>(cells, cells + n);
}

uint8_t Router::stay_verdict(int net, int subnet, const Point& p, int s, RouteResult& result,
                             ConflictSet& conflict_set) {
  // The checks record into a set of their own, so that the one record they may make (each
  // check stops at its first refusal and records at most once) can be named and replayed.
  ConflictSet& seen = verdict_set_;
  const bool stays = fluidic_check(net, subnet, p, s, result, seen) != 1 &&
                     electrode_check(net, subnet, p, p, s, result, seen, 0);
  if (stays) return VERDICT_PASS;
  if (seen.total == 0) return VERDICT_REFUSED;
  const int k = seen.worst_net;
  seen.conflicts[k] = 0;
  seen.total = 0;
  seen.worst_net = -1;
  conflict_set.record(k);
  if (strategy.congestion) note_conflict(p, s);
  return static_cast<uint8_t>(k);
}

template <class Push>
bool Router::expand(int net, int subnet, const Point& p, int s, const Point& dst,
                    RouteResult& result, ConflictSet& conflict_set, uint8_t* wait, Push push) {
  Point candidates[5];
  const int n = neighbours(p, candidates);
  bool pushed = false;
  for (int i = 0; i < n; ++i) {
    const Point q = candidates[i];
    const bool moved = i + 1 < n;  // the stay is always the last candidate
    if (blocked[q.x][q.y] == 1) {
      if (!moved && wait != nullptr) *wait = VERDICT_REFUSED;
      continue;
    }
    // A droplet that reaches the waste reservoir leaves the array: only its own goal may be there.
    if (moved && q == chip.wat && q != dst) continue;
    if (moved && visit_map[q.x][q.y][s] == 1) continue;
    visit_map[q.x][q.y][s] = 1;  // closed to every later node, even if refused below
    if (moved) {
      const int before = conflict_set.total;
      if (fluidic_check(net, subnet, q, s, result, conflict_set) == 1 ||
          !electrode_check(net, subnet, q, p, s, result, conflict_set, 0)) {
        if (strategy.congestion && conflict_set.total != before) note_conflict(q, s);
        continue;
      }
    } else {
      const uint8_t verdict = stay_verdict(net, subnet, q, s, result, conflict_set);
      if (wait != nullptr) *wait = verdict;
      if (verdict != VERDICT_PASS) continue;
    }
    push(q, moved);
    pushed = true;
  }
  return pushed;
}

// Pre: a pop of state (p, t) that was popped before (a "repeat"), with the first pop F of that
// state already fully handled: F ran the destination test if p = dst (and was refused, or the
// search would have ended), and, if (p, t) is expandable, F's expansion closed every move out
// of it in visit_map (each in-grid, unblocked, non-reservoir neighbour at t + 1) and left the
// verdict of its wait in state_[p][t].
// Post: the repeat has done exactly what a full pop of it would: the same records in the same
// order (destination test, then wait), the same push (a wait child of weight + 1, the next
// creation number) or none, the same "Give up" line. Why each holds:
// - The checks read only the routed nets, the committed graphs and the array, none of which
//   change during a search, and record at most once per call; so each replayed verdict is
//   what the check would return and record now.
// - A full expansion would find every move closed, so only the wait is left; its weight is the
//   node's + 1 (t + 1, same steps, cost and mht; integers, exact in a double).
// - Its wait child can never be the first pop of (p, t + 1): F's wait child has the same
//   weight offset and an older id (or a lighter weight), so it or an earlier node of that state
//   is popped first. Repeats and their waits never reach the accepted path, which needs no
//   parent links through them; a bare entry (key and cell) is all they need.
bool Router::route_subnet(Point src, Point dst, int net, int subnet, RouteResult& result,
                          ConflictSet& conflict_set) {
  assert(in_grid(src) && in_grid(dst));
  // Only the part of the tables that this array and time bound reach is read.
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      memset(visit_map[x][y], 0, T + 2);
      memset(state_[x][y], 0, T + 2);
    }
  }
  MAXCFLT = INITIAL_MAXCFLT * strategy.budget_scale;
  MAX_SINGLE_CFLT = INITIAL_MAX_SINGLE_CFLT * strategy.budget_scale;
  nodes_.clear();
  open_.clear();
  node_counter_ = 0;

  for (int t = 0; t <= T; ++t) {
    roster_count_[t] = collect_droplets(net, subnet, t, result, roster_[t]);
    uint64_t* mask = crowded_[t];
    memset(mask, 0, sizeof(crowded_[t]));
    auto mark = [&](const Point& c) {
      for (int x = std::max(c.x - 1, 0); x <= std::min(c.x + 1, width - 1); ++x) {
        for (int y = std::max(c.y - 1, 0); y <= std::min(c.y + 1, height - 1); ++y) {
          const int i = x * MAX_GRID + y;
          mask[i >> 6] |= uint64_t{1} << (i & 63);
        }
      }
    };
    for (int i = 0; i < roster_count_[t] && !roster_[t][i].own_net; ++i) {
      mark(roster_[t][i].cur);
      if (t > 0) mark(roster_[t][i].prev);
    }
  }
  roster_net_ = net;
  roster_subnet_ = subnet;
  roster_result_ = &result;
  roster_active_ = true;

  // The source keeps weight 0 although its mht is set.
  nodes_.push_back(SearchNode{SearchNode::NO_PARENT, static_cast<uint8_t>(src.x),
                              static_cast<uint8_t>(src.y), 0, 0, 0, 0});
  open_.push(QueueEntry{QueueEntry::pack(0, manhattan(src, dst), 0, node_counter_++), 0});

  // How the search ends, for the caller that reports a failed net.
  RouteFailure& end = last_failure;
  end = RouteFailure();
  end.subnet = subnet;
  end.search = SEARCH_QUEUE_EMPTY;
  bool found = false;
  // Only a record changes the set during a search, and every record raises its total: while the
  // total stays where the budgets were last found kept, they still are.
  int within_budgets = -1;
  // A search can run for seconds on its own: a stop is looked for every 4096 pops. Only the
  // flag is read, so a search that is not stopped is the same.
  uint32_t pops = 0;
  while (true) {
    if (open_.empty()) break;
    if ((++pops & 4095) == 0 && cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
      end.search = SEARCH_STOPPED;
      break;
    }
    if (open_.size() > HEAP_LIMIT) {
      write_heap_exceeded(err());
      end.search = SEARCH_HEAP_EXCEEDED;
      break;
    }
    if (conflict_set.total != within_budgets) {
      if (conflict_set.total > MAXCFLT) {
        write_too_much_conflict(err());
        end.search = SEARCH_TOO_MUCH_CONFLICT;
        break;
      }
      if (conflict_set.worst_net >= 0 &&
          conflict_set.conflicts[conflict_set.worst_net] > MAX_SINGLE_CFLT) {
        write_conflict_by_net(err(), conflict_set.worst_net);
        end.search = SEARCH_TOO_MUCH_CONFLICT_BY_NET;
        end.conflict_net = conflict_set.worst_net;
        break;
      }
      within_budgets = conflict_set.total;
    }
    const QueueEntry cur = open_.pop();
    const int t = cur.t();
    const Point p = cur.bare() ? cur.bare_cell() : Point(nodes_[cur.ref].x, nodes_[cur.ref].y);
    uint8_t& state = state_[p.x][p.y][t];
    const bool repeat = (state & POPPED) != 0;
    assert(repeat || !cur.bare());
    state |= POPPED;

    if (p == dst) {
      if (repeat) {
        replay(goal_verdict_[t], conflict_set);
      } else {
        uint8_t verdict = VERDICT_PASS;
        if (dst != chip.wat) {
          for (int s = t + 1; s <= T && verdict == VERDICT_PASS; ++s) {
            verdict = stay_verdict(net, subnet, dst, s, result, conflict_set);
          }
        }
        goal_verdict_[t] = verdict;
        if (verdict == VERDICT_PASS) {
          write_find(out(), dst, t);
          if (maxt < t) maxt = t;
          backtrack(net, subnet, cur.ref, result);
          found = true;
          end.search = SEARCH_FOUND;
          break;
        }
      }
    }

    const int left = T - t;
    const int remaining = manhattan(p, dst);
    if (remaining <= left && t + 1 <= T) {
      if (repeat) {
        const uint8_t verdict = state & ~POPPED;
        replay(verdict, conflict_set);
        if (verdict == VERDICT_PASS) {
          // A wait child of the first pop pays the same congestion cost, so it still comes first.
          const int weight = cur.weight() + 1 + congestion_cost(p.x, p.y, t + 1);
          open_.push(QueueEntry::pack(weight, cur.mht(), t + 1, node_counter_++),
                     QueueEntry::bare_ref(p));
        }
      } else {
        const uint32_t parent = cur.ref;
        const SearchNode node = nodes_[parent];
        uint8_t wait = VERDICT_REFUSED;
        expand(net, subnet, p, t + 1, dst, result, conflict_set, &wait,
               [&](const Point& q, bool moved) {
                 const int fresh = node.fresh + (moved && cell_use[q.x][q.y] <= 0 ? 1 : 0);
                 const int steps = node.steps + (moved ? 1 : 0);
                 const int mht = manhattan(q, dst);
                 const int congestion = std::min(node.congestion + congestion_cost(q.x, q.y, t + 1),
                                                 CONGESTION_COST_CAP);
                 const int weight = (t + 1) + steps + 10 * fresh + mht + congestion;
                 const uint32_t index = static_cast<uint32_t>(nodes_.size());
                 nodes_.emplace_back();
                 SearchNode& child = nodes_.back();
                 child.parent = parent;
                 child.x = static_cast<uint8_t>(q.x);
                 child.y = static_cast<uint8_t>(q.y);
                 child.t = static_cast<uint8_t>(t + 1);
                 child.steps = static_cast<uint8_t>(steps);
                 child.fresh = static_cast<uint16_t>(fresh);
                 child.congestion = static_cast<uint16_t>(congestion);
                 open_.push(QueueEntry::pack(weight, mht, t + 1, node_counter_++), index);
               });
        state = POPPED | wait;
      }
    } else if (open_.empty()) {
      write_give_up(err(), left, remaining);
      end.search = SEARCH_GAVE_UP;
      end.time_left = left;
      end.remaining = remaining;
      break;
    }
  }
  roster_active_ = false;
  // Only where a search failed is there room to learn about.
  if (!found) {
    for (uint32_t state : search_conflicts_) {
      conflict_at_[state >> 16][(state >> 8) & 255][state & 255] = 1;
    }
  }
  search_conflicts_.clear();
  nodes_in_run += node_counter_;
  nodes_.clear();
  open_.clear();
  return found;
}

bool Router::propagate_nbrs(int net, int subnet, GridPoint* node, Point& dst, RouteResult& result,
                            GridHeap& queue, ConflictSet& conflict_set) {
  const Point p = node->pt;
  const int s = node->t + 1;
  return expand(net, subnet, p, s, dst, result, conflict_set, nullptr,
                [&](const Point& q, bool moved) {
                  const double cell = moved && cell_use[q.x][q.y] <= 0 ? 10.0 : 0.0;
                  // clang-format off
                  assert(cell>=0);
                  // clang-format on
                  queue.push(new GridPoint(q, node, s, node->steps + (moved ? 1 : 0),
                                           node->cost + cell, manhattan(q, dst), node_counter_++));
                });
}

void Router::backtrack(int net, int subnet, uint32_t node, RouteResult& result) {
  NetRoute& route = result.net_routes[net];
  const Point goal(nodes_[node].x, nodes_[node].y);
  std::vector<Point>& path = route.paths[subnet];
  path.clear();
  route.arrival[subnet] = nodes_[node].t;
  for (uint32_t n = node; n != SearchNode::NO_PARENT; n = nodes_[n].parent) {
    const Point p(nodes_[n].x, nodes_[n].y);
    path.push_back(p);
    if (route.cells[subnet].insert(p).second) cell_use[p.x][p.y] += 1;
  }
  std::reverse(path.begin(), path.end());
  if (goal != chip.wat) {
    while (static_cast<int>(path.size()) < T + 1) path.push_back(goal);
  }
  update_graph(net, subnet, path, result);
}

void Router::update_graph(int net, int subnet, const std::vector<Point>& path,
                          RouteResult& result) {
  ConflictSet scratch(num_nets);
  for (int t = 1; t < static_cast<int>(path.size()); ++t) {
    const bool success = electrode_check(net, subnet, path[t], path[t - 1], t, result, scratch, 1);
    assert(success == true);
    (void)success;
  }
}

void Router::output_heap(const GridHeap& queue) {
  for (size_t i = 0; i < queue.c.size(); ++i) out() << i << ":" << *queue.c[i] << std::endl;
}
