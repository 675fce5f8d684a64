// Fluidic check: spacing between the droplet being routed and the droplets routed before it.
#include <cassert>
#include <cstdlib>

#include "Router.h"

namespace {

bool within_one(const Point& a, const Point& b) {
  return abs(a.x - b.x) <= 1 && abs(a.y - b.y) <= 1;
}

}  // namespace

int Router::fluidic_check(int net, int subnet, Point const& p, int t, RouteResult const& result,
                          ConflictSet& conflict_set) {
  assert((t <= this->T) && (t >= 0));
  for (int i = 0; i < num_nets && net_order[i] != net; ++i) {
    const int k = net_order[i];
    const NetRoute& other = result.net_routes[k];
    for (int j = 0; j <= other.num_pins - 2; ++j) {
      if (t >= static_cast<int>(other.paths[j].size())) continue;  // unrouted, or gone to waste
      // At t = 0 there is no earlier step to compare.
      if (within_one(p, other.committed_cell(j, t)) ||
          (t > 0 && within_one(p, other.committed_cell(j, t - 1)))) {
        if (pProb->nets[k].pins[1].pt != chip.wat) conflict_set.record(k);
        return 1;
      }
    }
  }

  const NetRoute& own = result.net_routes[net];
  if (own.num_pins != 3) return 0;
  const int s = 1 - subnet;
  if (own.arrival[s] == -1) return 0;
  // A sibling whose path has no entry at t has left through the waste reservoir.
  if (t >= static_cast<int>(own.paths[s].size())) return 0;
  const Point& q = own.paths[s][t];
  const int dx = abs(p.x - q.x);
  const int dy = abs(p.y - q.y);
  if (dx + dy == 1) return own.arrival[s] < t ? 3 : 1;
  if (dx == 1 && dy == 1) return 1;
  return 0;
}
