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
  for (std::vector<QueueEntry>& bucket : buckets_) {
    if (bucket.capacity() == 0) continue;
    bucket.clear();
    spare_.emplace_back();
    spare_.back().swap(bucket);
  }
  current_ = -1;
  pos_ = 0;
  size_ = 0;
}

void SearchQueue::grow(size_t w) {
  assert(w < 8192);
  buckets_.resize(w + 1);
}

void SearchQueue::take_spare(std::vector<QueueEntry>& bucket) {
  bucket.swap(spare_.back());
  spare_.pop_back();
}

void SearchQueue::advance() {
  if (current_ >= 0) {
    // The drained bucket's storage goes back for reuse, so that the queue holds about what is
    // queued rather than everything ever pushed.
    std::vector<QueueEntry>& done = buckets_[current_];
    done.clear();
    spare_.emplace_back();
    spare_.back().swap(done);
  }
  do {
    ++current_;
  } while (buckets_[current_].empty());
  pos_ = 0;
  sort_bucket(buckets_[current_]);
}

// Entries join a bucket in creation order, which is id order, so two stable counting passes,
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
