// The problem generator: reproducible from its seed (today's options give the committed
// benchmark files), every instance obeys the sensibility rules, the hard cases it makes on
// purpose are what they claim, the text is read back by the project's reader unchanged, and
// impossible or bad options are refused with a reason and their status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "cli.h"
#include "gen.h"
#include "parser.h"
#include "planted.h"
#include "report.h"
#include "test_support.h"

namespace {

// Takes a single side because its one caller works on a square array. Coordinates are zero-based,
// so with size 24 the cell 23 is on the array and 24 is not.
bool on_array(const Point& p, int size) {
  return 0 <= p.x && p.x < size && 0 <= p.y && p.y < size;
}

// Linear scan over the first num_blocks entries only; what lies behind them in the fixed array is
// not part of the subproblem. Without blocks the answer is false.
bool in_block(const Subproblem& p, const Point& q) {
  for (int b = 0; b < p.num_blocks; ++b) {
    if (pt_in_rect(p.blocks[b], q)) return true;
  }
  return false;
}

// The expectation is not fatal: after a refusal the test is marked as failed with the generator's
// reason, but the caller still gets a chip and goes on reading it. The caller owns the result.
std::unique_ptr<Chip> generate(const GenOptions& o) {
  std::unique_ptr<Chip> chip(new Chip());
  std::string error;
  EXPECT_TRUE(generate_chip(o, chip.get(), &error)) << error;
  return chip;
}

// Every rule the generator promises, checked from the records alone.
void expect_sensible(const Chip& chip, const GenOptions& o, const std::string& label) {
  const Point wat = chip.wat;
  // A fatal assertion leaves only this helper, not the test that called it. It stands before the
  // loop because the loop indexes by the chip's own count.
  ASSERT_EQ(chip.num_subproblems, o.subproblems) << label;
  // Subproblems are numbered from 1, unlike the nets, pins and blocks inside them, which start at
  // 0.
  for (int k = 1; k <= chip.num_subproblems; ++k) {
    const Subproblem& p = chip.subproblems[k];
    const std::string where = label + " subproblem " + std::to_string(k);
    EXPECT_GE(p.num_nets, o.min_nets) << where;
    EXPECT_LE(p.num_nets, o.max_nets) << where;
    EXPECT_GE(p.num_blocks, o.min_blocks) << where;
    // Each walled corner is built from two blocks that come on top of the randomly placed ones.
    // With max_blocks 0 and four walled corners the bound is 8.
    EXPECT_LE(p.num_blocks, o.max_blocks + 2 * o.walled_corners) << where;
    EXPECT_FALSE(in_block(p, wat)) << where;
    for (int b = 0; b < p.num_blocks; ++b) {
      const Block& r = p.blocks[b];
      // Both corners of a block belong to it. Equal corners therefore mean a block of one cell,
      // and the upper corner has to be strictly below the width and the height.
      EXPECT_TRUE(0 <= r.ll.x && r.ll.x <= r.ur.x && r.ur.x < chip.width) << where;
      EXPECT_TRUE(0 <= r.ll.y && r.ll.y <= r.ur.y && r.ur.y < chip.height) << where;
    }
    // Collected anew for each subproblem: pins of different subproblems may lie close together or
    // on the same cell.
    std::vector<Point> sources, targets;
    for (int n = 0; n < p.num_nets; ++n) {
      const Net& net = p.nets[n];
      const std::string which = where + " net " + std::to_string(n);
      ASSERT_TRUE(net.num_pins == 2 || net.num_pins == 3) << which;
      // The last pin is where the net ends; the one or two pins before it are sources. The loops
      // below rely on this order.
      const Point target = net.pins[net.num_pins - 1].pt;
      // A three-pin net may end on the reservoir only if the options asked for that kind, so the
      // rule applies only when that fraction is zero.
      if (net.num_pins == 3 && o.three_pin_waste_fraction == 0) {
        EXPECT_NE(target, wat) << which << ": three-pin net to the reservoir";
      }
      for (int i = 0; i < net.num_pins; ++i) {
        const Point q = net.pins[i].pt;
        EXPECT_TRUE(0 <= q.x && q.x < chip.width && 0 <= q.y && q.y < chip.height) << which;
        EXPECT_FALSE(in_block(p, q)) << which << " pin " << i;
        // A pin on the reservoir itself has distance 0 and is exempt. Any other pin has to keep
        // the full spacing from it, which also holds for a reservoir off the array.
        if (q != wat) {
          EXPECT_GE(chebyshev(q, wat), GEN_PIN_SPACING) << which << " pin " << i;
        }
      }
      for (int i = 0; i + 1 < net.num_pins; ++i) {
        const Point src = net.pins[i].pt;
        EXPECT_NE(src, target) << which;
        // The list holds the sources of earlier nets only, since this net's own are added at the
        // end of the round. The two sources of one three-pin net are therefore not measured
        // against each other here.
        for (const Point& other : sources) {
          EXPECT_GE(chebyshev(src, other), GEN_PIN_SPACING) << which << " source " << i;
        }
        const int length = shortest_path_length(chip, p, src, target);
        // The lower bound also catches an unreachable target, for which shortest_path_length gives
        // -1. The upper bound leaves two spare steps: with T = 20 a path may take at most 18.
        EXPECT_GE(length, 1) << which;
        EXPECT_LE(length, chip.time_constraint - 2) << which;
      }
      // Several nets may end on the reservoir, so it takes no part in the spacing between targets.
      // Adding it to the list would make the second such net fail with distance 0.
      if (target != wat) {
        for (const Point& other : targets) {
          EXPECT_GE(chebyshev(target, other), GEN_PIN_SPACING) << which << " target";
        }
        targets.push_back(target);
      }
      for (int i = 0; i + 1 < net.num_pins; ++i) sources.push_back(net.pins[i].pt);
    }
  }
}

TEST(RouterGen, SameSeedSameFileOtherSeedOtherFile) {
  GenOptions o;
  o.subproblems = 3;
  o.seed = 42;
  // The chip is a temporary that lives until the end of the full expression, long enough for
  // write_problem to turn it into text. The comparison is on that text, so it covers what reaches
  // a file.
  const std::string a = write_problem(*generate(o));
  EXPECT_EQ(a, write_problem(*generate(o)));
  o.seed = 43;
  EXPECT_NE(a, write_problem(*generate(o)));
}

TEST(RouterGen, EveryInstanceIsSensible) {
  // The members are filled by position in the table below, so their order must match it. The label
  // names a shape by its index there.
  struct Shape {
    int width, height, T, min_nets, max_nets, min_blocks, max_blocks;
    double three, waste;
  };
  // The rows reach for the edges of the options: a very small array, an oblong one, a time bound
  // of 12 that allows paths of at most 10 steps, a fixed number of blocks, fractions of exactly 0
  // and 1, and the full 48x48 array.
  const std::vector<Shape> shapes = {
      {8, 8, 20, 1, 4, 0, 2, 0.3, 0.3},    {12, 12, 30, 4, 8, 1, 3, 0.4, 0.3},
      {24, 24, 60, 8, 12, 2, 6, 0.3, 0.2}, {16, 8, 24, 2, 6, 0, 4, 1.0, 0.0},
      {10, 10, 12, 2, 5, 3, 3, 0.0, 1.0},  {48, 48, 100, 20, 30, 12, 12, 0.5, 0.1},
  };
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Shape& s = shapes[i];
    // Six shapes with eight seeds and two subproblems each give 96 subproblems. A failure names
    // its shape and seed, which is enough to generate the same instance again.
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      GenOptions o;
      o.width = s.width;
      o.height = s.height;
      o.time_constraint = s.T;
      o.subproblems = 2;
      o.min_nets = s.min_nets;
      o.max_nets = s.max_nets;
      o.min_blocks = s.min_blocks;
      o.max_blocks = s.max_blocks;
      o.three_pin_fraction = s.three;
      o.waste_fraction = s.waste;
      o.seed = seed;
      expect_sensible(*generate(o), o,
                      "shape " + std::to_string(i) + " seed " + std::to_string(seed));
    }
  }
}

