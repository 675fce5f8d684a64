// Search nodes: their removal order, weight, diagnostic line, and the queue's node pool.
#include "GridPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Router.h"

namespace {

// Creation numbers for the nodes of one test, in the order the nodes are made.
int next_id = 0;

class GridPointTest : public ::testing::Test {
 protected:
  void SetUp() override { next_id = 0; }
};

// A node with its weight forced, so that ties can be set up to the last bit. Not pooled yet:
// a node must enter a pool once, or free() would delete it twice.
GridPoint* node_with(double weight, int mht, int t) {
  GridPoint* n = new GridPoint(Point(0, 0), nullptr, t, 0, 0.0, mht, next_id++);
  n->weight = weight;
  return n;
}

std::string to_text(const GridPoint& n) {
  std::ostringstream os;
  os << n;
  return os.str();
}

TEST_F(GridPointTest, RemovalOrderBreaksTiesByMhtThenLaterTimeThenOlderId) {
  struct Case {
    const char* name;
    double weight_a;
    int mht_a;
    int t_a;
    double weight_b;
    int mht_b;
    int t_b;
    bool a_first;  // a is created before b, so it is the older node
  };
  const Case cases[] = {
      {"5e-10 heavier but nearer: weights equal, mht decides", 30.0 + 5e-10, 3, 5, 30.0, 4, 5,
       true},
      {"5e-10 lighter but farther: weights equal, mht decides", 30.0 - 5e-10, 5, 5, 30.0, 4, 5,
       false},
      {"2e-9 heavier and nearer: weight decides", 30.0 + 2e-9, 3, 5, 30.0, 4, 5, false},
      {"2e-9 lighter and farther: weight decides", 30.0 - 2e-9, 5, 5, 30.0, 4, 5, true},
      {"equal weight, nearer wins", 12.0, 1, 3, 12.0, 2, 9, true},
      {"equal weight and mht, t 7 before t 6", 12.0, 2, 6, 12.0, 2, 7, false},
      {"within 5e-10 and equal mht, the later t wins", 12.0 + 5e-10, 2, 7, 12.0, 2, 6, true},
      {"equal in all but id, the older wins", 12.0, 2, 6, 12.0, 2, 6, true},
      {"within 5e-10, equal mht and t, the older wins", 12.0 + 5e-10, 2, 6, 12.0, 2, 6, true},
      {"plainly lighter wins even if farther and earlier", 11.0, 9, 0, 12.0, 0, 50, true},
  };
  const GridPoint::GPpointerCmp lower_priority;
  GridHeap pool;
  for (const Case& c : cases) {
    GridPoint* a = node_with(c.weight_a, c.mht_a, c.t_a);
    GridPoint* b = node_with(c.weight_b, c.mht_b, c.t_b);
    pool.store(a);
    pool.store(b);
    ASSERT_LT(a->id, b->id) << c.name;
    // Distinct nodes never compare equal: exactly one ranks below the other.
    EXPECT_EQ(lower_priority(b, a), c.a_first) << c.name;
    EXPECT_EQ(lower_priority(a, b), !c.a_first) << c.name;
    for (int b_pushed_first = 0; b_pushed_first < 2; ++b_pushed_first) {
      GridPoint* older = node_with(c.weight_a, c.mht_a, c.t_a);
      GridPoint* younger = node_with(c.weight_b, c.mht_b, c.t_b);
      GridHeap queue;
      if (b_pushed_first) {
        queue.push(younger);
        queue.push(older);
      } else {
        queue.push(older);
        queue.push(younger);
      }
      EXPECT_EQ(queue.top(), c.a_first ? older : younger)
          << c.name << ", b pushed first " << b_pushed_first;
    }
  }
}

TEST_F(GridPointTest, ConstructionKeepsTheNumberAndComputesWeight) {
  GridPoint first(Point(1, 1), nullptr, 3, 3, 20.0, 4, 41);
  GridPoint second(Point(1, 2), &first, 0, 0, 0.0, 0, 42);
  EXPECT_EQ(first.id, 41);
  EXPECT_EQ(second.id, 42);
  // The worked example of the cost model: 3 steps, 3 moves, two fresh cells, 4 from the target.
  EXPECT_DOUBLE_EQ(first.weight, 30.0);
  EXPECT_EQ(second.parent, &first);

  struct Case {
    const char* name;
    int t;
    int steps;
    double cost;
    int mht;
    double weight;
  };
  const Case cases[] = {
      {"all zero", 0, 0, 0.0, 0, 0.0},
      {"waiting only", 5, 0, 0.0, 2, 7.0},
      {"fractional cost kept", 2, 1, 0.25, 3, 6.25},
      {"large", 100, 94, 940.0, 94, 1228.0},
  };
  for (const Case& c : cases) {
    GridPoint n(Point(0, 0), nullptr, c.t, c.steps, c.cost, c.mht, next_id++);
    EXPECT_DOUBLE_EQ(n.weight, c.weight) << c.name;
  }

  // The search sets a source's mht after construction and keeps its weight; updateWeight then
  // brings the weight in line with the fields.
  GridPoint source(Point(0, 0), nullptr, 0, 0, 0.0, 0, next_id++);
  source.mht = 9;
  EXPECT_DOUBLE_EQ(source.weight, 0.0);
  source.updateWeight();
  EXPECT_DOUBLE_EQ(source.weight, 9.0);
  source.t = 2;
  source.steps = 1;
  source.cost = 10.0;
  source.updateWeight();
  EXPECT_DOUBLE_EQ(source.weight, 22.0);
}

TEST_F(GridPointTest, DiagnosticLineFormat) {
  GridPoint source(Point(0, 0), nullptr, 0, 0, 0.0, 7, next_id++);
  source.weight = 0.0;  // as the search leaves a source
  GridPoint moved(Point(2, 5), &source, 3, 3, 20.0, 4, next_id++);
  GridPoint wide(Point(47, 13), &moved, 12, 123, 10.5, 123, next_id++);

  EXPECT_EQ(to_text(source), "t=0  at (0,0),\tw=7   +0   +0   +0   =0  , par=NULL");
  EXPECT_EQ(to_text(moved), "t=3  at (2,5),\tw=4   +3   +3   +20  =30 , par=(0,0)");
  // Fields wider than their width are not cut.
  EXPECT_EQ(to_text(wide), "t=12 at (47,13),\tw=123 +12  +123 +10.5 =268.5, par=(2,5)");

  // The stream is left adjusted afterwards.
  std::ostringstream os;
  os << source << "|" << std::setw(4) << 7 << "|";
  EXPECT_EQ(os.str(), "t=0  at (0,0),\tw=7   +0   +0   +0   =0  , par=NULL|7   |");
}

TEST_F(GridPointTest, OutputHeapPrintsArrayOrder) {
  std::unique_ptr<Router> router(new Router());
  GridHeap queue;
  GridPoint* worst = new GridPoint(Point(1, 0), nullptr, 1, 1, 10.0, 5, next_id++);
  GridPoint* best = new GridPoint(Point(0, 1), worst, 1, 0, 0.0, 2, next_id++);
  queue.push(worst);
  queue.push(best);  // sifts up: the container holds best, worst
  testing::internal::CaptureStdout();
  router->output_heap(queue);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "0:t=1  at (0,1),\tw=2   +1   +0   +0   =3  , par=(1,0)\n"
            "1:t=1  at (1,0),\tw=5   +1   +1   +10  =17 , par=NULL\n");
  EXPECT_EQ(queue.size(), 2);  // printing does not consume
}

