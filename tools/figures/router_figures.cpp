// router-figures: the subproblem figure and the voltage document of each requested subproblem,
// solved exactly as router solves it, written into one output directory beside copies of the
// two LaTeX templates; optionally compiled with pdflatex.
//
// Usage: router-figures problem.txt [subproblem id] [--out DIR] [--templates DIR] [--pdf]
//
// Templates are taken from --templates DIR, else from <executable dir>/../share/router/templates
// (the installed layout), else from the source tree the program was built from. Progress and
// the report go to standard output as router prints them; this program's own messages go to
// standard error. Exit status 0 on success, 1 on any error (bad arguments, missing templates,
// unwritable output, a failed route, a failed pdflatex run).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Router.h"
#include "draw_voltage.h"
#include "parser.h"
#include "util.h"

#ifndef ROUTER_TEMPLATE_DIR
#define ROUTER_TEMPLATE_DIR ""
#endif

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const USAGE =
    "Usage: router-figures problem.txt [subproblem id] [--out DIR] [--templates DIR] [--pdf]";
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

void note(const std::string& msg) {
  fprintf(stderr, "router-figures: %s\n", msg.c_str());
  fflush(stderr);
}

Options parse_args(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      printf("%s\n", USAGE);
      exit(0);
    } else if (arg == "--pdf") {
      options.pdf = true;
    } else if (arg == "--out" || arg == "--templates") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        _report_exit("router-figures", (arg + " needs a directory\n" + USAGE).c_str());
      }
      (arg == "--out" ? options.out_dir : options.template_dir) = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-1" &&
               !(arg[1] >= '0' && arg[1] <= '9')) {
      _report_exit("router-figures", ("unknown option '" + arg + "'\n" + USAGE).c_str());
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty() || positional.size() > 2) _report_exit("router-figures", USAGE);
  options.problem_file = positional[0];
  if (positional.size() == 2) {
    options.has_id = true;
    options.id_text = positional[1];
  }
  return options;
}

// The subproblems to draw, in order; -1 asks for all of them, as it does for router.
std::vector<int> requested_ids(const Options& options, int num_subproblems) {
  std::vector<int> ids;
  if (options.has_id) {
    const std::string& id_text = options.id_text;
    char* end = nullptr;
    errno = 0;
    const long id = strtol(id_text.c_str(), &end, 10);
    if (end == id_text.c_str() || *end != '\0' || errno == ERANGE) {
      fail("subproblem id '" + id_text + "' is not a number");
    }
    if (id != -1) {
      if (id < 1 || id > num_subproblems) {
        fail("subproblem id " + id_text + " is out of range: the file has " +
             std::to_string(num_subproblems) + " subproblem(s)");
      }
      ids.push_back(static_cast<int>(id));
      return ids;
    }
  }
  for (int id = 1; id <= num_subproblems; ++id) ids.push_back(id);
  return ids;
}

// The problem file's name without directory and extension, reduced to characters that are
// safe both in file names and in LaTeX text (the caption carries it).
std::string figure_prefix(const std::string& problem_file) {
  std::string stem = fs::path(problem_file).stem().string();
  for (char& c : stem) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-' || c == '+';
    if (!safe) c = '-';
  }
  return stem.empty() ? "problem" : stem;
}

// Characters that end a LaTeX run with an error when they stand in text; underscores are
// already turned into hyphens by the figure writer.
bool replace_latex_specials(char* name) {
  bool changed = false;
  for (char* c = name; *c != '\0'; ++c) {
    if (strchr("#$%&~^\\{}", *c) != nullptr) {
      *c = '-';
      changed = true;
    }
  }
  return changed;
}

bool make_names_latex_safe(Subproblem& prob) {
  bool changed = false;
  for (int b = 0; b < prob.num_blocks; ++b) changed |= replace_latex_specials(prob.blocks[b].name);
  for (int n = 0; n < prob.num_nets; ++n) {
    for (int p = 0; p < prob.nets[n].num_pins && p < MAX_PINS; ++p) {
      changed |= replace_latex_specials(prob.nets[n].pins[p].name);
    }
  }
  return changed;
}

bool readable_file(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
  FILE* f = fopen(p.c_str(), "rb");
  if (f == nullptr) return false;
  fclose(f);
  return true;
}

bool has_templates(const fs::path& dir) {
  return readable_file(dir / TEMPLATE_NAMES[0]) && readable_file(dir / TEMPLATE_NAMES[1]);
}

