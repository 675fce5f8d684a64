// The soft model of the routing rules: the plan's paths, what they occupy at every step, the
// search that prices a droplet's path against them, and the count of the plan's conflicts.
//
// The rules are those that the commit replay enforces, taken over all droplets of a step at
// once, so that a plan without conflicts passes the replay in any order:
// - Fluidic: two droplets of different nets conflict at step t >= 1 when one's cell at t lies
//   within one cell of the other's at t or at t - 1. The fluidic check asks this of the later
//   droplet only; asked both ways it holds in every order.
// - Electrical: at step t the only driven lines are the row and column of a moving droplet's
//   target. Every constraint that the electrode check adds is a DIFF for a mover, or a SAME
//   where a mover's line crosses an already driven line next to another droplet, with the
//   check's own skips (a shared row or column of two movers; two droplets of one three-pin net
//   side by side). Taking every mover line as driven and every pair of droplets of a step
//   gives a superset of the constraints that any commit order adds; add_edge_color refuses a
//   constraint only when the parity system becomes unsatisfiable, so when the superset is
//   satisfiable every order passes. The superset only adds constraints where the check's skips
//   depend on the order, so it errs on the side of a conflict.
//   With the replay order given (soft_order), the model is that order's own: the check of the
//   later droplet of a pair ties its lines (and the other's) to a crossing line only when that
//   line is driven by then, by a droplet not later than it. A plan without conflicts then
//   passes the replay in that order. A three-pin net whose second droplet rides beside the
//   first, with another net's droplet moving along the same row, is legal in one order and not
//   in the other: the superset counts it as a conflict in every plan.
#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "Router.h"
#include "soft_plan.h"

namespace {

const uint32_t SOFT_INF = 0xffffffffu;
const uint32_t GOAL = 0x80000000u;  // a queue entry that ends the search at the arrival it holds
const int move_dx[5] = {-1, 1, 0, 0, 0};
const int move_dy[5] = {0, 0, 1, -1, 0};
const uint8_t NO_MOVE = 5;  // how the source was reached

int row_node(int y) {
  return y;
}
int col_node(int x) {
  return MAX_GRID + x;
}

// Union-find with parity: the parity of a node to its root tells whether its line carries the
// root's value (0) or the opposite one (1).
struct ParityUnion {
  uint8_t parent[SOFT_LINES];
  uint8_t par[SOFT_LINES];  // parity to the parent

  void init() {
    for (int i = 0; i < SOFT_LINES; ++i) {
      parent[i] = static_cast<uint8_t>(i);
      par[i] = 0;
    }
  }
  int find(int x, int* parity) {
    int r = x;
    int acc = 0;
    while (parent[r] != r) {
      acc ^= par[r];
      r = parent[r];
    }
    int cur = x;
    int cp = acc;
    while (parent[cur] != cur) {
      const int next = parent[cur];
      const int np = cp ^ par[cur];
      parent[cur] = static_cast<uint8_t>(r);
      par[cur] = static_cast<uint8_t>(cp);
      cur = next;
      cp = np;
    }
    *parity = acc;
    return r;
  }
  // want: 1 when the two lines must differ (DIFF), 0 when equal (SAME). False: contradiction,
  // nothing changed.
  bool unite(int a, int b, int want) {
    int pa = 0;
    int pb = 0;
    const int ra = find(a, &pa);
    const int rb = find(b, &pb);
    if (ra == rb) return (pa ^ pb) == want;
    parent[ra] = static_cast<uint8_t>(rb);
    par[ra] = static_cast<uint8_t>(pa ^ pb ^ want);
    return true;
  }
};

// Constraints added on top of a step view's parity classes, for one priced move: the view stays
// as it is. The few view roots that get a parent here are marked in linked, with their parent
// and parity in up and up_par (read only where marked, so never cleared).
// The constraints added so far are marked in the plan's scratch bits (SoftPlan::added, clear
// again when the overlay goes) and listed in seen: the same test as a scan of the list, in one
// load, and the list clears the bits.
struct Overlay {
  static const int MAX_ADDED = 64;
  const StepView& view;
  uint64_t* added;              // bit key: the constraint was added (SoftPlan::added)
  uint64_t linked[2] = {0, 0};  // view roots that have a parent here
  uint8_t up[SOFT_LINES];       // [root]: its parent, where linked
  uint8_t up_par[SOFT_LINES];   // [root]: parity to it, where linked
  int contradictions = 0;
  uint16_t seen[MAX_ADDED];  // the constraints added so far
  int seen_count = 0;

