// Colouring, inversion and refusal rules of the per-step line graph, and its edge bookkeeping.
#include "ConstraintGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The argument order picks the cell: (u, v) and (v, u) are mirrored cells of one edge, so reading
// both orders checks that the two were updated together.
EType cell_type(const ConstraintGraph& g, const GNode& u, const GNode& v) {
  return g.edge(g.slot(u), g.slot(v)).type;
}
int cell_count(const ConstraintGraph& g, const GNode& u, const GNode& v) {
  return g.edge(g.slot(u), g.slot(v)).count;
}

// ---- Construction and layout ----

TEST(ConstraintGraphLayout, RowsTakeTheFirstSlotsColumnsFollow) {
  // Width 3, height 5: a swap of the two constructor arguments shows in every count.
  ConstraintGraph g(3, 5);
  EXPECT_EQ(g.n_vline, 3);
  EXPECT_EQ(g.n_hline, 5);
  // Five rows plus three columns. ASSERT rather than EXPECT, because the loops below index nodes
  // up to 7 and would read past a shorter vector.
  ASSERT_EQ(g.nodes.size(), 8u);
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(g.nodes[y].type, HLINE) << "slot " << y;
    EXPECT_EQ(g.nodes[y].index, y) << "slot " << y;
    EXPECT_EQ(g.slot(row(y)), y);
  }
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(g.nodes[5 + x].type, VLINE) << "slot " << 5 + x;
    EXPECT_EQ(g.nodes[5 + x].index, x) << "slot " << 5 + x;
    EXPECT_EQ(g.slot(col(x)), 5 + x);
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(g.nodes[i].color, G) << "slot " << i;
    EXPECT_EQ(g.nodes[i].ecount, 0) << "slot " << i;
    for (int j = 0; j < 8; ++j) {
      const GEdge e = g.edge(i, j);
      EXPECT_EQ(e.type, NO_EDGE) << i << "," << j;
      EXPECT_EQ(e.count, 0) << i << "," << j;
      EXPECT_EQ(e.u, g.nodes[i]) << i << "," << j;
      EXPECT_EQ(e.v, g.nodes[j]) << i << "," << j;
    }
  }
}

TEST(ConstraintGraphLayout, ColourNamesFollowTheEnumeration) {
  EXPECT_STREQ(color_string[H], "H");
  EXPECT_STREQ(color_string[L], "L");
  EXPECT_STREQ(color_string[G], "G");
  EXPECT_EQ(static_cast<int>(NO_EDGE), 2);
}

TEST(ConstraintGraphLayout, BothColourReadersAgreeAndIgnoreTheCallersCopy) {
  ConstraintGraph g(4, 4);
  ASSERT_TRUE(g.add_edge_color(col(2), row(3), DIFF));
  // The caller's copy claims L for the column; the stored value (H) wins.
  EXPECT_EQ(g.get_node_color(GNode(VLINE, 2, L, 7)), H);
  EXPECT_EQ(g.get_node_color(VLINE, 2), H);
  EXPECT_EQ(g.get_node_color(GNode(HLINE, 3, H, 0)), L);
  EXPECT_EQ(g.get_node_color(HLINE, 3), L);
  EXPECT_EQ(g.get_node_color(HLINE, 2), G);
}

TEST(ConstraintGraphLayout, CopyIsDeep) {
  ConstraintGraph g(3, 3);
  ASSERT_TRUE(g.add_edge_color(col(0), row(0), DIFF));
  const GraphSnapshot before = snapshot(g);
  // The copy gets a new edge and then an inversion of column 0 with its neighbours; if the two
  // graphs shared storage, either change would show in g.
  ConstraintGraph copy(g);
  ASSERT_TRUE(copy.add_edge_color(col(0), row(1), SAME));
  copy.reverse_color(col(0));
  EXPECT_TRUE(snapshot(g) == before);
  EXPECT_FALSE(g.has_edge(col(0), row(1)));
}

// ---- GNode operators ----

