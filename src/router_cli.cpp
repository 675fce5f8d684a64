#include "router_cli.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "Router.h"
#include "util.h"

namespace {

const char* const USAGE = "router [options] filename [subproblem id]";

const char* const FOOTER =
    "filename is the problem file. subproblem id names one subproblem by its position in the\n"
    "file (1, 2, ...), read as C's atoi reads it; without it, with -1, or with more than two\n"
    "operands every subproblem is solved in file order. Options may stand anywhere; \"--\" ends\n"
    "them.\n"
    "\n"
    "Environment:\n"
    "  ROUTER_SEED  a decimal number from 0 to 4294967295 seeds the rip-up choice, so that\n"
    "               runs repeat; unset or empty, the calendar time is used.\n"
    "\n"
    "Exit status:\n"
    "  0  every requested subproblem was solved (or the file has none)\n"
    "  1  a fatal error: bad command line or ROUTER_SEED, unreadable or malformed file,\n"
    "     subproblem id out of bound, a net that cannot be routed, output that could not be\n"
    "     written";

// The problem file's output could not be written: one line, and the run ends with status 1.
int output_lost(const std::string& error) {
  fprintf(stderr, "Error: %s\n", error.c_str());
  fflush(stderr);
  return 1;
}

}  // namespace

CliOutcome read_router_options(int argc, char** argv, RouterOptions* options, std::string* error) {
  CLI::App app(
      "router plans droplet movements on a digital microfluidic biochip whose electrodes are\n"
      "driven through shared row and column lines: every droplet's path and every step's line\n"
      "values, written to standard output.",
      "router");
  cli_init(&app, USAGE, FOOTER);
  return cli_parse(&app, argc, argv, true, &options->operands, error);
}

int router_main(int argc, char** argv) {
  RouterOptions options;
  std::string error;
  switch (read_router_options(argc, argv, &options, &error)) {
    case CLI_PRINTED:
      return finish_standard_output(&error) ? 0 : output_lost(error);
    case CLI_USAGE_ERROR:
      _report_exit("router", ("Error: " + error).c_str());
    case CLI_GO_ON:
      break;
  }
  // The router's tables make it about a megabyte: it lives on the heap.
  std::unique_ptr<Router> router(new Router());
  router->seed_random(seed_from_environment());
  std::vector<char*> operands = {argv[0]};
  for (std::string& operand : options.operands) operands.push_back(&operand[0]);
  operands.push_back(nullptr);
  router->read_file(static_cast<int>(operands.size()) - 1, operands.data());
  router->solve_cmdline();
  router.reset();
  return finish_standard_output(&error) ? 0 : output_lost(error);
}