  Overlay(const StepView& v, uint64_t* marks) : view(v), added(marks) {}
  ~Overlay() {
    for (int i = 0; i < seen_count; ++i) added[seen[i] >> 6] &= ~(uint64_t{1} << (seen[i] & 63));
  }
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;
  bool has_parent(int r) const { return (linked[r >> 6] >> (r & 63)) & 1; }
  int find(int line, int* parity) const {
    int r = view.root_parity[line] & 0x7f;
    int acc = view.root_parity[line] >> 7;
    while (has_parent(r)) {
      acc ^= up_par[r];
      r = up[r];
    }
    *parity = acc;
    return r;
  }
  void add(int col, int row, int want) {
    // One constraint reached in several ways is tested once.
    const uint16_t key = static_cast<uint16_t>((col * MAX_GRID + row) * 2 + want);
    if ((added[key >> 6] >> (key & 63)) & 1) return;
    if (seen_count == MAX_ADDED) return;  // more than a move can add; never reached
    added[key >> 6] |= uint64_t{1} << (key & 63);
    seen[seen_count++] = key;
    int pa = 0;
    int pb = 0;
    const int ra = find(col_node(col), &pa);
    const int rb = find(row_node(row), &pb);
    if (ra == rb) {
      if ((pa ^ pb) != want) contradictions += 1;
      return;
    }
    linked[ra >> 6] |= uint64_t{1} << (ra & 63);
    up[ra] = static_cast<uint8_t>(rb);
    up_par[ra] = static_cast<uint8_t>(pa ^ pb ^ want);
  }
};

// The soft search's queue as a 4-ary min-heap under SoftEntry's order: the children of entry i
// are 4i + 1 to 4i + 4, one cache line of entries. Two entries that neither order before the
// other are equal in every field the order reads (key and state), so any heap yields the same
// entries in the same order as std::push_heap and std::pop_heap with std::greater did.
void heap_push(std::vector<SoftEntry>& heap, const SoftEntry& e) {
  size_t i = heap.size();
  heap.push_back(e);
  while (i > 0) {
    const size_t up = (i - 1) / 4;
    if (!(heap[up] > e)) break;
    heap[i] = heap[up];
    i = up;
  }
  heap[i] = e;
}
// REQUIRES: heap is not empty.
SoftEntry heap_pop(std::vector<SoftEntry>& heap) {
  const SoftEntry top = heap[0];
  const SoftEntry last = heap.back();
  heap.pop_back();
  const size_t n = heap.size();
  if (n == 0) return top;
  size_t i = 0;
  while (true) {
    const size_t first = 4 * i + 1;
    if (first >= n) break;
    const size_t end = std::min(first + 4, n);
    size_t least = first;
    for (size_t k = first + 1; k < end; ++k) {
      if (heap[least] > heap[k]) least = k;
    }
    if (!(last > heap[least])) break;
    heap[i] = heap[least];
    i = least;
  }
  heap[i] = last;
  return top;
}

// Adds sign to the fluidic counts of every state that a droplet on path occupies.
void count_path(SoftPlan& s, const std::vector<Point>& path, int sign, int width, int height) {
  for (int t = 1; t < static_cast<int>(path.size()); ++t) {
    const Point& c = path[t];
    const Point& b = path[t - 1];
    const int x0 = std::max(std::min(c.x, b.x) - 1, 0);
    const int x1 = std::min(std::max(c.x, b.x) + 1, width - 1);
    const int y0 = std::max(std::min(c.y, b.y) - 1, 0);
    const int y1 = std::min(std::max(c.y, b.y) + 1, height - 1);
    for (int x = x0; x <= x1; ++x) {
      for (int y = y0; y <= y1; ++y) {
        const Point cell(x, y);
        const bool now = chebyshev(cell, c) <= 1;
        if (!now && chebyshev(cell, b) > 1) continue;
        const int i = soft_state(x, y, t);
        s.cell[i].zone = static_cast<int16_t>(s.cell[i].zone + sign);
        if (now) s.cell[i].near = static_cast<int16_t>(s.cell[i].near + sign);
      }
    }
  }
}

// The step at which a path stays on its last cell from on.
int settled_arrival(const std::vector<Point>& path) {
  int a = static_cast<int>(path.size()) - 1;
  while (a > 0 && path[a - 1] == path.back()) --a;
  return a;
}

// The crossings that the electrode check constrains when it looks at the lines of a droplet
// moving to `to` next to droplet b: each line of `to` that b did not move into as well, where it
// passes through b's reach, crossed with every line of cols (rows) there. f(column, row,
// crossing line is the column) for each.
template <class F>
void crossings_near(const Point& to, const StepDroplet& b, uint64_t cols, uint64_t rows, F f) {
  if (!(b.moved && b.cur.y == to.y) && ((b.reach.rows >> to.y) & 1)) {
    for (uint64_t m = cols & b.reach.cols; m != 0; m &= m - 1) f(__builtin_ctzll(m), to.y, true);
  }
  if (!(b.moved && b.cur.x == to.x) && ((b.reach.cols >> to.x) & 1)) {
    for (uint64_t m = rows & b.reach.rows; m != 0; m &= m - 1) f(to.x, __builtin_ctzll(m), false);
  }
}

}  // namespace

void Router::SoftPlanDeleter::operator()(SoftPlan* plan) const {
  delete plan;
}

// ---- The plan ----

void Router::soft_reset() {
  if (!soft_) {
    soft_.reset(new SoftPlan());
    SoftPlan& s = *soft_;
    s.cell.assign(SOFT_STATES, SoftCell());
    s.view.resize(MAX_T + 1);
  }
  SoftPlan& s = *soft_;
  for (int n = 0; n < MAX_NETS; ++n) {
    for (int j = 0; j < 2; ++j) {
      s.path[n][j].clear();
      s.placed[n][j] = false;
    }
  }
  const size_t used = static_cast<size_t>(T + 1) * MAX_GRID * MAX_GRID;
  for (size_t i = 0; i < used; ++i) {
    s.cell[i].zone = 0;
    s.cell[i].near = 0;
    s.cell[i].contested = 0;
  }
  std::fill(s.rank, s.rank + SOFT_DROPLETS, 0);
  std::fill(s.yielded, s.yielded + MAX_NETS, 0);
  s.present = SOFT_TICKS;
  s.history = 0;
  soft_yielding(NegotiationConfig());
}

void Router::soft_prices(int present, int history, int history_rounds, int tie_price,
                         int tie_share) {
  soft_->present = present;
  soft_->history = history;
  soft_->history_rounds = history_rounds;
  soft_->tie_price = tie_price;
  soft_->tie_share = tie_share;
}

void Router::soft_yielding(const NegotiationConfig& config) {
  soft_->yield_closing = config.yield_closing;
  soft_->yield_fluidic = config.yield_fluidic;
  soft_->yield_electric = config.yield_electric;
}

