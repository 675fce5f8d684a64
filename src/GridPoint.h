// Search nodes of the time-expanded maze search, their priority order, and the priority queue
// whose pool owns every node pushed during one search.
#ifndef ROUTER_GRIDPOINT_H_
#define ROUTER_GRIDPOINT_H_

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "header.h"

class GridPoint {
 public:
  // id is the node's creation number, given by whoever numbers the nodes of the search.
  GridPoint(Point pt_, GridPoint* parent_, int t_, int steps_, double cost_, int mht_, int id_);
  // weight = (t + steps) + cost + mht
  void updateWeight();

  // True when a must leave the queue after b: larger weight (beyond 1e-9), then larger mht,
  // then earlier t, then younger id. A is a node or anything with the same four fields.
  template <class A>
  static bool lower_priority(const A& a, const A& b) {
    const double d = a.weight - b.weight;
    if (d > 1e-9) return true;
    if (d < -1e-9) return false;
    if (a.mht != b.mht) return a.mht > b.mht;
    if (a.t != b.t) return a.t < b.t;
    return a.id > b.id;
  }
  struct GPpointerCmp {
    bool operator()(const GridPoint* a, const GridPoint* b) const { return lower_priority(*a, *b); }
  };

  Point pt;           // cell of the state
  GridPoint* parent;  // null for the source; not owned
  double weight;      // priority, lower is better
  int t;              // time step
  int steps;          // moves to another cell since the source
  double cost;        // accumulated cell cost
  int mht;            // Manhattan distance to the destination
  int id;             // creation number within the search
};

// "t=<t> at (x,y),\tw=<mht> +<t> +<steps> +<cost> =<weight>, par=(x,y)|NULL"; leaves the
// stream left-adjusted.
std::ostream& operator<<(std::ostream& os, const GridPoint& node);

// What the heap sifts by. By default the element itself. For node pointers the four fields the
// order reads are packed into one integer, so that sifting makes one branch-free comparison on
// contiguous keys instead of chasing two pointers. A search's weights are whole numbers, which
// makes the packing exact there; a node outside the packed ranges compares through its fields.
template <class T, class Compare>
struct heap_key {
  typedef T type;
  static type of(const T& x) { return x; }
  static bool lower(const type& a, const type& b) { return Compare()(a, b); }
};

template <>
struct heap_key<GridPoint*, GridPoint::GPpointerCmp> {
  struct type {
    uint64_t packed;  // weight | mht | 255 - t | id, most significant first; UNPACKED if none
    const GridPoint* node;
  };
  static const uint64_t UNPACKED = ~uint64_t{0};
  static type of(const GridPoint* n) {
    const double w = n->weight;
    if (w >= 0 && w < 8192 && w == static_cast<double>(static_cast<uint64_t>(w)) && n->mht >= 0 &&
        n->mht < 256 && n->t >= 0 && n->t < 256 && n->id >= 0) {
      return type{(static_cast<uint64_t>(w) << 47) | (static_cast<uint64_t>(n->mht) << 39) |
                      (static_cast<uint64_t>(255 - n->t) << 31) | static_cast<uint64_t>(n->id),
                  n};
    }
    return type{UNPACKED, n};
  }
  static bool lower(const type& a, const type& b) {
    if (a.packed != UNPACKED && b.packed != UNPACKED) return a.packed > b.packed;
    return GridPoint::GPpointerCmp()(a.node, b.node);
  }
};

// Binary heap whose front is the element the comparison ranks highest. Every pushed element is
// also recorded in the heap's own pool, which free() and the destructor delete.
// Sifting follows std::push_heap and std::pop_heap step for step, so the array order is theirs.
template <class T, class Container, class Compare>
class heap {
 public:
  heap() = default;
  ~heap() { free(); }
  heap(const heap&) = delete;
  heap& operator=(const heap&) = delete;

  void push(T x) {
    store(x);
    c.push_back(x);
    keys_.push_back(Key::of(x));
    sift_up(c.size() - 1, 0, x, Key::of(x));
  }
  // REQUIRES: !empty()
  T top() const { return c.front(); }
  // REQUIRES: !empty()
  void pop() {
    const size_t last = c.size() - 1;
    const T value = c[last];
    const KeyType value_key = keys_[last];
    c[last] = c[0];
    keys_[last] = keys_[0];
    adjust(0, last, value, value_key);
    c.pop_back();
    keys_.pop_back();
  }
  bool empty() const { return c.empty(); }
  int size() const { return static_cast<int>(c.size()); }

  void store(T x) { resource.push_back(x); }
  // Deletes every pooled element and empties the pool; queued pointers then dangle.
  void free() {
    for (T x : resource) delete x;
    resource.clear();
  }

