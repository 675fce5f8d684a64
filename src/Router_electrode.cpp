// Electrode check: a droplet move and its interference with every other droplet, as row/column
// constraints on the step's graph.
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <type_traits>

#include "Router.h"
#include "util.h"

bool Router::electrode_check(int net, int subnet, const Point& cur, const Point& prev, int t,
                             RouteResult& result, ConflictSet& conflict_set, int commit) {
  if (t == 0) return true;
  assert(t > 0 && t <= T);  // graph[t] exists for steps 1..T only
  ConstraintGraph* g = graph[t];
  if (commit != 0) return move_constraints(*g, *g, net, subnet, cur, prev, t, result, conflict_set);
  // Check mode writes nothing: the probe answers as a copy of the step's graph would.
  return move_constraints(probe_, *g, net, subnet, cur, prev, t, result, conflict_set);
}

template <class Lines>
bool Router::move_constraints(Lines& g, const ConstraintGraph& stored, int net, int subnet,
                              const Point& cur, const Point& prev, int t,
                              const RouteResult& result, ConflictSet& conflict_set) {
  const bool moves = prev != cur;
  const OtherDroplet* others = nullptr;
  const uint64_t* band = nullptr;
  const int count = droplets_at(net, subnet, t, result, &others, &band);
  // Lines driven by either droplet reach the other's neighbourhood only within two rows or
  // two columns of it; farther apart, neither direction can add a constraint. Within a search,
  // the step's index by column and row gives the droplets within two of cur, in routing order.
  uint64_t near[2] = {~uint64_t{0}, ~uint64_t{0}};
  if (band != nullptr) {
    const uint64_t* rows = band + 2 * MAX_GRID;
    near[0] = band[2 * cur.x] | rows[2 * cur.y];
    near[1] = band[2 * cur.x + 1] | rows[2 * cur.y + 1];
    // A droplet that stays is disturbed only by droplets that move.
    if (!moves) {
      const uint64_t* moving = rows + 2 * MAX_GRID;
      near[0] &= moving[0];
      near[1] &= moving[1];
      // Then nothing at all is tried: the walk below would make no call.
      if ((near[0] | near[1]) == 0) return true;
    }
  }
  constexpr bool commits = std::is_same<Lines, ConstraintGraph>::value;
  if constexpr (!commits) g.start(stored);
  (void)stored;
  if (moves && !g.add_edge_color(GNode(VLINE, cur.x), GNode(HLINE, cur.y), DIFF)) return false;
  // A commit notes the nets whose droplets took part in adding an edge to the step's graph.
  uint64_t& involved = involved_[t];
  if (commits && moves) involved |= uint64_t{1} << net;

  for (int w = 0; w < 2; ++w) {
    for (uint64_t bits = near[w]; bits != 0; bits &= bits - 1) {
      const int i = 64 * w + __builtin_ctzll(bits);
      if (i >= count) break;
      const OtherDroplet& d = others[i];
      if (d.three_pin && manhattan(d.cur, cur) <= 1) continue;
      if (abs(d.cur.x - cur.x) > 2 && abs(d.cur.y - cur.y) > 2) continue;
      long before = 0;
      if constexpr (commits) before = g.additions();
      if ((moves && !droplet_constraints(g, prev, cur, d.prev, d.cur)) ||
          (d.prev != d.cur && !droplet_constraints(g, d.prev, d.cur, prev, cur))) {
        conflict_set.record(d.net);
        return false;
      }
      if constexpr (commits) {
        if (g.additions() != before) involved |= uint64_t{1} << net | uint64_t{1} << d.net;
      }
    }
  }
  return true;
}

bool Router::check_droplet_conflict(const Point& from, const Point& to, const Point& other_from,
                                    const Point& other_to, ConstraintGraph* graph, int t,
                                    int mode) {
  (void)t;
  (void)mode;
  return droplet_constraints(*graph, from, to, other_from, other_to);
}

template <class Lines>
bool Router::droplet_constraints(Lines& g, const Point& from, const Point& to,
                                 const Point& other_from, const Point& other_to) {
  if (from == to) return true;
  const bool other_moves = other_from != other_to;
  // A line more than two away from the other droplet's cell has no cell next to it
  // (geometry_cells): such a line is passed over here without the call.
  if (!(other_moves && other_to.y == to.y) && abs(to.y - other_to.y) <= 2 &&
      !line_constraints(g, HLINE, to.y, other_from, other_to)) {
    return false;
  }
  if (!(other_moves && other_to.x == to.x) && abs(to.x - other_to.x) <= 2) {
    return line_constraints(g, VLINE, to.x, other_from, other_to);
  }
  return true;
}