TEST(GNodeOperators, EqualityAndOrderLookAtTypeAndIndexOnly) {
  struct Case {
    GNode a, b;
    bool equal, less;
    const char* name;
  };
  // Columns sort before rows whatever their indices, so column 40 comes before row 0. This is the
  // reverse of slot order, where the rows come first, so the two orders must not be mixed.
  const Case cases[] = {
      {GNode(HLINE, 3, H, 1), GNode(HLINE, 3, L, 9), true, false, "same line, other value"},
      {GNode(VLINE, 3), GNode(HLINE, 3), false, true, "column before row, same index"},
      {GNode(HLINE, 0), GNode(VLINE, 47), false, false, "row never before column"},
      {GNode(VLINE, 40), GNode(HLINE, 0), false, true, "column before row, larger index"},
      {GNode(HLINE, 1), GNode(HLINE, 2), false, true, "rows by index"},
      {GNode(VLINE, 5), GNode(VLINE, 4), false, false, "columns by index"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    EXPECT_EQ(c.a != c.b, !c.equal) << c.name;
    EXPECT_EQ(c.a < c.b, c.less) << c.name;
    if (c.equal) {
      EXPECT_FALSE(c.b < c.a) << c.name;
    }
  }
}

// ---- add_edge_color ----

TEST(AddEdgeColor, FirstConstraintOnTwoUndrivenLines) {
  struct Case {
    EType type;
    COLOR column, row;
  };
  // With both lines undriven the first argument takes H and the type decides the second: L for
  // DIFF, H for SAME. The column gets H here because it is passed first.
  const Case cases[] = {{DIFF, H, L}, {SAME, H, H}};
  for (const Case& c : cases) {
    ConstraintGraph g(4, 3);
    ASSERT_TRUE(g.add_edge_color(col(1), row(2), c.type)) << "type " << c.type;
    EXPECT_EQ(g.get_node_color(col(1)), c.column) << "type " << c.type;
    EXPECT_EQ(g.get_node_color(row(2)), c.row) << "type " << c.type;
    EXPECT_EQ(cell_type(g, col(1), row(2)), c.type);
    EXPECT_EQ(cell_type(g, row(2), col(1)), c.type);
    EXPECT_EQ(cell_count(g, col(1), row(2)), 1);
    EXPECT_EQ(cell_count(g, row(2), col(1)), 1);
    EXPECT_EQ(g.nodes[g.slot(col(1))].ecount, 1);
    EXPECT_EQ(g.nodes[g.slot(row(2))].ecount, 1);
  }
}

TEST(AddEdgeColor, UndrivenLineTakesTheImpliedValue) {
  // Drive one endpoint first through another edge, then join it to an undriven line; both
  // argument orders (the undriven line first or second) and both edge types.
  struct Case {
    bool undriven_first;
    EType first_edge;  // gives the driven endpoint H (SAME) or L (DIFF)
    EType type;
    COLOR expected;
    const char* name;
  };
  // When the undriven line comes second, the driven one is column 0, which was the first argument
  // of its own first edge and so holds H for either type. That is why the last two cases vary the
  // new edge's type alone.
  const Case cases[] = {
      {true, SAME, SAME, H, "undriven column, row H, SAME"},
      {true, SAME, DIFF, L, "undriven column, row H, DIFF"},
      {true, DIFF, SAME, L, "undriven column, row L, SAME"},
      {true, DIFF, DIFF, H, "undriven column, row L, DIFF"},
      {false, SAME, SAME, H, "column H, undriven row, SAME"},
      {false, SAME, DIFF, L, "column H, undriven row, DIFF"},
  };
  for (const Case& c : cases) {
    ConstraintGraph g(4, 4);
    GNode driven, undriven;
    if (c.undriven_first) {
      // Row 1 gets H (SAME) or L (DIFF) from column 3, which becomes H.
      ASSERT_TRUE(g.add_edge_color(col(3), row(1), c.first_edge)) << c.name;
      driven = row(1);
      undriven = col(0);
    } else {
      ASSERT_TRUE(g.add_edge_color(col(0), row(3), c.first_edge)) << c.name;
      driven = col(0);
      undriven = row(1);
    }
    const COLOR driven_before = g.get_node_color(driven);
    const GNode& u = c.undriven_first ? undriven : driven;
    const GNode& v = c.undriven_first ? driven : undriven;
    ASSERT_TRUE(g.add_edge_color(u, v, c.type)) << c.name;
    EXPECT_EQ(g.get_node_color(undriven), c.expected) << c.name;
    EXPECT_EQ(g.get_node_color(driven), driven_before) << c.name;
    EXPECT_EQ(cell_type(g, u, v), c.type) << c.name;
    EXPECT_EQ(cell_type(g, v, u), c.type) << c.name;
    EXPECT_EQ(g.nodes[g.slot(undriven)].ecount, 1) << c.name;
    EXPECT_EQ(g.nodes[g.slot(driven)].ecount, 2) << c.name;
  }
}

TEST(AddEdgeColor, RepeatedConstraintRaisesCountsOnly) {
  ConstraintGraph g(3, 3);
  ASSERT_TRUE(g.add_edge_color(col(0), row(2), DIFF));
  // The first addition was made above, so k is both the number of the addition and the expected
  // count. Even k passes the column first, odd k the row.
  for (int k = 2; k <= 4; ++k) {
    // Either argument order finds the same cell.
    const bool ok = k % 2 == 0 ? g.add_edge_color(col(0), row(2), DIFF)
                               : g.add_edge_color(row(2), col(0), DIFF);
    ASSERT_TRUE(ok) << "addition " << k;
    EXPECT_EQ(cell_count(g, col(0), row(2)), k);
    EXPECT_EQ(cell_count(g, row(2), col(0)), k);
    // ecount sums additions, not distinct neighbours: it reaches 4 although each line has a single
    // neighbour. A line falls back to G when this sum returns to zero.
    EXPECT_EQ(g.nodes[g.slot(col(0))].ecount, k);
    EXPECT_EQ(g.nodes[g.slot(row(2))].ecount, k);
    EXPECT_EQ(g.get_node_color(col(0)), H);
    EXPECT_EQ(g.get_node_color(row(2)), L);
  }
}

TEST(AddEdgeColor, OppositeTypeOnAnExistingEdgeChangesNothing) {
  for (EType first : {SAME, DIFF}) {
    ConstraintGraph g(3, 3);
    ASSERT_TRUE(g.add_edge_color(col(1), row(1), first));
    ASSERT_TRUE(g.add_edge_color(col(1), row(0), DIFF));
    const GraphSnapshot before = snapshot(g);
    const EType other = first == SAME ? DIFF : SAME;
    // The existing edge's type settles the refusal before any value is touched. This differs from
    // a contradiction that runs through other lines, where the refused call leaves the component
    // inverted.
    EXPECT_FALSE(g.add_edge_color(col(1), row(1), other)) << "first " << first;
    EXPECT_FALSE(g.add_edge_color(row(1), col(1), other)) << "first " << first;
    EXPECT_TRUE(snapshot(g) == before) << "first " << first;
  }
}

TEST(AddEdgeColor, ContradictionAcrossComponentsInvertsTheSecondComponent) {
  ConstraintGraph g(4, 4);
  // Component A: column 0 = H, row 0 = L.
  ASSERT_TRUE(g.add_edge_color(col(0), row(0), DIFF));
  // Component B: column 1 = H, row 1 = H, column 2 = L, row 2 = H.
  ASSERT_TRUE(g.add_edge_color(col(1), row(1), SAME));
  // Column 2 must differ from row 1, which is H, and takes L; the next call makes row 2 differ
  // from column 2 and gives it H. B is thus a chain of three edges.
  ASSERT_TRUE(g.add_edge_color(col(2), row(1), DIFF));
  ASSERT_TRUE(g.add_edge_color(col(2), row(2), DIFF));
  ASSERT_EQ(g.get_node_color(col(2)), L);
  ASSERT_EQ(g.get_node_color(row(2)), H);
  // Column 0 (H) and row 1 (H) must differ: B is inverted, A keeps its values.
  ASSERT_TRUE(g.add_edge_color(col(0), row(1), DIFF));
  // The side of the second argument is the one that moves. With row 1 passed first and column 0
  // second, A would be inverted instead, so the argument order affects the resulting values.
  EXPECT_EQ(g.get_node_color(col(0)), H);
  EXPECT_EQ(g.get_node_color(row(0)), L);
  EXPECT_EQ(g.get_node_color(row(1)), L);
  EXPECT_EQ(g.get_node_color(col(1)), L);
  EXPECT_EQ(g.get_node_color(col(2)), H);
  EXPECT_EQ(g.get_node_color(row(2)), L);
  EXPECT_EQ(g.get_node_color(col(3)), G);
  EXPECT_EQ(g.get_node_color(row(3)), G);
  EXPECT_EQ(cell_type(g, col(0), row(1)), DIFF);
  EXPECT_EQ(cell_count(g, row(1), col(0)), 1);
  // Every edge is still met.
  EXPECT_EQ(g.get_node_color(col(1)), g.get_node_color(row(1)));
  EXPECT_NE(g.get_node_color(col(2)), g.get_node_color(row(1)));
  EXPECT_NE(g.get_node_color(col(2)), g.get_node_color(row(2)));
}

TEST(AddEdgeColor, ContradictionWithinOneComponentIsRefusedAndLeavesItInverted) {
  ConstraintGraph g(3, 3);
  // Chain column 0 - row 0 - column 1 - row 1, all DIFF: H, L, H, L.
  ASSERT_TRUE(g.add_edge_color(col(0), row(0), DIFF));
  ASSERT_TRUE(g.add_edge_color(col(1), row(0), DIFF));
  ASSERT_TRUE(g.add_edge_color(col(1), row(1), DIFF));
  ASSERT_EQ(g.get_node_color(col(0)), H);
  ASSERT_EQ(g.get_node_color(row(1)), L);
  const GraphSnapshot before = snapshot(g);
  // Column 0 and row 1 differ through the chain; SAME between them cannot be met.
  EXPECT_FALSE(g.add_edge_color(col(0), row(1), SAME));
  EXPECT_FALSE(g.has_edge(col(0), row(1)));
  EXPECT_FALSE(g.has_edge(row(1), col(0)));
  // The call inverts from row 1, its second argument, and the chain carries the inversion to
  // column 0. That column 0 changed from H to L is the sign that both lines share a component,
  // where no inversion can help. The inversion is not undone, so a caller that needs the old
  // values has to open a trial before the call and roll it back.
  EXPECT_EQ(g.get_node_color(col(0)), L);
  EXPECT_EQ(g.get_node_color(row(0)), H);
  EXPECT_EQ(g.get_node_color(col(1)), L);
  EXPECT_EQ(g.get_node_color(row(1)), H);
  EXPECT_EQ(g.get_node_color(col(2)), G);
  // Only the values moved: counts and cells are those of before the call.
  GraphSnapshot after = snapshot(g);
  // Overwriting the one part that is expected to differ lets a single comparison cover the counts
  // and cells.
  after.colors = before.colors;
  EXPECT_TRUE(after == before);
}

TEST(AddEdgeColor, AnyPairOfLinesMayBeJoined) {
  // The router joins a column to a row, but two rows or two columns are as good.
  ConstraintGraph g(3, 3);
  ASSERT_TRUE(g.add_edge_color(row(0), row(2), DIFF));
  ASSERT_TRUE(g.add_edge_color(col(1), col(2), SAME));
  // Row 2 holds L and column 2 holds H, so SAME clashes; the lines are not yet connected, and
  // inverting the columns resolves it.
  ASSERT_TRUE(g.add_edge_color(row(2), col(2), SAME));
  EXPECT_EQ(g.get_node_color(row(0)), H);
  EXPECT_EQ(g.get_node_color(row(2)), L);
  // Rows 0/2 and columns 1/2 were separate components; the second is inverted to L.
  EXPECT_EQ(g.get_node_color(col(2)), L);
  EXPECT_EQ(g.get_node_color(col(1)), L);
  // Row 0 is H and column 1 is L, now connected through row 2 and column 2, so SAME cannot be met.
  // The refused call inverts the values, which is why they are not read afterwards.
  EXPECT_FALSE(g.add_edge_color(row(0), col(1), SAME));
  EXPECT_FALSE(g.has_edge(row(0), col(1)));
}

// ---- Inversion ----

TEST(ReverseColor, InvertsTheWholeComponentAndNothingElse) {
  ConstraintGraph g(4, 4);
  ASSERT_TRUE(g.add_edge_color(col(0), row(0), DIFF));
  ASSERT_TRUE(g.add_edge_color(col(1), row(0), SAME));
  ASSERT_TRUE(g.add_edge_color(col(1), row(3), DIFF));
  ASSERT_TRUE(g.add_edge_color(col(3), row(2), SAME));
  const GraphSnapshot before = snapshot(g);
  // The values before are column 0 H, row 0 L, column 1 L, row 3 H. Starting at one end of the
  // chain, the inversion has to pass through column 1 and row 0 to reach column 0.
  g.reverse_color(row(3));
  EXPECT_EQ(g.get_node_color(col(0)), L);
  EXPECT_EQ(g.get_node_color(row(0)), H);
  EXPECT_EQ(g.get_node_color(col(1)), H);
  EXPECT_EQ(g.get_node_color(row(3)), L);
  EXPECT_EQ(g.get_node_color(col(3)), H);
  EXPECT_EQ(g.get_node_color(row(2)), H);
  EXPECT_EQ(g.get_node_color(col(2)), G);
  // Starting from the other end reaches the same lines, and swapping H and L twice gives back the
  // first values.
  g.reverse_color(col(0));
  EXPECT_TRUE(snapshot(g) == before);
}

TEST(ReverseColor, AnUndrivenLineBecomesH) {
  ConstraintGraph g(2, 2);
  g.reverse_color(col(1));
  // Inversion turns H into L and anything else into H, so a line without edges ends up with a
  // value while its ecount stays 0.
  EXPECT_EQ(g.get_node_color(col(1)), H);
  g.reverse_color(col(1));
  EXPECT_EQ(g.get_node_color(col(1)), L);
  std::vector<bool> visited(g.num_lines(), false);
  g.recur_reverse_color(row(0), visited);
  EXPECT_EQ(g.get_node_color(row(0)), H);
  EXPECT_TRUE(visited[g.slot(row(0))]);
  // A line already visited is left alone.
  g.recur_reverse_color(row(0), visited);
  EXPECT_EQ(g.get_node_color(row(0)), H);
}

TEST(ReverseColor, RecursiveFormStopsAtVisitedLines) {
  ConstraintGraph g(3, 3);
  ASSERT_TRUE(g.add_edge_color(col(0), row(0), DIFF));
  ASSERT_TRUE(g.add_edge_color(col(0), row(1), DIFF));
  ASSERT_TRUE(g.add_edge_color(col(1), row(1), SAME));
  std::vector<bool> visited(g.num_lines(), false);
  visited[g.slot(row(1))] = true;  // cuts the component at row 1
  g.recur_reverse_color(col(0), visited);
  // Before the call column 0 is H and the other three lines are L. Row 1 is marked and keeps L,
  // and column 1, reachable through row 1 alone, keeps L as well. Column 0 and row 1 are then both
  // L despite their DIFF edge: marks set beforehand can leave edges unmet, so a full inversion
  // needs a fresh vector.
  EXPECT_EQ(g.get_node_color(col(0)), L);
  EXPECT_EQ(g.get_node_color(row(0)), H);
  EXPECT_EQ(g.get_node_color(row(1)), L);
  EXPECT_EQ(g.get_node_color(col(1)), L);
}

// ---- Removal ----

TEST(RemoveEdge, UndoesOneAdditionAtATime) {
  ConstraintGraph g(3, 3);
  ASSERT_TRUE(g.add_edge_color(col(0), row(0), DIFF));
  ASSERT_TRUE(g.add_edge_color(col(0), row(0), DIFF));
  ASSERT_TRUE(g.add_edge_color(col(0), row(1), SAME));

  const GraphSnapshot before = snapshot(g);
  EXPECT_FALSE(g.remove_edge(col(1), row(1))) << "no edge";
  EXPECT_FALSE(g.remove_edge(col(0), row(2))) << "no edge";
  EXPECT_TRUE(snapshot(g) == before);

  // Column 0 starts with three additions, two of them on its edge to row 0. Removing one with the
  // row passed first lowers both mirrored cells from 2 to 1, and the edge keeps its type.
  ASSERT_TRUE(g.remove_edge(row(0), col(0)));
  EXPECT_EQ(cell_type(g, col(0), row(0)), DIFF);
  EXPECT_EQ(cell_count(g, col(0), row(0)), 1);
  EXPECT_EQ(cell_count(g, row(0), col(0)), 1);
  EXPECT_EQ(g.nodes[g.slot(col(0))].ecount, 2);
  EXPECT_EQ(g.nodes[g.slot(row(0))].ecount, 1);

  // Last edge of row 0: the row falls back to G; column 0 keeps its value through row 1.
  ASSERT_TRUE(g.remove_edge(col(0), row(0)));
  EXPECT_FALSE(g.has_edge(col(0), row(0)));
  EXPECT_FALSE(g.has_edge(row(0), col(0)));
  EXPECT_EQ(cell_count(g, col(0), row(0)), 0);
  EXPECT_EQ(g.get_node_color(row(0)), G);
  EXPECT_EQ(g.nodes[g.slot(row(0))].ecount, 0);
  EXPECT_EQ(g.get_node_color(col(0)), H);
  // The count is already zero, so the call refuses instead of going below it.
  EXPECT_FALSE(g.remove_edge(col(0), row(0)));

  ASSERT_TRUE(g.remove_edge(col(0), row(1)));
  EXPECT_EQ(g.get_node_color(col(0)), G);
  EXPECT_EQ(g.get_node_color(row(1)), G);
  // Empty again: as good as new, including for the colouring of a first constraint.
  EXPECT_TRUE(snapshot(g) == snapshot(ConstraintGraph(3, 3)));
  ASSERT_TRUE(g.add_edge_color(row(0), col(0), DIFF));
  EXPECT_EQ(g.get_node_color(row(0)), H);
  EXPECT_EQ(g.get_node_color(col(0)), L);
}

TEST(RemoveEdge, RemovedEdgeNoLongerCarriesAnInversion) {
  ConstraintGraph g(3, 3);
  ASSERT_TRUE(g.add_edge_color(col(0), row(0), DIFF));
  ASSERT_TRUE(g.add_edge_color(col(1), row(0), DIFF));
  ASSERT_TRUE(g.add_edge_color(col(1), row(1), SAME));
  // Column 1 and row 0 each keep another edge, so neither falls back to G. What is left is two
  // components, column 0 with row 0 (H, L) and column 1 with row 1 (H, H), and the inversion below
  // must stay in the second.
  ASSERT_TRUE(g.remove_edge(col(1), row(0)));
  g.reverse_color(col(1));
  EXPECT_EQ(g.get_node_color(col(1)), L);
  EXPECT_EQ(g.get_node_color(row(1)), L);
  EXPECT_EQ(g.get_node_color(col(0)), H) << "column 0 is no longer in column 1's component";
  EXPECT_EQ(g.get_node_color(row(0)), L);
}

TEST(EraseColor, ReturnsThePreviousValue) {
  ConstraintGraph g(2, 2);
  ASSERT_TRUE(g.add_edge_color(col(0), row(1), DIFF));
  EXPECT_EQ(g.erase_color(row(1)), L);
  EXPECT_EQ(g.get_node_color(row(1)), G);
  // The row is now G with an edge still counted, a state in which add_edge_color stops the process
  // if the row is passed to it.
  EXPECT_EQ(g.nodes[g.slot(row(1))].ecount, 1) << "counts are not touched";
  EXPECT_EQ(g.erase_color(row(1)), G);
}

TEST(HasEdge, SymmetricAfterAnySequence) {
  ConstraintGraph g(5, 4);
  unsigned state = 12345;
  auto next = [&state](int n) {
    // A linear congruential generator with a fixed start, so each run sees the same sequence. The
    // result is taken from bit 16 upwards because the low bits of such a generator repeat after
    // short periods.
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % n);
  };
  for (int k = 0; k < 400; ++k) {
    const GNode u = col(next(5));
    const GNode v = row(next(4));
    const int op = next(4);
    // 3 removes, 0 adds with the row first, 1 and 2 add with the column first. Return values are
    // ignored, since refused additions and removals of absent edges are part of the sequence and
    // must keep the symmetry too.
    if (op == 3) {
      g.remove_edge(v, u);
    } else {
      g.add_edge_color(op == 0 ? v : u, op == 0 ? u : v, next(2) == 0 ? SAME : DIFF);
    }
    for (int i = 0; i < g.num_lines(); ++i) {
      for (int j = 0; j < g.num_lines(); ++j) {
        const GNode a = g.nodes[i];
        const GNode b = g.nodes[j];
        ASSERT_EQ(g.has_edge(a, b), g.has_edge(b, a)) << "step " << k << " " << i << "," << j;
        ASSERT_EQ(g.edge(i, j).count, g.edge(j, i).count) << "step " << k;
        ASSERT_EQ(g.edge(i, j).count == 0, g.edge(i, j).type == NO_EDGE) << "step " << k;
      }
    }
  }
}

