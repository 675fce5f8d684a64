// Line-by-line reader of router's output. Every line is matched against the forms the router
// writes (report_format); anything else makes the report unreadable, so that a truncated or
// foreign file is never checked as if it were complete.
#include "report.h"

#include "report_format.h"

namespace {

// The parts of a subproblem's output, in the order they appear.
enum Section { BEFORE_ANY, ROUTING, PATHS, STEPS, FAILED };

struct ReaderState {
  Report* report;
  std::string* error;
  int line_number;
  Section section;
  int last_net;      // net index of the latest "net[i]:T" header, -1 before the first
  int step_line;     // 0 after "[t = n]", then 1 ROW, 2 COL, 3 Act done
  bool saw_failure;  // "Error: route failed!"
  bool saw_summary;  // the keep-going summary: the run is over
};

bool fail(ReaderState* s, const std::string& why) {
  *s->error = "line " + std::to_string(s->line_number) + ": " + why;
  return false;
}

ReportSubproblem* current(ReaderState* s) {
  return s->report->subproblems.empty() ? nullptr : &s->report->subproblems.back();
}

ReportSubproblem* find(ReaderState* s, int id) {
  for (ReportSubproblem& sub : s->report->subproblems) {
    if (sub.id == id) return &sub;
  }
  return nullptr;
}

bool read_path_entry(ReaderState* s, const ReportLine& l) {
  ReportSubproblem* sub = current(s);
  if (s->section != PATHS || s->last_net < 0) return fail(s, "path entry outside a net block");
  std::vector<Point>& path = sub->paths.back().back();
  if (l.a != static_cast<int>(path.size())) {
    return fail(s, "path entry " + std::to_string(l.a) + " out of sequence (expected " +
                       std::to_string(path.size()) + ")");
  }
  path.push_back(l.p);
  return true;
}

bool read_net_header(ReaderState* s, const ReportLine& l) {
  ReportSubproblem* sub = current(s);
  const int net = l.a;
  const int bound = l.b;
  if (sub == nullptr || !sub->solved || (s->section != PATHS && s->section != ROUTING)) {
    return fail(s, "net header outside a solved subproblem's report");
  }
  if (s->section == ROUTING) sub->time_bound = bound;
  s->section = PATHS;
  if (bound != sub->time_bound) return fail(s, "net header with another time bound");
  if (net == s->last_net) {
    if (sub->paths.back().size() >= 2) return fail(s, "more than two subnets for one net");
  } else if (net == s->last_net + 1) {
    sub->paths.emplace_back();
  } else {
    return fail(s, "net header net[" + std::to_string(net) + "] out of sequence");
  }
  sub->paths.back().emplace_back();
  s->last_net = net;
  return true;
}

bool read_step_line(ReaderState* s, const ReportLine& l) {
  ReportSubproblem* sub = current(s);
  if (l.kind == LINE_STEP) {
    // A subproblem without nets goes from its banner straight to the steps.
    if (sub == nullptr || !sub->solved || s->section == BEFORE_ANY || s->section == FAILED ||
        (s->section == STEPS && s->step_line != 3)) {
      return fail(s, "step block out of place");
    }
    if (l.a != static_cast<int>(sub->steps.size()) + 1) {
      return fail(s, "step block [t = " + std::to_string(l.a) + "] out of sequence");
    }
    s->section = STEPS;
    s->step_line = 0;
    sub->steps.emplace_back();
    sub->steps.back().t = l.a;
    return true;
  }
  if (s->section != STEPS) return fail(s, "line values outside a step block");
  ReportStep& step = sub->steps.back();
  const int expected = l.kind == LINE_ROW ? 0 : l.kind == LINE_COL ? 1 : 2;
  if (s->step_line != expected) {
    return fail(s, std::string("misplaced ") +
                       (l.kind == LINE_ROW   ? "ROW"
                        : l.kind == LINE_COL ? "COL"
                                             : "Act") +
                       " line");
  }
  if (l.kind == LINE_ROW) step.rows = l.values;
  if (l.kind == LINE_COL) step.cols = l.values;
  if (l.kind == LINE_ACT) step.act = l.cells;
  s->step_line += 1;
  return true;
}

// A solved subproblem's report must be complete before the next one starts or the input ends.
bool finish_subproblem(ReaderState* s) {
  ReportSubproblem* sub = current(s);
  if (sub == nullptr || !sub->solved) return true;
  if (s->section == STEPS && s->step_line != 3) return fail(s, "step block cut short");
  if (sub->time_bound >= 0 && static_cast<int>(sub->steps.size()) != sub->time_bound) {
    return fail(s, "report of subproblem " + std::to_string(sub->id) + " holds " +
                       std::to_string(sub->steps.size()) + " step blocks, expected " +
                       std::to_string(sub->time_bound));
  }
  return true;
}

// What router writes on standard error, mixed in when both streams are captured (2>&1).
bool read_diagnostic(ReaderState* s, const ReportLine& l) {
  ReportSubproblem* sub = current(s);
  switch (l.kind) {
    case LINE_ROUTE_FAILED:
      if (s->saw_failure) return fail(s, "route failure reported twice");
      // The run fails while it routes a subproblem, never after the solved banner.
      if (sub == nullptr || sub->solved || s->section == FAILED) {
        return fail(s, "route failure outside a subproblem's routing");
      }
      s->saw_failure = true;
      return true;
    case LINE_SUBPROBLEM_FAILED: {
      ReportSubproblem* failed = find(s, l.a);
      if (failed == nullptr || failed->solved) {
        return fail(s, "failure of subproblem " + std::to_string(l.a) + ", which is not unsolved");
      }
      failed->failed = true;
      return true;
    }
    case LINE_SUMMARY:
      if (s->saw_summary) return fail(s, "the run's summary twice");
      s->saw_summary = true;
      s->report->summary_solved = l.a;
      s->report->summary_total = l.b;
      return true;
    default:
      return true;  // why a search gave up, rip-up warnings, the quality mode's choice
  }
}

bool read_line(ReaderState* s, const std::string& text) {
  ReportLine l;
  if (!parse_report_line(text, &l)) {
    return fail(
        s, current(s) == nullptr ? "expected \"--- Solving subproblem [\"" : "unrecognised line");
  }
  if (is_diagnostic_line(l.kind)) return read_diagnostic(s, l);
  ReportSubproblem* sub = current(s);
  if (l.kind == LINE_SOLVING) {
    if (sub != nullptr && !sub->solved && s->section != FAILED) {
      return fail(s, "new subproblem before the last was solved");
    }
    if (!finish_subproblem(s)) return false;
    if (s->saw_failure) return fail(s, "output continues after the route failed");
    if (s->saw_summary) return fail(s, "output continues after the run's summary");
    s->report->subproblems.emplace_back();
    s->report->subproblems.back().id = l.a;
    s->section = BEFORE_ANY;
    s->last_net = -1;
    return true;
  }
  if (sub == nullptr) return fail(s, "expected \"--- Solving subproblem [\"");
  if (s->saw_failure) return fail(s, "output continues after the route failed");
  if (s->section == FAILED) return fail(s, "output after the subproblem failed");
  switch (l.kind) {
    case LINE_PATH_ENTRY:
      return read_path_entry(s, l);
    case LINE_NET_HEADER:
      return read_net_header(s, l);
    case LINE_STEP:
    case LINE_ROW:
    case LINE_COL:
    case LINE_ACT:
      return read_step_line(s, l);
    default:
      break;
  }
  if (s->section != BEFORE_ANY && s->section != ROUTING) {
    return fail(s, "unexpected line in the report of subproblem " + std::to_string(sub->id));
  }
  // Progress lines of the solve loop, net routing, the search and rip-up.
  if (l.kind == LINE_NET_ORDER) {
    if (s->section == BEFORE_ANY) sub->initial_order = l.order;
    sub->final_order = l.order;
    s->section = ROUTING;
    return true;
  }
  if (s->section == BEFORE_ANY) return fail(s, "expected the net order line");
  if (l.kind == LINE_SOLVED || l.kind == LINE_FAILED) {
    if (l.a != sub->id) {
      return fail(s, std::string(l.kind == LINE_SOLVED ? "solved" : "failed") +
                         " banner names another subproblem");
    }
    if (sub->solved) return fail(s, "progress line after the solved banner");
    if (l.kind == LINE_SOLVED) {
      sub->solved = true;
    } else {
      sub->failed = true;
      s->section = FAILED;
    }
    return true;
  }
  if (sub->solved) return fail(s, "progress line after the solved banner");
  if (l.kind == LINE_RIPUP) sub->ripups += 1;
  return true;
}

}  // namespace

