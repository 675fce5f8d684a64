// The router's command line: its options are taken out wherever they stand (up to "--"), and
// what remains is read as the command line "router filename [subproblem id]" always was.
#ifndef ROUTER_ROUTER_CLI_H_
#define ROUTER_ROUTER_CLI_H_

#include <string>
#include <vector>

#include "cli.h"
#include "runner.h"

struct RouterOptions {
  std::vector<std::string> operands;  // what read_file reads, without the program name
  bool keep_going = false;            // --keep-going
  int quality = 1;                    // --quality K
  int jobs = 0;                       // -j N; 0: not given
  bool json = false;                  // --json
  // Whether any option that changes how the request is run was given; without one the run is
  // the specified one.
  bool any_mode() const { return keep_going || quality > 1 || jobs > 0 || json; }
};

// Reads argv into *options. CLI_PRINTED: --help or --version went to standard output.
// CLI_USAGE_ERROR: *error names the bad option or value. Arguments that are no option of the
// router stay operands, so any file name works as it always did ("--" first for a file named
// like an option).
CliOutcome read_router_options(int argc, char** argv, RouterOptions* options, std::string* error);

// The whole command: reads the options, the problem file and ROUTER_SEED, solves what was
// asked for and returns the exit status. Fatal conditions end the process with their messages.
int router_main(int argc, char** argv);

#endif  // ROUTER_ROUTER_CLI_H_