  Container c;         // queued elements in heap order
  Container resource;  // every element pushed since the last free

 private:
  typedef heap_key<T, Compare> Key;
  typedef typename Key::type KeyType;

  void move(size_t to, size_t from) {
    c[to] = c[from];
    keys_[to] = keys_[from];
  }
  void sift_up(size_t hole, size_t top, const T& value, const KeyType& key) {
    size_t parent = (hole - 1) / 2;
    while (hole > top && Key::lower(keys_[parent], key)) {
      move(hole, parent);
      hole = parent;
      parent = (hole - 1) / 2;
    }
    c[hole] = value;
    keys_[hole] = key;
  }
  // Moves the hole at `hole` down to a leaf along the better children of the first len
  // elements, then sifts value up from there.
  void adjust(size_t hole, size_t len, const T& value, const KeyType& key) {
    const size_t top = hole;
    size_t child = hole;
    while (len > 2 && child < (len - 1) / 2) {
      child = 2 * (child + 1);
      if (Key::lower(keys_[child], keys_[child - 1])) child--;
      move(hole, child);
      hole = child;
    }
    if ((len & 1) == 0 && len >= 2 && child == (len - 2) / 2) {
      child = 2 * (child + 1);
      move(hole, child - 1);
      hole = child - 1;
    }
    sift_up(hole, top, value, key);
  }

  std::vector<KeyType> keys_;  // keys_[i] is the key of c[i]
};

typedef heap<GridPoint*, std::vector<GridPoint*>, GridPoint::GPpointerCmp> GridHeap;

// ---- The compact form the search runs on ----

// One state that a search reached by a move or by the first wait out of a state, with what its
// successors need. Its creation number and its step live in its queue entry (a node's step is
// its parent's plus one, the source's 0); the learnt congestion of its path, for the strategies
// that learn it, beside the arena.
struct SearchNode {
  uint32_t parent;  // index of the node it was reached from; NO_PARENT for the source
  uint8_t x;        // cell
  uint8_t y;
  uint8_t steps;  // moves to another cell since the source: at most the step, at most MAX_T
  uint8_t fresh;  // moves into unused cells, at most steps: the cost is 10.0 times this
  static const uint32_t NO_PARENT = ~uint32_t{0};
};
static_assert(sizeof(SearchNode) == 8, "a search node takes eight bytes");
static_assert(MAX_T < 256, "a node's steps and fresh moves fit a byte");

// The nodes of one search, numbered in push order, in blocks that stay where they are: growing
// never copies the nodes already there, and holds at most one block more than it uses (a vector
// would hold up to twice, and both copies while it moves).
class NodeArena {
 public:
  static const int BLOCK_BITS = 15;  // 32768 nodes (256 KB) per block
  // Empties the arena; its blocks are kept for the next search.
  void clear() { size_ = 0; }
  uint32_t size() const { return size_; }
  SearchNode& operator[](uint32_t i) { return blocks_[i >> BLOCK_BITS][i & MASK]; }
  const SearchNode& operator[](uint32_t i) const { return blocks_[i >> BLOCK_BITS][i & MASK]; }
  // A new node at index size() - 1, its fields unset.
  SearchNode& push() {
    if ((size_ >> BLOCK_BITS) == blocks_.size()) {
      blocks_.emplace_back(new SearchNode[size_t{1} << BLOCK_BITS]);
    }
    return (*this)[size_++];
  }

 private:
  static const uint32_t MASK = (uint32_t{1} << BLOCK_BITS) - 1;
  std::vector<std::unique_ptr<SearchNode[]>> blocks_;
  uint32_t size_ = 0;
};

// A queued state: the packed order key of heap_key (weight | mht | 255 - t | id, most
// significant first; every weight of a search is a whole number below 8192) and either the
// index of its SearchNode or, with BARE set, the cell of a wait that can never be on a path, or,
// with STREAM set, a stream of waits that leave the queue together (the search's wait streams:
// bit 29 the store, the bits below the stream's number in it).
struct QueueEntry {
  uint64_t key;
  uint32_t ref;
  static const uint32_t BARE = uint32_t{1} << 31;
  static const uint32_t STREAM = uint32_t{1} << 30;

