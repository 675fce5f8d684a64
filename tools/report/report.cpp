// Line-by-line reader of router's output. Every line is matched against the fixed forms the
// router prints; anything else makes the report unreadable, so that a truncated or foreign file
// is never checked as if it were complete.
#include "report.h"

#include <climits>
#include <cstring>

namespace {

// Largest coordinate or count accepted; far above any table of the router, small enough that
// no arithmetic on it overflows.
const long long NUMBER_LIMIT = 1000000;

// A cursor over one line.
struct Cursor {
  const std::string* text;
  size_t pos;
};

bool eat(Cursor* c, const char* literal) {
  const size_t n = strlen(literal);
  if (c->text->compare(c->pos, n, literal) != 0) return false;
  c->pos += n;
  return true;
}

bool at_end(const Cursor& c) {
  return c.pos == c.text->size();
}

bool read_int(Cursor* c, int* value) {
  size_t p = c->pos;
  bool negative = false;
  if (p < c->text->size() && (*c->text)[p] == '-') {
    negative = true;
    ++p;
  }
  long long v = 0;
  size_t digits = 0;
  while (p < c->text->size() && (*c->text)[p] >= '0' && (*c->text)[p] <= '9') {
    v = v * 10 + ((*c->text)[p] - '0');
    if (v > NUMBER_LIMIT) return false;
    ++p;
    ++digits;
  }
  if (digits == 0) return false;
  *value = static_cast<int>(negative ? -v : v);
  c->pos = p;
  return true;
}

bool read_point(Cursor* c, Point* p) {
  return eat(c, "(") && read_int(c, &p->x) && eat(c, ",") && read_int(c, &p->y) && eat(c, ")");
}

bool read_color(Cursor* c, COLOR* color) {
  if (eat(c, "H")) {
    *color = H;
  } else if (eat(c, "L")) {
    *color = L;
  } else if (eat(c, "G")) {
    *color = G;
  } else {
    return false;
  }
  return true;
}

// "<label>\t" then entries "(i=V) " up to the end of the line.
bool read_lines(Cursor* c, const char* label, std::vector<std::pair<int, COLOR>>* out) {
  if (!eat(c, label)) return false;
  while (!at_end(*c)) {
    std::pair<int, COLOR> entry;
    if (!(eat(c, "(") && read_int(c, &entry.first) && eat(c, "=") && read_color(c, &entry.second) &&
          eat(c, ") "))) {
      return false;
    }
    out->push_back(entry);
  }
  return true;
}

// "net order: [ a b c ]"
bool read_order(Cursor* c, std::vector<int>* order) {
  if (!eat(c, "net order: [ ")) return false;
  order->clear();
  while (!eat(c, "]")) {
    int v;
    if (!read_int(c, &v) || !eat(c, " ")) return false;
    order->push_back(v);
  }
  return at_end(*c);
}

// "<prefix><int><suffix>" as the whole line.
bool match_int_line(const std::string& line, const char* prefix, const char* suffix, int* v) {
  Cursor c{&line, 0};
  return eat(&c, prefix) && read_int(&c, v) && eat(&c, suffix) && at_end(c);
}

bool starts_with(const std::string& line, const char* prefix) {
  return line.compare(0, strlen(prefix), prefix) == 0;
}

// Lines of standard error that show up when both streams are captured together.
bool is_diagnostic(const std::string& line) {
  int v;
  return starts_with(line, "** Warning: ") || starts_with(line, "Give up: time left=") ||
         line == "heap size exceed" || line == "Too much conflict" ||
         match_int_line(line, "Too much conflict by net [", "]", &v);
}

// The parts of a subproblem's output, in the order they appear.
enum Section { BEFORE_ANY, ROUTING, PATHS, STEPS };

struct ReaderState {
  Report* report;
  std::string* error;
  int line_number;
  Section section;
  int last_net;      // net index of the latest "net[i]:T" header, -1 before the first
  int step_line;     // 0 after "[t = n]", then 1 ROW, 2 COL, 3 Act done
  bool saw_failure;  // "Error: route failed!"
};

bool fail(ReaderState* s, const std::string& why) {
  *s->error = "line " + std::to_string(s->line_number) + ": " + why;
  return false;
}

ReportSubproblem* current(ReaderState* s) {
  return s->report->subproblems.empty() ? nullptr : &s->report->subproblems.back();
}

bool read_path_entry(ReaderState* s, const std::string& line) {
  ReportSubproblem* sub = current(s);
  if (s->section != PATHS || s->last_net < 0) return fail(s, "path entry outside a net block");
  Cursor c{&line, 0};
  int k;
  Point p;
  if (!(eat(&c, "\t") && read_int(&c, &k) && eat(&c, ":") && read_point(&c, &p) && at_end(c))) {
    return fail(s, "malformed path entry");
  }
  std::vector<Point>& path = sub->paths.back().back();
  if (k != static_cast<int>(path.size())) {
    return fail(s, "path entry " + std::to_string(k) + " out of sequence (expected " +
                       std::to_string(path.size()) + ")");
  }
  path.push_back(p);
  return true;
}

bool read_net_header(ReaderState* s, const std::string& line) {
  ReportSubproblem* sub = current(s);
  Cursor c{&line, 0};
  int net, bound;
  if (!(eat(&c, "net[") && read_int(&c, &net) && eat(&c, "]:") && read_int(&c, &bound) &&
        at_end(c))) {
    return fail(s, "malformed net header");
  }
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

bool read_step_line(ReaderState* s, const std::string& line) {
  ReportSubproblem* sub = current(s);
  int t;
  if (match_int_line(line, "[t = ", "]", &t)) {
    // A subproblem without nets goes from its banner straight to the steps.
    if (sub == nullptr || !sub->solved || s->section == BEFORE_ANY ||
        (s->section == STEPS && s->step_line != 3)) {
      return fail(s, "step block out of place");
    }
    if (t != static_cast<int>(sub->steps.size()) + 1) {
      return fail(s, "step block [t = " + std::to_string(t) + "] out of sequence");
    }
    s->section = STEPS;
    s->step_line = 0;
    sub->steps.emplace_back();
    sub->steps.back().t = t;
    return true;
  }
  if (s->section != STEPS) return fail(s, "line values outside a step block");
  ReportStep& step = sub->steps.back();
  Cursor c{&line, 0};
  if (starts_with(line, "ROW:")) {
    if (s->step_line != 0 || !read_lines(&c, "ROW:\t", &step.rows)) {
      return fail(s, "malformed or misplaced ROW line");
    }
  } else if (starts_with(line, "COL:")) {
    if (s->step_line != 1 || !read_lines(&c, "COL:\t", &step.cols)) {
      return fail(s, "malformed or misplaced COL line");
    }
  } else {
    if (s->step_line != 2 || !eat(&c, "Act:\t")) return fail(s, "malformed or misplaced Act line");
    while (!at_end(c)) {
      Point p;
      if (!read_point(&c, &p) || !eat(&c, " ")) return fail(s, "malformed Act line");
      step.act.push_back(p);
    }
  }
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

bool read_line(ReaderState* s, const std::string& line) {
  ReportSubproblem* sub = current(s);
  int v;
  if (match_int_line(line, "--- Solving subproblem [", "] ---", &v)) {
    if (sub != nullptr && !sub->solved) return fail(s, "new subproblem before the last was solved");
    if (!finish_subproblem(s)) return false;
    if (s->saw_failure) return fail(s, "output continues after the route failed");
    s->report->subproblems.emplace_back();
    s->report->subproblems.back().id = v;
    s->section = BEFORE_ANY;
    s->last_net = -1;
    return true;
  }
  if (line == "Error: route failed!") {
    if (s->saw_failure) return fail(s, "route failure reported twice");
    // The run fails while it routes a subproblem, never after the solved banner.
    if (sub == nullptr || sub->solved)
      return fail(s, "route failure outside a subproblem's routing");
    s->saw_failure = true;
    return true;
  }
  if (is_diagnostic(line)) return true;
  if (sub == nullptr) return fail(s, "expected \"--- Solving subproblem [\"");
  if (s->saw_failure) return fail(s, "output continues after the route failed");
  if (!line.empty() && line[0] == '\t' && s->section == PATHS) return read_path_entry(s, line);
  if (starts_with(line, "net[")) return read_net_header(s, line);
  if (starts_with(line, "[t = ") || starts_with(line, "ROW:") || starts_with(line, "COL:") ||
      starts_with(line, "Act:")) {
    return read_step_line(s, line);
  }
  if (s->section != BEFORE_ANY && s->section != ROUTING) {
    return fail(s, "unexpected line in the report of subproblem " + std::to_string(sub->id));
  }
  // Progress lines of the solve loop, net routing, the search and rip-up.
  if (starts_with(line, "net order: [")) {
    std::vector<int> order;
    Cursor c{&line, 0};
    if (!read_order(&c, &order)) return fail(s, "malformed net order line");
    if (s->section == BEFORE_ANY) sub->initial_order = order;
    sub->final_order = order;
    s->section = ROUTING;
    return true;
  }
  if (s->section == BEFORE_ANY) return fail(s, "expected the net order line");
  if (match_int_line(line, "*** Subproblem [", "] solved! ***", &v)) {
    if (v != sub->id) return fail(s, "solved banner names another subproblem");
    sub->solved = true;
    return true;
  }
  if (sub->solved) return fail(s, "progress line after the solved banner");
  if (match_int_line(line, "** ripup net [", "] **", &v)) {
    sub->ripups += 1;
    return true;
  }
  Cursor c{&line, 0};
  Point p;
  int a, b;
  if (match_int_line(line, "** Routing net[", "] **", &v) ||
      match_int_line(line, "re-route net [", "]", &v)) {
    return true;
  }
  if (eat(&c, "\tpin ") && read_int(&c, &a) && eat(&c, ":") && read_point(&c, &p) && at_end(c)) {
    return true;
  }
  c.pos = 0;
  if (eat(&c, "Find ") && read_point(&c, &p) && eat(&c, " at time ") && read_int(&c, &a) &&
      eat(&c, "!") && at_end(c)) {
    return true;
  }
  c.pos = 0;
  if (eat(&c, "subnet routing order: <") && read_int(&c, &a) && eat(&c, " ") && read_int(&c, &b) &&
      eat(&c, ">") && at_end(c)) {
    return true;
  }
  return fail(s, "unrecognised line");
}

}  // namespace

bool read_report(std::istream& in, Report* report, std::string* error) {
  *report = Report();
  ReaderState s{report, error, 0, BEFORE_ANY, -1, 0, false};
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
  if (sub != nullptr && !sub->solved) {
    report->route_failed = true;
    report->failed_id = sub->id;
  }
  report->failure_reported = s.saw_failure;
  return true;
}

const ReportSubproblem* find_subproblem(const Report& report, int id) {
  for (const ReportSubproblem& sub : report.subproblems) {
    if (sub.id == id) return &sub;
  }
  return nullptr;
}
