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
    int next_id = 0;
    GridHeap queue;
    std::vector<GridPoint*> reference;
    const GridPoint::GPpointerCmp cmp;
    for (int op = 0; op < 3000; ++op) {
      if (queue.empty() || rng() % 3 != 0) {
        // Few distinct values, so that every tie-break is exercised.
        GridPoint* node = new GridPoint(Point(rng() % 5, rng() % 5), nullptr, rng() % 4, rng() % 3,
                                        10.0 * (rng() % 2), rng() % 3, next_id++);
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
  }
}

}  // namespace

namespace {

// The search's queue removes in the order of a binary heap over the same keys, for any
// sequence in which every push is heavier than the entry last removed (a successor weighs at
// least one more than its parent), with ties in weight, mht and t left to the ids.
TEST(SearchQueueOrder, RemovesAsTheHeapDoesWhenPushesAreHeavier) {
  std::mt19937 rng(11);
  SearchQueue queue;
  for (int round = 0; round < 30; ++round) {
    queue.clear();
    std::vector<QueueEntry> reference;
    auto later = [](const QueueEntry& a, const QueueEntry& b) { return a.key > b.key; };
    int id = 0;
    int floor = 0;  // weight of the entry last removed
    auto push = [&](int weight) {
      const QueueEntry e{QueueEntry::pack(weight, rng() % 4, rng() % 5, id),
                         static_cast<uint32_t>(id)};
      ++id;
      queue.push(e);
      reference.push_back(e);
      std::push_heap(reference.begin(), reference.end(), later);
    };
    push(0);
    // Few weights, mhts and steps, and buckets both below and above the counting sort's
    // threshold, so that every tie-break and both sorts are exercised.
    const int width = round % 2 == 0 ? 3 : 200;
    for (int op = 0; op < 4000 && !reference.empty(); ++op) {
      if (rng() % 3 != 0) {
        push(floor + 1 + static_cast<int>(rng() % width) % 14);
        continue;
      }
      ASSERT_EQ(queue.size(), static_cast<int>(reference.size()));
      const QueueEntry got = queue.pop();
      std::pop_heap(reference.begin(), reference.end(), later);
      ASSERT_EQ(got.key, reference.back().key) << "round " << round << " op " << op;
      ASSERT_EQ(got.ref, reference.back().ref);
      floor = got.weight();
      reference.pop_back();
    }
    while (!reference.empty()) {
      const QueueEntry got = queue.pop();
      std::pop_heap(reference.begin(), reference.end(), later);
      ASSERT_EQ(got.key, reference.back().key) << "round " << round << " draining";
      reference.pop_back();
    }
    EXPECT_TRUE(queue.empty());
  }
}

TEST(SearchQueueOrder, PackedKeyOrderIsThatOfTheNodeComparison) {
  // weight, mht, t, id of pairs in every tie-break position.
  struct Case {
    int a[4];
    int b[4];
  };
  const Case cases[] = {
      {{5, 9, 0, 7}, {6, 0, 9, 0}},  // lighter first, whatever follows
      {{5, 2, 3, 7}, {5, 3, 9, 0}},  // then nearer the destination
      {{5, 2, 4, 7}, {5, 2, 3, 0}},  // then the later step
      {{5, 2, 4, 6}, {5, 2, 4, 7}},  // then the older node
      {{8191, 255, 0, 0x7fffffff}, {8191, 255, 0, 0x7ffffffe}},
  };
  for (const Case& c : cases) {
    const uint64_t a = QueueEntry::pack(c.a[0], c.a[1], c.a[2], c.a[3]);
    const uint64_t b = QueueEntry::pack(c.b[0], c.b[1], c.b[2], c.b[3]);
    GridPoint na(Point(0, 0), nullptr, c.a[2], 0, 0.0, c.a[1], c.a[3]);
    GridPoint nb(Point(0, 0), nullptr, c.b[2], 0, 0.0, c.b[1], c.b[3]);
    na.weight = c.a[0];
    nb.weight = c.b[0];
    EXPECT_EQ(a < b, GridPoint::GPpointerCmp()(&nb, &na)) << c.a[0] << " " << c.b[0];
    const QueueEntry e{a, 0};
    EXPECT_EQ(e.weight(), c.a[0]);
    EXPECT_EQ(e.mht(), c.a[1]);
    EXPECT_EQ(e.t(), c.a[2]);
    EXPECT_EQ(e.id(), c.a[3]);
  }
}

}  // namespace
