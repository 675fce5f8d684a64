// Per-step constraint graph over the row and column lines, with the line values that satisfy it.
#ifndef ROUTER_CONSTRAINTGRAPH_H_
#define ROUTER_CONSTRAINTGRAPH_H_

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "header.h"

enum COLOR { H = 0, L = 1, G = 2 };              // driving values; G = undriven
enum NType { HLINE = 0, VLINE = 1 };             // row line (index y), column line (index x)
enum EType { SAME = 0, DIFF = 1, NO_EDGE = 2 };  // constraint between two lines

extern const char* color_string[3];  // names of the COLOR values: "H", "L", "G"

const int MAX_LINES = 2 * MAX_GRID;  // rows plus columns

// One line. Equality and order look at type and index only.
struct GNode {
  NType type = HLINE;
  int index = 0;
  COLOR color = G;
  int ecount = 0;  // successful edge additions that touched this line

  GNode() = default;
  GNode(NType type_, int index_, COLOR color_ = G, int ecount_ = 0)
      : type(type_), index(index_), color(color_), ecount(ecount_) {}
  bool operator==(const GNode& o) const { return type == o.type && index == o.index; }
  bool operator!=(const GNode& o) const { return !(*this == o); }
  // Every column line orders before every row line.
  bool operator<(const GNode& o) const {
    if (type != o.type) return type == VLINE;
    return index < o.index;
  }
};

// One cell of the adjacency matrix as the interface shows it: u and v name the lines of the
// cell's matrix row and column. The graph itself keeps one packed 4-byte cell per line pair.
struct GEdge {
  GNode u;
  GNode v;
  EType type = NO_EDGE;
  int count = 0;  // additions not yet removed
};

class ConstraintGraph {
 public:
  // Column lines first, row lines second: the caller passes (width, height).
  ConstraintGraph(int n_vline_, int n_hline_);
  // A copy holds the lines and the matrix, not a trial in progress.
  ConstraintGraph(const ConstraintGraph& o);
  ConstraintGraph& operator=(const ConstraintGraph& o);

  COLOR get_node_color(const GNode& n) const { return nodes[slot(n)].color; }
  COLOR get_node_color(NType type, int index) const { return nodes[slot(type, index)].color; }
  bool has_edge(const GNode& u, const GNode& v) const;
  // Records one addition of the edge without looking at colours; always true.
  bool do_add_edge(const GNode& u, const GNode& v, EType type);
  // Undoes one addition; false when there is no edge. A line left without edges becomes G.
  bool remove_edge(const GNode& u, const GNode& v);
  // Sets the line to G and returns its previous value.
  COLOR erase_color(const GNode& n);
  // Adds a constraint and keeps the values consistent, inverting one component where needed;
  // false when the constraint cannot be met (the second line's component may stay inverted).
  bool add_edge_color(const GNode& u, const GNode& v, EType type);
  // Inverts every line of n's component.
  void reverse_color(const GNode& n);
  void recur_reverse_color(const GNode& n, std::vector<bool>& visited);
  // Colour from scratch by propagation.
  bool recur_color(const GNode& n, COLOR to_assign);
  bool try_coloring();

  // Successful additions since construction or the last clear: a caller can tell whether a
  // sequence of calls changed the graph.
  long additions() const { return additions_; }
  // A line with edges carries a driving value; one without is undriven (G).
  bool driven(const GNode& n) const { return nodes[slot(n)].color != G; }
  // Whether any of the count lines from slot first on is driven.
  bool any_driven(int first, int count) const { return any_bit(driven_, first, count); }
  static bool any_bit(const uint64_t words[2], int first, int count) {
    const unsigned __int128 all = static_cast<unsigned __int128>(words[1]) << 64 | words[0];
    return ((all >> first) & ((uint64_t{1} << count) - 1)) != 0;
  }
  // Bit k set when slot first + k is driven, for k = 0..4; slots outside 0..MAX_LINES - 1 read
  // as undriven.
  uint32_t driven_window(int first) const { return bit_window(driven_, first); }
  static uint32_t bit_window(const uint64_t words[2], int first) {
    const unsigned __int128 all = static_cast<unsigned __int128>(words[1]) << 64 | words[0];
    const unsigned __int128 moved = first >= 0 ? all >> first : all << -first;
    return static_cast<uint32_t>(moved) & 31u;
  }
  // The component of slot s: the smallest slot joined to s by edges (s itself for a line
  // without edges). Recomputed, at a cost of the lines and edges, when edges came or went since.
  int component(int s) const { return labels()[s] >> 1; }
  // Per slot: its component() in the bits above the lowest and its parity in the lowest (1: the
  // line is L), what a probe of the graph reads of a line.
  const uint8_t* labels() const {
    if (!components_valid_) label_components();
    return label_;
  }
  // The driven slots (value not G) as two words.
  const uint64_t* driven_words() const { return driven_; }

