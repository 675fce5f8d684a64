// The console report of a solved subproblem: every path, then every step's line values.
#include "Router.h"
#include "report_format.h"

void Router::output_result(RouteResult& result) {
  for (int i = 0; i < num_nets; ++i) {
    const NetRoute& route = result.net_routes[i];
    for (int j = 0; j <= route.num_pins - 2; ++j) {
      write_net_header(out(), i, T);
      const std::vector<Point>& path = route.paths[j];
      for (size_t k = 0; k < path.size(); ++k)
        write_path_entry(out(), static_cast<int>(k), path[k]);
    }
  }
  output_voltage(result);
}

void Router::output_voltage(RouteResult& result) {
  std::vector<std::pair<int, COLOR>> rows;
  std::vector<std::pair<int, COLOR>> cols;
  for (int t = 1; t <= T; ++t) {
    write_step(out(), t);
    const ConstraintGraph* g = graph[t];
    std::vector<Point>& actuated = result.actuated[t - 1];
    actuated.clear();
    rows.clear();
    cols.clear();
    for (int y = 0; y < height; ++y) {
      const COLOR c = g->get_node_color(HLINE, y);
      result.row_colors[t - 1][y] = c;
      if (c == G) continue;
      rows.push_back(std::make_pair(y, c));
      for (int x = 0; x < width; ++x) {
        const COLOR column = g->get_node_color(VLINE, x);
        if ((c == H && column == L) || (c == L && column == H)) actuated.push_back(Point(x, y));
      }
    }
    for (int x = 0; x < width; ++x) {
      const COLOR c = g->get_node_color(VLINE, x);
      result.col_colors[t - 1][x] = c;
      if (c != G) cols.push_back(std::make_pair(x, c));
    }
    write_line_values(out(), HLINE, rows);
    write_line_values(out(), VLINE, cols);
    write_actuated(out(), actuated);
  }
  for (int y = 0; y < height; ++y) result.row_colors[T][y] = G;
  for (int x = 0; x < width; ++x) result.col_colors[T][x] = G;
}
