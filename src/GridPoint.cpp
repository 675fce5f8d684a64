#include "GridPoint.h"

#include <iomanip>

GridPoint::GridPoint(Point pt_, GridPoint* parent_, int t_, int steps_, double cost_, int mht_,
                     int id_)
    : pt(pt_), parent(parent_), weight(0.0), t(t_), steps(steps_), cost(cost_), mht(mht_), id(id_) {
  updateWeight();
}

void GridPoint::updateWeight() {
  weight = static_cast<double>(t + steps) + cost + mht;
}

std::ostream& operator<<(std::ostream& os, const GridPoint& node) {
  os << std::left;
  os << "t=" << std::setw(2) << node.t;
  os << " at " << node.pt;
  os << ",\tw=" << std::setw(3) << node.mht;
  os << " +" << std::setw(3) << node.t;
  os << " +" << std::setw(3) << node.steps;
  os << " +" << std::setw(3) << node.cost;
  os << " =" << std::setw(3) << node.weight;
  os << ", par=";
  if (node.parent != nullptr) {
    os << node.parent->pt;
  } else {
    os << "NULL";
  }
  return os;
}

// ---- SearchQueue ----

void SearchQueue::clear() {
  for (Bucket& bucket : buckets_) {
    for (std::vector<QueueEntry>& run : bucket.run) release(run);
  }
  current_ = -1;
  pos_[0] = pos_[1] = pos_[2] = 0;
  head_[0] = head_[1] = head_[2] = NONE;
  left_ = 0;
  size_ = 0;
}

void SearchQueue::grow(size_t w) {
  assert(w < 8192);
  buckets_.resize(w + 1);
}

void SearchQueue::take_spare(std::vector<QueueEntry>& run) {
  run.swap(spare_.back());
  spare_.pop_back();
}

// The run's storage goes back for reuse, so that the queue holds about what is queued rather
// than everything ever pushed.
void SearchQueue::release(std::vector<QueueEntry>& run) {
  if (run.capacity() == 0) return;
  run.clear();
  spare_.emplace_back();
  spare_.back().swap(run);
}

void SearchQueue::advance() {
  if (current_ >= 0) {
    for (std::vector<QueueEntry>& run : buckets_[current_].run) release(run);
  }
  size_t left = 0;
  do {
    ++current_;
    const Bucket& bucket = buckets_[current_];
    left = bucket.run[0].size() + bucket.run[1].size() + bucket.run[2].size();
  } while (left == 0);
  left_ = left;
  pos_[0] = pos_[1] = pos_[2] = 0;
  Bucket& bucket = buckets_[current_];
  sort_bucket(bucket.run[0]);
  for (int r = 0; r < 3; ++r) head_[r] = bucket.run[r].empty() ? NONE : bucket.run[r][0].key;
}

// Entries join a run in creation order, which is id order, so two stable counting passes,
// by 255 - t and then by mht, leave it in key order; each pass costs the bucket and at most 256
// counters, where a comparison sort of large buckets costs their logarithm as well.
void SearchQueue::sort_bucket(std::vector<QueueEntry>& bucket) {
  if (bucket.size() < 32) {
    std::sort(bucket.begin(), bucket.end(),
              [](const QueueEntry& a, const QueueEntry& b) { return a.key < b.key; });
    return;
  }
  scratch_.resize(bucket.size());
  for (int shift : {31, 39}) {
    size_t count[257];
    int low = 255;
    int high = 0;
    for (const QueueEntry& e : bucket) {
      const int v = static_cast<int>((e.key >> shift) & 255);
      low = std::min(low, v);
      high = std::max(high, v);
    }
    if (low == high) continue;  // one value: the pass would keep the order as it is
    std::fill(count + low, count + high + 2, 0);
    for (const QueueEntry& e : bucket) ++count[((e.key >> shift) & 255) + 1];
    for (int i = low; i <= high; ++i) count[i + 1] += count[i];
    for (const QueueEntry& e : bucket) scratch_[count[(e.key >> shift) & 255]++] = e;
    bucket.swap(scratch_);
  }
}
