// router-figures: the subproblem figure and the voltage document of each requested subproblem,
// solved exactly as router solves it, written into one output directory (each figure starts
// with its template's text, so the templates themselves are not copied); optionally compiled
// with pdflatex.
//
// Templates are taken from --templates DIR, else from <executable dir>/../share/router/templates
// (the installed layout), else from the source tree the program was built from. Progress and
// the report go to standard output as router prints them, or, when standard output is a
// terminal, into <prefix>_report.txt beside the figures; this program's own messages go to
// standard error. Exit status 0 on success, 2 on a usage error, 1 on any other failure.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Router.h"
#include "cli.h"
#include "draw_subproblem.h"
#include "draw_voltage.h"
#include "output_file.h"
#include "parser.h"
#include "util.h"

#ifndef ROUTER_TEMPLATE_DIR
#define ROUTER_TEMPLATE_DIR ""
#endif

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const USAGE =
    "router-figures problem.txt [subproblem id] [--out DIR] [--templates DIR] [--pdf]";
// One logical line per paragraph or table row: --help wraps them to the width it prints at.
const char* const FOOTER =
    "The problem file \"-\" is standard input. Without an id every subproblem is drawn, in file "
    "order; the id is a positive decimal number naming one of the file's subproblems. "
    "ROUTER_SEED seeds the routing as it does for router; standard output is router's progress "
    "and report, byte for byte, unless it is a terminal: then they go, with router's standard "
    "error as 2>&1 would mix it in, into <prefix>_report.txt in DIR, which router-check reads. "
    "This program's own messages go to standard error; a fault in a line of the problem file "
    "is named as compilers name it, \"chip.txt:10: expected \\\"NUMNETS:\\\"\".\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  an input cannot be read (a missing or malformed problem file, missing templates), an "
    "output cannot be written or would replace the problem file, a route failed, or pdflatex "
    "failed\n"
    "  2  a usage error";
const char* const TEMPLATE_NAMES[2] = {"template.tex", "result_header.tex"};

struct Options {
  std::string problem_file;
  bool has_id = false;
  std::string id_text;
  std::string out_dir = ".";
  std::string template_dir;  // empty: search the default places
  bool pdf = false;
};

[[noreturn]] void fail(const std::string& msg) {
  const std::string line = "router-figures: " + msg;
  _report_exit("router-figures", line.c_str());
}

[[noreturn]] void usage_error(const std::string& msg) {
  fprintf(stderr, "router-figures: %s\n", msg.c_str());
  exit(EXIT_USAGE);
}

void note(const std::string& msg) {
  fprintf(stderr, "router-figures: %s\n", msg.c_str());
  fflush(stderr);
}

// Ends the run once standard output has been flushed; a report that did not reach its reader
// is a failure whatever status the run had.
[[noreturn]] void finish(int status) {
  std::string error;
  if (!finish_standard_output(&error)) fail(error);
  exit(status);
}

bool plain_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