// ---- Plain additions and colouring from scratch ----

TEST(DoAddEdge, RecordsWithoutColouring) {
  ConstraintGraph g(3, 3);
  // Unlike add_edge_color, this leaves both lines at G while their ecount rises. Values have to
  // come from try_coloring or recur_color afterwards.
  EXPECT_TRUE(g.do_add_edge(col(2), row(0), SAME));
  EXPECT_TRUE(g.do_add_edge(row(0), col(2), SAME));
  EXPECT_EQ(g.get_node_color(col(2)), G);
  EXPECT_EQ(g.get_node_color(row(0)), G);
  EXPECT_EQ(cell_count(g, col(2), row(0)), 2);
  EXPECT_EQ(g.nodes[g.slot(col(2))].ecount, 2);
}

TEST(DoAddEdgeDeathTest, IncompatibleTypeIsFatal) {
  ConstraintGraph g(3, 3);
  ASSERT_TRUE(g.add_edge_color(col(1), row(2), DIFF));
  // The statement runs in a child process, so the exit does not end the test run. The anchored
  // pattern allows nothing on standard error except the message and its newline.
  EXPECT_EXIT(g.do_add_edge(row(2), col(1), SAME), testing::ExitedWithCode(1),
              "^Trying to add incompatible edge type\n$");
}

