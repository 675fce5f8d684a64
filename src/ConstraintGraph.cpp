#include "ConstraintGraph.h"

#include <algorithm>
#include <cassert>

#include "util.h"

const char* color_string[3] = {"H", "L", "G"};

static_assert(MAX_LINES <= 128, "neighbour sets hold two 64-bit words per line");

namespace {

COLOR opposite(COLOR c) {
  return c == H ? L : H;
}

// The value a line takes when joined to a line of value c by an edge of this type.
COLOR implied(COLOR c, EType type) {
  return type == SAME ? c : opposite(c);
}

}  // namespace

ConstraintGraph::ConstraintGraph(int n_vline_, int n_hline_)
    : n_hline(n_hline_), n_vline(n_vline_) {
  // The neighbour sets hold two 64-bit words per line.
  assert(0 <= n_hline && 0 <= n_vline && num_lines() <= MAX_LINES);
  const int n = num_lines();
  nodes.reserve(n);
  for (int y = 0; y < n_hline; ++y) nodes.push_back(GNode(HLINE, y));
  for (int x = 0; x < n_vline; ++x) nodes.push_back(GNode(VLINE, x));
  pairs_.assign(static_cast<size_t>(n_hline) * n_vline, 0);
  neighbours_.assign(static_cast<size_t>(n) * 2, 0);
  for (int s = 0; s < n; ++s) label_[s] = static_cast<uint8_t>(s << 1);  // each line alone, G
  components_valid_ = true;
}

GEdge ConstraintGraph::edge(int i, int j) const {
  assert(0 <= i && i < num_lines() && 0 <= j && j < num_lines());
  GEdge e;
  e.u = line_at(i);
  e.v = line_at(j);
  const uint32_t c = code(i, j);
  e.type = type_of(c);
  e.count = count_of(c);
  return e;
}

ConstraintGraph::ConstraintGraph(const ConstraintGraph& o)
    : n_hline(o.n_hline),
      n_vline(o.n_vline),
      nodes(o.nodes),
      pairs_(o.pairs_),
      side_(o.side_),
      neighbours_(o.neighbours_),
      additions_(o.additions_),
      driven_{o.driven_[0], o.driven_[1]},
      components_valid_(o.components_valid_) {
  std::copy(o.label_, o.label_ + MAX_LINES, label_);
}

ConstraintGraph& ConstraintGraph::operator=(const ConstraintGraph& o) {
  assert(!journaling_);
  n_hline = o.n_hline;
  n_vline = o.n_vline;
  nodes = o.nodes;
  pairs_ = o.pairs_;
  side_ = o.side_;
  neighbours_ = o.neighbours_;
  additions_ = o.additions_;
  driven_[0] = o.driven_[0];
  driven_[1] = o.driven_[1];
  std::copy(o.label_, o.label_ + MAX_LINES, label_);
  components_valid_ = o.components_valid_;
  return *this;
}

void ConstraintGraph::clear() {
  assert(!journaling_);
  // A pair holds an edge exactly when its neighbour bits are set, and a cell without an edge is
  // already 0: the row lines' bits name every row-column cell to clear.
  for (int y = 0; y < n_hline; ++y) {
    for (int w = 0; w < 2; ++w) {
      for (uint64_t bits = neighbours_[2 * y + w]; bits != 0; bits &= bits - 1) {
        const int j = 64 * w + __builtin_ctzll(bits);
        if (j >= n_hline) pairs_[pair_index(y, j)] = 0;
      }
    }
  }
  std::fill(neighbours_.begin(), neighbours_.end(), 0);
  side_.clear();
  additions_ = 0;
  driven_[0] = driven_[1] = 0;
  for (int s = 0; s < num_lines(); ++s) label_[s] = static_cast<uint8_t>(s << 1);
  components_valid_ = true;
  for (GNode& n : nodes) {
    n.color = G;
    n.ecount = 0;
  }
}

uint32_t ConstraintGraph::side_code(int i, int j) const {
  const int low = std::min(i, j);
  const int high = std::max(i, j);
  for (const SideCell& c : side_) {
    if (c.low == low && c.high == high) return c.code;
  }
  return 0;
}