  // The matrix cell [slot u][slot v] with its endpoint lines.
  GEdge edge(int i, int j) const;
  int num_lines() const { return n_hline + n_vline; }
  int slot(const GNode& n) const { return slot(n.type, n.index); }
  // Every matrix and node access goes through here, so a line outside the array stops at once.
  int slot(NType type, int index) const {
    assert(0 <= index && index < (type == HLINE ? n_hline : n_vline));
    return type == HLINE ? index : n_hline + index;
  }
  GNode line_at(int s) const { return s < n_hline ? GNode(HLINE, s) : GNode(VLINE, s - n_hline); }

  // Trial mode: every change after begin_trial is journaled, and rollback restores the graph
  // exactly (values, counts, cells) as it was at begin_trial. Trials do not nest.
  void begin_trial();
  void rollback();
  // Back to the state of a new graph of the same size, at a cost of the lines and the edges it
  // holds rather than of the whole matrix. REQUIRES: no trial in progress.
  void clear();

  // ---- State ----
  int n_hline;               // row lines: the array's height
  int n_vline;               // column lines: the array's width
  std::vector<GNode> nodes;  // slot y = row line y, slot n_hline + x = column line x

 private:
  // One line pair's constraint, packed: count << 2 | (type + 1), 0 for NO_EDGE (whose count is
  // always 0), so that a zero-filled table is an empty graph. The matrix is symmetric, so a pair
  // has one cell: a row and a column share one in pairs_, [row * n_vline + column], the only
  // pairs the router uses; two lines of one kind (the class allows any pair) have theirs in
  // side_, looked up in a short list.
  static uint32_t pack(int count, EType type) {
    return type == NO_EDGE ? 0u : static_cast<uint32_t>(count) << 2 | (type + 1u);
  }
  static EType type_of(uint32_t code) {
    return (code & 3) == 0 ? NO_EDGE : static_cast<EType>((code & 3) - 1);
  }
  static int count_of(uint32_t code) { return static_cast<int>(code >> 2); }
  struct SideCell {
    uint8_t low;  // the two slots, low <= high
    uint8_t high;
    uint32_t code;
  };
  // One journaled change: the slot(s) it touched and what was there before.
  struct Change {
    uint8_t what;       // a ChangeKind
    uint8_t i;          // the slot, or the cell's first slot
    uint8_t j;          // the cell's second slot
    int32_t old_value;  // previous colour, ecount or cell code
  };
  // INVERSION: the driven lines of one component were inverted; their mask is the last pair
  // of words in inversions_.
  enum ChangeKind : uint8_t { COLOR_CHANGE, ECOUNT_CHANGE, CELL_CHANGE, INVERSION };

  bool cross(int i, int j) const { return (i < n_hline) != (j < n_hline); }
  // The pairs_ index of a row slot and a column slot, in either order.
  int pair_index(int i, int j) const {
    return i < n_hline ? i * n_vline + (j - n_hline) : j * n_vline + (i - n_hline);
  }
  uint32_t code(int i, int j) const {
    if (cross(i, j)) return pairs_[pair_index(i, j)];
    return side_code(i, j);
  }
  uint32_t side_code(int i, int j) const;
  void put_side(int i, int j, uint32_t code);

