// feasibility [--no-pairs] FILE...: proofs that subproblems have no solution (feasibility.h).
// One verdict line per subproblem, each proof indented below it. Exit status: 0 no proof in
// any subproblem, 1 some subproblem proved infeasible, 2 bad usage or an unreadable file.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "feasibility.h"
#include "parser.h"

// Reads the whole command line before opening a file, so --no-pairs applies to every file, even
// those named before it. Each file then gets its own chip, whose subproblems are analysed and
// printed one by one from id 1, while a single flag gathers the outcome for the exit status.
int main(int argc, char** argv) {
  FeasibilityOptions options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-pairs") == 0) {
      options.pairs = false;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::printf(
          "Usage: feasibility [--no-pairs] FILE...\n"
          "Proves from necessary conditions that subproblems have no solution: a target on a\n"
          "block, no way or too long a way around the blocks, targets within one cell, sources\n"
          "within one cell whose moves at step 1 cannot be made, moves that the time bound\n"
          "forces and no line values allow, and two droplets that cannot keep apart on their own.\n"
          "  --no-pairs  skip the pair search (the costly check)\n"
          "Exit status: 0 no proof, 1 some subproblem proved infeasible, 2 usage or input "
          "error.\n");
      return 0;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "feasibility: unknown option '%s' (see --help)\n", argv[i]);
      return 2;
    } else {
      // A lone "-" also lands here and is taken as a file name, not as an option.
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "Usage: feasibility [--no-pairs] FILE...\n");
    return 2;
  }
  bool proved = false;
  for (const std::string& file : files) {
    std::unique_ptr<Chip> chip(new Chip());
    std::string err;
    if (!load_problem(file, chip.get(), &err)) {
      locate_message(file, &err);
      std::fprintf(stderr, "feasibility: %s\n", err.c_str());
      // Ends the run at once: with a proof in the first file and an unreadable second, the status
      // is 2, not 1, and later files are not tried.
      return 2;
    }
    for (int id = 1; id <= chip->num_subproblems; ++id) {
      const FeasibilityResult r = analyse_feasibility(*chip, id, options);
      // Once true it stays true, so a later subproblem without a proof cannot reset it.
      proved = proved || !r.proofs.empty();
      std::fputs(feasibility_text(file, r).c_str(), stdout);
      // Stdout may be buffered when redirected; flushing shows each verdict before the next,
      // possibly slow, analysis.
      std::fflush(stdout);
    }
  }
  return proved ? 1 : 0;
}