TEST_F(GridPointTest, HeapPopsInRemovalOrder) {
  // Weights with many exact and near ties, pushed in a scrambled order.
  std::vector<GridPoint*> nodes;
  for (int i = 0; i < 60; ++i) {
    const int t = (i * 7) % 5;
    const int mht = (i * 11) % 4;
    const double near_tie = (i % 3 == 0) ? 4e-10 : 0.0;
    GridPoint* n = new GridPoint(Point(i % 48, i / 48), nullptr, t, 0, 0.0, mht, next_id++);
    n->weight = static_cast<double>((i * 13) % 6) + near_tie;
    nodes.push_back(n);
  }
  std::vector<GridPoint*> scrambled = nodes;
  std::reverse(scrambled.begin(), scrambled.begin() + 30);
  std::rotate(scrambled.begin(), scrambled.begin() + 17, scrambled.end());

  GridHeap queue;
  EXPECT_TRUE(queue.empty());
  for (size_t i = 0; i < scrambled.size(); ++i) {
    queue.push(scrambled[i]);
    EXPECT_EQ(queue.size(), static_cast<int>(i + 1));
  }
  std::vector<GridPoint*> popped;
  while (!queue.empty()) {
    popped.push_back(queue.top());
    queue.pop();
  }
  ASSERT_EQ(popped.size(), nodes.size());
  for (size_t i = 1; i < popped.size(); ++i) {
    const GridPoint* a = popped[i - 1];
    const GridPoint* b = popped[i];
    const bool in_order = std::abs(a->weight - b->weight) > 1e-9 ? a->weight < b->weight
                          : a->mht != b->mht                     ? a->mht < b->mht
                          : a->t != b->t                         ? a->t > b->t
                                                                 : a->id < b->id;
    EXPECT_TRUE(in_order) << "position " << i << ": " << *a << " came before " << *b;
  }
  EXPECT_EQ(queue.size(), 0);
}

