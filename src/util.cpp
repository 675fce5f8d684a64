/*
 * Ends the process on fatal errors, classifies how two points lie to each other and supplies a
 * run's seed, whose malformed values take that same fatal path.
 */
#include "util.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

void _report_exit(const char* tag, const char* msg) {
  (void)tag;
  fflush(stdout);
  fputs(msg, stderr);
  fputc('\n', stderr);
  fflush(stderr);
  exit(1);
}

int pt_relative_pos(const Point& a, const Point& b) {
  if (a.x < b.x) return 0;
  if (a.x > b.x) return 1;
  if (a.y > b.y) return 2;
  if (a.y < b.y) return 3;
  return 4;
}

bool check_bending(const Point& a, const Point& b) {
  return a.x != b.x && a.y != b.y;
}

unsigned int seed_from_environment() {
  const char* text = getenv("ROUTER_SEED");
  if (text == nullptr || *text == '\0') return static_cast<unsigned int>(time(nullptr));
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = strtoull(text, &end, 10);
  // strtoull skips leading blanks and accepts a sign, so the first character must itself be a
  // digit; ERANGE catches what overflows 64 bits.
  if (*text < '0' || *text > '9' || *end != '\0' || errno == ERANGE || value > 4294967295ULL) {
    _report_exit("util:seed", "Error: ROUTER_SEED must be a decimal number from 0 to 4294967295");
  }
  return static_cast<unsigned int>(value);
}
