// router-view problem.txt report.txt|- [-o view.html] [--biogram DIR]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "parser.h"
#include "report.h"
#include "util.h"
#include "view.h"

namespace {

const char* const USAGE =
    "Usage: router-view problem.txt report.txt|- [-o view.html|-] [--biogram DIR]";

[[noreturn]] void fail(const std::string& message) {
  _report_exit("router_view", ("Error: " + message).c_str());
}

struct Options {
  std::string problem;
  std::string report;
  std::string html_out;  // "" none, "-" standard output
  std::string biogram_dir;
};

Options parse_options(int argc, char** argv) {
  Options options;
  int positional = 0;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << USAGE << "\n";
      std::exit(0);
    }
    if (arg == "-o" || arg == "--biogram") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') fail(arg + " needs a value; " + USAGE);
      (arg == "-o" ? options.html_out : options.biogram_dir) = argv[++i];
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') fail("unknown option '" + arg + "'; " + USAGE);
    if (positional == 0) {
      options.problem = arg;
    } else if (positional == 1) {
      options.report = arg;
    } else {
      fail("too many arguments; " + std::string(USAGE));
    }
    positional++;
  }
  if (positional < 2) _report_exit("router_view", USAGE);
  // Without any output named, the page goes to standard output.
  if (options.html_out.empty() && options.biogram_dir.empty()) options.html_out = "-";
  return options;
}

std::unique_ptr<Chip> read_problem(const std::string& path) {
  FILE* file = fopen(path.c_str(), "r");
  if (file == nullptr) fail("cannot open problem file '" + path + "'");
  std::unique_ptr<Chip> chip(new Chip());
  parse(file, chip.get());
  fclose(file);
  return chip;
}

Report read_router_report(const std::string& path) {
  Report report;
  std::string error;
  bool ok = false;
  if (path == "-") {
    ok = read_report(std::cin, &report, &error);
  } else {
    std::ifstream in(path);
    if (!in) fail("cannot open report '" + path + "'");
    ok = read_report(in, &report, &error);
  }
  if (!ok) fail("report '" + path + "': " + error);
  return report;
}

void write_page(const Options& options, const Chip& chip, const Report& report) {
  if (options.html_out == "-") {
    write_view_html(std::cout, chip, report, options.problem);
    std::cout.flush();
    if (!std::cout) fail("cannot write the page to standard output");
    return;
  }
  std::ofstream out(options.html_out, std::ios::binary);
  if (!out) fail("cannot write '" + options.html_out + "'");
  write_view_html(out, chip, report, options.problem);
  out.close();
  if (!out) fail("cannot write '" + options.html_out + "'");
}

void write_biograms(const Options& options, const Chip& chip, const Report& report) {
  namespace fs = std::filesystem;
  const fs::path dir(options.biogram_dir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) fail("cannot create directory '" + dir.string() + "'");
  // Check everything first, so that a bad subproblem leaves no partial set behind.
  for (const ReportSubproblem& sp : report.subproblems) {
    if (!sp.solved) continue;
    const std::string obstacle = biogram_obstacle(chip, sp);
    if (!obstacle.empty()) fail("cannot write BioGram: " + obstacle);
  }
  const std::string stem = fs::path(options.problem).stem().string();
  for (const ReportSubproblem& sp : report.subproblems) {
    if (!sp.solved) continue;
    const fs::path file = dir / (stem + "_sp" + std::to_string(sp.id) + ".bio");
    std::ofstream out(file, std::ios::binary);
    if (!out) fail("cannot write '" + file.string() + "'");
    write_biogram(out, chip, sp, options.problem);
    out.close();
    if (!out) fail("cannot write '" + file.string() + "'");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  const std::unique_ptr<Chip> chip = read_problem(options.problem);
  const Report report = read_router_report(options.report);
  const std::string mismatch = report_mismatch(*chip, report);
  if (!mismatch.empty()) fail("report does not fit the problem: " + mismatch);
  if (!options.html_out.empty()) write_page(options, *chip, report);
  if (!options.biogram_dir.empty()) write_biograms(options, *chip, report);
  return 0;
}
