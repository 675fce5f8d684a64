// The one fatal-error path and the direction helpers shared by the search and the checks.
#ifndef ROUTER_UTIL_H_
#define ROUTER_UTIL_H_

#include "header.h"

// Writes msg and a newline to standard error and ends the process with status 1.
// tag names the call site ("Router:71") and is not printed.
[[noreturn]] void _report_exit(const char* tag, const char* msg);

// Direction code of a seen from b: 0 a.x < b.x, 1 a.x > b.x, else 2 a.y > b.y, 3 a.y < b.y,
// 4 equal. Indexes the move tables dx = {-1, 1, 0, 0, 0}, dy = {0, 0, 1, -1, 0}.
int pt_relative_pos(const Point& a, const Point& b);

// The seed of a run: ROUTER_SEED when it holds a decimal number from 0 to 4294967295, else the
// calendar time; any other non-empty value ends the process through _report_exit.
unsigned int seed_from_environment();

// True when a and b share neither column nor row.
bool check_bending(const Point& a, const Point& b);

#endif  // ROUTER_UTIL_H_