TEST(TryColoring, ColoursEdgesAddedWithoutValues) {
  ConstraintGraph g(3, 3);
  g.do_add_edge(col(0), row(0), DIFF);
  g.do_add_edge(col(0), row(1), SAME);
  g.do_add_edge(col(1), row(1), DIFF);
  // Row 0 passes H on as L to column 0 (DIFF), L to row 1 (SAME) and H to column 1 (DIFF). The
  // order in which the edges were added plays no part.
  ASSERT_TRUE(g.try_coloring());
  // Slot order: row 0 is the first line with edges and starts as H.
  EXPECT_EQ(g.get_node_color(row(0)), H);
  EXPECT_EQ(g.get_node_color(col(0)), L);
  EXPECT_EQ(g.get_node_color(row(1)), L);
  EXPECT_EQ(g.get_node_color(col(1)), H);
  EXPECT_EQ(g.get_node_color(row(2)), G) << "lines without edges stay undriven";
  EXPECT_EQ(g.get_node_color(col(2)), G);
}

TEST(TryColoring, OddCycleOfConstraintsFails) {
  ConstraintGraph g(2, 2);
  g.do_add_edge(col(0), row(0), DIFF);
  g.do_add_edge(col(0), row(1), DIFF);
  g.do_add_edge(col(1), row(0), DIFF);
  g.do_add_edge(col(1), row(1), SAME);
  // Going round from row 0 through column 0, row 1 and column 1 back to row 0 meets DIFF, DIFF,
  // SAME, DIFF. Three changes of value turn H into L, so row 0 would have to differ from itself; a
  // cycle can be met when its number of DIFF edges is even. The plain additions accept the edges
  // because each pair of lines agrees with itself.
  EXPECT_FALSE(g.try_coloring());
}