Options parse_args(int argc, char** argv) {
  Options options;
  CLI::App app(
      "LaTeX/TikZ figures of a problem file: for each requested subproblem the subproblem as "
      "read (<prefix>_p<id>.tex) and, after solving it as router does, one figure per time "
      "step of its line values, actuated electrodes and droplets (<prefix>_p<id>_voltage.tex).",
      "router-figures");
  cli_init(&app, USAGE, FOOTER);
  app.add_option("--out", options.out_dir,
                 "directory that receives the figures (default: the working directory; created "
                 "when missing)")
      ->type_name("DIR");
  app.add_option("--templates", options.template_dir,
                 "directory holding template.tex and result_header.tex (default: the installed "
                 "ones, else those of the source tree)")
      ->type_name("DIR");
  app.add_flag("--pdf", options.pdf,
               "run pdflatex on the subproblem document and on each voltage document, when it "
               "is installed");
  std::vector<std::string> operands;
  std::string error;
  const CliOutcome outcome = cli_parse(&app, argc, argv, CLI_UNKNOWN_REFUSED, &operands, &error);
  if (outcome == CLI_PRINTED) finish(0);
  if (outcome == CLI_USAGE_ERROR) usage_error(error);
  if (options.out_dir.empty()) usage_error("--out expects a directory, got ''");
  if (app.count("--templates") > 0 && options.template_dir.empty()) {
    usage_error("--templates expects a directory, got ''");
  }
  if (operands.empty()) usage_error("expects a problem file: " + std::string(USAGE));
  if (operands.size() > 2) {
    usage_error("unexpected operand '" + operands[2] + "': " + std::string(USAGE));
  }
  options.problem_file = operands[0];
  if (operands.size() == 2) {
    options.has_id = true;
    options.id_text = operands[1];
    // Which ids exist is known once the file is read; a malformed id is refused before.
    if (!plain_digits(options.id_text)) {
      int id = 0;
      cli_subproblem_id(options.id_text, 0, &id, &error);  // says what is wrong with it
      usage_error(error);
    }
  }
  return options;
}

// The subproblems to draw, in order: the one asked for, or all of them.
std::vector<int> requested_ids(const Options& options, int num_subproblems) {
  std::vector<int> ids;
  if (options.has_id) {
    int id = 0;
    std::string error;
    if (!cli_subproblem_id(options.id_text, num_subproblems, &id, &error)) usage_error(error);
    ids.push_back(id);
    return ids;
  }
  for (int id = 1; id <= num_subproblems; ++id) ids.push_back(id);
  return ids;
}

// The problem file's name without directory and extension, reduced to characters that are
// safe both in file names and in LaTeX text (the caption carries it). pdflatex refuses to write
// files whose names start with a dot, so leading dots are dropped.
std::string figure_prefix(const std::string& problem_file) {
  if (cli_is_stdio(problem_file)) return "problem";
  std::string stem = fs::path(problem_file).stem().string();
  stem.erase(0, std::min(stem.find_first_not_of('.'), stem.size()));
  for (char& c : stem) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-' || c == '+';
    if (!safe) c = '-';
  }
  return stem.empty() ? "problem" : stem;
}

// Reads the problem into router's chip; what the reader says is the one line of the failure.
FileIdentity read_input(const std::string& problem_file, Router* router) {
  std::string err;
  const FileIdentity input = cli_is_stdio(problem_file) ? identity_of_descriptor(STDIN_FILENO)
                                                        : identity_of_path(problem_file);
  // The chip's tables make it large: it lives on the heap.
  std::unique_ptr<Chip> chip(new Chip());
  if (!load_problem(problem_file, chip.get(), &err)) {
    const std::string line = cli_input_fault("router-figures", "", problem_file, err);
    _report_exit("router-figures", line.c_str());
  }
  router->set_chip(*chip);
  return input;
}

// Whether p is a file that can be read; *why says why not.
bool readable_file(const fs::path& p, std::string* why = nullptr) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) {
    if (why != nullptr) {
      *why = ec ? ec.message() : fs::exists(p, ec) ? "not a file" : strerror(ENOENT);
    }
    return false;
  }
  FILE* f = fopen(p.c_str(), "rb");
  if (f == nullptr) {
    if (why != nullptr) *why = strerror(errno);
    return false;
  }
  fclose(f);
  return true;
}

bool has_templates(const fs::path& dir) {
  return readable_file(dir / TEMPLATE_NAMES[0]) && readable_file(dir / TEMPLATE_NAMES[1]);
}

