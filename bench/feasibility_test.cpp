// The proofs on small hand-made chips, each built so that one rule decides, and the analysis
// of files that have solutions, which must give none.
#include "feasibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "parser.h"

namespace {

struct NetPins {
  std::vector<Point> pins;  // sources, then the target
};

struct ChipLayout {
  int width;
  int height;
  int T;
  Point wat;
  std::vector<Block> blocks;
  std::vector<NetPins> nets;
};

Block block(int x0, int y0, int x1, int y1) {
  Block b;
  snprintf(b.name, sizeof(b.name), "b%d_%d", x0, y0);
  b.ll = Point(x0, y0);
  b.ur = Point(x1, y1);
  return b;
}

std::unique_ptr<Chip> make_chip(const ChipLayout& layout) {
  std::unique_ptr<Chip> chip(new Chip());
  chip->width = layout.width;
  chip->height = layout.height;
  chip->time_constraint = layout.T;
  chip->time = layout.T;
  chip->wat = layout.wat;
  chip->num_subproblems = 1;
  Subproblem& p = chip->subproblems[1];
  p.num_blocks = static_cast<int>(layout.blocks.size());
  for (size_t b = 0; b < layout.blocks.size(); ++b) p.blocks[b] = layout.blocks[b];
  p.num_nets = static_cast<int>(layout.nets.size());
  for (size_t n = 0; n < layout.nets.size(); ++n) {
    p.nets[n].num_pins = static_cast<int>(layout.nets[n].pins.size());
    for (size_t k = 0; k < layout.nets[n].pins.size(); ++k)
      p.nets[n].pins[k].pt = layout.nets[n].pins[k];
  }
  return chip;
}

// A corridor along row 0 of a 13 x 3 array, cols 0..12; with a bay, the cells (6,1) and (6,2)
// are open beside it.
ChipLayout corridor(bool bay) {
  ChipLayout s{13, 3, 40, Point(20, 20), {}, {}};
  if (bay) {
    s.blocks = {block(0, 1, 5, 2), block(7, 1, 12, 2)};
  } else {
    s.blocks = {block(0, 1, 12, 2)};
  }
  s.nets = {{{Point(0, 0), Point(12, 0)}}, {{Point(12, 0), Point(0, 0)}}};
  return s;
}

struct Case {
  const char* name;
  ChipLayout layout;
  ProofKind kind;
  std::vector<int> nets;  // the nets the first proof names
  int step;               // its step, -1 none
};

TEST(Feasibility, EachRuleProvesItsFixture) {
  const std::vector<Case> cases = {
      {"target on a block",
       {8, 8, 20, Point(7, 0), {block(3, 3, 4, 4)}, {{{Point(0, 0), Point(4, 4)}}}},
       PROOF_TARGET_BLOCKED,
       {0},
       -1},
      {"target walled in",
       {8,
        8,
        20,
        Point(7, 0),
        {block(2, 2, 2, 6), block(6, 2, 6, 6), block(3, 2, 5, 2), block(3, 6, 5, 6)},
        {{{Point(0, 0), Point(4, 4)}}}},
       PROOF_NO_WAY,
       {0},
       -1},
      {"the reservoir in the only way of a droplet bound elsewhere",
       {5, 1, 20, Point(2, 0), {}, {{{Point(0, 0), Point(4, 0)}}}},
       PROOF_NO_WAY,
       {0},
       -1},
      {"way longer than T",
       {16, 16, 20, Point(15, 0), {}, {{{Point(0, 0), Point(15, 15)}}}},
       PROOF_TOO_FAR,
       {0},
       -1},
      {"a three-pin droplet too far",
       {16, 16, 12, Point(15, 0), {}, {{{Point(2, 2), Point(13, 13), Point(4, 4)}}}},
       PROOF_TOO_FAR,
       {0},
       -1},
      {"targets side by side",
       {10, 10, 30, Point(9, 0), {}, {{{Point(0, 0), Point(5, 5)}}, {{Point(9, 9), Point(6, 5)}}}},
       PROOF_TARGETS_TOUCH,
       {0, 1},
       30},
      {"sources side by side, one boxed in",
       {8,
        2,
        20,
        Point(20, 20),
        {block(2, 0, 2, 1), block(3, 1, 3, 1)},
        {{{Point(3, 0), Point(5, 0)}}, {{Point(4, 0), Point(7, 1)}}}},
       PROOF_START,
       {0, 1},
       1},
      {"the time bound forces three moves at step 2 whose lines contradict",
       {8,
        8,
        2,
        Point(20, 20),
        {},
        {{{Point(0, 2), Point(2, 2)}}, {{Point(6, 3), Point(4, 3)}}, {{Point(3, 7), Point(3, 5)}}}},
       PROOF_FORCED_MOVES,
       {0, 1, 2},
       2},
      {"two droplets swap ends of a corridor", corridor(false), PROOF_PAIR, {0, 1}, -2},
      {"two nets through one gap in a wall at the same steps",
       {13,
        5,
        9,
        Point(20, 20),
        {block(7, 1, 7, 4)},
        {{{Point(3, 0), Point(11, 0)}}, {{Point(5, 2), Point(9, 2)}}}},
       PROOF_CUT,
       {0, 1},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Chip> chip = make_chip(c.layout);
    const FeasibilityResult r = analyse_feasibility(*chip, 1);
    ASSERT_FALSE(r.proofs.empty()) << feasibility_text("fixture", r);
    const Proof& p = r.proofs[0];
    EXPECT_EQ(p.kind, c.kind) << p.text;
    EXPECT_EQ(p.nets, c.nets) << p.text;
    if (c.step != -2) {
      EXPECT_EQ(p.step, c.step) << p.text;
    }
    EXPECT_EQ(p.text.rfind(std::string(proof_kind_name(c.kind)) + ": ", 0), 0u) << p.text;
    EXPECT_FALSE(p.cells.empty());
    EXPECT_NE(feasibility_text("fixture", r).find("proved infeasible"), std::string::npos);
  }
}

TEST(Feasibility, LeavesSolvableFixturesUnproved) {
  // A bay halfway: whichever droplet goes first hides, the other waits; neither moving at once
  // works, so only the search of both droplets together finds it.
  std::unique_ptr<Chip> bay = make_chip(corridor(true));
  FeasibilityResult r = analyse_feasibility(*bay, 1);
  EXPECT_TRUE(r.proofs.empty()) << feasibility_text("bay", r);
  EXPECT_EQ(r.pairs, 1);
  EXPECT_EQ(r.pairs_searched, 1);

  // The same corridor is fine for a droplet that drains into the reservoir at its end.
  ChipLayout waste{5, 1, 20, Point(4, 0), {}, {{{Point(0, 0), Point(4, 0)}}}};
  r = analyse_feasibility(*make_chip(waste), 1);
  EXPECT_TRUE(r.proofs.empty()) << feasibility_text("waste", r);

  // Sources side by side with room to step apart, and a two-pin net sharing a target cell
  // with nothing: no proof.
  ChipLayout apart{
      8, 3, 20, Point(20, 20), {}, {{{Point(3, 1), Point(0, 1)}}, {{Point(4, 1), Point(7, 1)}}}};
  r = analyse_feasibility(*make_chip(apart), 1);
  EXPECT_TRUE(r.proofs.empty()) << feasibility_text("apart", r);

  // Without the pair search the corridor swap goes unproved.
  FeasibilityOptions cheap;
  cheap.pairs = false;
  r = analyse_feasibility(*make_chip(corridor(false)), 1, cheap);
  EXPECT_TRUE(r.proofs.empty());
  EXPECT_EQ(r.pairs, 0);
}

// Whether two two-pin nets have a plan, by brute force over both droplets' cells, written from
// the rules alone: no tubes, no witnesses.
bool two_nets_solvable(const Chip& chip) {
  const Subproblem& p = chip.subproblems[1];
  const int W = chip.width;
  const int H = chip.height;
  const Point gone(-100, -100);
  auto blocked = [&](const Point& c) {
    for (int b = 0; b < p.num_blocks; ++b) {
      if (pt_in_rect(p.blocks[b], c)) return true;
    }
    return false;
  };
  auto next = [&](const Point& c, int net) {
    std::vector<Point> out;
    const bool waste = p.nets[net].pins[1].pt == chip.wat;
    if (c == gone || (waste && c == chip.wat)) return std::vector<Point>{gone};
    const int dx[5] = {0, 1, -1, 0, 0};
    const int dy[5] = {0, 0, 0, 1, -1};
    for (int k = 0; k < 5; ++k) {
      const Point n(c.x + dx[k], c.y + dy[k]);
      if (n.x < 0 || n.x >= W || n.y < 0 || n.y >= H || blocked(n)) continue;
      if (!waste && n == chip.wat) continue;
      out.push_back(n);
    }
    return out;
  };
  auto key = [](const Point& a, const Point& b) {
    return std::make_pair(std::make_pair(a.x, a.y), std::make_pair(b.x, b.y));
  };
  std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> states = {
      key(p.nets[0].pins[0].pt, p.nets[1].pins[0].pt)};
  for (int t = 1; t <= chip.time_constraint; ++t) {
    std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> later;
    for (const auto& s : states) {
      const Point a(s.first.first, s.first.second);
      const Point b(s.second.first, s.second.second);
      for (const Point& a2 : next(a, 0)) {
        for (const Point& b2 : next(b, 1)) {
          if (a2 != gone && b2 != gone &&
              (chebyshev(a2, b2) <= 1 || chebyshev(a2, b) <= 1 || chebyshev(b2, a) <= 1)) {
            continue;
          }
          later.insert(key(a2, b2));
        }
      }
    }
    states = later;
  }
  for (const auto& s : states) {
    bool done = true;
    for (int net = 0; net < 2; ++net) {
      const Point c =
          net == 0 ? Point(s.first.first, s.first.second) : Point(s.second.first, s.second.second);
      const Point target = p.nets[net].pins[1].pt;
      done = done && (target == chip.wat ? c == gone || c == chip.wat : c == target);
    }
    if (done) return true;
  }
  return false;
}

TEST(Feasibility, TwoNetsProvedExactlyWhenTheyHaveNoPlan) {
  // With two droplets every check is exact (two moves always get line values), so the analysis
  // proves a small random chip infeasible exactly when the brute force finds no plan.
  uint64_t state = 12345;
  auto draw = [&](int lo, int hi) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + static_cast<int>((state >> 33) % static_cast<uint64_t>(hi - lo + 1));
  };
  int proved = 0;
  int unproved = 0;
  for (int round = 0; round < 300; ++round) {
    ChipLayout layout{draw(3, 7), draw(1, 5), draw(2, 12), Point(20, 20), {}, {}};
    if (draw(0, 3) != 0) layout.wat = Point(draw(0, layout.width - 1), draw(0, layout.height - 1));
    for (int b = draw(0, 2); b > 0; --b) {
      const int x = draw(0, layout.width - 1);
      const int y = draw(0, layout.height - 1);
      layout.blocks.push_back(block(x, y, std::min(layout.width - 1, x + draw(0, 2)),
                                    std::min(layout.height - 1, y + draw(0, 1))));
    }
    for (int k = 0; k < 2; ++k) {
      Point s;
      do {
        s = Point(draw(0, layout.width - 1), draw(0, layout.height - 1));
      } while (s == layout.wat);
      Point t(draw(0, layout.width - 1), draw(0, layout.height - 1));
      if (draw(0, 3) == 0 && layout.wat.x < layout.width) t = layout.wat;
      layout.nets.push_back({{s, t}});
    }
    std::unique_ptr<Chip> chip = make_chip(layout);
    const FeasibilityResult r = analyse_feasibility(*chip, 1);
    const bool solvable = two_nets_solvable(*chip);
    ASSERT_EQ(r.proofs.empty(), solvable) << "round " << round << "\n"
                                          << write_problem(*chip) << feasibility_text("", r);
    (solvable ? unproved : proved) += 1;
  }
  // Both outcomes are well represented.
  EXPECT_GT(proved, 50);
  EXPECT_GT(unproved, 50);
}

// Whether the moves of one step (droplets of different two-pin nets at prev, then at cur) keep
// the spacing rule and have line values: every target actuated, no other actuated electrode
// within one cell of a droplet at either step. Brute force over the values of the lines that the
// moves drive (any other line driven only actuates more).
bool step_has_lines(const Chip& chip, const std::vector<Point>& prev,
                    const std::vector<Point>& cur) {
  const size_t n = cur.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (chebyshev(cur[i], cur[j]) <= 1 || chebyshev(cur[i], prev[j]) <= 1 ||
          chebyshev(cur[j], prev[i]) <= 1) {
        return false;
      }
    }
  }
  std::vector<int> rows;
  std::vector<int> cols;
  for (size_t i = 0; i < n; ++i) {
    if (cur[i] == prev[i]) continue;
    if (std::find(rows.begin(), rows.end(), cur[i].y) == rows.end()) rows.push_back(cur[i].y);
    if (std::find(cols.begin(), cols.end(), cur[i].x) == cols.end()) cols.push_back(cur[i].x);
  }
  const size_t lines = rows.size() + cols.size();
  for (uint32_t values = 0; values < (1u << lines); ++values) {
    // 0 none, 1 and 2 the two driving values
    std::vector<int> row(chip.height, 0);
    std::vector<int> col(chip.width, 0);
    for (size_t k = 0; k < rows.size(); ++k) row[rows[k]] = 1 + ((values >> k) & 1);
    for (size_t k = 0; k < cols.size(); ++k) col[cols[k]] = 1 + ((values >> (rows.size() + k)) & 1);
    bool fits = true;
    for (int y = 0; y < chip.height && fits; ++y) {
      for (int x = 0; x < chip.width && fits; ++x) {
        const bool on = row[y] != 0 && col[x] != 0 && row[y] != col[x];
        bool is_target = false;
        for (size_t i = 0; i < n; ++i)
          is_target = is_target || (cur[i] != prev[i] && cur[i] == Point(x, y));
        if (is_target) {
          fits = on;
          continue;
        }
        for (size_t i = 0; i < n && on && fits; ++i) {
          fits = chebyshev(Point(x, y), cur[i]) > 1 && chebyshev(Point(x, y), prev[i]) > 1;
        }
      }
    }
    if (fits) return true;
  }
  return false;
}

