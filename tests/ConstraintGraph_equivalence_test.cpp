// The compact graph against a literal dense-matrix colouring, and trials (begin_trial ...
// rollback, and the probe that the electrode check uses) against the same calls on a copy, over
// long random sequences.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ConstraintGraph.h"

namespace {

// The colouring rules written out the plain way: nested vectors, full row scans.
struct LiteralGraph {
  int n_hline, n_vline;
  std::vector<GNode> nodes;
  std::vector<std::vector<GEdge>> edges;

  LiteralGraph(int width, int height) : n_hline(height), n_vline(width) {
    for (int y = 0; y < height; ++y) nodes.push_back(GNode(HLINE, y));
    for (int x = 0; x < width; ++x) nodes.push_back(GNode(VLINE, x));
    const int n = n_hline + n_vline;
    edges.assign(n, std::vector<GEdge>(n));
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        edges[i][j].u = nodes[i];
        edges[i][j].v = nodes[j];
      }
    }
  }
  int num_lines() const { return n_hline + n_vline; }
  int slot(const GNode& n) const { return n.type == HLINE ? n.index : n_hline + n.index; }
  COLOR& color(const GNode& n) { return nodes[slot(n)].color; }
  static COLOR implied(COLOR c, EType type) { return type == SAME ? c : (c == H ? L : H); }

  void do_add_edge(const GNode& u, const GNode& v, EType type) {
    GEdge& uv = edges[slot(u)][slot(v)];
    uv.type = type;
    uv.count += 1;
    nodes[slot(u)].ecount += 1;
    GEdge& vu = edges[slot(v)][slot(u)];
    vu.type = type;
    vu.count += 1;
    nodes[slot(v)].ecount += 1;
  }

  bool add_edge_color(const GNode& u, const GNode& v, EType type) {
    const GEdge& e = edges[slot(u)][slot(v)];
    if (e.type != NO_EDGE) {
      if (e.type != type) return false;
      do_add_edge(u, v, type);
      return true;
    }
    const COLOR cu = color(u);
    const COLOR cv = color(v);
    if (cu == G) {
      do_add_edge(u, v, type);
      if (cv == G) {
        color(u) = H;
        color(v) = type == DIFF ? L : H;
      } else {
        color(u) = implied(cv, type);
      }
      return true;
    }
    if (cv == G) {
      do_add_edge(v, u, type);
      color(v) = implied(cu, type);
      return true;
    }
    if ((type == DIFF && cu != cv) || (type == SAME && cu == cv)) {
      do_add_edge(u, v, type);
      return true;
    }
    reverse_color(v);
    if (color(u) != cu) return false;
    do_add_edge(u, v, type);
    return true;
  }

  void reverse_color(const GNode& n) {
    std::vector<bool> visited(num_lines(), false);
    recur_reverse_color(n, visited);
  }
  void recur_reverse_color(const GNode& n, std::vector<bool>& visited) {
    const int s = slot(n);
    if (visited[s]) return;
    visited[s] = true;
    nodes[s].color = nodes[s].color == H ? L : H;
    for (int i = 0; i < num_lines(); ++i) {
      if (i != s && edges[s][i].type != NO_EDGE) recur_reverse_color(edges[s][i].v, visited);
    }
  }

  bool remove_edge(const GNode& u, const GNode& v) {
    GEdge& uv = edges[slot(u)][slot(v)];
    if (uv.count == 0) return false;
    uv.count -= 1;
    if (uv.count == 0) uv.type = NO_EDGE;
    if (--nodes[slot(u)].ecount == 0) color(u) = G;
    GEdge& vu = edges[slot(v)][slot(u)];
    vu.count -= 1;
    if (vu.count == 0) vu.type = NO_EDGE;
    if (--nodes[slot(v)].ecount == 0) color(v) = G;
    return true;
  }
};

// Every value, count and cell, in slot order.
struct State {
  int n = 0;
  std::vector<GNode> nodes;
  std::vector<GEdge> cells;
};

State state_of(const ConstraintGraph& g) {
  State s;
  s.n = g.num_lines();
  s.nodes = g.nodes;
  for (int i = 0; i < s.n; ++i) {
    for (int j = 0; j < s.n; ++j) s.cells.push_back(g.edge(i, j));
  }
  return s;
}

