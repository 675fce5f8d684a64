/*
 * Orders, prints and compares the basic cell records and derives boxes and routing order from pin
 * cells, without keeping any state.
 */
#include "header.h"

#include <cstdlib>

std::ostream& operator<<(std::ostream& os, const Point& p) {
  return os << "(" << p.x << "," << p.y << ")";
}

bool operator<(const Point& a, const Point& b) {
  return a.x < b.x || (a.x == b.x && a.y < b.y);
}

void swap(int& a, int& b) {
  int tmp = a;
  a = b;
  b = tmp;
}

Block get_bbox(const Pin& a, const Pin& b) {
  Block box;
  box.ll.x = a.pt.x < b.pt.x ? a.pt.x : b.pt.x;
  box.ll.y = a.pt.y < b.pt.y ? a.pt.y : b.pt.y;
  box.ur.x = a.pt.x > b.pt.x ? a.pt.x : b.pt.x;
  box.ur.y = a.pt.y > b.pt.y ? a.pt.y : b.pt.y;
  return box;
}

bool pt_in_rect(const Block& r, const Point& p) {
  // With swapped corners (ll.x > ur.x) no x passes both tests, so such a block contains no cell.
  return r.ll.x <= p.x && p.x <= r.ur.x && r.ll.y <= p.y && p.y <= r.ur.y;
}

int first_subnet(const Net& net) {
  const Point& target = net.pins[2].pt;
  // With distances 9 and 4 to pins[2] the result is 1; the strict > leaves a tie at 0.
  return manhattan(net.pins[0].pt, target) > manhattan(net.pins[1].pt, target) ? 1 : 0;
}
