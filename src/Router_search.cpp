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

bool Router::route_subnet(Point src, Point dst, int net, int subnet, RouteResult& result,
                          ConflictSet& conflict_set) {
  assert(in_grid(src) && in_grid(dst));
  memset(visit_map, 0, sizeof(visit_map));
  MAXCFLT = INITIAL_MAXCFLT * strategy.budget_scale;
  MAX_SINGLE_CFLT = INITIAL_MAX_SINGLE_CFLT * strategy.budget_scale;
  GridHeap queue;
  GridPoint::counter = 0;

  for (int t = 0; t <= T; ++t)
    roster_count_[t] = collect_droplets(net, subnet, t, result, roster_[t]);
  roster_net_ = net;
  roster_subnet_ = subnet;
  roster_result_ = &result;
  roster_active_ = true;

  GridPoint* source = new GridPoint(src, nullptr, 0, 0, 0.0, 0);
  source->mht = manhattan(src, dst);  // the source keeps weight 0
  queue.push(source);

  // How the search ends, for the caller that reports a failed net.
  RouteFailure& end = last_failure;
  end = RouteFailure();
  end.subnet = subnet;
  end.search = SEARCH_QUEUE_EMPTY;
  bool found = false;
  while (true) {
    if (queue.empty()) break;
    if (queue.size() > HEAP_LIMIT) {
      write_heap_exceeded(err());
      end.search = SEARCH_HEAP_EXCEEDED;
      break;
    }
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
    GridPoint* cur = queue.top();
    queue.pop();

    if (cur->pt == dst) {
      bool can_stay = true;
      if (dst != chip.wat) {
        for (int s = cur->t + 1; s <= T && can_stay; ++s) {
          can_stay = fluidic_check(net, subnet, dst, s, result, conflict_set) != 1 &&
                     electrode_check(net, subnet, dst, dst, s, result, conflict_set, 0);
        }
      }
      if (can_stay) {
        write_find(out(), dst, cur->t);
        if (maxt < cur->t) maxt = cur->t;
        backtrack(net, subnet, cur, result);
        found = true;
        end.search = SEARCH_FOUND;
        break;
      }
    }

    const int left = T - cur->t;
    const int remaining = manhattan(cur->pt, dst);
    if (remaining <= left && cur->t + 1 <= T) {
      propagate_nbrs(net, subnet, cur, dst, result, queue, conflict_set);
    } else if (queue.empty()) {
      write_give_up(err(), left, remaining);
      end.search = SEARCH_GAVE_UP;
      end.time_left = left;
      end.remaining = remaining;
      break;
    }
  }
  roster_active_ = false;
  GridHeap::free();
  return found;
}

bool Router::propagate_nbrs(int net, int subnet, GridPoint* node, Point& dst, RouteResult& result,
                            GridHeap& queue, ConflictSet& conflict_set) {
  const Point p = node->pt;
  const int s = node->t + 1;
  Point candidates[5];
  const int n = neighbours(p, candidates);
  bool pushed = false;
  for (int i = 0; i < n; ++i) {
    const Point q = candidates[i];
    if (blocked[q.x][q.y] == 1) continue;
    const bool moved = q != p;
    // A droplet that reaches the waste reservoir leaves the array: only its own goal may be there.
    if (moved && q == chip.wat && q != dst) continue;
    if (moved && visit_map[q.x][q.y][s] == 1) continue;
    visit_map[q.x][q.y][s] = 1;  // closed to every later node, even if refused below
    if (fluidic_check(net, subnet, q, s, result, conflict_set) == 1) continue;
    if (!electrode_check(net, subnet, q, p, s, result, conflict_set, 0)) continue;
    const double cell = moved && cell_use[q.x][q.y] <= 0 ? 10.0 : 0.0;
    // clang-format off
    assert(cell>=0);
    // clang-format on
    queue.push(new GridPoint(q, node, s, node->steps + (moved ? 1 : 0), node->cost + cell,
                             manhattan(q, dst)));
    pushed = true;
  }
  return pushed;
}

void Router::backtrack(int net, int subnet, GridPoint* node, RouteResult& result) {
  NetRoute& route = result.net_routes[net];
  const Point goal = node->pt;
  std::vector<Point>& path = route.paths[subnet];
  path.clear();
  route.arrival[subnet] = node->t;
  for (GridPoint* n = node; n != nullptr; n = n->parent) {
    path.push_back(n->pt);
    if (route.cells[subnet].insert(n->pt).second) cell_use[n->pt.x][n->pt.y] += 1;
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
