/*
 * Hands the program's arguments to router_main and returns its result as the exit status.
 */
#include "router_cli.h"

int main(int argc, char** argv) {
  return router_main(argc, argv);
}