void Router::soft_order(const int* order, int count) {
  SoftPlan& s = *soft_;
  for (int i = 0; i < count; ++i) {
    const Net& n = pProb->nets[order[i]];
    const int first = n.num_pins == 3 ? first_subnet(n) : 0;
    s.rank[2 * order[i] + first] = 2 * i;
    s.rank[2 * order[i] + 1 - first] = 2 * i + 1;
  }
}

void Router::soft_place(int net, int subnet, const std::vector<Point>& path) {
  SoftPlan& s = *soft_;
  assert(!s.placed[net][subnet]);
  s.path[net][subnet] = path;
  s.placed[net][subnet] = true;
  count_path(s, path, 1, width, height);
}

void Router::soft_lift(int net, int subnet) {
  SoftPlan& s = *soft_;
  if (!s.placed[net][subnet]) return;
  count_path(s, s.path[net][subnet], -1, width, height);
  s.placed[net][subnet] = false;
  s.path[net][subnet].clear();
}

// ---- What a droplet's move costs ----

bool Router::sibling_allows(int net, int subnet, const Point& q, int t) const {
  const SoftPlan& s = *soft_;
  if (pProb->nets[net].num_pins != 3 || !s.placed[net][1 - subnet]) return true;
  const std::vector<Point>& other = s.path[net][1 - subnet];
  // A sibling that has left through the waste reservoir is not compared.
  if (t >= static_cast<int>(other.size())) return true;
  const int dx = abs(q.x - other[t].x);
  const int dy = abs(q.y - other[t].y);
  if (dx + dy == 1) return settled_arrival(other) < t;
  return !(dx == 1 && dy == 1);
}

int Router::soft_fluidic(int net, int subnet, const Point& p, const Point& q, int t) const {
  const SoftPlan& s = *soft_;
  const bool moved = p != q;
  int count = s.cell[soft_state(q.x, q.y, t)].zone + (moved ? s.cell[soft_state(p.x, p.y, t)].near : 0);
  // The placed sibling is in the counts but never charged.
  const int sib = 1 - subnet;
  if (pProb->nets[net].num_pins == 3 && s.placed[net][sib]) {
    const std::vector<Point>& other = s.path[net][sib];
    if (t < static_cast<int>(other.size())) {
      if (chebyshev(q, other[t]) <= 1 || chebyshev(q, other[t - 1]) <= 1) count -= 1;
      if (moved && chebyshev(p, other[t]) <= 1) count -= 1;
    }
  }
  return count;
}

// The constraints that the droplet's move adds to those of the others at the step, as the
// electrode check would add them in either order, tested against the others' parity classes:
// its DIFF; its lines tied to the driven lines that cross them next to another droplet; the
// driven lines of the others tied to each other across its reach; and the pairs with its
// sibling, unless the two are side by side.
int Router::soft_electric(const StepView& v, int net, const Point& p, const Point& q,
                          uint32_t* ties_price) const {
  const bool moved = p != q;
  Overlay over(v, soft_->added);
  const Reach reach = reach_of(p, q, width, height);
  if (moved) {
    over.add(q.x, q.y, DIFF);
    for (uint64_t b = v.rows_hit[q.x]; b != 0; b &= b - 1) over.add(q.x, __builtin_ctzll(b), SAME);
    for (uint64_t b = v.cols_hit[q.y]; b != 0; b &= b - 1) over.add(__builtin_ctzll(b), q.y, SAME);
    const uint64_t reach_cols = (v.row_reach[q.y] & v.cols_driven) | (v.row_reach_all[q.y] & line_bit(q.x));
    const uint64_t reach_rows = (v.col_reach[q.x] & v.rows_driven) | (v.col_reach_all[q.x] & line_bit(q.y));
    for (uint64_t m = reach_cols; m != 0; m &= m - 1) over.add(__builtin_ctzll(m), q.y, SAME);
    for (uint64_t m = reach_rows; m != 0; m &= m - 1) over.add(q.x, __builtin_ctzll(m), SAME);
  }
  const uint64_t own_col = moved ? line_bit(q.x) : 0;
  const uint64_t own_row = moved ? line_bit(q.y) : 0;
  for (uint64_t r = v.rows_driven_others & reach.rows & ~own_row; r != 0; r &= r - 1) {
    const int row = __builtin_ctzll(r);
    for (uint64_t m = (v.row_cross[row] | own_col) & reach.cols; m != 0; m &= m - 1) over.add(__builtin_ctzll(m), row, SAME);
  }
  for (uint64_t c = v.cols_driven_others & reach.cols & ~own_col; c != 0; c &= c - 1) {
    const int col = __builtin_ctzll(c);
    for (uint64_t m = (v.col_cross[col] | own_row) & reach.rows; m != 0; m &= m - 1) over.add(col, __builtin_ctzll(m), SAME);
  }
  if (v.sibling >= 0) {
    const StepDroplet& d = v.d[v.sibling];
    if (!(d.net == net && manhattan(d.cur, q) <= 1)) {
      StepDroplet self;
      self.prev = p;
      self.cur = q;
      self.moved = moved;
      self.reach = reach;
      auto same = [&](int col, int row, bool) { over.add(col, row, SAME); };
      const uint64_t sib_cols = v.sibling_cols | own_col;
      const uint64_t sib_rows = v.sibling_rows | own_row;
      if (moved) crossings_near(q, d, sib_cols, sib_rows, same);
      if (d.moved) crossings_near(d.cur, self, sib_cols, sib_rows, same);
    }
  }
  if (ties_price != nullptr) {
    const SoftPlan& s = *soft_;
    const long long ties = over.seen_count - (moved ? 1 : 0);
    *ties_price = static_cast<uint32_t>(s.tie_price * ties + s.present * s.tie_share * ties / 100);
  }
  return over.contradictions;
}

