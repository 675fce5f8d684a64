// The other droplets that the fluidic and electrode checks of one subnet compare against.
#include "Router.h"

int Router::collect_droplets(int net, int subnet, int t, const RouteResult& result,
                             OtherDroplet out[2 * MAX_NETS]) const {
  int n = 0;
  for (int k = 0; k < num_nets; ++k) {
    const int other = net_order[k];
    const NetRoute& route = result.net_routes[other];
    for (int j = 0; j <= route.num_pins - 2; ++j) {
      if (other == net && j == subnet) continue;
      if (static_cast<int>(route.paths[j].size()) <= t) continue;  // unrouted, or gone to waste
      OtherDroplet& d = out[n++];
      d.cur = route.committed_cell(j, t);
      d.prev = t > 0 ? route.committed_cell(j, t - 1) : d.cur;
      d.net = other;
      d.three_pin = route.num_pins == 3;
      d.own_net = other == net;
    }
    if (other == net) break;  // nets behind it are not routed yet
  }
  return n;
}

int Router::droplets_at(int net, int subnet, int t, const RouteResult& result,
                        const OtherDroplet** list, const uint64_t** band) {
  if (roster_active_ && net == roster_net_ && subnet == roster_subnet_ &&
      &result == roster_result_) {
    *list = roster_[t];
    if (band != nullptr) *band = roster_band_[t];
    return roster_count_[t];
  }
  *list = gathered_;
  if (band != nullptr) *band = nullptr;
  return collect_droplets(net, subnet, t, result, gathered_);
}