// Uniform read access to the three forms, so that comparisons need no snapshot.
int lines(const ConstraintGraph& g) {
  return g.num_lines();
}
int lines(const LiteralGraph& g) {
  return g.num_lines();
}
int lines(const State& s) {
  return s.n;
}
const GNode& node_at(const ConstraintGraph& g, int i) {
  return g.nodes[i];
}
const GNode& node_at(const LiteralGraph& g, int i) {
  return g.nodes[i];
}
const GNode& node_at(const State& s, int i) {
  return s.nodes[i];
}
GEdge cell_at(const ConstraintGraph& g, int i, int j) {
  return g.edge(i, j);
}
const GEdge& cell_at(const LiteralGraph& g, int i, int j) {
  return g.edges[i][j];
}
const GEdge& cell_at(const State& s, int i, int j) {
  return s.cells[i * s.n + j];
}

std::string name(const GNode& n) {
  return std::string(n.type == HLINE ? "row " : "column ") + std::to_string(n.index);
}

// The first difference between two graphs, or "" when they agree in everything.
template <typename A, typename B>
std::string first_difference(const A& a, const B& b) {
  const int n = lines(a);
  if (n != lines(b)) return "sizes differ";
  for (int i = 0; i < n; ++i) {
    const GNode& x = node_at(a, i);
    const GNode& y = node_at(b, i);
    if (x != y || x.color != y.color || x.ecount != y.ecount) {
      std::ostringstream os;
      os << "slot " << i << ": " << name(x) << " " << color_string[x.color] << "/" << x.ecount
         << " vs " << name(y) << " " << color_string[y.color] << "/" << y.ecount;
      return os.str();
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const GEdge x = cell_at(a, i, j);
      const GEdge y = cell_at(b, i, j);
      if (x.type != y.type || x.count != y.count || x.u != y.u || x.v != y.v) {
        std::ostringstream os;
        os << "cell " << name(x.u) << " x " << name(x.v) << ": type " << x.type << " count "
           << x.count << " vs " << name(y.u) << " x " << name(y.v) << ": type " << y.type
           << " count " << y.count;
        return os.str();
      }
    }
  }
  return "";
}

enum OpKind { ADD, REMOVE, REVERSE };

struct Op {
  OpKind kind;
  GNode u, v;
  EType type;
};

std::string describe(const Op& op) {
  const char* kinds[] = {"add", "remove", "reverse"};
  std::string s = std::string(kinds[op.kind]) + " " + name(op.u);
  if (op.kind != REVERSE) s += " - " + name(op.v) + (op.type == SAME ? " SAME" : " DIFF");
  return s;
}

// Random calls, biased towards a small window of lines so that edges repeat, components merge
// and refusals are frequent even on a 48 x 48 array.
class OpSource {
 public:
  OpSource(int width, int height, unsigned seed) : width_(width), height_(height), rng_(seed) {}

  GNode line(NType type) {
    const int n = type == VLINE ? width_ : height_;
    const int window = n < 6 ? n : 6;
    return GNode(type, pick(2) == 0 ? pick(window) : pick(n));
  }