TEST(RecurColor, DrivenLinesAcceptTheirOwnValueOnly) {
  ConstraintGraph g(2, 2);
  ASSERT_TRUE(g.add_edge_color(col(0), row(0), DIFF));
  const GraphSnapshot before = snapshot(g);
  EXPECT_TRUE(g.recur_color(col(0), H));
  // For a line that already has a value the call compares and returns; it neither overwrites the
  // value nor inverts the component.
  EXPECT_FALSE(g.recur_color(col(0), L));
  EXPECT_TRUE(snapshot(g) == before);
  // An undriven line spreads its value over edges it was given without values.
  g.do_add_edge(col(1), row(1), DIFF);
  EXPECT_TRUE(g.recur_color(row(1), L));
  EXPECT_EQ(g.get_node_color(col(1)), H);
}

TEST(RecurColor, KeepsWhatItSetBeforeAFailure) {
  ConstraintGraph g(2, 2);
  ASSERT_TRUE(g.add_edge_color(col(0), row(0), DIFF));  // column 0 H, row 0 L
  g.do_add_edge(col(1), row(1), SAME);
  g.do_add_edge(col(1), row(0), SAME);
  // Row 1 = H forces column 1 = H, which contradicts row 0 = L.
  EXPECT_FALSE(g.recur_color(row(1), H));
  // Values assigned on the way to the conflict are not taken back, so after a false result the
  // colouring is partial and must not be read as a solution.
  EXPECT_EQ(g.get_node_color(row(1)), H);
  EXPECT_EQ(g.get_node_color(col(1)), H);
}