fs::path find_template_dir(const std::string& given) {
  if (!given.empty()) {
    for (const char* name : TEMPLATE_NAMES) {
      std::string why;
      if (!readable_file(fs::path(given) / name, &why)) {
        fail("template '" + (fs::path(given) / name).string() +
             "' is missing or unreadable: " + why);
      }
    }
    return given;
  }
  std::vector<fs::path> candidates;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) candidates.push_back(exe.parent_path().parent_path() / "share/router/templates");
  if (ROUTER_TEMPLATE_DIR[0] != '\0') candidates.push_back(ROUTER_TEMPLATE_DIR);
  for (const fs::path& dir : candidates) {
    if (has_templates(dir)) return dir;
  }
  std::string looked;
  for (const fs::path& dir : candidates) looked += " " + dir.string();
  fail("cannot find template.tex and result_header.tex (looked in" + looked +
       "); name their directory with --templates DIR");
}

// Opens the file for appending and closes it again, removing it when the probe created it;
// *why says why it cannot be written.
bool can_write(const fs::path& p, std::string* why) {
  std::error_code ec;
  const bool existed = fs::exists(p, ec);
  FILE* f = fopen(p.c_str(), "a");
  if (f == nullptr) {
    *why = strerror(errno);
    return false;
  }
  fclose(f);
  if (!existed) fs::remove(p, ec);
  return true;
}

// Writes the file at path with write, which returns false with a reason of its own in *err; a
// file that cannot be written ends the run naming it. The file is written whole or not at all
// (write_file_atomically): a failed write, as on a full disk, leaves the figures finished before
// it and no part of this one.
void write_output(const fs::path& path,
                  const std::function<bool(std::ostream& out, std::string* err)>& write) {
  std::ostringstream out;
  std::string err;
  if (!write(out, &err)) fail(err);
  if (!write_file_atomically(path.string(), out.str(), &err)) fail(err);
}

bool write_subproblem_document(std::ostream& out, const std::string& prefix,
                               const std::vector<int>& ids) {
  out << "% The subproblem figures of one router-figures run, one per page.\n"
         "\\documentclass{article}\n\\usepackage{tikz}\n\\usepackage[margin=2cm]{geometry}\n"
         "\\begin{document}\n";
  for (int id : ids) out << "\\input{" << prefix << "_p" << id << ".tex}\n";
  out << "\\end{document}\n";
  return static_cast<bool>(out);
}

