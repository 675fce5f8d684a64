// The step tables of a solved subproblem, and the console report: every path, then every step's
// line values.
#include "Router.h"
#include "report_format.h"

// Index t - 1 of each table holds step t, because graphs exist for steps 1 to T only. With T = 20,
// step 1 lands in entry 0, step 20 in entry 19, and entry 20 is filled separately at the end.
void Router::record_step_tables(RouteResult& result) const {
  for (int t = 1; t <= T; ++t) {
    const ConstraintGraph* g = graph[t];
    std::vector<COLOR>& rows = result.row_colors[t - 1];
    std::vector<COLOR>& cols = result.col_colors[t - 1];
    for (int y = 0; y < height; ++y) rows[y] = g->get_node_color(HLINE, y);
    for (int x = 0; x < width; ++x) cols[x] = g->get_node_color(VLINE, x);
    // Row by row, and within a row by column: the order the report lists them in.
    std::vector<Point>& actuated = result.actuated[t - 1];
    actuated.clear();
    for (int y = 0; y < height; ++y) {
      if (rows[y] == G) continue;
      for (int x = 0; x < width; ++x) {
        // A cell is actuated only when its two lines are driven to opposite values: row 2 at H
        // with column 5 at L lists (5, 2), while H with H or a line at G lists nothing.
        if ((rows[y] == H && cols[x] == L) || (rows[y] == L && cols[x] == H))
          actuated.push_back(Point(x, y));
      }
    }
  }
  // No graph describes entry T, so its lines are all set to G; its actuated list is not touched
  // here.
  for (int y = 0; y < height; ++y) result.row_colors[T][y] = G;
  for (int x = 0; x < width; ++x) result.col_colors[T][x] = G;
}

// Paths print as stored, so where join_three_pin wrote a merge record, the first droplet appears
// on its partner's cell at that step.
void Router::output_result(RouteResult& result) {
  for (int i = 0; i < num_nets; ++i) {
    const NetRoute& route = result.net_routes[i];
    // Two pins give one path, three pins give two.
    for (int j = 0; j <= route.num_pins - 2; ++j) {
      write_net_header(out(), i, T);
      const std::vector<Point>& path = route.paths[j];
      // The index is the time step. A path into the reservoir is not padded to T + 1 cells, so its
      // own size must bound the loop.
      for (size_t k = 0; k < path.size(); ++k)
        write_path_entry(out(), static_cast<int>(k), path[k]);
    }
  }
  output_voltage(result);
}

// Refills the step tables in result before printing, so they must be sized beforehand.
void Router::output_voltage(RouteResult& result) {
  record_step_tables(result);
  std::vector<std::pair<int, COLOR>> driven;
  for (int t = 1; t <= T; ++t) {
    write_step(out(), t);
    driven.clear();
    for (int y = 0; y < height; ++y) {
      const COLOR c = result.row_colors[t - 1][y];
      if (c != G) driven.push_back(std::make_pair(y, c));
    }
    write_line_values(out(), HLINE, driven);
    driven.clear();
    for (int x = 0; x < width; ++x) {
      const COLOR c = result.col_colors[t - 1][x];
      if (c != G) driven.push_back(std::make_pair(x, c));
    }
    write_line_values(out(), VLINE, driven);
    write_actuated(out(), result.actuated[t - 1]);
  }
}