  // Every change to values, counts and cells goes through these three or through
  // invert_component, so that a trial journals all of them.
  void journal(ChangeKind what, int i, int j, int old_value) {
    if (journal_size_ == journal_.size()) journal_.resize(2 * journal_.size() + 64);
    journal_[journal_size_++] =
        Change{what, static_cast<uint8_t>(i), static_cast<uint8_t>(j), old_value};
  }
  void set_color(int s, COLOR c) {
    if (journaling_) journal(COLOR_CHANGE, s, 0, nodes[s].color);
    put_color(s, c);
  }
  // Every write of a value goes through here or through invert_value, so that driven_ and the
  // labels' parities follow the values.
  void put_color(int s, COLOR c) {
    nodes[s].color = c;
    const uint64_t bit = uint64_t{1} << (s & 63);
    driven_[s >> 6] = c == G ? driven_[s >> 6] & ~bit : driven_[s >> 6] | bit;
    label_[s] = static_cast<uint8_t>((label_[s] & ~1u) | (c == L ? 1u : 0u));
  }
  // H becomes L and L becomes H.
  void invert_value(int s) {
    nodes[s].color = nodes[s].color == H ? L : H;
    label_[s] ^= 1;
  }
  void add_ecount(int s, int delta) {
    if (journaling_) journal(ECOUNT_CHANGE, s, 0, nodes[s].ecount);
    nodes[s].ecount += delta;
  }
  // The cell of the pair {i, j} (both of its matrix cells) becomes code.
  void set_code(int i, int j, uint32_t value) {
    if (journaling_) journal(CELL_CHANGE, i, j, static_cast<int32_t>(code(i, j)));
    if (cross(i, j)) {
      pairs_[pair_index(i, j)] = value;
    } else {
      put_side(i, j, value);
    }
    const bool linked = value != 0;
    const bool was_linked = ((neighbours_[2 * i + (j >> 6)] >> (j & 63)) & 1) != 0;
    set_neighbour(i, j, linked);
    set_neighbour(j, i, linked);
    if (linked && !was_linked) {
      join_components(i, j);
    } else if (!linked && was_linked) {
      components_valid_ = false;  // a component may split: labelled again on the next use
    }
  }
  // A new edge joins two components: the larger label gives way to the smaller.
  void join_components(int i, int j) {
    if (!components_valid_) return;
    const int a = label_[i] >> 1;
    const int b = label_[j] >> 1;
    if (a == b) return;
    const int keep = std::min(a, b) << 1;
    const int drop = std::max(a, b);
    for (int s = 0; s < num_lines(); ++s) {
      if (label_[s] >> 1 == drop) label_[s] = static_cast<uint8_t>(keep | (label_[s] & 1));
    }
  }
  void set_neighbour(int i, int j, bool linked) {
    const uint64_t bit = uint64_t{1} << (j & 63);
    uint64_t& word = neighbours_[2 * i + (j >> 6)];
    word = linked ? word | bit : word & ~bit;
  }
  void release_line(int s);
  void label_components() const;
  // The slots joined to s by edges, s included, as a mask.
  void component_of(int s, uint64_t component[2]) const;
  void invert_component(int s);
  void flip_driven(const uint64_t component[2]);

  std::vector<uint32_t> pairs_;       // n_hline x n_vline row-column cells
  std::vector<SideCell> side_;        // same-kind pairs that ever held an edge
  std::vector<uint64_t> neighbours_;  // per slot, two words: the slots it has an edge with
  bool journaling_ = false;
  std::vector<Change> journal_;       // grows, never shrinks: a trial allocates only at first
  size_t journal_size_ = 0;           // changes recorded in the current trial
  std::vector<uint64_t> inversions_;  // two words per INVERSION change of the current trial
  long additions_ = 0;                      // see additions()
  uint64_t driven_[2] = {0, 0};             // slots whose value is not G
  // labels(): the component part valid while components_valid_, the parity always.
  mutable uint8_t label_[MAX_LINES] = {};
  mutable bool components_valid_ = false;
};