int Router::plan_droplets(int t, int left_out, StepDroplet out[SOFT_DROPLETS]) const {
  const SoftPlan& s = *soft_;
  int count = 0;
  for (int n = 0; n < num_nets; ++n) {
    for (int j = 0; j < 2; ++j) {
      const std::vector<Point>& path = s.path[n][j];
      if (!s.placed[n][j] || 2 * n + j == left_out || static_cast<int>(path.size()) <= t) continue;
      StepDroplet& d = out[count++];
      d.prev = path[t - 1];
      d.cur = path[t];
      d.id = 2 * n + j;
      d.net = n;
      d.rank = s.rank[d.id];
      d.moved = d.prev != d.cur;
      d.reach = reach_of(d.prev, d.cur, width, height);
    }
  }
  return count;
}

void Router::soft_views(int net, int subnet) {
  SoftPlan& s = *soft_;
  for (int t = 1; t <= T; ++t) {
    StepView& v = s.view[t];
    v.count = plan_droplets(t, 2 * net + subnet, v.d);
    v.rows_driven = 0;
    v.cols_driven = 0;
    for (int i = 0; i < v.count; ++i) {
      if (!v.d[i].moved) continue;
      v.rows_driven |= line_bit(v.d[i].cur.y);
      v.cols_driven |= line_bit(v.d[i].cur.x);
    }
    for (int i = 0; i < MAX_GRID; ++i) {
      v.band_row[i] = DropletSet();
      v.band_col[i] = DropletSet();
      v.rows_hit[i] = 0;
      v.cols_hit[i] = 0;
      v.row_reach[i] = 0;
      v.col_reach[i] = 0;
    }
    v.sibling = -1;
    v.rows_driven_others = 0;
    v.cols_driven_others = 0;
    // The first place in the replay order at which each line is driven, and the last place of
    // a droplet other than the sibling that drives it.
    int col_rank[MAX_GRID];
    int row_rank[MAX_GRID];
    int col_last[MAX_GRID];
    int row_last[MAX_GRID];
    for (int i = 0; i < MAX_GRID; ++i) {
      col_rank[i] = row_rank[i] = INT_MAX;
      col_last[i] = row_last[i] = -1;
      v.row_reach_all[i] = 0;
      v.col_reach_all[i] = 0;
      v.row_cross[i] = 0;
      v.col_cross[i] = 0;
    }
    for (int i = 0; i < v.count; ++i) {
      const StepDroplet& d = v.d[i];
      if (!d.moved) continue;
      col_rank[d.cur.x] = std::min(col_rank[d.cur.x], d.rank);
      row_rank[d.cur.y] = std::min(row_rank[d.cur.y], d.rank);
      if (d.net == net) continue;
      col_last[d.cur.x] = std::max(col_last[d.cur.x], d.rank);
      row_last[d.cur.y] = std::max(row_last[d.cur.y], d.rank);
    }
    // The driven columns (rows) that a pair whose later droplet has place r sees driven: those
    // whose first place is r or less, as prefix unions over the places (every place is below
    // SOFT_DROPLETS), the same masks as a test of every driven line.
    uint64_t cols_by[SOFT_DROPLETS] = {};
    uint64_t rows_by[SOFT_DROPLETS] = {};
    for (uint64_t b = v.cols_driven; b != 0; b &= b - 1) cols_by[col_rank[__builtin_ctzll(b)]] |= b & -b;
    for (uint64_t b = v.rows_driven; b != 0; b &= b - 1) rows_by[row_rank[__builtin_ctzll(b)]] |= b & -b;
    for (int r = 1; r < SOFT_DROPLETS; ++r) {
      cols_by[r] |= cols_by[r - 1];
      rows_by[r] |= rows_by[r - 1];
    }
    auto cols_upto = [&](int r) {
      return r < 0 ? 0 : cols_by[std::min(r, SOFT_DROPLETS - 1)];
    };
    auto rows_upto = [&](int r) {
      return r < 0 ? 0 : rows_by[std::min(r, SOFT_DROPLETS - 1)];
    };
    const int searched = s.rank[2 * net + subnet];
    for (int i = 0; i < v.count; ++i) {
      const StepDroplet& d = v.d[i];
      if (d.net == net) {
        v.sibling = i;
        v.sibling_cols = cols_upto(std::max(searched, d.rank));
        v.sibling_rows = rows_upto(std::max(searched, d.rank));
        continue;
      }
      if (d.moved) {
        v.rows_driven_others |= line_bit(d.cur.y);
        v.cols_driven_others |= line_bit(d.cur.x);
      }
      const uint64_t cols_seen = cols_upto(std::max(searched, d.rank));
      const uint64_t rows_seen = rows_upto(std::max(searched, d.rank));
      for (uint64_t r = d.reach.rows; r != 0; r &= r - 1) {
        const int y = __builtin_ctzll(r);
        if (d.moved && d.cur.y == y) continue;
        v.row_reach[y] |= d.reach.cols & cols_seen;
        v.row_reach_all[y] |= d.reach.cols;
      }
      for (uint64_t c = d.reach.cols; c != 0; c &= c - 1) {
        const int x = __builtin_ctzll(c);
        if (d.moved && d.cur.x == x) continue;
        v.col_reach[x] |= d.reach.rows & rows_seen;
        v.col_reach_all[x] |= d.reach.rows;
      }
    }
    for (uint64_t b = v.rows_driven_others; b != 0; b &= b - 1) {
      const int y = __builtin_ctzll(b);
      v.row_cross[y] = cols_upto(std::max(row_last[y], searched));
    }
    for (uint64_t b = v.cols_driven_others; b != 0; b &= b - 1) {
      const int x = __builtin_ctzll(b);
      v.col_cross[x] = rows_upto(std::max(col_last[x], searched));
    }
    for (int i = 0; i < v.count; ++i) {
      const Point& c = v.d[i].cur;
      for (int y = std::max(c.y - 2, 0); y <= std::min(c.y + 2, height - 1); ++y) v.band_row[y].add(i);
      for (int x = std::max(c.x - 2, 0); x <= std::min(c.x + 2, width - 1); ++x) v.band_col[x].add(i);
    }
    ParityUnion uf;
    uf.init();
    for (int i = 0; i < v.count; ++i) {
      const StepDroplet& a = v.d[i];
      if (a.moved) uf.unite(col_node(a.cur.x), row_node(a.cur.y), DIFF);
    }
    for (int i = 0; i < v.count; ++i) {
      const StepDroplet& a = v.d[i];
      if (!a.moved) continue;
      const DropletSet band = v.band_row[a.cur.y] | v.band_col[a.cur.x];
      band.each([&](int k) {
        const StepDroplet& b = v.d[k];
        if (k == i || (b.net == a.net && manhattan(a.cur, b.cur) <= 1)) return;
        // A crossing in b's reach that is driven when the pair is checked joins the classes;
        // one that only the searched droplet would drive in time goes to the hit tables.
        const int later = std::max(a.rank, b.rank);
        crossings_near(a.cur, b, ~uint64_t{0}, ~uint64_t{0}, [&](int col, int row, bool crossing_is_col) {
          if (crossing_is_col) {
            if (col_rank[col] <= later) {
              uf.unite(col_node(col), row_node(row), SAME);
            } else if (searched <= later) {
              v.rows_hit[col] |= line_bit(row);
            }
          } else {
            if (row_rank[row] <= later) {
              uf.unite(col_node(col), row_node(row), SAME);
            } else if (searched <= later) {
              v.cols_hit[row] |= line_bit(col);
            }
          }
        });
      });
    }
    for (int i = 0; i < SOFT_LINES; ++i) {
      int parity = 0;
      const int root = uf.find(i, &parity);
      v.root_parity[i] = static_cast<uint8_t>(root | parity << 7);
    }
  }
}

