// Fluidic check: spacing between the droplet being routed and the droplets routed before it.
#include <cassert>
#include <cstdlib>

#include "Router.h"

int Router::fluidic_check(int net, int subnet, Point const& p, int t, RouteResult const& result,
                          ConflictSet& conflict_set) {
  assert((t <= this->T) && (t >= 0));
  const OtherDroplet* others = nullptr;
  const int count = droplets_at(net, subnet, t, result, &others);
  // Within a search the droplets' neighbourhoods are marked once: a cell outside them meets
  // none of the earlier nets, and only the sibling is left to compare.
  const bool clear = others == roster_[t] && !bit(crowded_[t], p);
  for (int i = 0; !clear && i < count && !others[i].own_net; ++i) {
    const OtherDroplet& d = others[i];
    // At t = 0 there is no earlier step to compare.
    if (chebyshev(p, d.cur) <= 1 || (t > 0 && chebyshev(p, d.prev) <= 1)) {
      if (pProb->nets[d.net].pins[1].pt != chip.wat) conflict_set.record(d.net);
      return 1;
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