TEST(RouterGen, FractionsOfOneGiveOnlyThatKind) {
  GenOptions o;
  o.min_nets = o.max_nets = 4;
  // The waste fraction keeps its default here, so only the number of pins is checked and not where
  // the nets end.
  o.three_pin_fraction = 1.0;
  std::unique_ptr<Chip> chip = generate(o);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(chip->subproblems[1].nets[n].num_pins, 3);
  o.three_pin_fraction = 0.0;
  // With no three-pin nets the waste fraction decides over all four nets. Each then has two pins,
  // and pins[1] is its target.
  o.waste_fraction = 1.0;
  chip = generate(o);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(chip->subproblems[1].nets[n].num_pins, 2);
    EXPECT_EQ(chip->subproblems[1].nets[n].pins[1].pt, chip->wat);
  }
}

// Today's options keep giving the files they gave: bench/make_files.sh rebuilds the committed
// benchmark files from them, and the new options left at 0 draw nothing.
TEST(RouterGen, TodaysOptionsGiveTheCommittedBenchmarkFiles) {
  // One row holds the options behind one committed file. The arrays are square, so a single size
  // serves for width and height.
  struct Bench {
    const char* file;
    int size, T, subproblems, min_nets, max_nets, min_blocks, max_blocks;
    double three;
    uint64_t seed;
  };
  const std::vector<Bench> files = {
      {"classic-16x16-s11.txt", 16, 20, 11, 1, 5, 0, 2, 0.2, 2},
      {"classic-13x13-s78.txt", 13, 20, 78, 1, 6, 0, 2, 0.2, 6},
      {"large-32x32-t60-n12.txt", 32, 60, 1, 12, 12, 2, 4, 0.25, 1},
      {"large-48x48-t100-n48.txt", 48, 100, 1, 48, 48, 3, 6, 0.25, 3},
  };
  for (const Bench& b : files) {
    // Options without a column, such as the waste fraction, keep their defaults. The comparison
    // thus pins those defaults as well as the order in which random numbers are drawn; changing
    // either can change the text.
    GenOptions o;
    o.width = o.height = b.size;
    o.time_constraint = b.T;
    o.subproblems = b.subproblems;
    o.min_nets = b.min_nets;
    o.max_nets = b.max_nets;
    o.min_blocks = b.min_blocks;
    o.max_blocks = b.max_blocks;
    o.three_pin_fraction = b.three;
    o.seed = b.seed;
    // Read from the source tree rather than the build tree, so the test compares with the file as
    // it is committed.
    const std::string committed =
        file_text(std::string(ROUTER_SOURCE_DIR) + "/bench/files/" + b.file);
    EXPECT_EQ(write_problem(*generate(o)), committed) << b.file;
  }
}

TEST(RouterGen, ThreePinNetsEndInTheReservoirAsAsked) {
  GenOptions o;
  o.subproblems = 4;
  o.min_nets = o.max_nets = 5;
  o.three_pin_fraction = 1.0;
  // Needed besides the three-pin fraction: the share of three-pin nets that end in the reservoir
  // has an option of its own, apart from waste_fraction.
  o.three_pin_waste_fraction = 1.0;
  std::unique_ptr<Chip> chip = generate(o);
  expect_sensible(*chip, o, "all three-pin nets to the reservoir");
  for (int k = 1; k <= 4; ++k) {
    for (int n = 0; n < 5; ++n) {
      const Net& net = chip->subproblems[k].nets[n];
      ASSERT_EQ(net.num_pins, 3);
      EXPECT_EQ(net.pins[2].pt, chip->wat) << "subproblem " << k << " net " << n;
    }
  }
  // Half of them, over many nets: some of each kind.
  o.three_pin_waste_fraction = 0.5;
  // Ten subproblems with five nets each give 50 three-pin nets, of which about 25 should end in
  // the reservoir.
  o.subproblems = 10;
  chip = generate(o);
  expect_sensible(*chip, o, "half of them");
  int to_waste = 0;
  for (int k = 1; k <= 10; ++k) {
    // The comparison binds tighter than the assignment, so each net that ends in the reservoir
    // adds 1.
    for (int n = 0; n < 5; ++n) to_waste += chip->subproblems[k].nets[n].pins[2].pt == chip->wat;
  }
  // Wide bounds around 25 of 50: from 6 to 44 pass. They show that both kinds occur without tying
  // the test to one random sequence.
  EXPECT_GT(to_waste, 5);
  EXPECT_LT(to_waste, 45);
}

TEST(RouterGen, CrowdedNetsKeepNearTheReservoir) {
  // Two corners, a cell in the middle, and (30,30), which lies off the 24x24 array.
  for (const Point wat : {Point(23, 0), Point(0, 23), Point(12, 12), Point(30, 30)}) {
    GenOptions o;
    o.width = o.height = 24;
    o.time_constraint = 60;
    o.subproblems = 3;
    o.min_nets = o.max_nets = 5;
    o.three_pin_fraction = 0.2;
    // The generator refuses a waste fraction above zero when the reservoir is off the array, so
    // (30,30) has to go with 0.
    o.waste_fraction = on_array(wat, 24) ? 0.3 : 0;
    o.crowd_fraction = 1.0;
    o.wat_given = true;
    o.wat = wat;
    std::unique_ptr<Chip> chip = generate(o);
    const std::string label = "reservoir at " + std::to_string(wat.x) + "," + std::to_string(wat.y);
    expect_sensible(*chip, o, label);
    // Within a third of the side of the reservoir's nearest cell on the array.
    const Point near(std::min(wat.x, 23), std::min(wat.y, 23));
    for (int k = 1; k <= 3; ++k) {
      for (int n = 0; n < 5; ++n) {
        const Net& net = chip->subproblems[k].nets[n];
        for (int i = 0; i < net.num_pins; ++i) {
          EXPECT_LE(chebyshev(net.pins[i].pt, near), 8) << label << " net " << n << " pin " << i;
        }
      }
    }
  }
}

// The cells outside the square of the given corner that a droplet inside could step onto.
std::vector<Point> openings(const Chip& chip, const Subproblem& p, int x0, int y0, int x1, int y1) {
  // The square is given by its inclusive corners. The result is empty when it is sealed; a single
  // entry means there is exactly one way in and out.
  std::vector<Point> open;
  // The scan covers the square and a ring one cell wide around it. The ring may run to -1 or past
  // the far edge, which the array check below sorts out.
  for (int x = x0 - 1; x <= x1 + 1; ++x) {
    for (int y = y0 - 1; y <= y1 + 1; ++y) {
      const bool inside = x0 <= x && x <= x1 && y0 <= y && y <= y1;
      // Droplets do not step diagonally, so the four corner cells of the ring do not count. For
      // the square 0..3 by 0..3 in a corner of the array, (4,2) is beside it, while (4,4) shares
      // neither a row nor a column with it.
      const bool beside = (x0 <= x && x <= x1) || (y0 <= y && y <= y1);
      // This local hides the function of the same name, which knows square arrays only; here width
      // and height may differ.
      const bool on_array = 0 <= x && x < chip.width && 0 <= y && y < chip.height;
      if (!inside && beside && on_array && !in_block(p, Point(x, y))) open.push_back(Point(x, y));
    }
  }
  return open;
}

