// The console report of a solved subproblem: every path, then every step's line values.
#include <iostream>

#include "Router.h"

void Router::output_result(RouteResult& result) {
  for (int i = 0; i < num_nets; ++i) {
    const NetRoute& route = result.net_routes[i];
    for (int j = 0; j <= route.num_pins - 2; ++j) {
      std::cout << "net[" << i << "]:" << T << std::endl;
      const std::vector<Point>& path = route.paths[j];
      for (size_t k = 0; k < path.size(); ++k) {
        std::cout << "\t" << k << ":" << path[k] << std::endl;
      }
    }
  }
  output_voltage(result);
}

void Router::output_voltage(RouteResult& result) {
  std::vector<Point> actuated;
  for (int t = 1; t <= T; ++t) {
    std::cout << "[t = " << t << "]" << std::endl;
    const ConstraintGraph* g = graph[t];
    result.actuated[t - 1].clear();
    actuated.clear();
    std::cout << "ROW:\t";
    for (int y = 0; y < height; ++y) {
      const COLOR c = g->get_node_color(HLINE, y);
      result.row_colors[t - 1][y] = c;
      if (c == G) continue;
      std::cout << "(" << y << "=" << color_string[c] << ") ";
      for (int x = 0; x < width; ++x) {
        const COLOR column = g->get_node_color(VLINE, x);
        if ((c == H && column == L) || (c == L && column == H)) actuated.push_back(Point(x, y));
      }
    }
    std::cout << std::endl;
    std::cout << "COL:\t";
    for (int x = 0; x < width; ++x) {
      const COLOR c = g->get_node_color(VLINE, x);
      result.col_colors[t - 1][x] = c;
      if (c != G) std::cout << "(" << x << "=" << color_string[c] << ") ";
    }
    std::cout << std::endl;
    std::cout << "Act:\t";
    for (const Point& p : actuated) {
      std::cout << p << " ";
      result.actuated[t - 1].push_back(p);
    }
    std::cout << std::endl;
  }
  for (int y = 0; y < height; ++y) result.row_colors[T][y] = G;
  for (int x = 0; x < width; ++x) result.col_colors[T][x] = G;
}
