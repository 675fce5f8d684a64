// Line-by-line reader of router's output. Every line is matched against the forms the router
// writes (report_format); anything else makes the report unreadable, so that a truncated or
// foreign file is never checked as if it were complete. The input is read a block at a time and
// the reading stops at the first line that is not router's, so that no input, however long, is
// held in memory.
#include "report.h"

#include <set>
#include <sstream>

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
  // How the latest net's routing went, for a failure that only the diagnostics tell.
  int routing_net = -1;  // the latest "** Routing net[i] **"
  std::string reason;    // the latest line on why a search gave up
  bool warned = false;   // a rip-up was tried after it: the net was not the first routed
  bool limited = false;  // the rip-up limit was reached after it
};

// The line as router writes it, without its line end.
std::string text_of(const ReportLine& l) {
  std::ostringstream text;
  write_report_line(text, l);
  std::string line = text.str();
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// "net <name> (net[<i>]) not routed: <how>": the net and how, from router's keep-going line.
void read_failure_text(const std::string& text, ReportSubproblem* sub) {
  const std::string tag = ") not routed: ";
  const size_t end = text.find(tag);
  const size_t start = end == std::string::npos ? end : text.rfind("(net[", end);
  sub->failure = end == std::string::npos ? text : text.substr(end + tag.size());
  if (start == std::string::npos) return;
  const std::string digits = text.substr(start + 5, end - start - 6);
  if (!digits.empty() && digits.size() <= 3 &&
      digits.find_first_not_of("0123456789") == std::string::npos) {
    sub->failed_net = std::stoi(digits);
  }
}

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
  if (static_cast<int>(path.size()) > sub->time_bound) {
    return fail(s, "path entry " + std::to_string(l.a) + " beyond the time bound " +
                       std::to_string(sub->time_bound));
  }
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
  if (bound < 0 || bound > MAX_T) {
    return fail(s, "net header with the time bound " + std::to_string(bound) + ", not 0 to " +
                       std::to_string(MAX_T));
  }
  if (s->section == ROUTING) sub->time_bound = bound;
  s->section = PATHS;
  if (bound != sub->time_bound) return fail(s, "net header with another time bound");
  if (s->last_net >= 0 && net == s->last_net) {
    if (sub->paths.back().size() >= 2) return fail(s, "more than two subnets for one net");
  } else if (net == s->last_net + 1 && net < MAX_NETS) {
    sub->paths.emplace_back();
  } else {
    return fail(s, "net header net[" + std::to_string(net) + "] out of sequence (expected net[" +
                       std::to_string(s->last_net + 1) + "])");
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
    const int last_step = sub->time_bound >= 0 ? sub->time_bound : MAX_T;
    if (l.a > last_step) {
      return fail(s, "step block [t = " + std::to_string(l.a) + "] beyond the time bound " +
                         std::to_string(last_step));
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
      sub->failed_net = s->routing_net;
      if (!s->reason.empty()) {
        sub->failure = s->reason + (s->limited  ? "; the rip-up limit was reached"
                                    : s->warned ? "; no net was left to rip up"
                                                : "; no net is routed before it");
      }
      return true;
    case LINE_SUBPROBLEM_FAILED: {
      ReportSubproblem* failed = find(s, l.a);
      if (failed == nullptr || failed->solved) {
        return fail(s, "failure of subproblem " + std::to_string(l.a) + ", which is not unsolved");
      }
      failed->failed = true;
      read_failure_text(l.text, failed);
      return true;
    }
    case LINE_HEAP_EXCEEDED:
    case LINE_TOO_MUCH_CONFLICT:
    case LINE_CONFLICT_BY_NET:
    case LINE_GIVE_UP:
      s->reason = text_of(l);
      s->warned = false;
      s->limited = false;
      return true;
    case LINE_RIPUP_WARNING:
      s->warned = true;
      return true;
    case LINE_RIPUP_LIMIT:
      s->limited = true;
      return true;
    case LINE_QUALITY:
      s->report->quality_mode = true;
      return true;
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
    if (s->report->subproblems.size() >= static_cast<size_t>(MAX_SUBPROBLEMS)) {
      return fail(s, "more than " + std::to_string(MAX_SUBPROBLEMS) + " subproblems");
    }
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
  if (l.kind == LINE_ROUTING_NET) {
    s->routing_net = l.a;
    s->reason.clear();
  }
  return true;
}

// The lines of a report, read a block at a time. A line longer than any that router writes, or
// more text than any report holds, ends the reading.
class LineReader {
 public:
  enum Result { LINE, LAST_LINE, END, TOO_LONG, TOO_LARGE, READ_ERROR };

  LineReader(const std::string& prefix, std::istream* in)
      : in_(in), buffer_(prefix), total_(static_cast<long long>(prefix.size())) {}

  // The next line without its line end. LAST_LINE: the text ends inside it.
  Result next(std::string* line) {
    line->clear();
    for (;;) {
      const size_t end = buffer_.find('\n', at_);
      const size_t stop = end == std::string::npos ? buffer_.size() : end;
      if (line->size() + (stop - at_) > static_cast<size_t>(MAX_REPORT_LINE_BYTES)) {
        return TOO_LONG;
      }
      line->append(buffer_, at_, stop - at_);
      if (end != std::string::npos) {
        at_ = end + 1;
        return LINE;
      }
      at_ = buffer_.size();
      const Result filled = fill();
      if (filled == END) return line->empty() ? END : LAST_LINE;
      if (filled != LINE) return filled;
    }
  }

 private:
  Result fill() {
    if (total_ >= MAX_TEXT_REPORT_BYTES) return TOO_LARGE;
    char block[1 << 16];
    in_->read(block, sizeof(block));
    const std::streamsize got = in_->gcount();
    if (in_->bad()) return READ_ERROR;
    if (got <= 0) return END;
    buffer_.assign(block, static_cast<size_t>(got));
    at_ = 0;
    total_ += got;
    return total_ > MAX_TEXT_REPORT_BYTES ? TOO_LARGE : LINE;
  }

  std::istream* in_;
  std::string buffer_;
  size_t at_ = 0;
  long long total_;
};

}  // namespace

bool read_report(std::istream& in, const Chip& chip, Report* report, std::string* error) {
  return read_report(std::string(), in, chip, report, error);
}

bool read_report(const std::string& prefix, std::istream& in, const Chip& chip, Report* report,
                 std::string* error) {
  *report = Report();
  ReaderState s{report, error, 0, BEFORE_ANY, -1, 0, false, false, -1, "", false, false};
  LineReader lines(prefix, &in);
  std::string line;
  bool cut = false;  // the text ends inside a line
  for (;;) {
    const LineReader::Result got = lines.next(&line);
    if (got == LineReader::END) break;
    s.line_number += 1;
    if (got == LineReader::TOO_LONG) {
      return fail(&s, "longer than " + std::to_string(MAX_REPORT_LINE_BYTES) +
                          " bytes, which no line of router's output is");
    }
    if (got == LineReader::TOO_LARGE) {
      return fail(&s, "the report goes on past " + std::to_string(MAX_TEXT_REPORT_BYTES) +
                          " bytes, far more than router writes");
    }
    if (got == LineReader::READ_ERROR) {
      *error = "read error";
      return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (read_line(&s, line)) continue;
    // A stopped router leaves its last line unfinished; a first line that does not read is
    // no report at all.
    if (got == LineReader::LINE || s.line_number == 1) return false;
    cut = true;
    break;
  }
  s.line_number += 1;  // problems found here belong to the end of the input
  ReportSubproblem* sub = current(&s);
  if (sub != nullptr && sub->solved && (cut || !finish_subproblem(&s))) {
    // The output stops inside the paths or steps: nothing of them can be checked.
    sub->solved = false;
    sub->paths.clear();
    sub->steps.clear();
  }
  for (ReportSubproblem& k : report->subproblems) {
    if (k.failed && report->failed_id < 0) report->failed_id = k.id;
    // The droplets at their own cells: the report prints each merge record over one.
    if (k.solved && k.id >= 1 && k.id <= chip.num_subproblems) infer_merge_records(chip, &k);
  }
  // Under --keep-going a failure never ends the run: what is missing after it is cut off, not
  // left out by a failure.
  report->kept_going = report->failed_id >= 0;
  if (sub != nullptr && !sub->solved && !sub->failed) {
    report->failed_id = sub->id;
    report->cut_off = !s.saw_failure;
  }
  report->failure_reported = s.saw_failure;
  report->route_failed = report->failed_id >= 0;
  report->complete = s.saw_summary;
  return true;
}

const ReportSubproblem* find_subproblem(const Report& report, int id) {
  for (const ReportSubproblem& sub : report.subproblems) {
    if (sub.id == id) return &sub;
  }
  return nullptr;
}

std::string report_ids_mismatch(const Chip& chip, const Report& report) {
  std::set<int> seen;
  for (const ReportSubproblem& sub : report.subproblems) {
    if (sub.id < 1 || sub.id > chip.num_subproblems) {
      return "the report solves subproblem " + std::to_string(sub.id) +
             ", which is not in the problem file";
    }
    if (!seen.insert(sub.id).second) {
      return "the report holds subproblem " + std::to_string(sub.id) + " twice";
    }
  }
  return "";
}
