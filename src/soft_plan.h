// The plan that negotiated routing and the blocking rip-up work on: every droplet's current
// path, what those paths occupy at each step (fluidic counts and the line constraints of each
// step), the history of contested states, and the soft search's tables. Internal to the
// Router_soft*, Router_negotiate and Router_blocking files.
#ifndef ROUTER_SOFT_PLAN_H_
#define ROUTER_SOFT_PLAN_H_

#include <algorithm>
#include <cstdint>
#include <vector>

#include "header.h"

// Union-find nodes of one step's lines: row y is node y, column x is node MAX_GRID + x.
const int SOFT_LINES = 2 * MAX_GRID;
static_assert(SOFT_LINES <= 128, "a line's root fits in seven bits (StepView::root_parity)");
const int SOFT_DROPLETS = 2 * MAX_NETS;  // droplet id = 2 * net + subnet
const int SOFT_STATES = (MAX_T + 2) * MAX_GRID * MAX_GRID;

inline int soft_state(int x, int y, int t) {
  return (t * MAX_GRID + x) * MAX_GRID + y;
}
inline uint64_t line_bit(int i) {
  return uint64_t{1} << i;
}

// A set of droplet ids.
struct DropletSet {
  uint64_t w[2] = {0, 0};
  void add(int i) { w[i >> 6] |= uint64_t{1} << (i & 63); }
  bool has(int i) const { return (w[i >> 6] >> (i & 63)) & 1; }
  bool empty() const { return (w[0] | w[1]) == 0; }
  DropletSet operator|(const DropletSet& o) const {
    DropletSet s;
    s.w[0] = w[0] | o.w[0];
    s.w[1] = w[1] | o.w[1];
    return s;
  }
  DropletSet& operator|=(const DropletSet& o) {
    w[0] |= o.w[0];
    w[1] |= o.w[1];
    return *this;
  }
  // Calls f(i) for every member, in increasing order.
  template <class F>
  void each(F f) const {
    for (int k = 0; k < 2; ++k) {
      for (uint64_t bits = w[k]; bits != 0; bits &= bits - 1) f(64 * k + __builtin_ctzll(bits));
    }
  }
};

// Bits lo..hi of a mask, clipped to 0..limit - 1.
inline uint64_t span_bits(int lo, int hi, int limit) {
  lo = lo < 0 ? 0 : lo;
  hi = hi >= limit ? limit - 1 : hi;
  if (lo > hi) return 0;
  const uint64_t upto = hi >= 63 ? ~uint64_t{0} : (uint64_t{1} << (hi + 1)) - 1;
  return upto & ~((uint64_t{1} << lo) - 1);
}

// The cells within one cell of a droplet at t - 1 or at t, clipped to the array: a box, since
// the droplet moved by one cell at most. The electrode check asks a line for exactly its cells
// in this box (geometry_cells), so a line crosses the box where bit x of cols (bit y of rows) is
// set.
struct Reach {
  uint64_t cols = 0;
  uint64_t rows = 0;
};
inline Reach reach_of(const Point& prev, const Point& cur, int width, int height) {
  Reach r;
  r.cols = span_bits(std::min(prev.x, cur.x) - 1, std::max(prev.x, cur.x) + 1, width);
  r.rows = span_bits(std::min(prev.y, cur.y) - 1, std::max(prev.y, cur.y) + 1, height);
  return r;
}

// One droplet on the array at one step.
struct StepDroplet {
  Point prev;  // its cell at t - 1
  Point cur;   // its cell at t
  int id;      // 2 * net + subnet
  int net;
  int rank;    // its place in the replay order (SoftPlan::rank)
  bool moved;
  Reach reach;  // what lies within one cell of it at t - 1 or t
};

