// router-gen: writes a random but sensible problem file.
//
//   router-gen [--size WxH or N] [--time T] [--subproblems N] [--nets N|MIN-MAX]
//              [--three-pin F] [--blocks N|MIN-MAX] [--waste F] [--wat X,Y] [--seed S]
//              [-o FILE]
//
// The same options and seed give the same file. Bad options or nets that cannot be placed end
// with one line on standard error and exit status 1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "gen.h"

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "router-gen: " << message << std::endl;
  exit(1);
}

void usage() {
  std::cerr << "Usage: router-gen [--size WxH] [--time T] [--subproblems N] [--nets N|MIN-MAX]"
               " [--three-pin F] [--blocks N|MIN-MAX] [--waste F] [--wat X,Y] [--seed S]"
               " [-o FILE]"
            << std::endl;
  exit(1);
}

// A whole decimal number within lo..hi.
long long parse_number(const char* option, const char* text, long long lo, long long hi) {
  char* end = nullptr;
  errno = 0;
  const long long v = strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || v < lo || v > hi) {
    fail(std::string(option) + " expects a whole number from " + std::to_string(lo) + " to " +
         std::to_string(hi) + ", got '" + text + "'");
  }
  return v;
}

double parse_fraction(const char* option, const char* text) {
  char* end = nullptr;
  const double v = strtod(text, &end);
  if (end == text || *end != '\0' || !(v >= 0.0 && v <= 1.0)) {
    fail(std::string(option) + " expects a fraction from 0 to 1, got '" + text + "'");
  }
  return v;
}

// "A<sep>B" into two whole numbers; a lone number gives a = b when allow_single.
void parse_pair(const char* option, const char* text, char sep, bool allow_single, long long hi,
                int* a, int* b) {
  const char* split = strchr(text, sep);
  if (split == nullptr) {
    if (!allow_single) fail(std::string(option) + " expects A" + sep + "B, got '" + text + "'");
    *a = *b = static_cast<int>(parse_number(option, text, 0, hi));
    return;
  }
  const std::string first(text, split - text);
  *a = static_cast<int>(parse_number(option, first.c_str(), 0, hi));
  *b = static_cast<int>(parse_number(option, split + 1, 0, hi));
}

}  // namespace

int main(int argc, char** argv) {
  GenOptions o;
  const char* out_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* opt = argv[i];
    if (strcmp(opt, "--help") == 0 || strcmp(opt, "-h") == 0) usage();
    if (i + 1 >= argc) {
      if (opt[0] == '-') fail(std::string("option ") + opt + " needs a value");
      fail(std::string("unexpected argument '") + opt + "'");
    }
    const char* value = argv[++i];
    if (strcmp(opt, "--size") == 0) {
      parse_pair(opt, value, 'x', true, 1000, &o.width, &o.height);
    } else if (strcmp(opt, "--time") == 0) {
      o.time_constraint = static_cast<int>(parse_number(opt, value, 0, 1000));
    } else if (strcmp(opt, "--subproblems") == 0) {
      o.subproblems = static_cast<int>(parse_number(opt, value, 0, 1000));
    } else if (strcmp(opt, "--nets") == 0) {
      parse_pair(opt, value, '-', true, 1000, &o.min_nets, &o.max_nets);
    } else if (strcmp(opt, "--three-pin") == 0) {
      o.three_pin_fraction = parse_fraction(opt, value);
    } else if (strcmp(opt, "--blocks") == 0) {
      parse_pair(opt, value, '-', true, 1000, &o.min_blocks, &o.max_blocks);
    } else if (strcmp(opt, "--waste") == 0) {
      o.waste_fraction = parse_fraction(opt, value);
    } else if (strcmp(opt, "--wat") == 0) {
      parse_pair(opt, value, ',', false, 1000, &o.wat.x, &o.wat.y);
      o.wat_given = true;
    } else if (strcmp(opt, "--seed") == 0) {
      o.seed = static_cast<uint64_t>(parse_number(opt, value, 0, 9223372036854775807LL));
    } else if (strcmp(opt, "-o") == 0) {
      out_path = value;
    } else {
      fail(std::string("unknown option '") + opt + "'");
    }
  }
  std::unique_ptr<Chip> chip(new Chip());
  std::string error;
  if (!generate_chip(o, chip.get(), &error)) fail(error);
  const std::string text = chip_to_text(*chip);
  if (out_path == nullptr) {
    std::cout << text << std::flush;
    if (!std::cout) fail("cannot write to standard output");
    return 0;
  }
  std::ofstream out(out_path);
  if (!out) fail(std::string("cannot open '") + out_path + "' for writing: " + strerror(errno));
  out << text;
  out.close();
  if (!out) fail(std::string("cannot write '") + out_path + "'");
  return 0;
}