  static uint64_t pack(int weight, int mht, int t, int id) {
    return (static_cast<uint64_t>(weight) << 47) | (static_cast<uint64_t>(mht) << 39) |
           (static_cast<uint64_t>(255 - t) << 31) | static_cast<uint64_t>(id);
  }
  int weight() const { return static_cast<int>(key >> 47); }
  int mht() const { return static_cast<int>((key >> 39) & 255); }
  int t() const { return 255 - static_cast<int>((key >> 31) & 255); }
  int id() const { return static_cast<int>(key & 0x7fffffff); }
  bool bare() const { return (ref & BARE) != 0; }
  bool stream() const { return (ref & STREAM) != 0; }
  // The (weight, mht, t) of the key: the entries of one group differ in their ids only.
  uint64_t group() const { return key >> 31; }
  // A bare entry names its cell by its place x * MAX_GRID + y in a step's plane of a
  // [MAX_T + 2][MAX_GRID * MAX_GRID] table of the search, so that a lookup of (cell, t) in the
  // plane of t is one addition.
  static uint32_t bare_ref(const Point& p) {
    return BARE | static_cast<uint32_t>(p.x * MAX_GRID + p.y);
  }
  static uint32_t bare_offset(uint32_t ref) { return ref & ~BARE; }
  static Point bare_cell(uint32_t ref) {
    const int cell = static_cast<int>(bare_offset(ref));
    return Point(cell / MAX_GRID, cell % MAX_GRID);
  }
  Point bare_cell() const { return bare_cell(ref); }
};

// The search's priority queue: the same removal order as a heap under GPpointerCmp, kept as
// one bucket per weight. Every entry pushed while a weight is being removed is heavier (a
// successor weighs at least one more than its parent), so a bucket is complete when its turn
// comes. Keys are distinct (ids are), so the order is total and any correct queue removes in
// the same order.
//
// A bucket holds three runs. What is pushed while the weight just below is being removed
// arrives nearly in key order (the waits and free moves of entries removed in key order), and
// goes to the first of runs 1 and 2 that it keeps ascending; everything else goes to run 0,
// which is sorted when the bucket's turn comes. Removal merges the three runs.
class SearchQueue {
 public:
  SearchQueue() = default;
  SearchQueue(const SearchQueue&) = delete;
  SearchQueue& operator=(const SearchQueue&) = delete;

  // Empties the queue; bucket storage is kept for the next search.
  void clear();
  // REQUIRES: e.weight() is above the weight being removed, and below 8192
  void push(const QueueEntry& e) { push(e.key, e.ref); }
  // The same, from the two fields: written one by one, the entry is never copied whole from a
  // value that was just built, which costs a stalled load per push.
  void push(uint64_t key, uint32_t ref) {
    const size_t w = static_cast<size_t>(key >> 47);
    assert(static_cast<int>(w) > current_);
    if (w >= buckets_.size()) grow(w);
    Bucket& bucket = buckets_[w];
    int r = 0;
    if (static_cast<int>(w) == current_ + 1) {
      if (bucket.run[1].empty() || bucket.run[1].back().key < key) {
        r = 1;
      } else if (bucket.run[2].empty() || bucket.run[2].back().key < key) {
        r = 2;
      }
    }
    std::vector<QueueEntry>& run = bucket.run[r];
    if (run.capacity() == 0 && !spare_.empty()) take_spare(run);
    run.emplace_back();
    QueueEntry& e = run.back();
    e.key = key;
    e.ref = ref;
    ++size_;
  }
  // REQUIRES: !empty()
  QueueEntry pop() {
    if (left_ == 0) advance();
    int r = head_[0] < head_[1] ? 0 : 1;
    if (head_[2] < head_[r]) r = 2;
    const std::vector<QueueEntry>& run = buckets_[current_].run[r];
    const QueueEntry e = run[pos_[r]++];
    head_[r] = pos_[r] < run.size() ? run[pos_[r]].key : NONE;
    --left_;
    --size_;
    return e;
  }
  bool empty() const { return size_ == 0; }
  int size() const { return static_cast<int>(size_); }

 private:
  struct Bucket {
    std::vector<QueueEntry> run[3];  // run 0 in push order until its turn, 1 and 2 ascending
  };
  void grow(size_t w);
  void take_spare(std::vector<QueueEntry>& run);
  void release(std::vector<QueueEntry>& run);
  void advance();  // to the next non-empty bucket, its run 0 sorted
  void sort_bucket(std::vector<QueueEntry>& bucket);

  std::vector<Bucket> buckets_;                 // by weight
  std::vector<std::vector<QueueEntry>> spare_;  // emptied runs' storage, for reuse
  int current_ = -1;                            // the weight being removed; -1 none yet
  size_t pos_[3] = {0, 0, 0};                   // next entry of each run of that bucket
  static const uint64_t NONE = ~uint64_t{0};    // no key is this large: a run is exhausted
  uint64_t head_[3] = {NONE, NONE, NONE};       // key of each run's next entry
  size_t left_ = 0;                             // entries of that bucket not yet removed
  size_t size_ = 0;                             // entries queued
  std::vector<QueueEntry> scratch_;             // the other half of a counting pass
};

#endif  // ROUTER_GRIDPOINT_H_
