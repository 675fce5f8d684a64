#include "util.h"

#include <cstdio>
#include <cstdlib>

#ifdef ROUTER_FUZZ
#include <csetjmp>
// Set by a fuzz harness: the fatal path returns there instead of ending the process.
jmp_buf* report_exit_target = nullptr;
#endif

void _report_exit(const char* tag, const char* msg) {
  (void)tag;
  fflush(stdout);
  fputs(msg, stderr);
  fputc('\n', stderr);
  fflush(stderr);
#ifdef ROUTER_FUZZ
  if (report_exit_target != nullptr) longjmp(*report_exit_target, 1);
#endif
  exit(1);
}

int pt_relative_pos(const Point& a, const Point& b) {
  if (a.x < b.x) return 0;
  if (a.x > b.x) return 1;
  if (a.y > b.y) return 2;
  if (a.y < b.y) return 3;
  return 4;
}

bool check_bending(const Point& a, const Point& b) { return a.x != b.x && a.y != b.y; }