// ---- Internal invariants ----

TEST(ConstraintGraphDeathTest, BrokenInvariantsStopWithTheirCondition) {
  ConstraintGraph g(3, 3);
  // Each EXPECT_DEATH runs its call in a child process, so g stays as it was here and can serve
  // the next check. The pattern is the text of the failed condition, so rewording a condition
  // means changing it here.
  EXPECT_DEATH(g.add_edge_color(row(1), row(1), SAME), "u != v");
  EXPECT_DEATH(g.recur_color(row(1), G), "to_assign != G");
  // A line that lost its value while keeping its edges.
  ASSERT_TRUE(g.add_edge_color(col(0), row(0), SAME));
  g.erase_color(col(0));
  EXPECT_DEATH(g.add_edge_color(col(0), row(2), SAME), "unode.ecount == 0");
  ASSERT_TRUE(g.add_edge_color(col(1), row(2), DIFF));
  // Column 1 is passed first and has a proper value, so the check on the first line holds and the
  // one on column 0, now the second, is reached.
  EXPECT_DEATH(g.add_edge_color(col(1), col(0), SAME), "vnode.ecount == 0");
}

TEST(ConstraintGraphDeathTest, LinesOutsideTheArrayStop) {
  ConstraintGraph g(3, 2);
  // Each type has its own limit: column 2 exists, row 2 does not. Without the check a wrong index
  // could land on a valid slot of another line: with two rows, row 2 would give slot 2, which is
  // column 0, and column -1 would give slot 1, which is row 1.
  EXPECT_DEATH(g.get_node_color(HLINE, 2), "index");
  EXPECT_DEATH(g.get_node_color(VLINE, 3), "index");
  EXPECT_DEATH(g.get_node_color(VLINE, -1), "index");
  EXPECT_DEATH(g.add_edge_color(col(3), row(0), DIFF), "index");
}

TEST(ConstraintGraphDeathTest, TrialsDoNotNest) {
  ConstraintGraph g(2, 2);
  g.begin_trial();
  EXPECT_DEATH(g.begin_trial(), "journaling_");
  // The failed second call died in a child process, so the first trial is still open here and this
  // closes it.
  g.rollback();
}

}  // namespace
