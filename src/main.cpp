#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "Router.h"
#include "util.h"

namespace {

// ROUTER_SEED, when set, makes a run reproducible: it replaces the calendar time as the seed.
unsigned int choose_seed() {
  const char* text = getenv("ROUTER_SEED");
  if (text == nullptr || *text == '\0') return static_cast<unsigned int>(time(nullptr));
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = strtoull(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || errno == ERANGE || value > 4294967295ULL) {
    _report_exit("main:seed",
                 "Error: ROUTER_SEED must be a decimal number from 0 to 4294967295");
  }
  return static_cast<unsigned int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  srand(choose_seed());
  // The router's tables make it about a megabyte: it lives on the heap.
  std::unique_ptr<Router> router(new Router());
  router->read_file(argc, argv);
  router->solve_cmdline();
  router.reset();
  return 0;
}