bool read_report(std::istream& in, Report* report, std::string* error) {
  *report = Report();
  ReaderState s{report, error, 0, BEFORE_ANY, -1, 0, false, false};
  std::string line;
  bool cut = false;  // the text ends inside a line
  while (std::getline(in, line)) {
    s.line_number += 1;
    const bool whole = !in.eof();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (read_line(&s, line)) continue;
    // A stopped router leaves its last line unfinished; a first line that does not read is
    // no report at all.
    if (whole || s.line_number == 1) return false;
    cut = true;
  }
  if (in.bad()) {
    *error = "read error";
    return false;
  }
  s.line_number += 1;  // problems found here belong to the end of the input
  ReportSubproblem* sub = current(&s);
  if (sub != nullptr && sub->solved && (cut || !finish_subproblem(&s))) {
    // The output stops inside the paths or steps: nothing of them can be checked.
    sub->solved = false;
    sub->paths.clear();
    sub->steps.clear();
  }
  for (const ReportSubproblem& k : report->subproblems) {
    if (k.failed && report->failed_id < 0) report->failed_id = k.id;
  }
  if (sub != nullptr && !sub->solved && !sub->failed) {
    report->route_failed = true;
    report->failed_id = sub->id;
  }
  report->failure_reported = s.saw_failure;
  if (report->failed_id >= 0 && !report->route_failed) {
    // Every failure was reported as such (--keep-going): the run failed, and nothing is cut.
    report->route_failed = true;
    report->failure_reported = true;
  }
  report->complete = s.saw_summary;
  return true;
}

const ReportSubproblem* find_subproblem(const Report& report, int id) {
  for (const ReportSubproblem& sub : report.subproblems) {
    if (sub.id == id) return &sub;
  }
  return nullptr;
}
