/*
 * Builds a routing problem from fuzzer bytes, drawing the array first, then each subproblem's
 * blocks and then its nets, because pins are checked against the blocks and the nets already kept.
 * The sensible flag, drawn first, decides whether draws must keep the placement rules or may break
 * them. Blocks and nets that are turned down give their slot to the next draw, so the kept ones
 * stay contiguous. The finished chip is finally written out as problem text.
 */
#include "problem_decode.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "fuzz_support.h"
#include "parser.h"

namespace {

// A pin that breaks a rule is drawn again this many times before its net is dropped.
const int PIN_ATTEMPTS = 4;
// Least Chebyshev distance between two droplets' sources, two nets' targets other than the waste
// reservoir, and the reservoir and any pin that is not a waste target.
const int PIN_SPACING = 3;

bool on_array(const Chip& chip, const Point& p) {
  return p.x >= 0 && p.x < chip.width && p.y >= 0 && p.y < chip.height;
}

bool blocked_cell(const Subproblem& prob, const Point& p) {
  for (int b = 0; b < prob.num_blocks; ++b) {
    const Block& block = prob.blocks[b];
    if (block.ll.x <= p.x && p.x <= block.ur.x && block.ll.y <= p.y && p.y <= block.ur.y) {
      return true;
    }
  }
  return false;
}

// Moves of the shortest path around the blocks, -1 when there is none.
int path_length(const Chip& chip, const Subproblem& prob, const Point& src, const Point& dst) {
  // Breadth-first search, so the first time dst is taken from the queue its distance is the
  // shortest. The table fits because decode_problem draws no side above DECODE_MAX_SIDE; src must
  // lie on the array.
  int dist[DECODE_MAX_SIDE][DECODE_MAX_SIDE];
  for (auto& column : dist) std::fill(column, column + DECODE_MAX_SIDE, -1);
  std::deque<Point> frontier;
  dist[src.x][src.y] = 0;
  frontier.push_back(src);
  const int dx[4] = {-1, 1, 0, 0};
  const int dy[4] = {0, 0, 1, -1};
  while (!frontier.empty()) {
    const Point p = frontier.front();
    frontier.pop_front();
    if (p == dst) return dist[p.x][p.y];
    for (int i = 0; i < 4; ++i) {
      const Point q(p.x + dx[i], p.y + dy[i]);
      if (!on_array(chip, q) || blocked_cell(prob, q) || dist[q.x][q.y] >= 0) continue;
      dist[q.x][q.y] = dist[p.x][p.y] + 1;
      frontier.push_back(q);
    }
  }
  return -1;
}

Point draw_cell(FuzzedDataProvider& in, const Chip& chip) {
  const int index = in.ConsumeIntegralInRange<int>(0, chip.width * chip.height - 1);
  // Row by row: on an array 5 wide, index 7 is cell (2, 1).
  return Point(index % chip.width, index / chip.width);
}

void set_name(char* name, const char* format, int a, int b = 0) {
  snprintf(name, NAME_LEN, format, a, b);
}

void decode_blocks(FuzzedDataProvider& in, const DecodedProblem& out, Subproblem* prob) {
  const Chip& chip = out.chip;
  const int wanted = in.ConsumeIntegralInRange<int>(0, DECODE_MAX_BLOCKS);
  prob->num_blocks = 0;
  for (int b = 0; b < wanted; ++b) {
    // The count goes up only after the slot is filled, and steps back if the block covers the
    // reservoir, so the next draw overwrites it.
    Block& block = prob->blocks[prob->num_blocks];
    block.ll = draw_cell(in, chip);
    if (out.sensible) {
      // At most 3 x 3 cells, clipped at the edge: with width 10 and ll.x 9, ur.x stays 9.
      block.ur.x = std::min(chip.width - 1, block.ll.x + in.ConsumeIntegralInRange<int>(0, 2));
      block.ur.y = std::min(chip.height - 1, block.ll.y + in.ConsumeIntegralInRange<int>(0, 2));
    } else {
      block.ur = draw_cell(in, chip);  // swapped corners cover nothing
    }
    set_name(block.name, "b%d", prob->num_blocks);
    prob->num_blocks += 1;
    // The waste reservoir stays reachable in a sensible problem.
    if (out.sensible && blocked_cell(*prob, chip.wat)) prob->num_blocks -= 1;
  }
}

// Whether pin `pin` of `net` (its pins before it already placed) keeps the rules against the
// nets before it.
bool sensible_pin(const Chip& chip, const Subproblem& prob, const Net& net, int pin) {
  const Point p = net.pins[pin].pt;
  // The target is the last pin, so by the time it is checked all the net's sources are placed.
  const int target_pin = net.num_pins - 1;
  const bool is_target = pin == target_pin;
  if (blocked_cell(prob, p)) return false;
  if (is_target) {
    for (int s = 0; s < target_pin; ++s) {
      if (net.pins[s].pt == p) return false;
      const int length = path_length(chip, prob, net.pins[s].pt, p);
      // Leaves two steps of slack: with a time constraint of 20, a path of 18 moves passes and one
      // of 19 does not. The -1 of an unreachable target is turned down too.
      if (length < 0 || length > chip.time_constraint - 2) return false;
    }
    // Returns before the spacing tests below, which would otherwise reject the reservoir for being
    // too close to itself.
    if (p == chip.wat) return net.num_pins == 2;  // waste targets are two-pin and may be shared
  } else if (pin == 1 && chebyshev(p, net.pins[0].pt) < PIN_SPACING) {
    return false;
  }
  if (chebyshev(p, chip.wat) < PIN_SPACING) return false;
  for (int n = 0; n < prob.num_nets; ++n) {
    const Net& other = prob.nets[n];
    const int other_target = other.num_pins - 1;
    // Targets are compared with targets and sources with sources; a source may lie close to
    // another net's target.
    if (is_target) {
      if (other.pins[other_target].pt != chip.wat &&
          chebyshev(p, other.pins[other_target].pt) < PIN_SPACING) {
        return false;
      }
    } else {
      for (int s = 0; s < other_target; ++s) {
        if (chebyshev(p, other.pins[s].pt) < PIN_SPACING) return false;
      }
    }
  }
  return true;
}

void decode_nets(FuzzedDataProvider& in, const DecodedProblem& out, Subproblem* prob) {
  const Chip& chip = out.chip;
  const int wanted = in.ConsumeIntegralInRange<int>(0, DECODE_MAX_NETS);
  prob->num_nets = 0;
  for (int n = 0; n < wanted; ++n) {
    Net& net = prob->nets[prob->num_nets];
    const int kind = in.ConsumeIntegralInRange<int>(0, 3);  // 0, 1 two-pin; 2 to waste; 3 three
    net.num_pins = kind == 3 ? 3 : 2;
    // Outside sensible mode the reservoir can lie off the array; such a net gets a drawn target
    // instead.
    const bool to_waste = kind == 2 && on_array(chip, chip.wat);
    bool placed = true;
    for (int pin = 0; pin < net.num_pins && placed; ++pin) {
      const bool waste_pin = to_waste && pin == net.num_pins - 1;
      placed = false;
      for (int attempt = 0; attempt < PIN_ATTEMPTS && !placed; ++attempt) {
        net.pins[pin].pt = waste_pin ? chip.wat : draw_cell(in, chip);
        placed = !out.sensible || sensible_pin(chip, *prob, net, pin);
        // Another attempt would test the same cell again.
        if (waste_pin) break;
      }
      set_name(net.pins[pin].name, "p%d_%d", prob->num_nets, pin);
    }
    // The count has not moved, so the next net reuses this slot.
    if (!placed) continue;
    set_name(net.name, "n%d", prob->num_nets);
    prob->num_nets += 1;
  }
}

}  // namespace

