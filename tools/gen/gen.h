// Generator of random but sensible problem files: every pin on a free cell of the array,
// sources of different droplets and targets of different nets apart, and every source within
// reach of its target in time. The same options and seed always give the same chip.
#ifndef ROUTER_TOOLS_GEN_H_
#define ROUTER_TOOLS_GEN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "header.h"
#include "report.h"

struct GenOptions {
  int width = 16;
  int height = 16;
  int time_constraint = 40;  // T
  int time = 100;            // the TIME line, not used by the routing
  int subproblems = 1;
  int min_nets = 2;  // nets per subproblem, drawn uniformly from min_nets..max_nets
  int max_nets = 6;
  double three_pin_fraction = 0.2;  // chance that a net has three pins
  int min_blocks = 0;               // blocks per subproblem, drawn from min_blocks..max_blocks
  int max_blocks = 2;
  double waste_fraction = 0.1;  // chance that a two-pin net ends in the waste reservoir
  bool wat_given = false;       // otherwise the reservoir is the cell (width - 1, 0)
  Point wat;                    // any cell; off the array no net may end on it
  uint64_t seed = 1;

  // Hard cases on purpose. Each one left at 0 draws nothing, so that the files of the options
  // above stay what they were.
  double three_pin_waste_fraction = 0;  // chance that a three-pin net ends in the reservoir
  double crowd_fraction = 0;            // chance that a net's pins are drawn near the reservoir
  int walled_corners = 0;               // corners walled in by two blocks each, with a pin inside

  // Planted subproblems: the pins are the first and last cells of a plan that moves every
  // droplet under the rules, so that each subproblem has a solution.
  bool planted = false;
  int walls = 0;             // 1: a wall splits the array in two, 2: in four; gaps one way each
  double late_fraction = 0;  // chance that a two-pin net parks late, in front of a gap
  int platoons = 0;          // 1 to 4: the droplets move in platoons around a central block
  int platoon_legs = 2;      // 1: along one side of the block, 2: on along the next
};

// Walls of a planted subproblem: at most 2; each takes GEN_PLANTED_WALL_BLOCKS of the blocks
// and needs an array of at least GEN_MIN_PLANTED_WALL_SIDE on each side.
const int GEN_MAX_PLANTED_WALLS = 2;
const int GEN_PLANTED_WALL_BLOCKS = 6;
const int GEN_MIN_PLANTED_WALL_SIDE = 16;

// Platoons of a planted subproblem: at most one per corner; their block in the middle of the
// array is one of the blocks.
const int GEN_MAX_PLATOONS = 4;
// The legs of a platoon's way: along one side of the block, and on along the next.
const int GEN_MAX_PLATOON_LEGS = 2;

// The walled corners: in this order, lower left, upper right, upper left, lower right.
const int GEN_MAX_WALLED_CORNERS = 4;
// The smallest array side that holds walled corners.
const int GEN_MIN_WALLED_SIDE = 10;

// Least Chebyshev distance between the sources of two droplets, between the targets of two
// nets (the waste reservoir excepted), and between the reservoir and any other pin.
const int GEN_PIN_SPACING = 3;

// Whether the options are each in range and go together; otherwise false with a one-line
// reason in *error.
bool check_gen_options(const GenOptions& options, std::string* error);

// Fills *chip from the options. Returns false with a one-line reason in *error when the options
// are out of range or the nets cannot be placed under the rules (after a bounded number of
// tries); *chip is then unspecified. With options.planted and plans given, (*plans)[k - 1] is the
// plan of subproblem k as the solved report that the route checker reads.
bool generate_chip(const GenOptions& options, Chip* chip, std::string* error,
                   std::vector<ReportSubproblem>* plans = nullptr);

// Fewest moves from a to b around the subproblem's blocks on a width x height array; -1 when b
// cannot be reached. The chip is read for its size only.
int shortest_path_length(const Chip& chip, const Subproblem& prob, Point a, Point b);

#endif  // ROUTER_TOOLS_GEN_H_