TEST_F(GridPointTest, ArrayOrderIsThatOfTheStandardHeapAlgorithms) {
  // output_heap shows the array order, so it must be the standard push/pop order, step for
  // step, under every mix of pushes and pops, with near-tied and with very large weights.
  const GridPoint::GPpointerCmp cmp;
  GridHeap queue;
  std::vector<GridPoint*> reference;
  unsigned state = 12345;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fff;
  };
  for (int round = 0; round < 3000; ++round) {
    const bool do_push = reference.empty() || next() % 3 != 0;
    if (do_push) {
      const int t = next() % 6;
      GridPoint* n =
          new GridPoint(Point(next() % 48, next() % 48), nullptr, t, 0, 0.0, 0, next_id++);
      n->mht = next() % 4;
      n->weight = static_cast<double>(next() % 5) + (next() % 2 ? 5e-10 : 0.0);
      // Now and then a weight at the top of the range a search can produce and beyond.
      if (next() % 8 == 0) n->weight = 8190.0 + next() % 4;
      queue.push(n);
      reference.push_back(n);
      std::push_heap(reference.begin(), reference.end(), cmp);
    } else {
      ASSERT_EQ(queue.top(), reference.front()) << "round " << round;
      queue.pop();
      std::pop_heap(reference.begin(), reference.end(), cmp);
      reference.pop_back();
    }
    ASSERT_EQ(queue.c, reference) << "round " << round << (do_push ? " push" : " pop");
  }
  while (!reference.empty()) {
    ASSERT_EQ(queue.top(), reference.front());
    queue.pop();
    std::pop_heap(reference.begin(), reference.end(), cmp);
    reference.pop_back();
    ASSERT_EQ(queue.c, reference) << "draining, " << reference.size() << " left";
  }
  EXPECT_TRUE(queue.empty());
}

TEST_F(GridPointTest, PoolKeepsPoppedNodesUntilFree) {
  GridHeap queue;
  GridPoint* a = new GridPoint(Point(1, 1), nullptr, 0, 0, 0.0, 2, next_id++);
  GridPoint* b = new GridPoint(Point(2, 1), a, 1, 1, 10.0, 1, next_id++);
  GridPoint* c = new GridPoint(Point(3, 1), b, 2, 2, 20.0, 0, next_id++);
  queue.push(c);
  queue.push(a);
  queue.push(b);
  ASSERT_EQ(queue.resource, (std::vector<GridPoint*>{c, a, b}));  // push order

  queue.pop();
  queue.pop();
  EXPECT_EQ(queue.size(), 1);
  EXPECT_EQ(queue.resource.size(), 3u);  // popping does not release
  // A popped node's parent chain is still readable.
  EXPECT_EQ(c->parent->parent->pt, Point(1, 1));

  // Each queue has a pool of its own.
  GridHeap other;
  GridPoint* d = new GridPoint(Point(4, 1), nullptr, 0, 0, 0.0, 0, next_id++);
  other.push(d);
  EXPECT_EQ(queue.resource.size(), 3u);
  EXPECT_EQ(other.resource, (std::vector<GridPoint*>{d}));

  queue.free();
  EXPECT_TRUE(queue.resource.empty());
  EXPECT_EQ(queue.size(), 1);  // free leaves the container alone (it now dangles)
  EXPECT_EQ(other.resource.size(), 1u);
  queue.c.clear();
}

TEST_F(GridPointTest, FreeOnEmptyPoolIsANoOp) {
  GridHeap queue;
  ASSERT_TRUE(queue.resource.empty());
  queue.free();
  queue.free();
  EXPECT_TRUE(queue.resource.empty());
  // The pool still works afterwards; the destructor frees what is left.
  queue.push(new GridPoint(Point(0, 0), nullptr, 0, 0, 0.0, 0, next_id++));
  EXPECT_EQ(queue.resource.size(), 1u);
}

}  // namespace