int Router::TEST_soft_conflicts_of_move(int net, int subnet, const Point& p, const Point& q,
                                        int t) {
  soft_views(net, subnet);
  return soft_fluidic(net, subnet, p, q, t) + soft_electric(soft_->view[t], net, p, q);
}

uint32_t Router::TEST_soft_ties_price(int net, int subnet, const Point& p, const Point& q, int t,
                                      int tie_price, int tie_share) {
  soft_views(net, subnet);
  soft_->tie_price = tie_price;
  soft_->tie_share = tie_share;
  uint32_t ticks = 0;
  soft_electric(soft_->view[t], net, p, q, &ticks);
  return ticks;
}

// ---- The soft search ----

// Pre: the soft plan is set up for the current subproblem and (net, subnet) is not placed.
// Post: *path is a cheapest path under the cost below, or false when the hard rules leave none.
// Cost: SOFT_TICKS per step before the arrival, as much again per move, plus for every step
// (the waits on the target to T included) present ticks per conflict and history ticks per
// contested round of the state entered, and the price of the ties that the step adds to the
// others' lines (tie_price and tie_share; ticks that are never negative). The heuristic (two
// steps' ticks per cell of Manhattan distance) never exceeds what is left, and each move changes
// it by at most its base cost, so the first goal taken from the queue is a cheapest one. Ties go
// to the deeper entry, then to the one created first.
bool Router::soft_search(int net, int subnet, std::vector<Point>* path,
                         const std::vector<Point>* known_path) {
  SoftPlan& s = *soft_;
  assert(!s.placed[net][subnet]);
  const Net& n = pProb->nets[net];
  const Point src = n.pins[subnet].pt;
  const Point dst = n.num_pins == 2 ? n.pins[1].pt : n.pins[2].pt;
  const bool to_waste = dst == chip.wat;
  soft_views(net, subnet);
  s.searches += 1;

  // A conflict costs more where conflicts were before: every history_rounds rounds in which
  // the state was contested add the price of one more, so that a conflict that no net can
  // avoid at one price moves on to states that were contested less, instead of staying.
  // (With one round the quotient is the dividend: the division is left out, not changed.)
  const uint64_t rounds = static_cast<uint64_t>(s.history_rounds > 0 ? s.history_rounds : 1);
  auto price = [&](int conflicts, const Point& q, int t) -> uint64_t {
    const uint64_t contested = static_cast<uint64_t>(s.cell[soft_state(q.x, q.y, t)].contested);
    const uint64_t share = static_cast<uint64_t>(s.present) * conflicts * (rounds + contested);
    return (rounds == 1 ? share : share / rounds) + static_cast<uint64_t>(s.history) * contested;
  };
  // The ties of a move to the lines of the others, when priced: a cost that is never negative,
  // so the heuristic stays below what is left.
  const bool priced = s.tie_price > 0 || s.tie_share > 0;
  // What a step from p to (q, t) pays besides its base cost: its conflicts at their price, and
  // its ties when priced. (The search's own loop takes the same sum in two parts.)
  auto step_price = [&](const Point& p, const Point& q, int t) -> uint64_t {
    uint32_t ties = 0;
    const int conflicts = soft_fluidic(net, subnet, p, q, t) +
                          soft_electric(s.view[t], net, p, q, priced ? &ties : nullptr);
    return price(conflicts, q, t) + ties;
  };
  // Whether a step may enter (q, t): on the array and free, the reservoir only as the target,
  // and the target still within reach by T.
  auto enterable = [&](const Point& q, bool moved, int t) {
    return in_grid(q) && !blocked[q.x][q.y] && !(moved && q == chip.wat && q != dst) &&
           manhattan(q, dst) <= T - t;
  };
  // tail[a]: the price of waiting on the target from a + 1 to T; SOFT_INF when a wait is refused.
  uint32_t tail[MAX_T + 2];
  tail[T] = 0;
  for (int a = T - 1; a >= 0; --a) {
    const int t = a + 1;
    if (to_waste) {
      tail[a] = 0;
    } else if (tail[t] == SOFT_INF || blocked[dst.x][dst.y] || !sibling_allows(net, subnet, dst, t)) {
      tail[a] = SOFT_INF;
    } else {
      tail[a] = static_cast<uint32_t>(
          std::min<uint64_t>(tail[t] + step_price(dst, dst, t), SOFT_INF - 1));
    }
  }

  // bound: what known_path costs under the search's own steps and prices, when it is one of
  // the search's paths; no bound otherwise. The first goal taken from the queue costs no more
  // than it, and no entry whose key exceeds it is ever taken before that goal: until the goal
  // is taken, some entry on known_path (or its goal) is in the queue with a key of at most the
  // bound, since the heuristic never exceeds what is left and every state taken has its
  // cheapest cost (each move changes the heuristic by at most its base cost). Such entries are
  // left out: the states taken, their costs and moves, the order in which they are taken
  // (creation counts only rise) and the expansions are the same. Below 2^31 ticks no cost or
  // key is clipped, which the argument needs.
  const uint64_t NO_BOUND = ~uint64_t{0};
  uint64_t bound = NO_BOUND;
  if (known_path != nullptr && !known_path->empty()) {
    const std::vector<Point>& kp = *known_path;
    const int last = to_waste ? static_cast<int>(kp.size()) - 1 : settled_arrival(kp);
    bool fits = kp[0] == src && kp[last] == dst && last <= T && tail[last] != SOFT_INF &&
                (to_waste || static_cast<int>(kp.size()) == T + 1);
    uint64_t g = 0;
    for (int t = 1; fits && t <= last; ++t) {
      const Point& p = kp[t - 1];
      const Point& q = kp[t];
      const bool moved = p != q;
      fits = manhattan(p, q) <= 1 && enterable(q, moved, t) && !(to_waste && p == dst) &&
             sibling_allows(net, subnet, q, t);
      if (!fits) break;
      g = std::min<uint64_t>(g + (moved ? 2 : 1) * SOFT_TICKS + step_price(p, q, t),
                             SOFT_INF - 1);
    }
    if (fits && g + tail[last] < (uint64_t{1} << 31)) bound = g + tail[last];
  }

  const long long expansions_before = s.expansions;
  int arrival = -1;
  // One run of the search; false when the creation count could have been clipped with the
  // left out entries counted, which the bound's argument does not cover: the search then runs
  // again without it.
  auto run = [&](uint64_t limit) -> bool {
    s.stamp += 1;
    if (s.stamp == 0) {
      for (SoftCell& c : s.cell) c.seen = 0;
      s.stamp = 1;
    }
    std::vector<SoftEntry>& queue = s.queue;
    queue.clear();
    uint32_t created = 0;
    auto push = [&](uint32_t state, uint64_t f, int depth_left) {
      const uint64_t key = std::min<uint64_t>(f, 0xffffffffu) << 32 |
                           static_cast<uint64_t>(depth_left & 0xff) << 24 |
                           std::min<uint32_t>(created++, 0xffffff);
      heap_push(queue, SoftEntry{key, state});
    };
    const int source = soft_state(src.x, src.y, 0);
    s.cell[source].seen = s.stamp;
    s.cell[source].cost = 0;
    s.cell[source].how = NO_MOVE;
    push(static_cast<uint32_t>(source), 2 * SOFT_TICKS * manhattan(src, dst), manhattan(src, dst));

    arrival = -1;
    uint32_t left_out = 0;  // entries the bound left out
    while (!queue.empty()) {
      if (limit != NO_BOUND && uint64_t{created} + left_out >= 0xffffff) return false;
      const SoftEntry e = heap_pop(queue);
      if (e.state & GOAL) {
        arrival = static_cast<int>(e.state & 0xff);
        return true;
      }
      const int state = static_cast<int>(e.state);
      if (s.cell[state].how & SoftPlan::CLOSED) continue;
      s.cell[state].how |= SoftPlan::CLOSED;
      s.expansions += 1;
      // As the search's own loop: the stop flag every 4096 expansions, read only, so a search
      // that is not stopped is the same; a stopped one ends without a path.
      if ((s.expansions & 4095) == 0 && stop_requested()) return true;
      const int t = state / (MAX_GRID * MAX_GRID);
      const Point p((state / MAX_GRID) % MAX_GRID, state % MAX_GRID);
      const uint32_t g = s.cell[state].cost;
      if (p == dst) {
        if (tail[t] != SOFT_INF) push(GOAL | static_cast<uint32_t>(t), uint64_t{g} + tail[t], 0);
        if (to_waste) continue;  // the droplet leaves the array there
      }
      if (t == T) continue;
      const int next = t + 1;
      for (int i = 0; i < 5; ++i) {
        const Point q(p.x + move_dx[i], p.y + move_dy[i]);
        const bool moved = i < 4;
        if (!enterable(q, moved, next)) continue;
        const int left = manhattan(q, dst);
        const int ns = soft_state(q.x, q.y, next);
        const bool known = s.cell[ns].seen == s.stamp;
        if (known && (s.cell[ns].how & SoftPlan::CLOSED)) continue;
        if (!sibling_allows(net, subnet, q, next)) continue;
        const int fluidic = soft_fluidic(net, subnet, p, q, next);
        const uint64_t base = uint64_t{g} + (moved ? 2 : 1) * SOFT_TICKS;
        // The electrical conflicts and the ties only add to the cost (price grows with the
        // conflicts, ties are unsigned), so a state already reached at no more than the cost
        // without them is one that the full cost below would leave as it is: skipping the
        // electrode model there changes nothing.
        const uint64_t least = base + price(fluidic, q, next);
        if (known && s.cell[ns].cost <= std::min<uint64_t>(least, SOFT_INF - 1)) continue;
        const uint64_t h = 2 * SOFT_TICKS * left;
        if (least + h > limit) {
          left_out += 1;
          continue;
        }
        uint32_t ties = 0;
        const int conflicts = fluidic + soft_electric(s.view[next], net, p, q, priced ? &ties : nullptr);
        const uint64_t c = base + price(conflicts, q, next) + ties;
        const uint32_t cost = static_cast<uint32_t>(std::min<uint64_t>(c, SOFT_INF - 1));
        if (known && s.cell[ns].cost <= cost) continue;
        if (cost + h > limit) {
          left_out += 1;
          continue;
        }
        s.cell[ns].seen = s.stamp;
        s.cell[ns].cost = cost;
        s.cell[ns].how = static_cast<uint8_t>(i);
        push(static_cast<uint32_t>(ns), uint64_t{cost} + h, left);
      }
    }
    return true;
  };
  if (!run(bound)) {
    s.expansions = expansions_before;
    run(NO_BOUND);
  }
  if (arrival < 0) return false;

  std::vector<Point>& out = *path;
  out.assign(arrival + 1, Point());
  Point p = dst;
  for (int t = arrival; t >= 0; --t) {
    out[t] = p;
    const uint8_t how = s.cell[soft_state(p.x, p.y, t)].how & ~SoftPlan::CLOSED;
    if (how == NO_MOVE) break;
    p = Point(p.x - move_dx[how], p.y - move_dy[how]);
  }
  if (!to_waste) out.resize(T + 1, dst);
  return true;
}