void ConstraintGraph::put_side(int i, int j, uint32_t value) {
  const int low = std::min(i, j);
  const int high = std::max(i, j);
  for (SideCell& c : side_) {
    if (c.low == low && c.high == high) {
      c.code = value;
      return;
    }
  }
  if (value != 0) {
    side_.push_back(SideCell{static_cast<uint8_t>(low), static_cast<uint8_t>(high), value});
  }
}

// ---- Trials ----

void ConstraintGraph::begin_trial() {
  assert(!journaling_);
  journal_size_ = 0;
  inversions_.clear();
  journaling_ = true;
}

void ConstraintGraph::rollback() {
  journaling_ = false;
  while (journal_size_ > 0) {
    const Change& ch = journal_[--journal_size_];
    switch (ch.what) {
      case COLOR_CHANGE:
        put_color(ch.i, static_cast<COLOR>(ch.old_value));
        break;
      case ECOUNT_CHANGE:
        nodes[ch.i].ecount = ch.old_value;
        break;
      case INVERSION:
        inversions_.resize(inversions_.size() - 2);
        flip_driven(inversions_.data() + inversions_.size());
        break;
      default:
        set_code(ch.i, ch.j, static_cast<uint32_t>(ch.old_value));
        break;
    }
  }
}

// ---- Edges ----

bool ConstraintGraph::has_edge(const GNode& u, const GNode& v) const {
  return code(slot(u), slot(v)) != 0;
}

// Both matrix cells of the pair gain one addition; a line paired with itself has one cell that
// gains both.
bool ConstraintGraph::do_add_edge(const GNode& u, const GNode& v, EType type) {
  const int su = slot(u);
  const int sv = slot(v);
  const uint32_t c = code(su, sv);
  const EType current = type_of(c);
  if (current != NO_EDGE && current != type) {
    _report_exit("ConstraintGraph:do_add_edge", "Trying to add incompatible edge type");
  }
  set_code(su, sv, pack(count_of(c) + (su == sv ? 2 : 1), type));
  ++additions_;
  add_ecount(su, 1);
  add_ecount(sv, 1);
  return true;
}

bool ConstraintGraph::remove_edge(const GNode& u, const GNode& v) {
  const int su = slot(u);
  const int sv = slot(v);
  const uint32_t c = code(su, sv);
  if (count_of(c) == 0) return false;
  // The pair's two matrix cells are one cell here, so their counts are equal by construction.
  // It loses one addition for each of them: a line paired with itself loses both on its one
  // cell, as do_add_edge gave them. At zero it is NO_EDGE again.
  const int count = count_of(c) - (su == sv ? 2 : 1);
  set_code(su, sv, count <= 0 ? 0 : pack(count, type_of(c)));
  release_line(su);
  release_line(sv);
  return true;
}

// A line loses one touch; without any left it is undriven again. Values of lines that keep
// other edges are not recomputed.
void ConstraintGraph::release_line(int s) {
  add_ecount(s, -1);
  if (nodes[s].ecount == 0) erase_color(nodes[s]);
}

COLOR ConstraintGraph::erase_color(const GNode& n) {
  const int s = slot(n);
  const COLOR old = nodes[s].color;
  set_color(s, G);
  return old;
}

// ---- Colouring ----

bool ConstraintGraph::add_edge_color(const GNode& u, const GNode& v, EType type) {
  const int su = slot(u);
  const int sv = slot(v);
  const EType existing = type_of(code(su, sv));
  if (existing != NO_EDGE) {
    if (existing != type) return false;
    return do_add_edge(u, v, type);
  }
  assert(u != v);
  const COLOR cu = nodes[su].color;
  const COLOR cv = nodes[sv].color;
  if (cu == G) {
    const GNode& unode = nodes[su];
    assert(unode.ecount == 0);
    do_add_edge(u, v, type);
    if (cv == G) {
      set_color(su, H);
      set_color(sv, type == DIFF ? L : H);
    } else {
      set_color(su, implied(cv, type));
    }
    return true;
  }
  if (cv == G) {
    const GNode& vnode = nodes[sv];
    assert(vnode.ecount == 0);
    do_add_edge(v, u, type);
    set_color(sv, implied(cu, type));
    return true;
  }
  if ((type == DIFF && cu != cv) || (type == SAME && cu == cv)) return do_add_edge(u, v, type);
  reverse_color(nodes[sv]);
  if (nodes[su].color != cu) return false;  // u shares v's component: unsatisfiable
  return do_add_edge(u, v, type);
}