bool Router::try_add_edge(NType kind, int line, const Point& other_from, const Point& other_to,
                          int t, ConstraintGraph* graph) {
  (void)t;
  return line_constraints(*graph, kind, line, other_from, other_to);
}

template <class Lines>
bool Router::line_constraints(Lines& g, NType kind, int line, const Point& other_from,
                              const Point& other_to) {
  // The cells lie within two of the other droplet's cell along the line (its cell at t - 1 is
  // next to the one at t): when no crossing line there is driven, none of them adds anything.
  const bool row = kind == HLINE;
  const int along = row ? other_to.x : other_to.y;
  const int low = std::max(along - 2, 0);
  const int high = std::min(along + 2, (row ? width : height) - 1);
  if (!g.any_driven(g.slot(GNode(row ? VLINE : HLINE, low)), high - low + 1)) return true;
  Point cells[4];
  const int n = geometry_cells(kind, line, other_from, other_to, cells);
  for (int i = 0; i < n; ++i) {
    const GNode column = kind == HLINE ? GNode(VLINE, cells[i].x) : GNode(VLINE, line);
    const GNode row = kind == HLINE ? GNode(HLINE, line) : GNode(HLINE, cells[i].y);
    const GNode& crossing = kind == HLINE ? column : row;
    if (!g.driven(crossing)) continue;  // an undriven line actuates nothing
    if (!g.add_edge_color(column, row, SAME)) return false;
  }
  return true;
}

std::vector<Point> Router::geometry_check(NType kind, int line, const Point& other_from,
                                          const Point& other_to) {
  Point cells[4];
  const int n = geometry_cells(kind, line, other_from, other_to, cells);
  return std::vector<Point>(cells, cells + n);
}

std::vector<Point> Router::geometry_check_H(int hline, const Point& other_from,
                                            const Point& other_to) {
  return geometry_check(HLINE, hline, other_from, other_to);
}

std::vector<Point> Router::geometry_check_V(int vline, const Point& other_from,
                                            const Point& other_to) {
  return geometry_check(VLINE, vline, other_from, other_to);
}

// The cells of a row (HLINE) or column (VLINE) that lie within one cell, diagonals included, of
// the other droplet at t - 1 or t, clipped to the array. Rows and columns follow one rule with
// the axes exchanged: "along" is the coordinate that varies along the line, "across" the line's
// own. A line two away from the droplet counts only when the droplet has just moved off it.
int Router::geometry_cells(NType kind, int line, const Point& other_from, const Point& other_to,
                           Point out[4]) const {
  const bool row = kind == HLINE;
  // clang-format off
  if (row) { int hline = line; assert(hline>=0); (void)hline; }
  else { int vline = line; assert(vline >= 0); (void)vline; }
  // clang-format on
  const int to_across = row ? other_to.y : other_to.x;
  const int d = line - to_across;
  if (abs(d) > 2) return 0;  // most lines are this far from the other droplet: decided first
  const int limit = row ? width : height;
  const int to_along = row ? other_to.x : other_to.y;
  const int from_along = row ? other_from.x : other_from.y;
  const int from_across = row ? other_from.y : other_from.x;
  const int r = pt_relative_pos(other_from, other_to);
  // Direction codes that add the cell before / after from_along on a near line, and that make a
  // line two away count when it lies before / after from_across.
  const int extra_before = row ? 0 : 3;
  const int extra_after = row ? 1 : 2;
  const int two_away_before = row ? 3 : 0;
  const int two_away_after = row ? 2 : 1;

  auto cell = [&](int along) { return row ? Point(along, line) : Point(line, along); };
  if (abs(d) == 2 && !(r == two_away_before && line == from_across - 1) &&
      !(r == two_away_after && line == from_across + 1)) {
    return 0;
  }
  int n = 0;
  for (int a = to_along - 1; a <= to_along + 1; ++a) {
    if (0 <= a && a < limit) out[n++] = cell(a);
  }
  if (abs(d) <= 1) {
    if (r == extra_before && from_along - 1 >= 0) out[n++] = cell(from_along - 1);
    if (r == extra_after && from_along + 1 < limit) out[n++] = cell(from_along + 1);
  }
  return n;
}