TEST(RouterGen, WalledCornersLeaveOneCellOpenWithAPinInside) {
  for (const int size : {10, 16, 48}) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      GenOptions o;
      o.width = o.height = size;
      // The largest array gets the largest time bound. Two cells can be 94 steps apart there, far
      // beyond what a bound of 40 would allow.
      o.time_constraint = size == 48 ? 100 : 40;
      o.subproblems = 2;
      // At least four nets are needed because the check below expects net number c to have a pin
      // inside corner c.
      o.min_nets = 4;
      o.max_nets = 6;
      // Without random blocks, the blocks counted below can only come from the walls: four corners
      // with two each make 8.
      o.min_blocks = o.max_blocks = 0;
      o.walled_corners = 4;
      o.wat_given = true;
      o.wat = Point(-5, -5);  // on no wall, so that all four corners are walled
      o.waste_fraction = 0;
      o.seed = seed;
      std::unique_ptr<Chip> chip = generate(o);
      const std::string label = "size " + std::to_string(size) + " seed " + std::to_string(seed);
      expect_sensible(*chip, o, label);
      // The side of the walled square is a fifth of the array but at least 4: 4 for sizes 10 and
      // 16, and 9 for size 48. The generator has to use the same rule, or the squares tested here
      // would miss its walls.
      const int side = std::max(4, size / 5);
      for (int k = 1; k <= 2; ++k) {
        const Subproblem& p = chip->subproblems[k];
        ASSERT_EQ(p.num_blocks, 8) << label;
        for (int corner = 0; corner < 4; ++corner) {
          // Corners come in opposite pairs: 0 is low x and low y, 1 is high x and high y, 2 is low
          // x and high y, 3 is high x and low y. The order matters because the corner number also
          // selects the net.
          const bool right = corner == 1 || corner == 3;
          const bool top = corner == 1 || corner == 2;
          // For size 10 and side 4 a right-hand corner runs from x = 6 to x = 9; both ends belong
          // to the square.
          const int x0 = right ? size - side : 0;
          const int y0 = top ? size - side : 0;
          const int x1 = x0 + side - 1;
          const int y1 = y0 + side - 1;
          const std::string where = label + " corner " + std::to_string(corner);
          EXPECT_EQ(openings(*chip, p, x0, y0, x1, y1).size(), 1u) << where;
          // The net with the corner's own number must have a pin there. Otherwise the wall would
          // enclose nothing that has to pass through the opening.
          const Net& net = p.nets[corner];
          bool pin_inside = false;
          for (int i = 0; i < net.num_pins; ++i) {
            const Point q = net.pins[i].pt;
            // The whole chain of conditions is evaluated before it is merged in, so one pin inside
            // is enough, be it a source or the target.
            pin_inside |= x0 <= q.x && q.x <= x1 && y0 <= q.y && q.y <= y1;
          }
          EXPECT_TRUE(pin_inside) << where << ": net " << corner << " has no pin inside";
        }
      }
    }
  }
  // The reservoir's own corner is walled with the reservoir inside.
  GenOptions o;
  // A 12-cell side gives squares of side 4, so the corner tested at the end runs from x = 8 to 11
  // and from y = 0 to 3.
  o.width = o.height = 12;
  o.min_nets = o.max_nets = 4;
  // Makes the two-pin nets end in the reservoir, so their droplets have to get through the one
  // open cell. expect_sensible then proves that such a path exists and is short enough.
  o.waste_fraction = 1.0;
  o.walled_corners = 4;
  o.max_blocks = 0;
  std::unique_ptr<Chip> chip = generate(o);
  expect_sensible(*chip, o, "reservoir corner walled");
  EXPECT_EQ(chip->subproblems[1].num_blocks, 8);
  EXPECT_EQ(openings(*chip, chip->subproblems[1], 8, 0, 11, 3).size(), 1u);
}

TEST(RouterGen, ReservoirOffTheArray) {
  // One reservoir far to the right, one with both coordinates negative, and one just above the
  // default array, whose rows end at 15. The negative one also puts minus signs into the text that
  // is read back.
  for (const Point wat : {Point(1000, 0), Point(-1, -1), Point(3, 16)}) {
    GenOptions o;
    o.subproblems = 3;
    o.min_nets = o.max_nets = 6;
    o.three_pin_fraction = 0.4;
    // A positive waste fraction would be refused here, since no droplet can reach a cell off the
    // array.
    o.waste_fraction = 0;
    o.crowd_fraction = 0.5;
    o.wat_given = true;
    o.wat = wat;
    std::unique_ptr<Chip> chip = generate(o);
    expect_sensible(*chip, o, "reservoir off the array");
    EXPECT_EQ(chip->wat, wat);
    const std::string text = write_problem(*chip);
    // Reads the string in place as a stream, without a file on disk. The string has to outlive the
    // stream; fmemopen wants a non-const buffer, but mode "r" does not write to it. The size
    // leaves out the terminating zero, which is not part of the text.
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(file, nullptr);
    std::unique_ptr<Chip> back(new Chip());
    std::string error;
    EXPECT_TRUE(read_problem(file, back.get(), &error)) << error;
    fclose(file);
    // Comparing the second text with the first covers whatever write_problem prints, without
    // comparing the records field by field.
    EXPECT_EQ(write_problem(*back), text);
  }
}

TEST(RouterGen, TextReadsBackUnchanged) {
  GenOptions o;
  o.subproblems = 4;
  o.max_blocks = 4;
  o.three_pin_fraction = 0.5;
  o.waste_fraction = 0.3;
  o.wat_given = true;
  // The top left corner of the default array instead of the default reservoir, so the reader has
  // to take the position from the text. The last line of the test checks this.
  o.wat = Point(0, 15);
  o.seed = 7;
  std::unique_ptr<Chip> chip = generate(o);
  const std::string text = write_problem(*chip);
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ASSERT_NE(file, nullptr);
  std::unique_ptr<Chip> back(new Chip());
  // The other entry point of the reader, which has no error text to return; the test above goes
  // through read_problem.
  parse(file, back.get());
  fclose(file);
  EXPECT_EQ(write_problem(*back), text);
  EXPECT_EQ(back->wat, Point(0, 15));
}

TEST(RouterGen, ShortestPathGoesAroundBlocks) {
  // Only the array's size and the blocks are filled in: the path search is tested here without
  // nets.
  std::unique_ptr<Chip> chip(new Chip());
  chip->width = 5;
  chip->height = 5;
  Subproblem p;
  p.num_blocks = 1;
  p.blocks[0].ll = Point(2, 0);
  p.blocks[0].ur = Point(2, 3);  // a wall in column 2 open only at y = 4
  // Up four cells to the gap, right four, and down four again make 12 steps, where the direct way
  // would take 4. The start itself costs nothing, as the next line shows.
  EXPECT_EQ(shortest_path_length(*chip, p, Point(0, 0), Point(4, 0)), 12);
  EXPECT_EQ(shortest_path_length(*chip, p, Point(0, 0), Point(0, 0)), 0);
  p.blocks[0].ur = Point(2, 4);  // closed
  // -1 stands for no path. The second call asks for column 5, which is already off an array five
  // cells wide, and gets the same answer.
  EXPECT_EQ(shortest_path_length(*chip, p, Point(0, 0), Point(4, 0)), -1);
  EXPECT_EQ(shortest_path_length(*chip, p, Point(0, 0), Point(5, 0)), -1);
}