// ---- The plan's conflicts ----

int Router::soft_conflicts(std::vector<char>* in_conflict, bool learn,
                           const std::vector<char>* counted, int* electrical) {
  SoftPlan& s = *soft_;
  if (in_conflict != nullptr) in_conflict->assign(num_nets, 0);
  if (electrical != nullptr) *electrical = 0;
  std::vector<int> states;  // contested this time
  int conflicts = 0;
  StepDroplet d[SOFT_DROPLETS];
  struct Edge {
    int u;
    int v;
    int want;
    DropletSet why;  // positions of the droplets whose moves and cells make the constraint
  };
  std::vector<Edge> edges;
  std::vector<Edge> late;  // edges of counted nets, taken last so that a contradiction names them
  std::vector<std::pair<int, int>> forest[SOFT_LINES];  // (neighbour, edge) of accepted unions

  // Conflicts that only one of their nets reroutes for, when the plan asks so (yield_fluidic,
  // yield_electric): the nets of each, with their places in the replay order. Which one yields
  // is chosen once every conflict of the plan is counted (net_conflicts).
  struct Yielding {
    int net;
    int rank;
  };
  struct Group {
    int mode;
    std::vector<Yielding> nets;
  };
  std::vector<Group> groups;
  std::vector<int> net_conflicts(num_nets, 0);
  auto counts = [&](int net) { return counted == nullptr || (*counted)[net] != 0; };
  auto involves = [&](const DropletSet& who) {
    bool yes = false;
    who.each([&](int i) { yes = yes || counts(d[i].net); });
    return yes;
  };
  for (int t = 1; t <= T; ++t) {
    const int count = plan_droplets(t, -1, d);
    // One conflict among the droplets of who: their states are contested, and their nets
    // reroute, or with mode > 0 one of those that counts (chosen below), when there are two.
    auto name = [&](const DropletSet& who, int mode) {
      conflicts += 1;
      Group group{mode, {}};
      int last = -1;
      who.each([&](int i) {
        if (learn) states.push_back(soft_state(d[i].cur.x, d[i].cur.y, t));
        if (d[i].net == last) return;  // the droplets of one net are next to each other
        last = d[i].net;
        net_conflicts[last] += 1;
        if (mode > 0 && counts(last)) group.nets.push_back(Yielding{last, d[i].rank});
      });
      if (group.nets.size() >= 2) {
        groups.push_back(std::move(group));
      } else if (in_conflict != nullptr) {
        who.each([&](int i) { (*in_conflict)[d[i].net] = 1; });
      }
    };

    for (int a = 0; a < count; ++a) {
      for (int b = a + 1; b < count; ++b) {
        if (d[a].net == d[b].net) continue;
        if (!counts(d[a].net) && !counts(d[b].net)) continue;
        if (chebyshev(d[a].cur, d[b].cur) <= 1 || chebyshev(d[a].cur, d[b].prev) <= 1 ||
            chebyshev(d[b].cur, d[a].prev) <= 1) {
          DropletSet who;
          who.add(a);
          who.add(b);
          name(who, s.yield_fluidic);
        }
      }
    }

    DropletSet row_owner[MAX_GRID];
    DropletSet col_owner[MAX_GRID];
    int row_rank[MAX_GRID];
    int col_rank[MAX_GRID];
    for (int i = 0; i < MAX_GRID; ++i) row_rank[i] = col_rank[i] = INT_MAX;
    uint64_t rows_driven = 0;
    uint64_t cols_driven = 0;
    edges.clear();
    late.clear();
    for (int a = 0; a < count; ++a) {
      if (!d[a].moved) continue;
      row_owner[d[a].cur.y].add(a);
      col_owner[d[a].cur.x].add(a);
      row_rank[d[a].cur.y] = std::min(row_rank[d[a].cur.y], d[a].rank);
      col_rank[d[a].cur.x] = std::min(col_rank[d[a].cur.x], d[a].rank);
      rows_driven |= line_bit(d[a].cur.y);
      cols_driven |= line_bit(d[a].cur.x);
      DropletSet who;
      who.add(a);
      const bool late_edge = counted != nullptr && counts(d[a].net);
      (late_edge ? late : edges).push_back(Edge{col_node(d[a].cur.x), row_node(d[a].cur.y), DIFF, who});
    }
    for (int a = 0; a < count; ++a) {
      if (!d[a].moved) continue;
      for (int b = 0; b < count; ++b) {
        if (b == a || (d[b].net == d[a].net && manhattan(d[a].cur, d[b].cur) <= 1)) continue;
        if (abs(d[a].cur.x - d[b].cur.x) > 2 && abs(d[a].cur.y - d[b].cur.y) > 2) continue;
        // The check of the later of the two sees the lines driven by droplets up to it.
        const int later = std::max(d[a].rank, d[b].rank);
        crossings_near(d[a].cur, d[b], cols_driven, rows_driven,
                       [&](int col, int row, bool crossing_is_col) {
                         if ((crossing_is_col ? col_rank[col] : row_rank[row]) > later) return;
                         const DropletSet& owners = crossing_is_col ? col_owner[col] : row_owner[row];
                         DropletSet who;
                         owners.each([&](int i) {
                           if (d[i].rank <= later) who.add(i);
                         });
                         who.add(a);
                         who.add(b);
                         const bool late_edge = counted != nullptr && involves(who);
                         (late_edge ? late : edges).push_back(Edge{col_node(col), row_node(row), SAME, who});
                       });
      }
    }
    edges.insert(edges.end(), late.begin(), late.end());
    // One constraint added in several ways is one constraint, named by all of its ways.
    int unique = 0;
    for (size_t e = 0; e < edges.size(); ++e) {
      int same = -1;
      for (int k = 0; k < unique && same < 0; ++k) {
        if (edges[k].u == edges[e].u && edges[k].v == edges[e].v && edges[k].want == edges[e].want) same = k;
      }
      if (same >= 0) {
        edges[same].why |= edges[e].why;
      } else {
        edges[unique++] = edges[e];
      }
    }
    edges.resize(unique);
    ParityUnion uf;
    uf.init();
    for (int i = 0; i < SOFT_LINES; ++i) forest[i].clear();
    for (int e = 0; e < static_cast<int>(edges.size()); ++e) {
      const Edge& edge = edges[e];
      int pu = 0;
      int pv = 0;
      const int ru = uf.find(edge.u, &pu);
      const int rv = uf.find(edge.v, &pv);
      if (ru != rv) {
        uf.unite(edge.u, edge.v, edge.want);
        forest[edge.u].push_back(std::make_pair(edge.v, e));
        forest[edge.v].push_back(std::make_pair(edge.u, e));
        continue;
      }
      if ((pu ^ pv) == edge.want) continue;
      // The odd cycle: this constraint and the path of accepted ones between its lines.
      DropletSet who = edge.why;
      int via[SOFT_LINES];
      int from[SOFT_LINES];
      for (int i = 0; i < SOFT_LINES; ++i) from[i] = -1;
      int queue[SOFT_LINES];
      int head = 0;
      int tail = 0;
      queue[tail++] = edge.u;
      from[edge.u] = edge.u;
      while (head < tail && from[edge.v] < 0) {
        const int x = queue[head++];
        for (const std::pair<int, int>& next : forest[x]) {
          if (from[next.first] >= 0) continue;
          from[next.first] = x;
          via[next.first] = next.second;
          queue[tail++] = next.first;
        }
      }
      for (int x = edge.v; x != edge.u; x = from[x]) who |= edges[via[x]].why;
      if (!involves(who)) continue;
      // The droplets of the constraint that closed the cycle yield, when so asked: the rest of
      // the cycle stays, instead of every droplet on it moving at once.
      name(s.yield_closing && involves(edge.why) ? edge.why : who, s.yield_electric);
      if (electrical != nullptr) *electrical += 1;
    }
  }
  // The net that yields in each such conflict: the one later in the replay order (then the
  // later created); with mode 2 first the one in the most conflicts of the plan; with mode 3
  // then the one that has yielded the fewest times.
  for (size_t g = 0; g < groups.size() && in_conflict != nullptr; ++g) {
    const std::vector<Yielding>& nets = groups[g].nets;
    const bool by_count = groups[g].mode >= 2;
    const bool by_turn = groups[g].mode == 3;
    size_t pick = 0;
    for (size_t k = 1; k < nets.size(); ++k) {
      const Yielding& a = nets[k];
      const Yielding& b = nets[pick];
      const int ca = by_count ? net_conflicts[a.net] : 0;
      const int cb = by_count ? net_conflicts[b.net] : 0;
      // Fewer yields before: the net's turn (negated, so that more is better as for the rest).
      const int ta = by_turn ? -s.yielded[a.net] : 0;
      const int tb = by_turn ? -s.yielded[b.net] : 0;
      if (ca != cb ? ca > cb : ta != tb ? ta > tb : a.rank != b.rank ? a.rank > b.rank : a.net > b.net) pick = k;
    }
    (*in_conflict)[nets[pick].net] = 1;
    if (learn) s.yielded[nets[pick].net] += 1;
  }
  if (learn) {
    std::sort(states.begin(), states.end());
    states.erase(std::unique(states.begin(), states.end()), states.end());
    for (int i : states) {
      if (s.cell[i].contested < INT16_MAX) s.cell[i].contested = static_cast<int16_t>(s.cell[i].contested + 1);
    }
  }
  return conflicts;
}
