// Turns fuzzer bytes into a small problem file that the reader accepts. Every byte string gives
// a problem, and nearby byte strings give nearby problems, so the fuzzer can steer the router
// through its paths.
#ifndef ROUTER_FUZZ_PROBLEM_DECODE_H_
#define ROUTER_FUZZ_PROBLEM_DECODE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "header.h"

// Limits of the decoded problems.
const int DECODE_MAX_SIDE = 12;
const int DECODE_MAX_T = 20;
const int DECODE_MAX_NETS = 6;
const int DECODE_MAX_BLOCKS = 4;
const int DECODE_MAX_SUBPROBLEMS = 2;

struct DecodedProblem {
  // Sensible problems follow router-gen's rules: pins on free cells; the sources of any two
  // droplets, the targets of any two nets other than the waste reservoir, and the reservoir and
  // every other pin at least 3 cells apart (Chebyshev); every shortest path around the blocks at
  // most T - 2 steps. Loose problems keep only what the reader demands (pins on the array), so
  // they reach the odd corners: pins in blocks, a source on its target, touching droplets.
  bool sensible = true;
  unsigned int seed = 1;  // for srand before the run
  Chip chip;
  std::string text;  // chip as a problem file
};

// Fills *out from the bytes. Never fails.
void decode_problem(const uint8_t* data, size_t size, DecodedProblem* out);

#endif  // ROUTER_FUZZ_PROBLEM_DECODE_H_
