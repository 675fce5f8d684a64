#include "fuzz_support.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "parser.h"

extern jmp_buf* report_exit_target;

bool parse_bytes(const void* data, size_t size, Chip* chip) {
  // fmemopen wants a writable buffer even for reading; one spare byte keeps size 0 legal.
  std::string copy(static_cast<const char*>(data), size);
  copy.push_back('\0');
  FILE* file = fmemopen(&copy[0], size, "r");
  if (file == nullptr) finding("fmemopen failed");
  jmp_buf target;
  jmp_buf* const outer = report_exit_target;
  volatile bool accepted = false;
  report_exit_target = &target;
  if (setjmp(target) == 0) {
    parse(file, chip);
    accepted = true;
  }
  report_exit_target = outer;
  fclose(file);
  return accepted;
}

namespace {

void append_line(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void append_line(std::string* out, const char* format, ...) {
  char line[128];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  out->append(line);
  out->push_back('\n');
}

}  // namespace

std::string write_problem(const Chip& chip) {
  std::string out;
  append_line(&out, "ARRAY: %d %d", chip.width, chip.height);
  append_line(&out, "TIME: %d", chip.time);
  append_line(&out, "TIMECONSTRAINT: %d", chip.time_constraint);
  append_line(&out, "WAT: %d %d", chip.wat.x, chip.wat.y);
  append_line(&out, "NUMSUBPROBLEMS: %d", chip.num_subproblems);
  for (int k = 1; k <= chip.num_subproblems && k <= MAX_SUBPROBLEMS; ++k) {
    const Subproblem& prob = chip.subproblems[k];
    append_line(&out, "BEGIN SUBPROBLEM %d", k);
    append_line(&out, "NUMBLOCKS: %d", prob.num_blocks);
    for (int b = 0; b < prob.num_blocks && b < MAX_BLOCKS; ++b) {
      const Block& block = prob.blocks[b];
      append_line(&out, "BLOCK %s", block.name);
      append_line(&out, "%d %d %d %d", block.ll.x, block.ll.y, block.ur.x, block.ur.y);
    }
    append_line(&out, "NUMNETS: %d", prob.num_nets);
    for (int n = 0; n < prob.num_nets && n < MAX_NETS; ++n) {
      const Net& net = prob.nets[n];
      append_line(&out, "NET %s", net.name);
      append_line(&out, "NUMPINS: %d", net.num_pins);
      for (int i = 0; i < net.num_pins && i < MAX_PINS; ++i) {
        append_line(&out, "PIN %s", net.pins[i].name);
        append_line(&out, "%d %d", net.pins[i].pt.x, net.pins[i].pt.y);
      }
    }
    append_line(&out, "END SUBPROBLEM %d", k);
  }
  return out;
}

void finding(const std::string& what, const std::string& problem) {
  fprintf(stderr, "fuzz finding: %s\n", what.c_str());
  if (!problem.empty()) fprintf(stderr, "--- problem ---\n%s--- end ---\n", problem.c_str());
  fflush(stderr);
  abort();
}

bool known_finding(const char* tag) {
  static const std::string known = [] {
    const char* text = getenv("FUZZ_KNOWN");
    return "," + std::string(text == nullptr ? "" : text) + ",";
  }();
  return known.find("," + std::string(tag) + ",") != std::string::npos;
}
