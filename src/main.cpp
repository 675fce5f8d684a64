#include <memory>

#include "Router.h"
#include "util.h"

int main(int argc, char** argv) {
  // The router's tables make it about a megabyte: it lives on the heap.
  std::unique_ptr<Router> router(new Router());
  router->seed_random(seed_from_environment());
  router->read_file(argc, argv);
  router->solve_cmdline();
  router.reset();
  return 0;
}