void ConstraintGraph::reverse_color(const GNode& n) {
  invert_component(slot(n));
}

// The component is found word-parallel through the neighbour sets, so a visit costs two words
// instead of a scan of N cells. The visiting order cannot change the outcome: every line of the
// component is inverted once. A trial journals the driven lines as one mask, flipped back on
// rollback; an undriven line (it becomes H, so flipping would not undo it) gets its own entry.
void ConstraintGraph::component_of(int s, uint64_t component[2]) const {
  component[0] = component[1] = 0;
  component[s >> 6] = uint64_t{1} << (s & 63);
  uint64_t frontier[2] = {component[0], component[1]};
  while ((frontier[0] | frontier[1]) != 0) {
    uint64_t reached[2] = {0, 0};
    for (int w = 0; w < 2; ++w) {
      for (uint64_t bits = frontier[w]; bits != 0; bits &= bits - 1) {
        const int i = 64 * w + __builtin_ctzll(bits);
        reached[0] |= neighbours_[2 * i];
        reached[1] |= neighbours_[2 * i + 1];
      }
    }
    for (int w = 0; w < 2; ++w) {
      frontier[w] = reached[w] & ~component[w];
      component[w] |= frontier[w];
    }
  }
}

void ConstraintGraph::invert_component(int s) {
  uint64_t component[2];
  component_of(s, component);
  for (int w = 0; w < 2; ++w) {
    for (uint64_t bits = component[w]; bits != 0; bits &= bits - 1) {
      const int i = 64 * w + __builtin_ctzll(bits);
      if (nodes[i].color == G) {
        set_color(i, H);
        component[w] &= ~(uint64_t{1} << (i & 63));
      } else {
        invert_value(i);
      }
    }
  }
  if (journaling_) {
    inversions_.push_back(component[0]);
    inversions_.push_back(component[1]);
    journal(INVERSION, 0, 0, 0);
  }
}

void ConstraintGraph::flip_driven(const uint64_t component[2]) {
  for (int w = 0; w < 2; ++w) {
    for (uint64_t bits = component[w]; bits != 0; bits &= bits - 1) {
      invert_value(64 * w + __builtin_ctzll(bits));
    }
  }
}

void ConstraintGraph::recur_reverse_color(const GNode& n, std::vector<bool>& visited) {
  const int s = slot(n);
  if (visited[s]) return;
  visited[s] = true;
  set_color(s, nodes[s].color == H ? L : H);
  const GNode& node = nodes[s];
  for (int i = 0; i < num_lines(); ++i) {
    if (i == s || code(s, i) == 0) continue;
    const GEdge e = edge(s, i);
    assert(e.v != node);
    recur_reverse_color(e.v, visited);
  }
}

bool ConstraintGraph::recur_color(const GNode& n, COLOR to_assign) {
  assert(to_assign != G);
  const int s = slot(n);
  if (nodes[s].color == to_assign) return true;
  if (nodes[s].color != G) return false;
  set_color(s, to_assign);
  for (int i = 0; i < num_lines(); ++i) {
    const uint32_t c = code(s, i);
    if (i == s || count_of(c) <= 0) continue;
    const COLOR next = type_of(c) == DIFF ? opposite(to_assign) : to_assign;
    if (!recur_color(line_at(i), next)) return false;
  }
  return true;
}

bool ConstraintGraph::try_coloring() {
  for (int i = 0; i < num_lines(); ++i) {
    if (nodes[i].ecount != 0 && nodes[i].color == G && !recur_color(nodes[i], H)) return false;
  }
  return true;
}

// ---- Components ----

void ConstraintGraph::label_components() const {
  const int n = num_lines();
  uint64_t labelled[2] = {0, 0};
  for (int s = 0; s < n; ++s) {
    if (((labelled[s >> 6] >> (s & 63)) & 1) != 0) continue;  // from a smaller slot of its own
    uint64_t component[2];
    component_of(s, component);
    for (int w = 0; w < 2; ++w) {
      labelled[w] |= component[w];
      for (uint64_t bits = component[w]; bits != 0; bits &= bits - 1) {
        uint8_t& label = label_[64 * w + __builtin_ctzll(bits)];
        label = static_cast<uint8_t>(s << 1 | (label & 1));
      }
    }
  }
  components_valid_ = true;
}