  Op next(bool with_removals) {
    Op op;
    const int roll = pick(100);
    op.kind = with_removals && roll < 8 ? REMOVE : roll < 12 ? REVERSE : ADD;
    op.type = pick(2) == 0 ? SAME : DIFF;
    if (pick(10) != 0) {
      // The router's form: a column first, a row second.
      op.u = line(VLINE);
      op.v = line(HLINE);
      if (op.kind == REMOVE && pick(2) == 0) std::swap(op.u, op.v);
    } else {
      // Any other pair of distinct lines.
      do {
        op.u = line(pick(2) == 0 ? VLINE : HLINE);
        op.v = line(pick(2) == 0 ? VLINE : HLINE);
      } while (op.u == op.v);
    }
    return op;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  int width_, height_;
  std::mt19937 rng_;
};

template <typename Graph>
bool apply(Graph& g, const Op& op) {
  switch (op.kind) {
    case ADD:
      return g.add_edge_color(op.u, op.v, op.type);
    case REMOVE:
      return g.remove_edge(op.u, op.v);
    default:
      g.reverse_color(op.u);
      return true;
  }
}

struct Size {
  int width, height;
};
const Size kSizes[] = {{1, 1}, {2, 3}, {5, 4}, {7, 12}, {16, 16}, {48, 1}, {48, 48}};

// Stored additions go to both graphs, which must agree after every call, refusals included,
// and after the compact graph is cleared for reuse.
TEST(ConstraintGraphEquivalence, MatchesTheLiteralColouringStepByStep) {
  for (const Size& size : kSizes) {
    for (bool with_removals : {false, true}) {
      ConstraintGraph g(size.width, size.height);
      LiteralGraph reference(size.width, size.height);
      OpSource ops(size.width, size.height, 1000u * size.width + size.height + with_removals);
      int refusals = 0;
      for (int step = 0; step < 3000; ++step) {
        if (step % 1000 == 999) {
          // A cleared graph is a new one, however full it was.
          g.clear();
          reference = LiteralGraph(size.width, size.height);
          ASSERT_EQ(first_difference(g, reference), "") << "cleared at step " << step;
        }
        const Op op = ops.next(with_removals);
        const bool got = apply(g, op);
        const bool want = apply(reference, op);
        refusals += op.kind == ADD && !want;
        const std::string where = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                  (with_removals ? " with removals" : "") + ", step " +
                                  std::to_string(step) + ": " + describe(op);
        ASSERT_EQ(got, want) << where;
        ASSERT_EQ(first_difference(g, reference), "") << where;
        for (int i = 0; i < g.num_lines(); ++i) {
          ASSERT_EQ(g.any_driven(i, 1), g.nodes[i].color != G) << where << ": slot " << i;
        }
      }
      if (size.width * size.height > 1) {
        EXPECT_GT(refusals, 0) << size.width << "x" << size.height << ": no refusal exercised";
      }
    }
  }
}

// Trials between stored additions: during a trial the graph behaves exactly like a copy, and
// after rollback it is exactly as before; the stored graph stays in step with the literal one,
// so a rollback that leaves the neighbour sets wrong shows up in later inversions.
TEST(ConstraintGraphEquivalence, TrialsBehaveLikeACopyAndRollBackExactly) {
  for (const Size& size : kSizes) {
    ConstraintGraph g(size.width, size.height);
    LiteralGraph reference(size.width, size.height);
    OpSource ops(size.width, size.height, 77u * size.width + size.height);
    int trial_refusals = 0;
    for (int step = 0; step < 1500; ++step) {
      const std::string where = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                ", step " + std::to_string(step);
      if (ops.pick(3) == 0) {
        const Op op = ops.next(true);
        ASSERT_EQ(apply(g, op), apply(reference, op)) << where << ": " << describe(op);
        ASSERT_EQ(first_difference(g, reference), "") << where << ": " << describe(op);
        continue;
      }
      const State before = state_of(g);
      ConstraintGraph copy(g);
      g.begin_trial();
      const int calls = 1 + ops.pick(16);
      for (int c = 0; c < calls; ++c) {
        // Mostly additions, as in the electrode check, with the other mutations mixed in.
        const Op op = ops.next(ops.pick(4) == 0);
        const bool got = apply(g, op);
        const bool want = apply(copy, op);
        trial_refusals += op.kind == ADD && !want;
        ASSERT_EQ(got, want) << where << ", trial call " << c << ": " << describe(op);
        ASSERT_EQ(first_difference(g, copy), "")
            << where << ", trial call " << c << ": " << describe(op);
      }
      g.rollback();
      ASSERT_EQ(first_difference(g, before), "") << where << ", after rollback";
    }
    if (size.width * size.height > 1) {
      EXPECT_GT(trial_refusals, 0) << size.width << "x" << size.height;
    }
  }
}

// The electrode check's trials as a probe: between stored additions, random trials of the
// router's form (a column and a row), each asked of a probe of the graph and of a copy, must get
// the same answers and see the same lines driven, and the graph must stay untouched.
TEST(ConstraintGraphEquivalence, ProbeAnswersAsACopyWould) {
  for (const Size& size : kSizes) {
    ConstraintGraph g(size.width, size.height);
    OpSource ops(size.width, size.height, 31u * size.width + size.height);
    ConstraintProbe probe;
    int refusals = 0;
    int accepted = 0;
    for (int step = 0; step < 1500; ++step) {
      const std::string where = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                ", step " + std::to_string(step);
      if (ops.pick(3) == 0) {
        // A stored change, now and then a removal or an inversion (the probe must follow both).
        const Op op = ops.next(true);
        apply(g, op);
        continue;
      }
      const State before = state_of(g);
      ConstraintGraph copy(g);
      probe.start(g);
      const int calls = 1 + ops.pick(12);
      for (int c = 0; c < calls; ++c) {
        Op op = ops.next(false);
        if (op.kind != ADD || op.u.type == op.v.type) {
          op.kind = ADD;
          op.u = ops.line(VLINE);
          op.v = ops.line(HLINE);
        }
        const bool want = copy.add_edge_color(op.u, op.v, op.type);
        ASSERT_EQ(probe.add_edge_color(op.u, op.v, op.type), want)
            << where << ", trial call " << c << ": " << describe(op);
        (want ? accepted : refusals) += 1;
        for (int i = 0; i < copy.num_lines(); ++i) {
          const GNode line = copy.line_at(i);
          ASSERT_EQ(probe.driven(line), copy.driven(line))
              << where << ", trial call " << c << ": " << name(line);
        }
      }
      ASSERT_EQ(first_difference(g, before), "") << where << ": the probe wrote to the graph";
    }
    if (size.width * size.height > 1) {
      EXPECT_GT(refusals, 0) << size.width << "x" << size.height;
      EXPECT_GT(accepted, 0) << size.width << "x" << size.height;
    }
  }
}

// A trial that changes nothing, and one that is rolled back at once, leave no trace; a trial
// after a rollback journals from scratch.
TEST(ConstraintGraphEquivalence, BackToBackTrials) {
  ConstraintGraph g(4, 4);
  ASSERT_TRUE(g.add_edge_color(GNode(VLINE, 0), GNode(HLINE, 0), DIFF));
  const State before = state_of(g);
  g.begin_trial();
  g.rollback();
  EXPECT_EQ(first_difference(g, before), "");
  for (int k = 0; k < 3; ++k) {
    g.begin_trial();
    ASSERT_TRUE(g.add_edge_color(GNode(VLINE, 1), GNode(HLINE, 0), SAME)) << "trial " << k;
    ASSERT_TRUE(g.add_edge_color(GNode(VLINE, 0), GNode(HLINE, 1), SAME)) << "trial " << k;
    ASSERT_FALSE(g.add_edge_color(GNode(VLINE, 1), GNode(HLINE, 1), SAME)) << "trial " << k;
    g.rollback();
    EXPECT_EQ(first_difference(g, before), "") << "trial " << k;
  }
  // Changes made outside a trial stay.
  ASSERT_TRUE(g.add_edge_color(GNode(VLINE, 2), GNode(HLINE, 2), SAME));
  g.begin_trial();
  g.rollback();
  EXPECT_EQ(g.get_node_color(VLINE, 2), H);
  EXPECT_TRUE(g.has_edge(GNode(VLINE, 2), GNode(HLINE, 2)));
}

// A copy taken in the middle of a trial holds the graph as it is then and takes no part in the
// trial: the original's rollback leaves it alone, and it can run trials of its own.
TEST(ConstraintGraphEquivalence, CopyDuringATrialIsAPlainGraph) {
  ConstraintGraph g(3, 3);
  ASSERT_TRUE(g.add_edge_color(GNode(VLINE, 0), GNode(HLINE, 0), DIFF));
  const State before = state_of(g);
  g.begin_trial();
  ASSERT_TRUE(g.add_edge_color(GNode(VLINE, 1), GNode(HLINE, 0), SAME));
  g.reverse_color(GNode(VLINE, 2));
  ConstraintGraph copy(g);
  ConstraintGraph assigned(1, 1);
  assigned = g;
  const State during = state_of(g);
  g.rollback();
  EXPECT_EQ(first_difference(g, before), "");
  EXPECT_EQ(first_difference(copy, during), "");
  EXPECT_EQ(first_difference(assigned, during), "");
  copy.begin_trial();
  ASSERT_FALSE(copy.add_edge_color(GNode(VLINE, 1), GNode(HLINE, 0), DIFF));
  copy.reverse_color(GNode(HLINE, 0));
  copy.rollback();
  EXPECT_EQ(first_difference(copy, during), "");
}

}  // namespace
