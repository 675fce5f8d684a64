// Problem records: cells, blocks, pins, nets, subproblems and the chip, with their fixed
// capacities, and the small geometric helpers on cells.
#ifndef ROUTER_HEADER_H_
#define ROUTER_HEADER_H_

#include <cstdlib>
#include <ostream>

// Capacities of the problem records and of the router's tables; every table is sized from these.
const int NAME_LEN = 32;          // bytes of a name, terminator included
const int MAX_PINS = 3;           // pins per net
const int MAX_BLOCKS = 12;        // blocks per subproblem
const int MAX_NETS = 48;          // nets per subproblem
const int MAX_SUBPROBLEMS = 100;  // subproblems per chip, numbered 1..MAX_SUBPROBLEMS
const int MAX_GRID = 48;          // columns and rows of the electrode array
const int MAX_T = 100;            // largest time bound

struct Point {
  int x = 0;  // column
  int y = 0;  // row
  Point() = default;
  Point(int x_, int y_) : x(x_), y(y_) {}
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Point& o) const { return !(*this == o); }
};

struct Block {
  char name[NAME_LEN] = {0};
  Point ll;  // smallest x and y, inclusive
  Point ur;  // largest x and y, inclusive
};

struct Pin {
  char name[NAME_LEN] = {0};
  Point pt;
};

struct Net {
  char name[NAME_LEN] = {0};
  int num_pins = 0;  // 2: pins[0] -> pins[1]; 3: pins[0] and pins[1] merge on pins[2]
  Pin pins[MAX_PINS];
};

struct Subproblem {
  int num_blocks = 0;
  Block blocks[MAX_BLOCKS];
  int num_nets = 0;
  Net nets[MAX_NETS];  // a net is its index in this table
};

struct Chip {
  int width = 0;            // columns
  int height = 0;           // rows
  int time_constraint = 0;  // the time bound T
  int time = 0;             // stored, not used by the routing
  int num_subproblems = 0;
  Point wat;                                    // the waste reservoir cell
  Subproblem subproblems[MAX_SUBPROBLEMS + 1];  // indexed 1..num_subproblems; slot 0 unused
};

// Prints "(x,y)".
std::ostream& operator<<(std::ostream& os, const Point& p);
// Orders by x, then by y.
bool operator<(const Point& a, const Point& b);
void swap(int& a, int& b);
// The bounding box of two pins' cells; its name is empty.
Block get_bbox(const Pin& a, const Pin& b);
// Both corners inclusive.
bool pt_in_rect(const Block& r, const Point& p);
// |dx| + |dy|: the moves between two cells. Inline: the search and its checks call both for
// every candidate.
inline int manhattan(const Point& a, const Point& b) {
  return abs(a.x - b.x) + abs(a.y - b.y);
}
// max(|dx|, |dy|): 1 for the eight cells around a cell.
inline int chebyshev(const Point& a, const Point& b) {
  const int dx = abs(a.x - b.x);
  const int dy = abs(a.y - b.y);
  return dx > dy ? dx : dy;
}
// The subnet of a three-pin net that is routed first and carries the merge record: the one whose
// source is nearer the target by Manhattan distance, subnet 0 on a tie.
// REQUIRES: net.num_pins == 3
int first_subnet(const Net& net);

#endif  // ROUTER_HEADER_H_