// What the droplets other than the one being searched occupy at one step, electrically: who is
// there, which lines their moves drive, and the parity classes of the lines under every
// constraint their moves place together.
struct StepView {
  int count = 0;
  StepDroplet d[SOFT_DROPLETS];  // indexed by position, not by id
  uint64_t rows_driven = 0;      // bit y: some droplet moves into row y
  uint64_t cols_driven = 0;      // bit x: some droplet moves into column x
  // The searched droplet's sibling (its position in d, -1 when not on the array), whose pairs
  // with the searched droplet are skipped when the two are side by side: the tables below
  // leave it out, and the moves of the other droplets alone drive these lines.
  int sibling = -1;
  uint64_t rows_driven_others = 0;
  uint64_t cols_driven_others = 0;
  // [y]: the columns where row y passes through the reach of a droplet whose move does not
  // drive row y itself; [x]: the rows where column x does.
  // Only the crossing lines that, by the replay order, are driven when the pair is checked (see
  // SoftPlan::rank); the _all forms take every crossing, for the searched droplet's own lines.
  uint64_t row_reach[MAX_GRID];
  uint64_t col_reach[MAX_GRID];
  uint64_t row_reach_all[MAX_GRID];
  uint64_t col_reach_all[MAX_GRID];
  // [y]: the columns driven by the others that a constraint between row y, driven by another
  // droplet, and the searched droplet's cell joins to row y, by the replay order; [x]: the rows.
  uint64_t row_cross[MAX_GRID];
  uint64_t col_cross[MAX_GRID];
  // The columns and rows driven by the others that the pairs with the sibling join to lines.
  uint64_t sibling_cols = 0;
  uint64_t sibling_rows = 0;
  // [y] / [x]: positions of the droplets whose cell is within two rows / columns of the line,
  // the only droplets that lines there can reach.
  DropletSet band_row[MAX_GRID];
  DropletSet band_col[MAX_GRID];
  // [x]: the driven rows whose crossing with column x lies next to a droplet, tied to column x
  // once the searched droplet drives it (and not already by the others); [y]: the columns.
  uint64_t rows_hit[MAX_GRID];
  uint64_t cols_hit[MAX_GRID];
  // Union-find with parity over the lines, fully compressed: root (bits 0-6) and parity to the
  // root (bit 7), in one byte so that a lookup is one load.
  uint8_t root_parity[SOFT_LINES];
};

// A queued state of the soft search: key (cost with heuristic, then depth, then creation order)
// and the state, or a goal entry.
struct SoftEntry {
  uint64_t key;
  uint32_t state;
  bool operator>(const SoftEntry& o) const {
    return key != o.key ? key > o.key : state > o.state;
  }
};

// What the plan and the running search keep of one state (t, x, y), side by side: a search
// step reads them all for the state it enters, in one cache line instead of one per table.
struct SoftCell {
  // The plan: placed droplets d on the array at t with the cell within one cell of d at t or
  // at t - 1 (zone), those with the cell within one cell of d at t (near), and the rounds in
  // which the state was contested.
  int16_t zone;
  int16_t near;
  int16_t contested;
  // The running search: move that reached it (CLOSED once expanded), cheapest cost found, and
  // the search stamp of that cost.
  uint8_t how;
  uint32_t cost;
  uint32_t seen;
};
static_assert(sizeof(SoftCell) == 16, "four cells to a cache line, none across two");

struct SoftPlan {
  // ---- The plan ----
  std::vector<Point> path[MAX_NETS][2];  // real cells from step 0; empty: not placed
  bool placed[MAX_NETS][2] = {};
  std::vector<SoftCell> cell;  // [state (t, x, y)]: its counts, history and search fields
  // [droplet id]: its place in the order in which the replay commits the droplets, or 0 for
  // every droplet. The electrode check ties a mover's line to a driven line next to a droplet
  // only when that line is driven by then, that is by a droplet not later than the later of
  // the two in the pair; with every place 0 every pair sees every driven line, a superset of
  // any order's constraints.
  int rank[SOFT_DROPLETS] = {};
  // ---- Prices ----
  int present = 0;                 // ticks per conflict
  int history = 0;                 // ticks per contested round
  int history_rounds = 0;          // contested rounds that add one conflict's price; 0: none
  bool yield_closing = false;      // a contradiction names only its closing constraint's droplets
  // The lines of a step as a resource that its moves share, as the cells are for the fluidic
  // rule: what a constraint tying a droplet to the others' lines costs before it contradicts.
  int tie_price = 0;  // ticks per constraint a move or wait adds besides a move's own DIFF
  int tie_share = 0;  // and percent of the present price per such constraint
  int yield_fluidic = 0;           // NegotiationConfig::yield_fluidic
  int yield_electric = 0;          // NegotiationConfig::yield_electric
  int yielded[MAX_NETS] = {};      // times a net was the one to yield, in learning counts
  // ---- The running search ----
  std::vector<StepView> view;  // [t], built for the droplet being searched
  std::vector<SoftEntry> queue;
  uint32_t stamp = 0;
  // Scratch of soft_electric: bit (col * MAX_GRID + row) * 2 + want marks a line constraint that
  // the running call has added; every bit is clear between calls.
  uint64_t added[(MAX_GRID * MAX_GRID * 2 + 63) / 64] = {};
  // ---- Counters, for measurement ----
  long long expansions = 0;
  long long searches = 0;
  static const uint8_t CLOSED = 0x80;
};

#endif  // ROUTER_SOFT_PLAN_H_