TEST(RouterGen, RefusesBadOrImpossibleOptions) {
  // Each case changes the default options through a lambda without captures, which converts to a
  // plain function pointer. The reason is a part of the expected message, not the whole of it.
  struct Case {
    const char* name;
    void (*set)(GenOptions*);
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"array too wide", [](GenOptions* o) { o->width = 49; }, "array size"},
      {"array empty", [](GenOptions* o) { o->height = 0; }, "array size"},
      {"time bound too large", [](GenOptions* o) { o->time_constraint = 101; }, "time bound"},
      {"time bound too small", [](GenOptions* o) { o->time_constraint = 1; }, "time bound"},
      {"too many nets", [](GenOptions* o) { o->max_nets = 49; }, "nets per subproblem"},
      {"net range reversed",
       [](GenOptions* o) {
         o->min_nets = 5;
         o->max_nets = 4;
       },
       "nets per subproblem"},
      {"too many blocks", [](GenOptions* o) { o->max_blocks = 13; }, "blocks per subproblem"},
      {"fraction above one", [](GenOptions* o) { o->waste_fraction = 1.5; }, "waste fraction"},
      {"waste to a reservoir off the array",
       [](GenOptions* o) {
         o->wat_given = true;
         o->wat = Point(16, 0);
       },
       "no net can end on the waste reservoir (16,0) off the array"},
      {"three-pin waste to a reservoir off the array",
       [](GenOptions* o) {
         o->wat_given = true;
         o->wat = Point(-1, 0);
         // The plain waste fraction is cleared so that only the three-pin one is left to cause the
         // refusal.
         o->waste_fraction = 0;
         o->three_pin_waste_fraction = 0.5;
       },
       "no net can end on the waste reservoir (-1,0) off the array"},
      {"walls without planted", [](GenOptions* o) { o->walls = 1; }, "need --planted"},
      {"late without planted", [](GenOptions* o) { o->late_fraction = 0.5; }, "need --planted"},
      {"planted crowd",
       [](GenOptions* o) {
         o->planted = true;
         o->crowd_fraction = 0.5;
       },
       "--planted does not go with"},
      {"too many walls",
       [](GenOptions* o) {
         o->planted = true;
         o->walls = 3;
       },
       "walls 3 out of range"},
      {"late above one",
       [](GenOptions* o) {
         o->planted = true;
         o->late_fraction = 1.5;
       },
       "late fraction"},
      {"walls on a small array",
       [](GenOptions* o) {
         o->planted = true;
         o->walls = 1;
         o->width = 15;
       },
       "walls need an array of at least 16x16"},
      {"walls and too many blocks",
       [](GenOptions* o) {
         o->planted = true;
         // Each wall takes six blocks, so two use up the limit of 12 and not even one random block
         // is left.
         o->walls = 2;
         o->max_blocks = 1;
       },
       "2 walls take 12 blocks"},
      {"platoons without planted", [](GenOptions* o) { o->platoons = 2; }, "--platoons needs"},
      {"five platoons",
       [](GenOptions* o) {
         o->planted = true;
         o->platoons = 5;
       },
       "platoons 5 out of range (0 to 4)"},
      {"three platoon legs",
       [](GenOptions* o) {
         o->planted = true;
         o->platoons = 2;
         // Platoons refuse the default waste fraction, as a case further down shows. It is cleared
         // here so that the refusal is about the number of legs.
         o->waste_fraction = 0;
         o->platoon_legs = 3;
       },
       "platoon legs 3 out of range (1 to 2)"},
      {"platoon legs without platoons",
       [](GenOptions* o) {
         o->planted = true;
         o->platoon_legs = 1;
       },
       "--platoon-legs needs --platoons"},
      {"platoons and walls",
       [](GenOptions* o) {
         o->planted = true;
         o->platoons = 2;
         o->waste_fraction = 0;
         o->walls = 1;
       },
       "--platoons does not go with"},
      {"platoons and the default waste",
       [](GenOptions* o) {
         o->planted = true;
         o->platoons = 2;
       },
       "--platoons does not go with"},
      {"platoons and twelve blocks",
       [](GenOptions* o) {
         o->planted = true;
         o->platoons = 2;
         o->waste_fraction = 0;
         // The platoons use one of the 12 blocks themselves, which leaves 11. The plain limit of
         // 12 would still have allowed this value.
         o->max_blocks = 12;
       },
       "the platoons' block leaves room for at most 11 more blocks, not 12"},
      {"platoons that do not fit",
       [](GenOptions* o) {
         o->planted = true;
         o->platoons = 1;
         o->waste_fraction = 0;
         // The options are valid one by one and together; the failure appears only when the
         // generator tries to place the platoon on so small an array.
         o->width = o->height = 8;
       },
       "cannot place"},
      {"three-pin waste fraction above one", [](GenOptions* o) { o->three_pin_waste_fraction = 2; },
       "three-pin waste fraction"},
      {"crowd fraction below zero", [](GenOptions* o) { o->crowd_fraction = -0.5; },
       "crowd fraction"},
      {"five walled corners", [](GenOptions* o) { o->walled_corners = 5; }, "walled corners 5"},
      {"walled corners on a small array",
       [](GenOptions* o) {
         // Only the width is changed. The message must therefore give the default height, 9x16,
         // and one side that is too short is enough for a refusal.
         o->width = 9;
         o->walled_corners = 1;
       },
       "walled corners need an array of at least 10x10, got 9x16"},
      {"walls and blocks beyond twelve",
       [](GenOptions* o) {
         o->walled_corners = 3;
         // Three corners take 3 * 2 = 6 blocks, so 6 of the 12 remain, one fewer than asked for.
         o->max_blocks = 7;
       },
       "3 walled corners take 6 blocks, which leaves room for at most 6 more, not 7"},
      {"more sources than fit",
       [](GenOptions* o) {
         o->width = o->height = 8;
         // Twelve nets need at least twelve sources, each GEN_PIN_SPACING or more from the others,
         // on only 64 cells that also have to hold the targets.
         o->min_nets = o->max_nets = 12;
       },
       "cannot place"},
      {"time too short to reach",
       [](GenOptions* o) {
         o->width = o->height = 40;
         // A path may take at most T - 2 steps, which is 1 here: each source would have to sit
         // right next to its target.
         o->time_constraint = 3;
         o->min_nets = o->max_nets = 20;
       },
       "cannot place"},
  };
  for (const Case& c : cases) {
    // Fresh options for each case, so no setting carries over from the one before.
    GenOptions o;
    c.set(&o);
    std::unique_ptr<Chip> chip(new Chip());
    std::string error;
    EXPECT_FALSE(generate_chip(o, chip.get(), &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    // The command prints the reason as a single line, so it must not contain a line break itself.
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    // Options that cannot go together are told apart from nets that do not fit.
    std::string check_error;
    // The check of the options alone must accept exactly the cases that fail later, in placement.
    // The reason is compared as a std::string because comparing two character pointers would not
    // compare the text.
    EXPECT_EQ(check_gen_options(o, &check_error), c.reason == std::string("cannot place"))
        << c.name;
  }
}

// ---- Planted subproblems ----

struct PlantedShape {
  // The rows below fill this by position. A row that stops before platoon_legs gets the maximum
  // from its default; only rows that want one leg spell it out.
  int width, height, T, min_nets, max_nets, min_blocks, max_blocks, walls;
  double three, waste, late;
  int platoons;
  int platoon_legs = GEN_MAX_PLATOON_LEGS;
};

// Copies the shape and fixes two subproblems per chip. Callers that need another number change the
// result afterwards.
GenOptions planted_options(const PlantedShape& s, uint64_t seed) {
  GenOptions o;
  o.planted = true;
  o.width = s.width;
  o.height = s.height;
  o.time_constraint = s.T;
  o.subproblems = 2;
  o.min_nets = s.min_nets;
  o.max_nets = s.max_nets;
  o.min_blocks = s.min_blocks;
  o.max_blocks = s.max_blocks;
  o.walls = s.walls;
  o.three_pin_fraction = s.three;
  o.waste_fraction = s.waste;
  o.late_fraction = s.late;
  o.platoons = s.platoons;
  o.platoon_legs = s.platoon_legs;
  o.seed = seed;
  return o;
}

// The planted counterpart of generate. plans may be null when only the problem file is wanted;
// otherwise it receives one plan per subproblem, and an earlier content does not survive. As in
// generate, a refusal fails the test but still returns a chip.
std::unique_ptr<Chip> plant(const GenOptions& o, std::vector<ReportSubproblem>* plans) {
  std::unique_ptr<Chip> chip(new Chip());
  std::string error;
  EXPECT_TRUE(generate_chip(o, chip.get(), &error, plans)) << error;
  return chip;
}

// The step from which a path stays on its last cell.
int arrival_step(const std::vector<Point>& path) {
  // Walks back from the end while the cell before is the same. For the cells A, B, C, C, C it
  // gives 2. A path that crosses its target early and returns counts from the last arrival, and a
  // path of one cell gives 0. The path must not be empty.
  int a = static_cast<int>(path.size()) - 1;
  while (a > 0 && path[a - 1] == path.back()) --a;
  return a;
}

// Small arrays, so that many seeds stay fast; every kind of net, every wall layout, and
// platoons in every number, on square and oblong arrays (turned and mirrored as drawn).
const std::vector<PlantedShape> kPlantedShapes = {
    {16, 16, 40, 4, 8, 0, 2, 0, 0.4, 0.3, 0.3, 0},
    {16, 16, 40, 4, 6, 0, 3, 1, 0.5, 0.2, 0.5, 0},
    {24, 24, 60, 8, 12, 0, 0, 2, 0.5, 0.2, 0.3, 0},
    {24, 16, 60, 10, 14, 1, 4, 1, 0.3, 0.3, 0.3, 0},
    {12, 12, 30, 3, 6, 0, 2, 0, 0.6, 0.0, 0.0, 0},
    {24, 24, 60, 6, 8, 0, 3, 0, 0.5, 0.0, 0.0, 4},
    {32, 20, 60, 6, 8, 1, 2, 0, 0.3, 0.0, 0.0, 3},
    {20, 20, 50, 2, 3, 0, 2, 0, 0.3, 0.0, 0.0, 1},
    {40, 40, 90, 12, 16, 2, 4, 0, 0.3, 0.0, 0.0, 2},
    {24, 24, 60, 6, 8, 0, 3, 0, 1.0, 0.0, 0.0, 4, 1},
    {32, 20, 60, 4, 6, 1, 2, 0, 0.5, 0.0, 0.0, 3, 1},
};

// The plan is a solution: router-check's rules hold, it starts and ends on the pins, and each
// three-pin net joins as the router searches it (the droplet from the source nearer the target
// first, the other one beside it only after it has arrived, never corner to corner, on it only
// at the target), so that the router's own model admits the plan too.
TEST(RouterGenPlanted, PlansKeepEveryRuleAndEndOnThePins) {
  // These totals are checked at the end, so that the test cannot pass merely because the seeds
  // gave hardly any nets of a kind.
  int three_pin = 0;
  int to_waste = 0;
  for (size_t i = 0; i < kPlantedShapes.size(); ++i) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
      const GenOptions o = planted_options(kPlantedShapes[i], seed);
      const std::string label = "shape " + std::to_string(i) + " seed " + std::to_string(seed);
      std::vector<ReportSubproblem> plans;
      std::unique_ptr<Chip> chip = plant(o, &plans);
      ASSERT_EQ(static_cast<int>(plans.size()), o.subproblems) << label;
      const int T = chip->time_constraint;
      for (int k = 1; k <= o.subproblems; ++k) {
        const std::string where = label + " subproblem " + std::to_string(k);
        const Subproblem& p = chip->subproblems[k];
        // Plans are counted from 0 while the chip's subproblems are counted from 1.
        const ReportSubproblem& plan = plans[k - 1];
        const CheckResult check = check_subproblem(*chip, k, plan);
        EXPECT_TRUE(check.checked) << where;
        // The text of the first violation is read only when the expectation fails, so an empty
        // list is never indexed.
        EXPECT_TRUE(check.violations.empty()) << where << ": " << check.violations[0].text;
        EXPECT_GE(p.num_nets, o.min_nets) << where;
        EXPECT_LE(p.num_nets, o.max_nets) << where;
        // Walls and platoons bring blocks of their own on top of the random ones. With up to 3
        // random blocks and platoons the limit is 4; with no random blocks and two walls it is 12.
        EXPECT_LE(p.num_blocks,
                  o.max_blocks + GEN_PLANTED_WALL_BLOCKS * o.walls + (o.platoons > 0 ? 1 : 0))
            << where;
        ASSERT_EQ(static_cast<int>(plan.paths.size()), p.num_nets) << where;
        for (int n = 0; n < p.num_nets; ++n) {
          const Net& net = p.nets[n];
          const std::string which = where + " net " + std::to_string(n);
          const Point target = net.pins[net.num_pins - 1].pt;
          // One path per source, in the order of the source pins. Fatal, because the loop below
          // indexes the paths by pin.
          ASSERT_EQ(static_cast<int>(plan.paths[n].size()), net.num_pins - 1) << which;
          for (int j = 0; j + 1 < net.num_pins; ++j) {
            const std::vector<Point>& path = plan.paths[n][j];
            EXPECT_EQ(path.front(), net.pins[j].pt) << which;
            EXPECT_EQ(path.back(), target) << which;
            // A droplet leaves the plan when it reaches the reservoir, so its path stops at the
            // arrival. Any other droplet has a position for each step from 0 to T: 41 of them for
            // T = 40.
            EXPECT_EQ(static_cast<int>(path.size()),
                      target == chip->wat ? arrival_step(path) + 1 : T + 1)
                << which;
          }
          to_waste += target == chip->wat;
          if (net.num_pins != 3) continue;
          three_pin += 1;
          // Planted three-pin nets do not end in the reservoir. Both paths therefore have T + 1
          // entries, which the loop over the steps below depends on.
          EXPECT_NE(target, chip->wat) << which;
          // The comparison gives the index of the source nearer the target: with distances 7 and 4
          // it is 1, with 4 and 7 it is 0. A tie goes to source 0.
          const int f = manhattan(net.pins[0].pt, target) > manhattan(net.pins[1].pt, target);
          const std::vector<Point>& first = plan.paths[n][f];
          const std::vector<Point>& second = plan.paths[n][1 - f];
          const int first_arrival = arrival_step(first);
          // The second droplet needs one step beside the first after that one has arrived, and
          // another to join it. If the first arrives at step 10, the second cannot arrive before
          // 12.
          EXPECT_LE(first_arrival + 2, arrival_step(second)) << which;
          for (int t = 0; t <= T; ++t) {
            const int apart = chebyshev(first[t], second[t]);
            // Two droplets on one cell have merged, which is allowed nowhere but on the target.
            if (apart == 0) {
              EXPECT_EQ(first[t], target) << which << " step " << t;
            }
            if (apart != 1) continue;
            // A Chebyshev distance of 1 includes diagonal neighbours, whose Manhattan distance is
            // 2. Asking for 1 in both leaves only cells that share a side.
            EXPECT_EQ(manhattan(first[t], second[t]), 1) << which << " corner at step " << t;
            EXPECT_LT(first_arrival, t) << which << " side by side at step " << t;
          }
        }
      }
    }
  }
  EXPECT_GT(three_pin, 20);
  EXPECT_GT(to_waste, 5);
}

