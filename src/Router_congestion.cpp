// Learnt congestion: states near recorded conflicts cost more in later solves, so that the nets
// routed first leave room where the nets after them were refused.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Router.h"

void Router::clear_congestion() {
  congestion_.reset();
}

int Router::learn_congestion() {
  // A conflict at (x, y, t) is a droplet of another net within one cell of (x, y) at t or t - 1:
  // its whole neighbourhood learns, once per call however many records lie near it.
  static_assert(MAX_GRID * MAX_GRID * (MAX_T + 2) < (1 << 24), "the marks fit a byte table");
  if (congestion_ == nullptr) return 0;  // nothing recorded since the last clear
  uint8_t (&conflict_at)[MAX_GRID][MAX_GRID][MAX_T + 2] = congestion_->conflict_at;
  uint8_t (&rounds)[MAX_GRID][MAX_GRID][MAX_T + 2] = congestion_->rounds;
  std::vector<uint8_t> near(static_cast<size_t>(MAX_GRID) * MAX_GRID * (MAX_T + 2), 0);
  auto at = [](int x, int y, int t) {
    return (static_cast<size_t>(x) * MAX_GRID + y) * (MAX_T + 2) + t;
  };
  int recorded = 0;
  for (int x = 0; x < MAX_GRID; ++x) {
    for (int y = 0; y < MAX_GRID; ++y) {
      for (int t = 0; t < MAX_T + 2; ++t) {
        if (conflict_at[x][y][t] == 0) continue;
        recorded += 1;
        for (int u = std::max(x - 1, 0); u <= std::min(x + 1, MAX_GRID - 1); ++u) {
          for (int v = std::max(y - 1, 0); v <= std::min(y + 1, MAX_GRID - 1); ++v) {
            for (int s = std::max(t - 1, 0); s <= std::min(t + 1, MAX_T + 1); ++s) {
              near[at(u, v, s)] = 1;
            }
          }
        }
      }
    }
  }
  for (int x = 0; x < MAX_GRID; ++x) {
    for (int y = 0; y < MAX_GRID; ++y) {
      for (int t = 0; t < MAX_T + 2; ++t) {
        if (near[at(x, y, t)] != 0 && rounds[x][y][t] < CONGESTION_MAX_ROUNDS) {
          rounds[x][y][t] += 1;
        }
      }
    }
  }
  memset(conflict_at, 0, sizeof(conflict_at));
  return recorded;
}
