/*
 * Turns raw bytes into a parsed problem through an in-memory file, and ends the process with a
 * message on a finding, which a failed open also counts as.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "parser.h"

bool parse_bytes(const void* data, size_t size, Chip* chip) {
  // fmemopen wants a writable buffer even for reading; one spare byte keeps size 0 legal.
  std::string copy(static_cast<const char*>(data), size);
  copy.push_back('\0');
  FILE* file = fmemopen(&copy[0], size, "r");
  if (file == nullptr) finding("fmemopen failed");
  std::string err;
  const bool accepted = read_problem(file, chip, &err);
  fclose(file);
  return accepted;
}

void finding(const std::string& what, const std::string& problem) {
  fprintf(stderr, "fuzz finding: %s\n", what.c_str());
  if (!problem.empty()) fprintf(stderr, "--- problem ---\n%s--- end ---\n", problem.c_str());
  fflush(stderr);
  abort();
}

bool known_finding(const char* tag) {
  // Built on the first call only. The outer commas make a tag match whole: FUZZ_KNOWN=ab,c becomes
  // ",ab,c,", which holds ",c," but not ",a,".
  static const std::string known = [] {
    const char* text = getenv("FUZZ_KNOWN");
    return "," + std::string(text == nullptr ? "" : text) + ",";
  }();
  return known.find("," + std::string(tag) + ",") != std::string::npos;
}
