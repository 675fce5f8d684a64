// Routing orders of their own: by how much a net's parked droplet walls the others, and by how
// little room its time window leaves it.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Router.h"

namespace {

// The box that a net's droplets cross on their shortest ways: its pins' bounding box.
Block corridor(const Net& net) {
  Block box;
  box.ll = box.ur = net.pins[0].pt;
  for (int k = 1; k < net.num_pins; ++k) {
    const Point& p = net.pins[k].pt;
    box.ll.x = std::min(box.ll.x, p.x);
    box.ll.y = std::min(box.ll.y, p.y);
    box.ur.x = std::max(box.ur.x, p.x);
    box.ur.y = std::max(box.ur.y, p.y);
  }
  return box;
}

// Chebyshev distance from a cell to a box; 0 inside.
int distance_to(const Block& box, const Point& p) {
  const int dx = std::max({box.ll.x - p.x, 0, p.x - box.ur.x});
  const int dy = std::max({box.ll.y - p.y, 0, p.y - box.ur.y});
  return std::max(dx, dy);
}

Point target_of(const Net& net) {
  return net.num_pins == 2 ? net.pins[1].pt : net.pins[2].pt;
}

// Stable by key, ascending: ties keep the order that cmp_net gave.
void order_by(int* order, int n, const std::vector<long>& key) {
  std::stable_sort(order, order + n, [&](int a, int b) { return key[a] < key[b]; });
}

}  // namespace

// A droplet parked on its target to T keeps every other droplet out of the 3 x 3 cells around
// it. It walls others where their corridors pass near it, and the more so where blocks and the
// array's border leave little room around it. A droplet that drains into the reservoir parks
// nowhere. The nets that wall least go first, so that those routed after them need not go round
// the droplets of the later ones.
void Router::parking_order(int* order, int n) const {
  std::vector<long> key(num_nets, 0);
  for (int i = 0; i < num_nets; ++i) {
    const Point target = target_of(pProb->nets[i]);
    if (target == chip.wat) continue;
    long walls = 0;
    for (int k = 0; k < num_nets; ++k) {
      if (k == i) continue;
      const int d = distance_to(corridor(pProb->nets[k]), target);
      if (d <= 2) walls += 3 - d;
    }
    long closed = 0;  // cells of the ring two away that no droplet can use
    for (int dx = -2; dx <= 2; ++dx) {
      for (int dy = -2; dy <= 2; ++dy) {
        if (std::max(abs(dx), abs(dy)) != 2) continue;
        const Point c(target.x + dx, target.y + dy);
        if (!in_grid(c) || blocked[c.x][c.y]) closed += 1;
      }
    }
    key[i] = 4 * walls + closed;
  }
  order_by(order, n, key);
}

// A net's time window is what T leaves beyond its shortest way; the less it leaves, and the more
// of the other nets' corridors its own crosses, the earlier it is routed, while the room is there.
void Router::critical_order(int* order, int n) const {
  std::vector<long> key(num_nets, 0);
  for (int i = 0; i < num_nets; ++i) {
    const Net& net = pProb->nets[i];
    const Point target = target_of(net);
    int longest = 0;
    for (int k = 0; k + 1 < net.num_pins; ++k) longest = std::max(longest, manhattan(net.pins[k].pt, target));
    const long slack = std::max(T - longest, 0);
    const Block own = corridor(net);
    long crossed = 0;
    for (int k = 0; k < num_nets; ++k) {
      if (k == i) continue;
      const Block other = corridor(pProb->nets[k]);
      const bool overlap = own.ll.x <= other.ur.x && other.ll.x <= own.ur.x &&
                           own.ll.y <= other.ur.y && other.ll.y <= own.ur.y;
      crossed += overlap ? 1 : 0;
    }
    key[i] = slack * MAX_NETS - crossed;
  }
  order_by(order, n, key);
}
