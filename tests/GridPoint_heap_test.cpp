// The queue sifts by copied keys; its array order and removal order must stay those of
// std::push_heap / std::pop_heap over the node pointers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "GridPoint.h"

namespace {

TEST(GridHeapOrder, ArrayOrderMatchesStdHeapOverRandomSequences) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    GridPoint::counter = 0;
    GridHeap queue;
    std::vector<GridPoint*> reference;
    const GridPoint::GPpointerCmp cmp;
    for (int op = 0; op < 3000; ++op) {
      if (queue.empty() || rng() % 3 != 0) {
        // Few distinct values, so that every tie-break is exercised.
        GridPoint* node = new GridPoint(Point(rng() % 5, rng() % 5), nullptr, rng() % 4, rng() % 3,
                                        10.0 * (rng() % 2), rng() % 3);
        if (rng() % 4 == 0) node->weight += 5e-10;
        queue.push(node);
        reference.push_back(node);
        std::push_heap(reference.begin(), reference.end(), cmp);
      } else {
        ASSERT_EQ(queue.top(), reference.front()) << "round " << round << " op " << op;
        queue.pop();
        std::pop_heap(reference.begin(), reference.end(), cmp);
        reference.pop_back();
      }
      ASSERT_EQ(queue.c, reference) << "round " << round << " op " << op;
    }
    GridHeap::free();
  }
}

}  // namespace
