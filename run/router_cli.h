// The router's command line: its options are taken out wherever they stand (up to "--"), and
// what remains is read as the command line "router filename [subproblem id]" always was.
#ifndef ROUTER_ROUTER_CLI_H_
#define ROUTER_ROUTER_CLI_H_

#include <string>
#include <vector>

#include "cli.h"
#include "runner.h"

// The command line: the operands that read_file reads and the run it asks for.
struct RouterOptions {
  std::vector<std::string> operands;  // without the program name
  RunRequest run;                     // its id and seed are filled in once the file is read
  bool jobs_given = false;            // -j N; without it the run takes the machine's cores
  bool seed_given = false;            // --seed N, which stands for ROUTER_SEED
  unsigned int seed = 0;
  bool progress = false;  // --progress: shown even when standard error is no terminal
  // Whether any option was given; without one the run is the default one.
  bool any_option = false;
};

// Reads argv into *options. CLI_PRINTED: --help or --version went to standard output.
// CLI_USAGE_ERROR: *error names the bad option or value, or an unknown option ("--name" that
// is none of router's). Every other argument stays an operand, read as the plain command
// line reads it ("-x" and "-1" too); a file named like an option is given after "--".
CliOutcome read_router_options(int argc, char** argv, RouterOptions* options, std::string* error);

// The whole command: reads the options, the problem file and ROUTER_SEED (or --seed), solves
// what was asked for and returns the exit status: EXIT_USAGE for a bad option, else as the run
// ends. Fatal conditions end the process with their messages.
int router_main(int argc, char** argv);

#endif  // ROUTER_ROUTER_CLI_H_
