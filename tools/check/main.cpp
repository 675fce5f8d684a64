// router-check: checks router's output against the problem it was run on.
//
//   router-check problem.txt [report.txt | -] [subproblem id ...] [--json] [--allow-waste-transit]
//
// The report is read from standard input when it is omitted or given as "-". The second
// argument is taken for a subproblem id when it is a plain decimal number. Exit status: 0 when
// every checked subproblem obeys the rules, 1 when a rule is broken, 2 when an input cannot be
// read. --allow-waste-transit makes a droplet that passes over the waste reservoir on its way
// elsewhere a note instead of a broken rule.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "parser.h"
#include "report.h"

namespace {

const int EXIT_RULE_BROKEN = 1;
const int EXIT_UNREADABLE = 2;

[[noreturn]] void unreadable(const std::string& message) {
  std::cerr << "router-check: " << message << std::endl;
  exit(EXIT_UNREADABLE);
}

void usage() {
  std::cerr << "Usage: router-check problem.txt [report.txt | -] [subproblem id ...] [--json]"
               " [--allow-waste-transit]"
            << std::endl;
  exit(EXIT_UNREADABLE);
}

bool is_number(const char* s) {
  if (*s == '\0') return false;
  for (const char* p = s; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return strlen(s) <= 6;
}

// The project's reader ends the process on a malformed file; it runs in a child so that such a
// file is reported with this tool's status for unreadable input. Its message reaches standard
// error unchanged.
void read_problem(const char* path, Chip* chip) {
  FILE* file = fopen(path, "r");
  if (file == nullptr) unreadable(std::string("cannot open '") + path + "': " + strerror(errno));
  int fds[2];
  if (pipe(fds) != 0) unreadable(std::string("pipe: ") + strerror(errno));
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) unreadable(std::string("fork: ") + strerror(errno));
  if (child == 0) {
    close(fds[0]);
    parse(file, chip);
    const char* bytes = reinterpret_cast<const char*>(chip);
    size_t left = sizeof(Chip);
    while (left > 0) {
      const ssize_t n = write(fds[1], bytes, left);
      if (n <= 0) _exit(3);
      bytes += n;
      left -= static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  fclose(file);
  char* bytes = reinterpret_cast<char*>(chip);
  size_t got = 0;
  while (got < sizeof(Chip)) {
    const ssize_t n = read(fds[0], bytes + got, sizeof(Chip) - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != sizeof(Chip)) {
    unreadable(std::string("cannot read the problem file '") + path + "'");
  }
}

std::string stats_text(const CheckStats& s) {
  char average[32];
  snprintf(average, sizeof(average), "%.2f", s.average_arrival);
  return "nets " + std::to_string(s.nets) + ", droplets " + std::to_string(s.droplets) +
         ", rip-ups " + std::to_string(s.ripups) + ", latest arrival " +
         std::to_string(s.latest_arrival) + ", average arrival " + average + ", cells used " +
         std::to_string(s.cells_used) + ", moves " + std::to_string(s.moves) + ", actuated " +
         std::to_string(s.actuated) + ", stray " + std::to_string(s.stray) +
         ", stray next to nobody " + std::to_string(s.stray_isolated) + ", waste transits " +
         std::to_string(s.waste_transits);
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  CheckOptions options;
  std::vector<const char*> positional;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (strcmp(argv[i], "--allow-waste-transit") == 0) {
      options.waste_transit_is_violation = false;
    } else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      usage();
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      unreadable(std::string("unknown option '") + argv[i] + "'");
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (positional.empty()) usage();
  const char* problem_path = positional[0];
  const char* report_path = "-";
  size_t next = 1;
  if (next < positional.size() && !is_number(positional[next])) report_path = positional[next++];

  std::unique_ptr<Chip> chip(new Chip());
  read_problem(problem_path, chip.get());

  std::vector<int> ids;
  for (; next < positional.size(); ++next) {
    if (!is_number(positional[next])) {
      unreadable(std::string("'") + positional[next] + "' is not a subproblem id");
    }
    const int id = atoi(positional[next]);
    if (id < 1 || id > chip->num_subproblems) {
      unreadable("subproblem " + std::to_string(id) + " is not in the problem file (it has " +
                 std::to_string(chip->num_subproblems) + ")");
    }
    ids.push_back(id);
  }

  Report report;
  std::string error;
  bool read_ok;
  if (strcmp(report_path, "-") == 0) {
    read_ok = read_report(std::cin, &report, &error);
  } else {
    std::ifstream in(report_path);
    if (!in) unreadable(std::string("cannot open '") + report_path + "': " + strerror(errno));
    read_ok = read_report(in, &report, &error);
  }
  if (!read_ok) unreadable(std::string("report ") + report_path + ": " + error);
  for (const ReportSubproblem& sub : report.subproblems) {
    if (sub.id < 1 || sub.id > chip->num_subproblems) {
      unreadable("the report solves subproblem " + std::to_string(sub.id) +
                 ", which is not in the problem file");
    }
  }
  if (ids.empty()) {
    for (const ReportSubproblem& sub : report.subproblems) ids.push_back(sub.id);
  }

  std::vector<CheckResult> results;
  int violations = 0;
  for (int id : ids) {
    const ReportSubproblem* sub = find_subproblem(report, id);
    if (sub == nullptr) {
      if (!report.route_failed) {
        unreadable("subproblem " + std::to_string(id) + " is not in the report");
      }
      CheckResult skipped;
      skipped.subproblem = id;
      results.push_back(skipped);
      continue;
    }
    results.push_back(check_subproblem(*chip, id, *sub, options));
    violations += static_cast<int>(results.back().violations.size());
  }

  if (json) {
    std::cout << results_to_json(results, report.route_failed, report.failed_id) << std::endl;
  } else {
    int checked = 0;
    for (const CheckResult& r : results) {
      for (const Violation& v : r.violations) std::cout << v.text << "\n";
      for (const Violation& v : r.notes) std::cout << v.text << "\n";
    }
    for (const CheckResult& r : results) {
      if (r.checked) {
        checked += 1;
        std::cout << "subproblem " << r.subproblem << ": " << stats_text(r.stats) << "\n";
      } else {
        std::cout << "subproblem " << r.subproblem << ": not solved (the route failed), rip-ups "
                  << r.stats.ripups << "\n";
      }
    }
    std::cout << "total: " << stats_text(total_stats(results)) << "\n";
    std::cout << "router-check: " << checked << (checked == 1 ? " subproblem" : " subproblems")
              << " checked, " << violations << (violations == 1 ? " violation" : " violations")
              << (report.route_failed ? ", the route failed" : "") << std::endl;
  }
  return violations == 0 ? 0 : EXIT_RULE_BROKEN;
}