TEST(Feasibility, ForcedMovesProvedExactlyWhenTheirStepsHaveNoLines) {
  // Three nets on straight ways exactly T long: every move is forced, so the subproblem has a
  // solution exactly when each step keeps the spacing rule and has line values.
  uint64_t state = 777;
  auto draw = [&](int lo, int hi) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + static_cast<int>((state >> 33) % static_cast<uint64_t>(hi - lo + 1));
  };
  int by_lines = 0;
  int unproved = 0;
  for (int round = 0; round < 400; ++round) {
    ChipLayout layout{9, 9, draw(2, 5), Point(30, 30), {}, {}};
    const int T = layout.T;
    std::vector<std::vector<Point>> ways;
    while (ways.size() < 3) {
      const int dir = draw(0, 3);
      const int dx = dir == 0 ? 1 : dir == 1 ? -1 : 0;
      const int dy = dir == 2 ? 1 : dir == 3 ? -1 : 0;
      const Point s(draw(0, 8), draw(0, 8));
      const Point e(s.x + dx * T, s.y + dy * T);
      if (e.x < 0 || e.x > 8 || e.y < 0 || e.y > 8) continue;
      std::vector<Point> way;
      for (int t = 0; t <= T; ++t) way.push_back(Point(s.x + dx * t, s.y + dy * t));
      ways.push_back(way);
      layout.nets.push_back({{s, e}});
    }
    std::unique_ptr<Chip> chip = make_chip(layout);
    bool solvable = true;
    bool spacing = true;
    for (int t = 1; t <= T; ++t) {
      std::vector<Point> prev;
      std::vector<Point> cur;
      for (const std::vector<Point>& w : ways) {
        prev.push_back(w[t - 1]);
        cur.push_back(w[t]);
      }
      solvable = solvable && step_has_lines(*chip, prev, cur);
      for (size_t i = 0; i < 3; ++i) {
        for (size_t j = i + 1; j < 3; ++j) {
          spacing = spacing && chebyshev(cur[i], cur[j]) > 1 && chebyshev(cur[i], prev[j]) > 1 &&
                    chebyshev(cur[j], prev[i]) > 1;
        }
      }
    }
    const FeasibilityResult r = analyse_feasibility(*chip, 1);
    ASSERT_EQ(r.proofs.empty(), solvable) << "round " << round << "\n"
                                          << write_problem(*chip) << feasibility_text("", r);
    if (solvable) unproved += 1;
    if (!solvable && spacing) by_lines += 1;  // only the line values forbid it
  }
  EXPECT_GT(by_lines, 20);
  EXPECT_GT(unproved, 20);
}

TEST(Feasibility, PlantedFilesHaveNoProof) {
  // Planted files are built from a plan that router-check accepts: they have solutions.
  for (const char* file : {"bench/quality/planted-hard-n24/planted-hard-n24-s1.txt",
                           "bench/quality/planted-n48/planted-n48-s1.txt"}) {
    SCOPED_TRACE(file);
    std::unique_ptr<Chip> chip(new Chip());
    std::string err;
    ASSERT_TRUE(read_problem_file(std::string(ROUTER_SOURCE_DIR) + "/" + file, chip.get(), &err))
        << err;
    const FeasibilityResult r = analyse_feasibility(*chip, 1);
    EXPECT_TRUE(r.proofs.empty()) << feasibility_text(file, r);
    EXPECT_GT(r.pairs, 0);
  }
}

}  // namespace