fs::path find_template_dir(const std::string& given) {
  if (!given.empty()) {
    for (const char* name : TEMPLATE_NAMES) {
      if (!readable_file(fs::path(given) / name)) {
        fail("template '" + (fs::path(given) / name).string() + "' is missing or unreadable");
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

// Opens the file for appending and closes it again, removing it when the probe created it.
bool can_write(const fs::path& p) {
  std::error_code ec;
  const bool existed = fs::exists(p, ec);
  FILE* f = fopen(p.c_str(), "a");
  if (f == nullptr) return false;
  fclose(f);
  if (!existed) fs::remove(p, ec);
  return true;
}

void copy_templates(const fs::path& from, const fs::path& to) {
  for (const char* name : TEMPLATE_NAMES) {
    std::error_code ec;
    // Copying a template onto itself would empty it.
    if (fs::exists(to / name, ec) && fs::equivalent(from / name, to / name, ec)) continue;
    fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      fail("cannot copy '" + (from / name).string() + "' to '" + (to / name).string() +
           "': " + ec.message());
    }
  }
}

void write_subproblem_document(const std::string& name, const std::string& prefix,
                               const std::vector<int>& ids) {
  FILE* f = fopen(name.c_str(), "w");
  if (f == nullptr) fail("cannot create '" + name + "'");
  fprintf(f,
          "%% The subproblem figures of one router-figures run, one per page.\n"
          "\\documentclass{article}\n\\usepackage{tikz}\n\\usepackage[margin=2cm]{geometry}\n"
          "\\begin{document}\n");
  for (int id : ids) fprintf(f, "\\input{%s_p%d.tex}\n", prefix.c_str(), id);
  fprintf(f, "\\end{document}\n");
  const bool write_failed = ferror(f) != 0;
  if (fclose(f) != 0 || write_failed) fail("writing '" + name + "' failed");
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

// Runs pdflatex on one document in the working directory, its terminal output discarded (the
// .log keeps it); true when it exits with status 0.
bool run_pdflatex(const std::string& pdflatex, const std::string& document) {
  // "./" keeps a name that starts with '-' from being read as an option.
  const std::string file_arg = "./" + document;
  std::vector<char*> args = {
      const_cast<char*>("pdflatex"), const_cast<char*>("-interaction=nonstopmode"),
      const_cast<char*>("-halt-on-error"), const_cast<char*>(file_arg.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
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
  char program_name[] = "router";
  std::vector<char*> router_args = {program_name, const_cast<char*>(options.problem_file.c_str()),
                                    nullptr};
  router->read_file(2, router_args.data());
  const std::vector<int> ids = requested_ids(options, router->chip.num_subproblems);
  const std::string prefix = figure_prefix(options.problem_file);
  if (ids.empty()) {
    note("'" + options.problem_file + "' has no subproblems; nothing written");
    return 0;
  }

  const fs::path out_dir = options.out_dir;
  std::error_code ec;
  fs::create_directories(out_dir, ec);
  if (!fs::is_directory(out_dir)) fail("cannot create output directory '" + out_dir.string() + "'");

  std::vector<std::string> outputs = {TEMPLATE_NAMES[0], TEMPLATE_NAMES[1],
                                      prefix + "_subproblems.tex"};
  for (int id : ids) {
    outputs.push_back(prefix + "_p" + std::to_string(id) + ".tex");
    outputs.push_back(prefix + "_p" + std::to_string(id) + "_voltage.tex");
  }
  for (const std::string& name : outputs) {
    if (!can_write(out_dir / name)) fail("cannot write '" + (out_dir / name).string() + "'");
  }
  copy_templates(template_dir, out_dir);
  // The writers read their templates from, and write into, the working directory.
  if (chdir(out_dir.c_str()) != 0) fail("cannot enter '" + out_dir.string() + "'");

  // Every subproblem figure first: a route that fails later ends the run with them in place.
  std::vector<std::string> documents = {prefix + "_subproblems.tex"};
  std::vector<char> prefix_buffer(prefix.begin(), prefix.end());
  prefix_buffer.push_back('\0');
  for (int id : ids) {
    const std::string figure = prefix + "_p" + std::to_string(id) + ".tex";
    // A copy: the writer rewrites names in place, and router's output keeps the originals.
    Subproblem drawn = router->chip.subproblems[id];
    if (make_names_latex_safe(drawn)) {
      note("names in subproblem " + std::to_string(id) +
           " hold LaTeX special characters; they are drawn with '-' in their place");
    }
    drawSubproblem(&drawn, router->chip.width, router->chip.height, router->chip.wat, id,
                   prefix_buffer.data());
    note("wrote " + (out_dir / figure).string());
  }
  write_subproblem_document(documents[0], prefix, ids);
  note("wrote " + (out_dir / documents[0]).string() + " (inputs the subproblem figures)");

  for (int id : ids) {
    const RouteResult result = router->solve_subproblem(id);
    if (!result.solved) _report_exit("router-figures", "Error: route failed!");
    const std::string voltage = prefix + "_p" + std::to_string(id) + "_voltage.tex";
    draw_voltage(result, router->chip, voltage.c_str());
    note("wrote " + (out_dir / voltage).string());
    documents.push_back(voltage);
  }

  if (!options.pdf) return 0;
  const std::string pdflatex = find_in_path("pdflatex");
  if (pdflatex.empty()) {
    note("pdflatex is not installed; no PDF written");
    return 0;
  }
  bool all_compiled = true;
  for (const std::string& document : documents) {
    const std::string stem = fs::path(document).stem().string();
    std::error_code pdf_ec;
    if (run_pdflatex(pdflatex, document) && fs::is_regular_file(stem + ".pdf", pdf_ec)) {
      note("wrote " + (out_dir / (stem + ".pdf")).string());
    } else {
      note("pdflatex failed on " + (out_dir / document).string() + "; see " +
           (out_dir / (stem + ".log")).string());
      all_compiled = false;
    }
  }
  return all_compiled ? 0 : 1;
}