// Platoons move as one: every droplet on as many straight legs as asked without a detour (a
// merger goes on to its partner), far across the array, and most droplets move at the
// same step, as no plan of droplets that decide one after another gets the lines for.
TEST(RouterGenPlanted, PlatoonsMoveTogetherOnTheirLegs) {
  int three_pin = 0;
  for (int platoons = 1; platoons <= GEN_MAX_PLATOONS; ++platoons) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      // From 12 nets for one platoon to 30 for four, so that each platoon has several droplets and
      // the array stays well filled.
      const int nets = 6 * platoons + 6;
      // Seeds 1 to 3 go on along the next side, seed 4 along one side only.
      const int legs = seed <= 3 ? GEN_MAX_PLATOON_LEGS : 1;
      const PlantedShape shape = {48, 48, 100, nets, nets, 2, 4, 0, 0.25, 0.0, 0.0, platoons, legs};
      GenOptions o = planted_options(shape, seed);
      // Overrides the two subproblems that planted_options sets; the measurements below are for
      // one.
      o.subproblems = 1;
      const std::string label = std::to_string(platoons) + " platoons, seed " +
                                std::to_string(seed) + ", legs " + std::to_string(legs);
      std::vector<ReportSubproblem> plans;
      std::unique_ptr<Chip> chip = plant(o, &plans);
      ASSERT_EQ(plans.size(), 1u) << label;
      const Subproblem& p = chip->subproblems[1];
      // The paths of all nets in one flat list. of_three_pin grows in step with it and says at the
      // same index whether the droplet belongs to a three-pin net.
      std::vector<std::vector<Point>> paths;
      std::vector<bool> of_three_pin;
      for (int n = 0; n < p.num_nets; ++n) {
        three_pin += p.nets[n].num_pins == 3;
        for (const std::vector<Point>& path : plans[0].paths[n]) {
          paths.push_back(path);
          of_three_pin.push_back(p.nets[n].num_pins == 3);
        }
      }
      int moves = 0;
      for (size_t d = 0; d < paths.size(); ++d) {
        const std::vector<Point>& path = paths[d];
        int turns = 0;
        for (size_t t = 1; t < path.size(); ++t) {
          moves += path[t] != path[t - 1];
          // Step 1 has no move before it, and a step on which the droplet waits has no direction.
          if (t < 2 || path[t] == path[t - 1]) continue;
          // Goes back over waiting steps to the latest move before this one. Right, wait, up is
          // thus one turn and not a stop between two separate legs. Reaching 0 means the droplet
          // had not moved yet.
          size_t before = t - 1;
          while (before > 0 && path[before] == path[before - 1]) --before;
          if (before == 0) continue;
          // The directions of the two moves as differences of neighbouring cells; a turn is
          // counted when they differ.
          const Point a(path[before].x - path[before - 1].x, path[before].y - path[before - 1].y);
          const Point b(path[t].x - path[t - 1].x, path[t].y - path[t - 1].y);
          turns += a != b;
        }
        // On one leg, a merger turns to its partner once the platoon has arrived.
        EXPECT_LE(turns, of_three_pin[d] ? 1 : legs - 1) << label;
        int length = 0;
        for (size_t t = 1; t < path.size(); ++t) length += manhattan(path[t], path[t - 1]);
        // The way covered equals the distance between the two ends only if no step leads back, so
        // waiting is allowed but a detour is not.
        EXPECT_EQ(length, manhattan(path.front(), path.back())) << label;
        EXPECT_GE(length, 20) << label;
      }
      int most = 0;
      for (int t = 1; t <= o.time_constraint; ++t) {
        int moving = 0;
        // Each path can be read up to the time bound because the waste fraction is 0: none of them
        // ends early in the reservoir.
        for (const std::vector<Point>& path : paths) moving += path[t] != path[t - 1];
        most = std::max(most, moving);
      }
      // Three quarters in whole numbers: with 16 droplets at least 12 have to move in the busiest
      // step.
      EXPECT_GE(4 * most, 3 * static_cast<int>(paths.size())) << label;
      EXPECT_GE(moves, 20 * static_cast<int>(paths.size())) << label;
    }
  }
  EXPECT_GT(three_pin, 10);
}

