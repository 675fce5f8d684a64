// Fluidic check: spacing between the droplet being routed and the droplets routed before it.
#include <cassert>
#include <cstdlib>

#include "Router.h"

namespace {

// The spacing verdict towards an arrived sibling that stands on q at t (see sibling_spacing).
inline int sibling_verdict(const Point& p, const Point& q, int sibling_arrival, int t) {
  const int dx = abs(p.x - q.x);
  const int dy = abs(p.y - q.y);
  if (dx + dy == 1) return sibling_arrival < t ? 3 : 1;
  if (dx == 1 && dy == 1) return 1;
  return 0;
}

}  // namespace

int Router::fluidic_check(int net, int subnet, Point const& p, int t, RouteResult const& result,
                          ConflictSet& conflict_set) {
  assert((t <= this->T) && (t >= 0));
  const OtherDroplet* others = nullptr;
  const int count = droplets_at(net, subnet, t, result, &others);
  if (others == roster_[t]) return search_fluidic_check(p, t, conflict_set);
  if (earlier_droplet_near(others, count, p, t, conflict_set)) return 1;
  return sibling_spacing(result.net_routes[net], subnet, p, t);
}

int Router::search_fluidic_check(const Point& p, int t, ConflictSet& conflict_set) {
  // The droplets' neighbourhoods are marked once per search: a cell outside them meets none of
  // the earlier nets, and only the sibling is left to compare. Without an arrived sibling,
  // sibling_spacing would answer 0.
  if (bit(crowded_[t], p) && earlier_droplet_near(roster_[t], roster_count_[t], p, t, conflict_set)) {
    return 1;
  }
  if (!search_sibling_) return 0;
  // sibling_spacing on the sibling as the search began: the search commits nothing before it
  // ends, so its net's other path stays where it was.
  if (t >= sibling_steps_) return 0;
  return sibling_verdict(p, sibling_path_[t], sibling_arrival_, t);
}

bool Router::earlier_droplet_near(const OtherDroplet* others, int count, const Point& p, int t,
                                  ConflictSet& conflict_set) {
  for (int i = 0; i < count && !others[i].own_net; ++i) {
    const OtherDroplet& d = others[i];
    // At t = 0 there is no earlier step to compare.
    if (chebyshev(p, d.cur) <= 1 || (t > 0 && chebyshev(p, d.prev) <= 1)) {
      if (pProb->nets[d.net].pins[1].pt != chip.wat) conflict_set.record(d.net);
      return true;
    }
  }
  return false;
}

int Router::sibling_spacing(const NetRoute& own, int subnet, const Point& p, int t) const {
  if (own.num_pins != 3) return 0;
  const int s = 1 - subnet;
  if (own.arrival[s] == -1) return 0;
  // A sibling whose path has no entry at t has left through the waste reservoir.
  if (t >= static_cast<int>(own.paths[s].size())) return 0;
  return sibling_verdict(p, own.paths[s][t], own.arrival[s], t);
}