std::string find_in_path(const char* program) {
  const char* path = getenv("PATH");
  if (path == nullptr) return "";
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

// Runs pdflatex on one document of dir in dir, its terminal output discarded (the .log keeps
// it); true when it exits with status 0.
bool run_pdflatex(const std::string& pdflatex, const fs::path& dir, const std::string& document) {
  // "./" keeps a name that starts with '-' from being read as an option.
  const std::string file_arg = "./" + document;
  std::vector<char*> args = {
      const_cast<char*>("pdflatex"), const_cast<char*>("-interaction=nonstopmode"),
      const_cast<char*>("-halt-on-error"), const_cast<char*>(file_arg.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid;
  const int rc = posix_spawn(&pid, pdflatex.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_args(argc, argv);
  const unsigned int seed = seed_from_environment();
  const fs::path template_dir = fs::absolute(find_template_dir(options.template_dir));

  // The router's tables make it about a megabyte: it lives on the heap.
  std::unique_ptr<Router> router(new Router());
  router->seed_random(seed);
  const FileIdentity input = read_input(options.problem_file, router.get());
  const std::vector<int> ids = requested_ids(options, router->chip.num_subproblems);
  const std::string prefix = figure_prefix(options.problem_file);
  if (ids.empty()) {
    note("'" + options.problem_file + "' has no subproblems; nothing written");
    finish(0);
  }

  const fs::path out_dir = options.out_dir;
  // A report of thousands of lines would bury the terminal: it goes beside the figures.
  const bool report_to_file = isatty(STDOUT_FILENO) != 0;
  const std::string report_name = prefix + "_report.txt";
  std::vector<std::string> documents = {prefix + "_subproblems.tex"};
  std::vector<std::string> outputs = {documents[0]};
  if (report_to_file) outputs.push_back(report_name);
  for (int id : ids) {
    outputs.push_back(prefix + "_p" + std::to_string(id) + ".tex");
    documents.push_back(prefix + "_p" + std::to_string(id) + "_voltage.tex");
    outputs.push_back(documents.back());
  }
  if (options.pdf) {
    for (const std::string& document : documents) {
      const std::string stem = fs::path(document).stem().string();
      for (const char* extension : {".aux", ".log", ".pdf"}) outputs.push_back(stem + extension);
    }
  }
  // By identity, not by name: a link or another spelling of the path is the same file.
  for (const std::string& name : outputs) {
    if (same_file(input, (out_dir / name).string())) {
      fail("'" + (out_dir / name).string() + "' is the problem file; it would be written over " +
           "(choose another --out directory or rename the problem file)");
    }
  }

  std::error_code ec;
  fs::create_directories(out_dir, ec);
  if (!fs::is_directory(out_dir)) {
    fail("cannot create output directory '" + out_dir.string() + "'" +
         (ec ? ": " + ec.message() : std::string()));
  }
  for (const std::string& name : outputs) {
    std::string why;
    if (!can_write(out_dir / name, &why)) {
      fail("cannot write '" + (out_dir / name).string() + "': " + why);
    }
  }

  // Every subproblem figure first: a route that fails later ends the run with them in place.
  // One colour cycle runs through them all.
  ColorCycle colors;
  const std::string figure_template = (template_dir / TEMPLATE_NAMES[0]).string();
  const Chip& chip = router->chip;
  for (int id : ids) {
    const fs::path figure = out_dir / (prefix + "_p" + std::to_string(id) + ".tex");
    write_output(figure, [&](std::ostream& out, std::string* err) {
      return write_subproblem_figure(out, figure_template, chip.subproblems[id], chip.width,
                                     chip.height, chip.wat, id, prefix, &colors, err);
    });
    note("wrote " + figure.string());
  }
  write_output(out_dir / documents[0], [&](std::ostream& out, std::string*) {
    return write_subproblem_document(out, prefix, ids);
  });
  note("wrote " + (out_dir / documents[0]).string() + " (inputs the subproblem figures)");

  // On a terminal router's two streams go into the report file, as 2>&1 would mix them.
  std::ostringstream report;
  if (report_to_file) router->set_streams(&report, &report);
  auto write_report = [&] {
    if (!report_to_file) return;
    const fs::path path = out_dir / report_name;
    write_output(path, [&](std::ostream& out, std::string*) {
      out << report.str();
      return static_cast<bool>(out);
    });
    note("wrote " + path.string() + " (router's progress and report)");
  };
  const std::string voltage_header = (template_dir / TEMPLATE_NAMES[1]).string();
  for (size_t i = 0; i < ids.size(); ++i) {
    const RouteResult result = router->solve_subproblem(ids[i]);
    if (!result.solved) {
      report << "Error: route failed!" << std::endl;
      write_report();
      _report_exit("router-figures", "Error: route failed!");
    }
    const fs::path voltage = out_dir / documents[i + 1];
    write_output(voltage, [&](std::ostream& out, std::string* err) {
      return write_voltage_document(out, voltage_header, result, chip, err);
    });
    note("wrote " + voltage.string());
  }
  write_report();

  if (!options.pdf) finish(0);
  const std::string pdflatex = find_in_path("pdflatex");
  if (pdflatex.empty()) {
    note("pdflatex is not installed; no PDF written");
    finish(0);
  }
  bool all_compiled = true;
  for (const std::string& document : documents) {
    const std::string stem = fs::path(document).stem().string();
    std::error_code pdf_ec;
    if (run_pdflatex(pdflatex, out_dir, document) &&
        fs::is_regular_file(out_dir / (stem + ".pdf"), pdf_ec)) {
      note("wrote " + (out_dir / (stem + ".pdf")).string());
    } else {
      note("pdflatex failed on " + (out_dir / document).string() + "; see " +
           (out_dir / (stem + ".log")).string());
      all_compiled = false;
    }
  }
  finish(all_compiled ? 0 : 1);
}