TEST(RouterGenPlanted, SameSeedSameFileAndPlanOtherSeedOther) {
  GenOptions o = planted_options(kPlantedShapes[1], 5);
  std::vector<ReportSubproblem> plans;
  const std::string file = write_problem(*plant(o, &plans));
  const std::string plan = plans_to_report(plans);
  std::vector<ReportSubproblem> again;
  EXPECT_EQ(write_problem(*plant(o, &again)), file);
  EXPECT_EQ(plans_to_report(again), plan);
  // Without plans asked for, the same file.
  EXPECT_EQ(write_problem(*plant(o, nullptr)), file);
  o.seed = 6;
  EXPECT_NE(write_problem(*plant(o, &again)), file);
  // Platoons too.
  o = planted_options(kPlantedShapes[5], 5);
  const std::string platoons = write_problem(*plant(o, &plans));
  EXPECT_EQ(write_problem(*plant(o, &again)), platoons);
  EXPECT_EQ(plans_to_report(again), plans_to_report(plans));
  o.seed = 6;
  EXPECT_NE(write_problem(*plant(o, &again)), platoons);
  // A file that is not planted has no plans.
  GenOptions random;
  // Default options, so not planted. The vector still holds the plans of the call before, which
  // makes the check below show that it is emptied and not just left alone.
  random.seed = 5;
  plant(random, &again);
  EXPECT_TRUE(again.empty());
}

// The plans' report reads as the router's report of a run that solved every subproblem.
TEST(RouterGenPlanted, PlanReportReadsBackAsASolvedRun) {
  const GenOptions o = planted_options(kPlantedShapes[2], 3);
  std::vector<ReportSubproblem> plans;
  std::unique_ptr<Chip> chip = plant(o, &plans);
  // The report goes through its text form and the same reader that takes the router's reports,
  // with the chip given for reference.
  std::istringstream text(plans_to_report(plans));
  Report report;
  std::string error;
  ASSERT_TRUE(read_report(text, *chip, &report, &error)) << error;
  ASSERT_EQ(report.subproblems.size(), plans.size());
  for (size_t k = 0; k < plans.size(); ++k) {
    EXPECT_TRUE(report.subproblems[k].solved);
    EXPECT_EQ(report.subproblems[k].paths, plans[k].paths);
    // The paths are compared cell by cell, the steps only by their number.
    EXPECT_EQ(report.subproblems[k].steps.size(), plans[k].steps.size());
  }
  const std::vector<CheckResult> results = check_report(*chip, report, {});
  EXPECT_EQ(verdict_of(results), VERDICT_VALID) << results_to_text(results, report);
}

// ---- The command line ----

std::string tool(const char* name) {
  // Takes the directory of the router's binary, including the slash, since the tools are built
  // side by side. An empty name gives the directory itself. A path without a slash would give the
  // bare name.
  std::string router = ROUTER_BINARY;
  return router.substr(0, router.rfind('/') + 1) + name;
}

// Runs command with bash, standard error into a file of the scratch directory.
int run(const ScratchDir& dir, const std::string& command, std::string* out, std::string* err) {
  const std::string err_path = dir / "stderr";
  // The command stands between single quotes and must not contain one itself; double quotes and
  // dollar signs reach bash untouched. The redirection applies to bash as a whole, so the messages
  // of each program in the command end up in one file.
  const std::string script = "bash -c '" + command + "' 2>" + err_path;
  FILE* pipe = popen(script.c_str(), "r");
  // When no process could be started, out and err keep their old contents.
  if (pipe == nullptr) return -1;
  *out = slurp(pipe);
  // The output has been read to its end by now, so the child cannot be stuck on a full pipe. Only
  // after the wait is the file with standard error complete.
  const int status = pclose(pipe);
  *err = file_text(err_path);
  // A command ended by a signal has no exit status and gives -1, which none of the tests expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RouterGenCommand, OptionsReachTheGenerator) {
  ScratchDir dir;
  const std::string gen = tool("router-gen");
  std::string out, err;
  // Mixes the spellings on purpose: values after a space and after an equals sign, a range and a
  // single number, and a fraction without a leading zero.
  ASSERT_EQ(run(dir,
                gen + " --size 12x10 --time=30 --subproblems 2 --nets 3-5 --three-pin 0.5"
                      " --blocks 1 --waste 0.2 --wat 0,9 --seed=9 --three-pin-waste 0.5"
                      " --crowd .25 --walled-corners 1",
                &out, &err),
            0)
      << err;
  GenOptions o;
  o.width = 12;
  o.height = 10;
  o.time_constraint = 30;
  o.subproblems = 2;
  o.min_nets = 3;
  o.max_nets = 5;
  o.three_pin_fraction = 0.5;
  // A single number on the command line sets both ends of the range.
  o.min_blocks = o.max_blocks = 1;
  o.waste_fraction = 0.2;
  o.wat_given = true;
  o.wat = Point(0, 9);
  o.seed = 9;
  o.three_pin_waste_fraction = 0.5;
  o.crowd_fraction = 0.25;
  o.walled_corners = 1;
  EXPECT_EQ(out, write_problem(*generate(o)));

  // The defaults, a square size, a reservoir off the array without a waste fraction.
  ASSERT_EQ(run(dir, gen + " --size 9 --wat=-3,4", &out, &err), 0) << err;
  GenOptions d;
  d.width = d.height = 9;
  d.wat_given = true;
  d.wat = Point(-3, 4);
  // The command clears the waste fraction by itself when the reservoir is off the array and
  // --waste is not given. The library does not, so the options here have to say it.
  d.waste_fraction = 0;
  EXPECT_EQ(out, write_problem(*generate(d)));
  EXPECT_NE(out.find("WAT: -3 4\n"), std::string::npos);

  // A file, and "-" for standard output; the last of a repeated option counts.
  const std::string file = dir / "p.txt";
  ASSERT_EQ(run(dir, gen + " --seed 9 -o " + file, &out, &err), 0) << err;
  EXPECT_TRUE(out.empty());
  const std::string written = file_text(file);
  ASSERT_EQ(run(dir, gen + " --seed 9", &out, &err), 0);
  EXPECT_EQ(written, out);
  // Runs inside the scratch directory, so that a file wrongly named "-" would turn up where the
  // check below looks for it. Of the two seeds the later one has to win for the output to match.
  ASSERT_EQ(run(dir, "cd " + dir / "" + " && " + gen + " --seed 1 --seed 9 -o -", &out, &err), 0);
  EXPECT_EQ(written, out);
  EXPECT_EQ(file_text(dir / "-"), "<missing>") << "-o - wrote a file named '-'";
  ASSERT_EQ(run(dir, gen + " --seed 9 --output=" + file + ".2", &out, &err), 0) << err;
  EXPECT_EQ(file_text(file + ".2"), written);
}