// What add_edge_color would answer on a copy of a graph that had taken every addition accepted
// since start(), with the graph itself left untouched: the electrode check's trials. Whether a
// constraint can be met depends only on the edges, not on the values that colour them (a
// refusal is an odd cycle; both ways of colouring a component satisfy it), so the answers come
// from the graph's components, its values as parities within each, and a union-find over the
// components that the trial joined. Exactness, case by case of add_edge_color on the copy:
// - a pair that holds an edge (stored, or accepted in this trial) lies in one component, whose
//   parities agree with its type: the same type is accepted, the other refused, as the copy's
//   first step does;
// - a line without edges on the copy is its own set, not yet joined: accepted, as the copy's
//   steps 4 and 5 do;
// - two driven lines: the copy accepts unless inverting the second line's component changes
//   the first, that is unless both lie in one component whose parities contradict the type,
//   which is the union-find's answer (the copy's components are the graph's, joined by the
//   trial's accepted edges; parities within a graph component are its values, which satisfy
//   its edges, and each join records the parity between the two sets it joins).
// A line is driven on the copy when the graph drives it or an accepted edge of the trial
// touches it (refusals add no edge, and an inversion drives no new line).
class ConstraintProbe {
 public:
  // Begins a trial on g, forgetting the last one. REQUIRES: g outlives the trial and is not
  // changed during it.
  void start(const ConstraintGraph& g) {
    graph_ = &g;
    if (++stamp_ == 0) {
      std::fill(seen_, seen_ + MAX_LINES, 0);
      stamp_ = 1;
    }
    touched_[0] = touched_[1] = 0;
  }
  bool driven(const GNode& n) const {
    const int s = graph_->slot(n);
    return (((graph_->driven_words()[s >> 6] | touched_[s >> 6]) >> (s & 63)) & 1) != 0;
  }
  bool any_driven(int first, int count) const {
    return graph_->any_driven(first, count) || ConstraintGraph::any_bit(touched_, first, count);
  }
  uint32_t driven_window(int first) const {
    return graph_->driven_window(first) | ConstraintGraph::bit_window(touched_, first);
  }
  int slot(const GNode& n) const { return graph_->slot(n); }
  // Always inlined: the search's checks make hundreds of millions of these calls, a few
  // instructions each.
  __attribute__((always_inline)) bool add_edge_color(const GNode& u, const GNode& v, EType type) {
    const int su = graph_->slot(u);
    const int sv = graph_->slot(v);
    assert(u != v);
    const uint8_t* labels = graph_->labels();
    int qu = 0;
    int qv = 0;
    const int ru = find(labels[su] >> 1, &qu);
    const int rv = find(labels[sv] >> 1, &qv);
    const int relation = (labels[su] ^ qu ^ labels[sv] ^ qv) & 1;  // 1: u and v differ
    const int wanted = type == DIFF ? 1 : 0;
    if (ru == rv) {
      if (relation != wanted) return false;
    } else {
      parent_[rv] = static_cast<uint8_t>(ru);
      parity_[rv] = static_cast<uint8_t>(relation ^ wanted);
    }
    touched_[su >> 6] |= uint64_t{1} << (su & 63);
    touched_[sv >> 6] |= uint64_t{1} << (sv & 63);
    return true;
  }

 private:
  // The set of x and x's parity relative to it.
  int find(int x, int* parity) {
    int p = 0;
    while (true) {
      if (seen_[x] != stamp_) {
        seen_[x] = stamp_;
        parent_[x] = static_cast<uint8_t>(x);
        parity_[x] = 0;
      }
      if (parent_[x] == x) break;
      p ^= parity_[x];
      x = parent_[x];
    }
    *parity = p;
    return x;
  }

  const ConstraintGraph* graph_ = nullptr;
  uint32_t stamp_ = 0;
  uint32_t seen_[MAX_LINES] = {};  // entries of this trial carry its stamp
  uint8_t parent_[MAX_LINES] = {};
  uint8_t parity_[MAX_LINES] = {};  // relative to parent_
  uint64_t touched_[2] = {0, 0};    // slots that an accepted edge of this trial touched
};

#endif  // ROUTER_CONSTRAINTGRAPH_H_
