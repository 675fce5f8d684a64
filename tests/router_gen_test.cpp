// The problem generator: reproducible from its seed, every instance obeys the sensibility rules,
// the text is read back by the project's reader unchanged, and impossible or bad options are
// refused with a reason.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gen.h"
#include "parser.h"

namespace {

bool in_block(const Subproblem& p, const Point& q) {
  for (int b = 0; b < p.num_blocks; ++b) {
    if (pt_in_rect(p.blocks[b], q)) return true;
  }
  return false;
}

std::unique_ptr<Chip> generate(const GenOptions& o) {
  std::unique_ptr<Chip> chip(new Chip());
  std::string error;
  EXPECT_TRUE(generate_chip(o, chip.get(), &error)) << error;
  return chip;
}

// Every rule the generator promises, checked from the records alone.
void expect_sensible(const Chip& chip, const GenOptions& o, const std::string& label) {
  const Point wat = chip.wat;
  ASSERT_EQ(chip.num_subproblems, o.subproblems) << label;
  for (int k = 1; k <= chip.num_subproblems; ++k) {
    const Subproblem& p = chip.subproblems[k];
    const std::string where = label + " subproblem " + std::to_string(k);
    EXPECT_GE(p.num_nets, o.min_nets) << where;
    EXPECT_LE(p.num_nets, o.max_nets) << where;
    EXPECT_GE(p.num_blocks, o.min_blocks) << where;
    EXPECT_LE(p.num_blocks, o.max_blocks) << where;
    EXPECT_FALSE(in_block(p, wat)) << where;
    for (int b = 0; b < p.num_blocks; ++b) {
      const Block& r = p.blocks[b];
      EXPECT_TRUE(0 <= r.ll.x && r.ll.x <= r.ur.x && r.ur.x < chip.width) << where;
      EXPECT_TRUE(0 <= r.ll.y && r.ll.y <= r.ur.y && r.ur.y < chip.height) << where;
    }
    std::vector<Point> sources, targets;
    for (int n = 0; n < p.num_nets; ++n) {
      const Net& net = p.nets[n];
      const std::string which = where + " net " + std::to_string(n);
      ASSERT_TRUE(net.num_pins == 2 || net.num_pins == 3) << which;
      const Point target = net.pins[net.num_pins - 1].pt;
      if (net.num_pins == 3) {
        EXPECT_NE(target, wat) << which << ": three-pin net to the reservoir";
      }
      for (int i = 0; i < net.num_pins; ++i) {
        const Point q = net.pins[i].pt;
        EXPECT_TRUE(0 <= q.x && q.x < chip.width && 0 <= q.y && q.y < chip.height) << which;
        EXPECT_FALSE(in_block(p, q)) << which << " pin " << i;
        if (q != wat) {
          EXPECT_GE(chebyshev(q, wat), GEN_PIN_SPACING) << which << " pin " << i;
        }
      }
      for (int i = 0; i + 1 < net.num_pins; ++i) {
        const Point src = net.pins[i].pt;
        EXPECT_NE(src, target) << which;
        for (const Point& other : sources) {
          EXPECT_GE(chebyshev(src, other), GEN_PIN_SPACING) << which << " source " << i;
        }
        const int length = shortest_path_length(chip, p, src, target);
        EXPECT_GE(length, 1) << which;
        EXPECT_LE(length, chip.time_constraint - 2) << which;
      }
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
  const std::string a = chip_to_text(*generate(o));
  EXPECT_EQ(a, chip_to_text(*generate(o)));
  o.seed = 43;
  EXPECT_NE(a, chip_to_text(*generate(o)));
}

TEST(RouterGen, EveryInstanceIsSensible) {
  struct Shape {
    int width, height, T, min_nets, max_nets, min_blocks, max_blocks;
    double three, waste;
  };
  const std::vector<Shape> shapes = {
      {8, 8, 20, 1, 4, 0, 2, 0.3, 0.3},    {12, 12, 30, 4, 8, 1, 3, 0.4, 0.3},
      {24, 24, 60, 8, 12, 2, 6, 0.3, 0.2}, {16, 8, 24, 2, 6, 0, 4, 1.0, 0.0},
      {10, 10, 12, 2, 5, 3, 3, 0.0, 1.0},  {48, 48, 100, 20, 30, 12, 12, 0.5, 0.1},
  };
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Shape& s = shapes[i];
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
  o.three_pin_fraction = 1.0;
  std::unique_ptr<Chip> chip = generate(o);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(chip->subproblems[1].nets[n].num_pins, 3);
  o.three_pin_fraction = 0.0;
  o.waste_fraction = 1.0;
  chip = generate(o);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(chip->subproblems[1].nets[n].num_pins, 2);
    EXPECT_EQ(chip->subproblems[1].nets[n].pins[1].pt, chip->wat);
  }
}

TEST(RouterGen, TextReadsBackUnchanged) {
  GenOptions o;
  o.subproblems = 4;
  o.max_blocks = 4;
  o.three_pin_fraction = 0.5;
  o.waste_fraction = 0.3;
  o.wat_given = true;
  o.wat = Point(0, 15);
  o.seed = 7;
  std::unique_ptr<Chip> chip = generate(o);
  const std::string text = chip_to_text(*chip);
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ASSERT_NE(file, nullptr);
  std::unique_ptr<Chip> back(new Chip());
  parse(file, back.get());
  fclose(file);
  EXPECT_EQ(chip_to_text(*back), text);
  EXPECT_EQ(back->wat, Point(0, 15));
}

TEST(RouterGen, ShortestPathGoesAroundBlocks) {
  std::unique_ptr<Chip> chip(new Chip());
  chip->width = 5;
  chip->height = 5;
  Subproblem p;
  p.num_blocks = 1;
  p.blocks[0].ll = Point(2, 0);
  p.blocks[0].ur = Point(2, 3);  // a wall in column 2 open only at y = 4
  EXPECT_EQ(shortest_path_length(*chip, p, Point(0, 0), Point(4, 0)), 12);
  EXPECT_EQ(shortest_path_length(*chip, p, Point(0, 0), Point(0, 0)), 0);
  p.blocks[0].ur = Point(2, 4);  // closed
  EXPECT_EQ(shortest_path_length(*chip, p, Point(0, 0), Point(4, 0)), -1);
  EXPECT_EQ(shortest_path_length(*chip, p, Point(0, 0), Point(5, 0)), -1);
}

TEST(RouterGen, RefusesBadOrImpossibleOptions) {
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
      {"reservoir outside",
       [](GenOptions* o) {
         o->wat_given = true;
         o->wat = Point(16, 0);
       },
       "outside the array"},
      {"more sources than fit",
       [](GenOptions* o) {
         o->width = o->height = 8;
         o->min_nets = o->max_nets = 12;
       },
       "cannot place"},
      {"time too short to reach",
       [](GenOptions* o) {
         o->width = o->height = 40;
         o->time_constraint = 3;
         o->min_nets = o->max_nets = 20;
       },
       "cannot place"},
  };
  for (const Case& c : cases) {
    GenOptions o;
    c.set(&o);
    std::unique_ptr<Chip> chip(new Chip());
    std::string error;
    EXPECT_FALSE(generate_chip(o, chip.get(), &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
  }
}

// ---- The command line ----

std::string tool(const char* name) {
  std::string router = ROUTER_BINARY;
  return router.substr(0, router.rfind('/') + 1) + name;
}

int run(const std::string& command, std::string* out, std::string* err) {
  // ctest runs the cases of this file in parallel processes: each needs a file of its own.
  const std::string err_path =
      testing::TempDir() + "router_gen_test_stderr_" + std::to_string(getpid());
  FILE* pipe = popen((command + " 2>" + err_path).c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[4096];
  size_t n;
  out->clear();
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out->append(buf, n);
  const int status = pclose(pipe);
  err->clear();
  if (FILE* e = fopen(err_path.c_str(), "r")) {
    while ((n = fread(buf, 1, sizeof(buf), e)) > 0) err->append(buf, n);
    fclose(e);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RouterGenCommand, OptionsReachTheGenerator) {
  const std::string gen = tool("router-gen");
  std::string out, err;
  ASSERT_EQ(run(gen + " --size 12x10 --time 30 --subproblems 2 --nets 3-5 --three-pin 0.5"
                      " --blocks 1 --waste 0.2 --wat 0,9 --seed 9",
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
  o.min_blocks = o.max_blocks = 1;
  o.waste_fraction = 0.2;
  o.wat_given = true;
  o.wat = Point(0, 9);
  o.seed = 9;
  EXPECT_EQ(out, chip_to_text(*generate(o)));

  const std::string file =
      testing::TempDir() + "router_gen_test_out_" + std::to_string(getpid()) + ".txt";
  ASSERT_EQ(run(gen + " --seed 9 -o " + file, &out, &err), 0) << err;
  EXPECT_TRUE(out.empty());
  std::string again;
  ASSERT_EQ(run("cat " + file, &again, &err), 0);
  ASSERT_EQ(run(gen + " --seed 9", &out, &err), 0);
  EXPECT_EQ(again, out);
}

TEST(RouterGenCommand, BadOptionsGiveOneLineAndStatusOne) {
  const std::string gen = tool("router-gen");
  for (const char* args :
       {"--size 8y8", "--size 49x8", "--nets 3-x", "--three-pin 2", "--seed -1", "--wat 3",
        "--frobnicate 1", "--time", "stray", "--size 8x8 --nets 12"}) {
    std::string out, err;
    EXPECT_EQ(run(gen + " " + args, &out, &err), 1) << args;
    EXPECT_TRUE(out.empty()) << args;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << args << ": " << err;
    EXPECT_EQ(err.find("router-gen: "), 0u) << args << ": " << err;
  }
}

}  // namespace