void decode_problem(const uint8_t* data, size_t size, DecodedProblem* out) {
  FuzzedDataProvider in(data, size);
  // One value in eight turns the rules off. Exhausted input yields the lower bound of each range,
  // so empty data gives 0 here and a 1 x 1 array.
  out->sensible = in.ConsumeIntegralInRange<int>(0, 7) != 0;
  out->seed = in.ConsumeIntegral<uint16_t>();
  Chip& chip = out->chip;
  const int min_side = out->sensible ? 3 : 1;
  chip.width = in.ConsumeIntegralInRange<int>(min_side, DECODE_MAX_SIDE);
  chip.height = in.ConsumeIntegralInRange<int>(min_side, DECODE_MAX_SIDE);
  // A sensible problem has at least 3 steps, so that the limit of time_constraint - 2 moves still
  // allows one move.
  chip.time_constraint = in.ConsumeIntegralInRange<int>(out->sensible ? 3 : 0, DECODE_MAX_T);
  chip.time = chip.time_constraint;
  if (out->sensible || in.ConsumeBool()) {
    chip.wat = draw_cell(in, chip);
  } else {
    // Reaches one cell past the array on every side, so off-array reservoirs are produced as well.
    chip.wat = Point(in.ConsumeIntegralInRange<int>(-1, chip.width),
                     in.ConsumeIntegralInRange<int>(-1, chip.height));
  }
  chip.num_subproblems = in.ConsumeIntegralInRange<int>(1, DECODE_MAX_SUBPROBLEMS);
  for (int k = 1; k <= chip.num_subproblems; ++k) {
    Subproblem* prob = &chip.subproblems[k];
    decode_blocks(in, *out, prob);
    decode_nets(in, *out, prob);
  }
  out->text = write_problem(chip);
}
