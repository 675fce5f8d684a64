// The result records of a subproblem.
#include "Router.h"

NetRoute::NetRoute(int net_id_, int num_pins_)
    : net_id(net_id_),
      num_pins(num_pins_),
      merge_time(-1),
      arrival{-1, -1},
      routed(false),
      first_routed(0),
      merge_overwritten(false) {}

// Works on a copy, so paths[j] keeps its own cell at merge_time; only the pin routed first gets
// merge_cell there, and a path too short to reach that step is returned unchanged.
std::vector<Point> NetRoute::committed_path(int j) const {
  std::vector<Point> path = paths[j];
  if (merge_overwritten && j == first_routed && merge_time < static_cast<int>(path.size())) {
    path[merge_time] = merge_cell;
  }
  return path;
}

RouteResult::RouteResult(int T_, int width_, int height_, Subproblem* prob_)
    : T(T_), width(width_), height(height_), prob(prob_) {
  // Pushed in id order, so route_queue can index net_routes by net id.
  for (int i = 0; i < prob->num_nets; ++i)
    net_routes.push_back(NetRoute(i, prob->nets[i].num_pins));
  // T + 1 rows, so that steps 0 to T index directly.
  row_colors.assign(T + 1, std::vector<COLOR>(height, H));
  col_colors.assign(T + 1, std::vector<COLOR>(width, H));
  actuated.assign(T + 1, std::vector<Point>());
}