// The planted options reach the generator, --walls 2 leaves no room for the default blocks,
// and router-check takes the plan file for a solved run of the problem file.
TEST(RouterGenCommand, PlantedFileAndPlanPassTheChecker) {
  ScratchDir dir;
  const std::string gen = tool("router-gen");
  const std::string problem = dir / "p.txt";
  const std::string plan = dir / "plan.txt";
  std::string out, err;
  ASSERT_EQ(run(dir,
                gen +
                    " --planted --size 24 --time 50 --subproblems 2 --nets 8 --three-pin 0.5"
                    " --waste 0.2 --walls 2 --late 0.4 --seed 4 -o " +
                    problem + " --plan " + plan,
                &out, &err),
            0)
      << err;
  GenOptions o;
  o.planted = true;
  o.width = o.height = 24;
  o.time_constraint = 50;
  o.subproblems = 2;
  o.min_nets = o.max_nets = 8;
  o.three_pin_fraction = 0.5;
  o.waste_fraction = 0.2;
  o.walls = 2;
  // The command line gives no --blocks: next to two walls, which take all 12 blocks, the command
  // has to lower its default to 0.
  o.min_blocks = o.max_blocks = 0;
  o.late_fraction = 0.4;
  o.seed = 4;
  std::vector<ReportSubproblem> plans;
  EXPECT_EQ(file_text(problem), write_problem(*plant(o, &plans)));
  // The plan file must match the library's report byte for byte, and the checker run below then
  // judges the two files together as a user would.
  EXPECT_EQ(file_text(plan), plans_to_report(plans));
  EXPECT_EQ(run(dir, tool("router-check") + " " + problem + " " + plan, &out, &err), 0)
      << out << err;
  // The plan on standard output.
  ASSERT_EQ(run(dir,
                gen +
                    " --planted --size 24 --time 50 --subproblems 2 --nets 8 --three-pin"
                    " 0.5 --waste 0.2 --walls 2 --late 0.4 --seed 4 -o " +
                    problem + " --plan -",
                &out, &err),
            0);
  // With the problem sent to a file, standard output has to carry the plan and nothing else.
  EXPECT_EQ(out, plans_to_report(plans));
  // --platoons: the reservoir is no net's target unless --waste says so, which it cannot.
  ASSERT_EQ(run(dir,
                gen +
                    " --planted --platoons 3 --size 30x26 --time 70 --nets 9 --three-pin 0.4"
                    " --blocks 1-2 --seed 2 -o " +
                    problem + " --plan " + plan,
                &out, &err),
            0)
      << err;
  // Starts again from the defaults, because the walls, the late fraction and the two subproblems
  // set above must not carry over.
  o = GenOptions();
  o.planted = true;
  o.platoons = 3;
  o.width = 30;
  o.height = 26;
  o.time_constraint = 70;
  o.min_nets = o.max_nets = 9;
  o.three_pin_fraction = 0.4;
  o.waste_fraction = 0;
  o.min_blocks = 1;
  o.max_blocks = 2;
  o.seed = 2;
  EXPECT_EQ(file_text(problem), write_problem(*plant(o, &plans)));
  EXPECT_EQ(file_text(plan), plans_to_report(plans));
  EXPECT_EQ(run(dir, tool("router-check") + " " + problem + " " + plan, &out, &err), 0)
      << out << err;
}

// bench/make_quality_files.sh rewrites the committed quality sets byte for byte: their solved
// fractions stay comparable from one measurement to the next, and the planted ones keep their
// plans.
TEST(RouterGenCommand, QualitySetsAreWhatTheirScriptWrites) {
  ScratchDir dir;
  const std::string source = ROUTER_SOURCE_DIR;
  // The directory of the built tools, with its slash at the end, handed to the script.
  const std::string build = tool("");
  std::string out, err;
  ASSERT_EQ(run(dir, "bash " + source + "/bench/make_quality_files.sh " + build + " " + dir / "q",
                &out, &err),
            0)
      << err;
  int files = 0;
  namespace fs = std::filesystem;
  // Goes through the committed sets and looks up each file among those just written, so one that
  // the script no longer writes shows up as a difference.
  for (const fs::directory_entry& set : fs::directory_iterator(source + "/bench/quality")) {
    for (const fs::directory_entry& file : fs::directory_iterator(set.path())) {
      const std::string name =
          set.path().filename().string() + "/" + file.path().filename().string();
      EXPECT_EQ(file_text(dir / ("q/" + name)), file_text(file.path().string())) << name;
      ++files;
    }
  }
  // The loop cannot see a file that the script writes beyond the committed ones. The number in the
  // script's closing message is compared for that.
  EXPECT_NE(err.find("make_quality_files: " + std::to_string(files) + " files"), std::string::npos)
      << err;
}

