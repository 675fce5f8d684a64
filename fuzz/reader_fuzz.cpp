// Arbitrary bytes as a problem file. The reader either rejects them or
// returns a chip that every later stage can index without a check of its own; an accepted chip
// must also read back unchanged from its own canonical rewrite, so that nothing it kept depends
// on how the file was spelled.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "parser.h"

namespace {

void require(bool ok, const char* what, const std::string& where) {
  if (!ok) finding(std::string("accepted chip: ") + what + " (" + where + ")");
}

void check_name(const char* name, const std::string& where) {
  const size_t len = strnlen(name, NAME_LEN);
  require(len < static_cast<size_t>(NAME_LEN), "name without terminator", where);
  require(len > 0, "empty name", where);
}

void check_cell(const Chip& chip, const Point& p, const std::string& where) {
  require(p.x >= 0 && p.x < chip.width && p.y >= 0 && p.y < chip.height, "cell off the array",
          where);
}

// Every count within its table and every cell that indexes a table on the array.
void check_chip(const Chip& chip) {
  require(chip.width >= 1 && chip.width <= MAX_GRID, "width", "header");
  require(chip.height >= 1 && chip.height <= MAX_GRID, "height", "header");
  require(chip.time_constraint >= 0 && chip.time_constraint <= MAX_T, "time bound", "header");
  require(chip.num_subproblems >= 0 && chip.num_subproblems <= MAX_SUBPROBLEMS, "subproblem count",
          "header");
  for (int k = 1; k <= chip.num_subproblems; ++k) {
    const Subproblem& prob = chip.subproblems[k];
    const std::string sub = "subproblem " + std::to_string(k);
    require(prob.num_blocks >= 0 && prob.num_blocks <= MAX_BLOCKS, "block count", sub);
    for (int b = 0; b < prob.num_blocks; ++b) {
      const std::string where = sub + " block " + std::to_string(b);
      check_name(prob.blocks[b].name, where);
      check_cell(chip, prob.blocks[b].ll, where);
      check_cell(chip, prob.blocks[b].ur, where);
    }
    require(prob.num_nets >= 0 && prob.num_nets <= MAX_NETS, "net count", sub);
    for (int n = 0; n < prob.num_nets; ++n) {
      const Net& net = prob.nets[n];
      const std::string where = sub + " net " + std::to_string(n);
      check_name(net.name, where);
      require(net.num_pins == 2 || net.num_pins == 3, "pin count", where);
      for (int i = 0; i < net.num_pins; ++i) {
        check_name(net.pins[i].name, where + " pin " + std::to_string(i));
        check_cell(chip, net.pins[i].pt, where + " pin " + std::to_string(i));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // About a megabyte each: kept across inputs. A successful parse writes every field that
  // write_problem reads, so nothing of an earlier input shows through.
  static Chip* const chip = new Chip();
  static Chip* const again = new Chip();
  if (!parse_bytes(data, size, chip)) return 0;
  check_chip(*chip);
  const std::string canonical = write_problem(*chip);
  if (!parse_bytes(canonical.data(), canonical.size(), again)) {
    finding("the canonical rewrite of an accepted file is rejected", canonical);
  }
  if (write_problem(*again) != canonical) {
    finding("the canonical rewrite reads back as a different chip", canonical);
  }
  return 0;
}
