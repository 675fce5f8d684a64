// Electrode check: a droplet move and its interference with every other droplet, as row/column
// constraints on the step's graph.
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <type_traits>

#include "Router.h"
#include "util.h"

// The pair checks below run hundreds of millions of times in a long search, a few instructions
// each: inlined into the droplet loop, they leave out the calls' entries and exits (the same
// code, so the same answers).
#define ROUTER_INLINE __attribute__((always_inline)) inline

bool Router::electrode_check(int net, int subnet, const Point& cur, const Point& prev, int t,
                             RouteResult& result, ConflictSet& conflict_set, int commit) {
  if (t == 0) return true;
  assert(t > 0 && t <= T);  // graph[t] exists for steps 1..T only
  ConstraintGraph* g = graph[t];
  const OtherDroplet* others = nullptr;
  const uint64_t* band = nullptr;
  const int count = droplets_at(net, subnet, t, result, &others, &band);
  if (commit != 0) {
    return move_constraints(*g, *g, net, cur, prev, t, others, count, band, conflict_set);
  }
  // Check mode writes nothing: the probe answers as a copy of the step's graph would.
  return move_constraints(probe_, *g, net, cur, prev, t, others, count, band, conflict_set);
}

bool Router::search_electrode_check(const Point& cur, const Point& prev, int t,
                                    ConflictSet& conflict_set) {
  if (t == 0) return true;
  assert(t > 0 && t <= T);
  return move_constraints(probe_, *graph[t], roster_net_, cur, prev, t, roster_[t],
                          roster_count_[t], roster_band_[t], conflict_set);
}

template <class Lines>
ROUTER_INLINE bool Router::move_constraints(Lines& g, const ConstraintGraph& stored, int net, const Point& cur,
                              const Point& prev, int t, const OtherDroplet* others, int count,
                              const uint64_t* band, ConflictSet& conflict_set) {
  const bool moves = prev != cur;
  // Lines driven by either droplet reach the other's neighbourhood only within two rows or
  // two columns of it; farther apart, neither direction can add a constraint. Within a search,
  // the step's index by column and row gives the droplets within two of cur, in routing order,
  // and of the droplets that stay only those within one: one that stays adds nothing through
  // its own lines (the second direction below needs it to move), and a line of cur two rows or
  // columns away from it has no cell next to it (geometry_window gives a line two away only
  // when the droplet has just moved off the line between), so the walk would pass it over
  // without a call. A droplet that stays is disturbed only by droplets that move (only the
  // second direction is tried), and by the same rule only by those whose lines run within one
  // of it: the stay's windows hold those.
  uint64_t near[2] = {~uint64_t{0}, ~uint64_t{0}};
  if (band != nullptr) {
    const uint64_t* columns = moves ? band : band + 4 * MAX_GRID;
    const uint64_t* rows = columns + 2 * MAX_GRID;
    near[0] = columns[2 * cur.x] | rows[2 * cur.y];
    near[1] = columns[2 * cur.x + 1] | rows[2 * cur.y + 1];
    // Then nothing at all is tried: the walk below would make no call.
    if (!moves && (near[0] | near[1]) == 0) return true;
  }
  constexpr bool commits = std::is_same<Lines, ConstraintGraph>::value;
  if constexpr (!commits) {
    if (moves) {
      // The move's own edge is the trial's first: refused exactly when its two lines lie in one
      // component with equal values (parities), as the probe would find. Without a droplet
      // near, it is the whole answer.
      const uint8_t* labels = stored.labels();
      const uint8_t column = labels[stored.slot(VLINE, cur.x)];
      const uint8_t row = labels[stored.slot(HLINE, cur.y)];
      if (column == row) return false;  // one component (the bits above), one parity (the lowest)
      if ((near[0] | near[1]) == 0) return true;
    }
    g.start(stored);
  }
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
      // The index's windows hold only droplets within two columns or two rows of cur, so with
      // them this test never passes and is left out.
      if (band == nullptr && abs(d.cur.x - cur.x) > 2 && abs(d.cur.y - cur.y) > 2) continue;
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
ROUTER_INLINE bool Router::droplet_constraints(Lines& g, const Point& from, const Point& to,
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
ROUTER_INLINE bool Router::line_constraints(Lines& g, NType kind, int line, const Point& other_from,
                              const Point& other_to) {
  // The cells of geometry_cells, as positions along the line in a window of five around the
  // other droplet's cell, and of those the ones whose crossing line is driven: an undriven line
  // actuates nothing. No edge added here changes whether a crossing line is driven (each joins
  // one crossing line, already driven, to this line), so the window read first is the one each
  // cell would find in turn, and the edges go in geometry_cells' order.
  const bool row = kind == HLINE;
  const int along = row ? other_to.x : other_to.y;
  const uint32_t cells = geometry_window(kind, line, other_from, other_to);
  if (cells == 0) return true;
  const int first = (row ? g.slot(GNode(VLINE, 0)) : g.slot(GNode(HLINE, 0))) + along - 2;
  const uint32_t wanted = cells & g.driven_window(first);
  if (wanted == 0) return true;
  // The three cells around the droplet's own position first, then the one beyond it.
  for (uint32_t bits = (wanted & 0xe) | (wanted & 0x11) << 8; bits != 0; bits &= bits - 1) {
    const int k = __builtin_ctz(bits) & 7;
    const int a = along - 2 + k;
    const GNode column = row ? GNode(VLINE, a) : GNode(VLINE, line);
    const GNode crossing_row = row ? GNode(HLINE, line) : GNode(HLINE, a);
    if (!g.add_edge_color(column, crossing_row, SAME)) return false;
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

// geometry_cells' rule, with the other droplet's cells at t - 1 and t neighbours (or one): a line
// within one of its cell at t has the three cells around it, and the cell beyond the one it came
// from when it moved along the line; a line two away counts only when the droplet has just
// moved off the line between, and then has the three cells.
ROUTER_INLINE uint32_t Router::geometry_window(NType kind, int line, const Point& other_from,
                                 const Point& other_to) const {
  const bool row = kind == HLINE;
  const int to_across = row ? other_to.y : other_to.x;
  const int d = line - to_across;
  if (d > 2 || d < -2) return 0;
  const int to_along = row ? other_to.x : other_to.y;
  const int from_along = row ? other_from.x : other_from.y;
  const int from_across = row ? other_from.y : other_from.x;
  assert(abs(from_along - to_along) + abs(from_across - to_across) <= 1);
  uint32_t window = 0xe;
  if (d == 2 || d == -2) {
    // Off the line between: from_across is to_across + d / 2, with the same position along.
    if (from_along != to_along || from_across != to_across + d / 2) return 0;
  } else if (from_across == to_across) {
    if (from_along < to_along) window |= 0x1;  // came from before: the cell before that
    if (from_along > to_along) window |= 0x10;  // and after
  }
  // Clipped to the array.
  const int limit = row ? width : height;
  const int low = to_along - 2;
  if (low < 0) window &= ~0u << -low;
  if (low + 4 >= limit) window &= (1u << (limit - low)) - 1;
  return window;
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
