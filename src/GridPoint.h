// Search nodes of the time-expanded maze search, their priority order, and the priority queue
// whose pool owns every node pushed during one search.
#ifndef ROUTER_GRIDPOINT_H_
#define ROUTER_GRIDPOINT_H_

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <vector>

#include "header.h"

class GridPoint {
 public:
  GridPoint(Point pt_, GridPoint* parent_, int t_, int steps_, double cost_, int mht_);
  // weight = (t + steps) + cost + mht
  void updateWeight();

  // Nodes come from a free list that the pool refills, so a search allocates in chunks.
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // True when a must leave the queue after b: larger weight (beyond 1e-9), then larger mht,
  // then earlier t, then younger id.
  struct GPpointerCmp {
    bool operator()(const GridPoint* a, const GridPoint* b) const {
      const double d = a->weight - b->weight;
      if (d > 1e-9) return true;
      if (d < -1e-9) return false;
      if (a->mht != b->mht) return a->mht > b->mht;
      if (a->t != b->t) return a->t < b->t;
      return a->id > b->id;
    }
  };

  Point pt;           // cell of the state
  GridPoint* parent;  // null for the source; not owned
  double weight;      // priority, lower is better
  int t;              // time step
  int steps;          // moves to another cell since the source
  double cost;        // accumulated cell cost
  int mht;            // Manhattan distance to the destination
  int id;             // creation number within the search

  static int counter;  // creation number of the next node
};

// "t=<t> at (x,y),\tw=<mht> +<t> +<steps> +<cost> =<weight>, par=(x,y)|NULL"; leaves the
// stream left-adjusted.
std::ostream& operator<<(std::ostream& os, const GridPoint& node);

// Binary heap whose front is the element the comparison ranks highest. Every pushed element is
// also recorded in a pool shared by all heaps of the instance type, which free() deletes.
template <class T, class Container, class Compare>
class heap {
 public:
  heap() = default;
  ~heap() = default;
  heap(const heap&) = delete;
  heap& operator=(const heap&) = delete;

  void push(T x) {
    store(x);
    c.push_back(x);
    std::push_heap(c.begin(), c.end(), Compare());
  }
  // REQUIRES: !empty()
  T top() const { return c.front(); }
  // REQUIRES: !empty()
  void pop() {
    std::pop_heap(c.begin(), c.end(), Compare());
    c.pop_back();
  }
  bool empty() const { return c.empty(); }
  int size() const { return static_cast<int>(c.size()); }

  static void store(T x) { resource.push_back(x); }
  // Deletes every pooled element and empties the pool; queued pointers then dangle.
  static void free() {
    for (T x : resource) delete x;
    resource.clear();
  }

  Container c;               // queued elements in heap order
  static Container resource; // every element pushed since the last free
};

template <class T, class Container, class Compare>
Container heap<T, Container, Compare>::resource;

typedef heap<GridPoint*, std::vector<GridPoint*>, GridPoint::GPpointerCmp> GridHeap;

#endif  // ROUTER_GRIDPOINT_H_