TEST(RouterGenCommand, UsageErrorsNameTheValueWithStatusTwo) {
  ScratchDir dir;
  const std::string gen = tool("router-gen");
  // The arguments pass through bash, so a pair of double quotes arrives as an empty argument.
  // 2147483648 and 9223372036854775808 each lie one above the largest signed 32-bit and 64-bit
  // integer, where a careless conversion would wrap around.
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--size 16x", "--size expects WxH with W and H from 1 to 48, got 16x"},
      {"--size 8y8", "--size expects WxH with W and H from 1 to 48, got 8y8"},
      {"--size 49x8", "--size expects WxH with W and H from 1 to 48, got 49x8"},
      {"--size=", "--size expects a value"},
      {"--time 101", "--time expects a whole number from 2 to 100, got 101"},
      {"--time", "--time expects a value"},
      {"--subproblems -1", "--subproblems expects a whole number from 0 to 100, got -1"},
      {"--nets 3-x", "--nets expects N or MIN-MAX with MIN <= MAX from 0 to 48, got 3-x"},
      {"--nets 49", "--nets expects N or MIN-MAX with MIN <= MAX from 0 to 48, got 49"},
      {"--nets 5-4", "--nets expects N or MIN-MAX with MIN <= MAX from 0 to 48, got 5-4"},
      {"--blocks 13", "--blocks expects N or MIN-MAX with MIN <= MAX from 0 to 12, got 13"},
      {"--three-pin 2", "--three-pin expects a fraction from 0 to 1, got 2"},
      {"--waste nan", "--waste expects a fraction from 0 to 1, got nan"},
      {"--three-pin-waste 0x1", "--three-pin-waste expects a fraction from 0 to 1, got 0x1"},
      {"--crowd 0.5.", "--crowd expects a fraction from 0 to 1, got 0.5."},
      {"--walled-corners 5", "--walled-corners expects a whole number from 0 to 4, got 5"},
      {"--wat 3", "--wat expects X,Y with whole numbers X and Y, got 3"},
      {"--wat 1,2147483648", "--wat expects X,Y with whole numbers X and Y, got 1,2147483648"},
      {"--seed -1", "--seed expects a whole number from 0 to 9223372036854775807, got -1"},
      {"--seed 9223372036854775808",
       "--seed expects a whole number from 0 to 9223372036854775807, got 9223372036854775808"},
      {"-o \"\"", "-o expects a file name or -, got nothing"},
      {"--frobnicate 1", "unknown option --frobnicate"},
      {"stray", "unexpected operand stray"},
      {"--wat 20,0 --waste 0.1",
       "no net can end on the waste reservoir (20,0) off the array: the waste fractions must be 0"},
      {"--size 9x20 --walled-corners 1",
       "walled corners need an array of at least 10x10, got 9x20"},
      {"--walled-corners 4 --blocks 5",
       "4 walled corners take 8 blocks, which leaves room for at most 4 more, not 5"},
      {"--planted --walls 3", "--walls expects a whole number from 0 to 2, got 3"},
      {"--planted --late 1.5", "--late expects a fraction from 0 to 1, got 1.5"},
      {"--walls 1", "--walls and --late need --planted"},
      {"--late 0.5", "--walls and --late need --planted"},
      {"--plan p.txt", "--plan needs --planted"},
      {"--planted --plan \"\"", "--plan expects a file name or -, got nothing"},
      {"--planted --plan -", "--plan and -o cannot both be standard output"},
      {"--planted --crowd 0.5",
       "--planted does not go with --walled-corners, --crowd or --three-pin-waste"},
      {"--planted --walls 1 --size 15x20", "walls need an array of at least 16x16, got 15x20"},
      {"--planted --walls 2 --blocks 1",
       "2 walls take 12 blocks, which leaves room for at most 0 more, not 1"},
      {"--planted --platoons 5", "--platoons expects a whole number from 0 to 4, got 5"},
      {"--platoons 2", "--platoons needs --planted"},
      {"--planted --platoons 2 --platoon-legs 0",
       "--platoon-legs expects a whole number from 1 to 2, got 0"},
      {"--planted --platoon-legs 2", "--platoon-legs needs --platoons"},
      {"--planted --platoons 2 --walls 1",
       "--platoons does not go with --walls, --late or --waste"},
      {"--planted --platoons 2 --waste 0.1",
       "--platoons does not go with --walls, --late or --waste"},
      {"--planted --platoons 2 --blocks 12",
       "the platoons' block leaves room for at most 11 more blocks, not 12"},
  };
  for (const auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(run(dir, gen + " " + c.args, &out, &err), 2) << c.args;
    // A usage error must leave standard output empty, since a script may be sending it to a
    // problem file.
    EXPECT_TRUE(out.empty()) << c.args;
    // The whole of standard error is compared, so neither a second message nor a missing line
    // break gets through.
    EXPECT_EQ(err, std::string("router-gen: ") + c.message + "\n") << c.args;
  }
}

TEST(RouterGenCommand, NetsThatDoNotFitGiveStatusOne) {
  ScratchDir dir;
  std::string out, err;
  // Each option is within its limits, so this is not a usage error with status 2: only the attempt
  // to place the nets shows that they do not fit.
  EXPECT_EQ(run(dir, tool("router-gen") + " --size 8x8 --nets 12 -o " + dir / "p.txt", &out, &err),
            1);
  EXPECT_EQ(err,
            "router-gen: cannot place 12 to 12 nets per subproblem on a 8x8 array with T = 40 "
            "(subproblem 1); use fewer nets, fewer blocks or a larger array\n");
  EXPECT_EQ(file_text(dir / "p.txt"), "<missing>") << "nothing is written";
  // The same distinction for platoons, whose message suggests other ways out, such as more
  // platoons.
  EXPECT_EQ(
      run(dir, tool("router-gen") + " --planted --platoons 2 --size 16x16 --nets 3", &out, &err),
      1);
  EXPECT_EQ(err,
            "router-gen: cannot place 3 nets in 2 platoons on a 16x16 array (subproblem 1); use "
            "fewer nets or three-pin nets, more platoons or a larger array\n");
}

TEST(RouterGenCommand, HelpAndVersion) {
  ScratchDir dir;
  const std::string gen = tool("router-gen");
  std::string out, err;
  ASSERT_EQ(run(dir, gen + " --help", &out, &err), 0);
  EXPECT_TRUE(err.empty()) << err;
  // Looks for each word on its own, so the help may be laid out and worded anew as long as no
  // option goes missing.
  for (const char* word :
       {"Usage: router-gen", "--size",           "--time",    "--subproblems", "--nets",
        "--three-pin",       "--blocks",         "--waste",   "--wat",         "--three-pin-waste",
        "--crowd",           "--walled-corners", "--planted", "--walls",       "--late",
        "--platoons",        "--platoon-legs",   "--plan",    "--seed",        "-o,--output",
        "Exit status"}) {
    EXPECT_NE(out.find(word), std::string::npos) << word;
  }
  std::string short_help;
  ASSERT_EQ(run(dir, gen + " -h", &short_help, &err), 0);
  EXPECT_EQ(short_help, out);
  ASSERT_EQ(run(dir, gen + " --version", &out, &err), 0);
  EXPECT_EQ(out, std::string("router-gen ") + ROUTER_VERSION + "\n" + ROUTER_LICENSE + "\n");
}

// A file that did not reach its reader is a failure, on standard output as in a file.
TEST(RouterGenCommand, FailedWritesAreNoticed) {
  ScratchDir dir;
  const std::string gen = tool("router-gen");
  // The device /dev/full takes no data and reports a full disk. In the pipe case the shell would
  // return the status of true, so the command passes on the generator's own status from
  // PIPESTATUS. The double quotes and the dollar sign reach bash because run puts the command
  // between single quotes.
  const struct {
    const char* what;
    std::string command;
    const char* message;
  } cases[] = {
      {"standard output full", gen + " > /dev/full",
       "router-gen: write error on standard output: No space left on device\n"},
      {"standard output closed", gen + " >&-", "router-gen: write error on standard output"},
      {"reader gone, SIGPIPE ignored",
       // Far more than a pipe holds, to a reader that reads nothing.
       "trap \"\" PIPE; " + gen +
           " --size 48 --time 100 --nets 30 --subproblems 100 | true; "
           "exit ${PIPESTATUS[0]}",
       "router-gen: write error on standard output: Broken pipe\n"},
      {"file on a full device", gen + " -o /dev/full",
       "router-gen: writing '/dev/full' failed: No space left on device\n"},
      {"file that cannot be opened", gen + " -o " + dir / "no/such/dir.txt",
       "router-gen: cannot open '"},
      {"help to a full standard output", gen + " --help > /dev/full",
       "router-gen: write error on standard output: No space left on device\n"},
  };
  for (const auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(run(dir, c.command, &out, &err), 1) << c.what;
    // Searching backwards from position 0 finds the message only at the very start of the text.
    // Some cases give just the beginning, because what follows contains a path or the system's own
    // wording.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << c.what << ": " << err;
    // Exactly one line break means one message: the failure must not be reported twice, for
    // example once on writing and again on closing.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
  }
}

}  // namespace
