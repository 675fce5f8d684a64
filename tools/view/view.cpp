#include "view.h"

#include <cstdio>
#include <map>
#include <set>

#include "check.h"
#include "page_html.h"

namespace {

char color_letter(COLOR c) {
  return c == H ? 'H' : (c == L ? 'L' : 'G');
}

// Length of the valid UTF-8 sequence starting at s[i], or 0.
size_t utf8_length(const std::string& s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  unsigned int min = 0;
  unsigned int code = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, min = 0x80, code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, min = 0x800, code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, min = 0x10000, code = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; k++) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    code = (code << 6) | (d & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

void append_point(std::string& out, const Point& p) {
  out += '[';
  out += std::to_string(p.x);
  out += ',';
  out += std::to_string(p.y);
  out += ']';
}

void append_string(std::string& out, const std::string& text) {
  out += '"';
  out += json_escape(text);
  out += '"';
}

// [x0, y0, "moves"]: one letter per step (L R U D, '.' waits), a run of one letter written
// once with its length ("R3.60"), and "(x,y)" for a record that is no single move. This keeps
// a 48 x 48, T = 100 page small.
void append_path(std::string& out, const std::vector<Point>& path) {
  if (path.empty()) {
    out += "[]";
    return;
  }
  out += '[' + std::to_string(path[0].x) + ',' + std::to_string(path[0].y) + ",\"";
  char run = 0;
  int run_length = 0;
  auto end_run = [&]() {
    if (run_length > 0) out += run;
    if (run_length > 1) out += std::to_string(run_length);
    run_length = 0;
  };
  for (size_t t = 1; t < path.size(); t++) {
    const int dx = path[t].x - path[t - 1].x;
    const int dy = path[t].y - path[t - 1].y;
    char letter = 0;
    if (dx == 0 && dy == 0) {
      letter = '.';
    } else if (dx == -1 && dy == 0) {
      letter = 'L';
    } else if (dx == 1 && dy == 0) {
      letter = 'R';
    } else if (dx == 0 && dy == 1) {
      letter = 'U';
    } else if (dx == 0 && dy == -1) {
      letter = 'D';
    }
    if (letter == 0) {
      end_run();
      out += '(' + std::to_string(path[t].x) + ',' + std::to_string(path[t].y) + ')';
      continue;
    }
    if (letter != run) end_run();
    run = letter;
    run_length++;
  }
  end_run();
  out += "\"]";
}

// "3H12L/0L": the driven rows, a slash, the driven columns.
void append_lines(std::string& out, const ReportStep& step) {
  out += '"';
  for (const auto& [y, c] : step.rows) out += std::to_string(y) + color_letter(c);
  out += '/';
  for (const auto& [x, c] : step.cols) out += std::to_string(x) + color_letter(c);
  out += '"';
}

// The crossings that the step's line values actuate, row by row, as the report lists them.
std::vector<Point> derived_actuation(const ReportStep& step) {
  std::vector<Point> act;
  for (const auto& [y, rc] : step.rows) {
    if (rc == G) continue;
    for (const auto& [x, cc] : step.cols) {
      if (cc != G && cc != rc) act.push_back(Point(x, y));
    }
  }
  return act;
}

// The page lists at most this many violations per subproblem; the count is always complete.
const size_t MAX_LISTED_VIOLATIONS = 300;

// router-check's verdict, statistics and violations, and the stray actuations next to a droplet
// by step, so that the page marks exactly what the checker reports.
void append_check_json(std::string& out, const Chip& chip, const ReportSubproblem& sp) {
  const CheckResult result = check_subproblem(chip, sp.id, sp);
  const CheckStats& s = result.stats;
  char average[32];
  snprintf(average, sizeof average, "%.2f", s.average_arrival);
  out += "{\"violation_count\":" + std::to_string(result.violations.size());
  out += ",\"stats\":{\"nets\":" + std::to_string(s.nets);
  out += ",\"droplets\":" + std::to_string(s.droplets);
  out += ",\"ripups\":" + std::to_string(s.ripups);
  out += ",\"latest_arrival\":" + std::to_string(s.latest_arrival);
  out += ",\"average_arrival\":" + std::string(average);
  out += ",\"cells_used\":" + std::to_string(s.cells_used);
  out += ",\"moves\":" + std::to_string(s.moves);
  out += ",\"actuations\":" + std::to_string(s.actuated);
  out += ",\"stray\":" + std::to_string(s.stray);
  out += ",\"stray_isolated\":" + std::to_string(s.stray_isolated) + "}";
  out += ",\"violations\":[";
  for (size_t v = 0; v < result.violations.size() && v < MAX_LISTED_VIOLATIONS; v++) {
    const Violation& violation = result.violations[v];
    if (v > 0) out += ',';
    out += "{\"step\":" + std::to_string(violation.t);
    out += ",\"kind\":";
    append_string(out, violation_kind_name(violation.kind));
    out += ",\"text\":";
    append_string(out, violation.text);
    out += ",\"cells\":[";
    for (int c = 0; c < violation.num_cells && c < 2; c++) {
      if (c > 0) out += ',';
      append_point(out, violation.cell[c]);
    }
    out += "]}";
  }
  std::map<int, std::vector<Point>> stray_near;
  for (const Violation& violation : result.violations) {
    if (violation.kind == V_STRAY && violation.t >= 0 && violation.num_cells >= 1) {
      stray_near[violation.t].push_back(violation.cell[0]);
    }
  }
  out += "],\"stray_near\":{";
  bool first_step = true;
  for (const auto& [t, cells] : stray_near) {
    if (!first_step) out += ',';
    first_step = false;
    out += '"' + std::to_string(t) + "\":[";
    for (size_t c = 0; c < cells.size(); c++) {
      if (c > 0) out += ',';
      append_point(out, cells[c]);
    }
    out += ']';
  }
  out += "}}";
}

void append_subproblem(std::string& out, const Chip& chip, const ReportSubproblem& sp) {
  const Subproblem& prob = chip.subproblems[sp.id];
  out += "{\"id\":" + std::to_string(sp.id);
  out += ",\"solved\":";
  out += sp.solved ? "true" : "false";
  out += ",\"ripups\":" + std::to_string(sp.ripups);
  out += ",\"blocks\":[";
  for (int b = 0; b < prob.num_blocks; b++) {
    const Block& block = prob.blocks[b];
    if (b > 0) out += ',';
    out += "{\"name\":";
    append_string(out, block.name);
    out += ",\"ll\":";
    append_point(out, block.ll);
    out += ",\"ur\":";
    append_point(out, block.ur);
    out += '}';
  }
  out += "],\"nets\":[";
  for (int i = 0; i < prob.num_nets; i++) {
    const Net& net = prob.nets[i];
    if (i > 0) out += ',';
    out += "{\"name\":";
    append_string(out, net.name);
    out += ",\"pins\":[";
    for (int k = 0; k < net.num_pins; k++) {
      if (k > 0) out += ',';
      out += "{\"name\":";
      append_string(out, net.pins[k].name);
      out += ",\"x\":" + std::to_string(net.pins[k].pt.x);
      out += ",\"y\":" + std::to_string(net.pins[k].pt.y) + '}';
    }
    out += "],\"paths\":[";
    int merge = -1;
    if (sp.solved && i < static_cast<int>(sp.paths.size())) {
      const auto& subnets = sp.paths[i];
      for (size_t j = 0; j < subnets.size(); j++) {
        if (j > 0) out += ',';
        append_path(out, subnets[j]);
      }
      if (subnets.size() == 2) merge = merge_step(subnets[0], subnets[1]);
    }
    out += "],\"merge\":" + std::to_string(merge) + '}';
  }
  out += ']';
  if (sp.solved) {
    out += ",\"steps\":[";
    for (size_t s = 0; s < sp.steps.size(); s++) {
      if (s > 0) out += ',';
      append_lines(out, sp.steps[s]);
    }
    out += ']';
    // Only where the report's "Act:" line differs from its line values, so that the page shows
    // what the report says rather than hiding the difference.
    std::string differing;
    for (size_t s = 0; s < sp.steps.size(); s++) {
      const std::vector<Point> derived = derived_actuation(sp.steps[s]);
      const std::set<Point> a(derived.begin(), derived.end());
      const std::set<Point> b(sp.steps[s].act.begin(), sp.steps[s].act.end());
      if (a == b && derived.size() == sp.steps[s].act.size()) continue;
      if (!differing.empty()) differing += ',';
      differing += '"' + std::to_string(s + 1) + "\":[";
      for (size_t k = 0; k < sp.steps[s].act.size(); k++) {
        if (k > 0) differing += ',';
        append_point(differing, sp.steps[s].act[k]);
      }
      differing += ']';
    }
    out += ",\"act_report\":{" + differing + '}';
    out += ",\"check\":";
    append_check_json(out, chip, sp);
  }
  out += '}';
}

}  // namespace

std::string json_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t n = utf8_length(text, i);
      if (n == 0) {
        out += "\\ufffd";
        i++;
      } else {
        const std::string seq = text.substr(i, n);
        // U+2028 and U+2029 end lines in older script parsers.
        if (seq == "\xE2\x80\xA8") {
          out += "\\u2028";
        } else if (seq == "\xE2\x80\xA9") {
          out += "\\u2029";
        } else {
          out += seq;
        }
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
    i++;
  }
  return out;
}

std::string html_escape(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

int merge_step(const std::vector<Point>& a, const std::vector<Point>& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  if (n == 0 || a[n - 1] != b[n - 1]) return -1;
  size_t m = n - 1;
  while (m > 0 && a[m - 1] == b[m - 1]) m--;
  return static_cast<int>(m);
}

std::string report_mismatch(const Chip& chip, const Report& report) {
  std::set<int> seen;
  for (const ReportSubproblem& sp : report.subproblems) {
    const std::string where = "subproblem " + std::to_string(sp.id);
    if (sp.id < 1 || sp.id > chip.num_subproblems) {
      return "the report solves " + where + ", but the problem file has " +
             std::to_string(chip.num_subproblems) + " subproblem(s)";
    }
    if (!seen.insert(sp.id).second) return "the report holds " + where + " twice";
    if (!sp.solved) continue;
    const Subproblem& prob = chip.subproblems[sp.id];
    if (static_cast<int>(sp.paths.size()) != prob.num_nets) {
      return where + ": the report has paths of " + std::to_string(sp.paths.size()) +
             " net(s), the problem file has " + std::to_string(prob.num_nets);
    }
    for (int i = 0; i < prob.num_nets; i++) {
      const size_t want = prob.nets[i].num_pins == 2 ? 1 : 2;
      if (sp.paths[i].size() != want) {
        return where + ", net " + std::to_string(i) + ": the report has " +
               std::to_string(sp.paths[i].size()) + " path(s), the net needs " +
               std::to_string(want);
      }
      for (const auto& path : sp.paths[i]) {
        if (static_cast<int>(path.size()) > chip.time_constraint + 1) {
          return where + ", net " + std::to_string(i) + ": a path of " +
                 std::to_string(path.size()) +
                 " steps is longer than T + 1 = " + std::to_string(chip.time_constraint + 1);
        }
      }
    }
    if (sp.time_bound >= 0 && sp.time_bound != chip.time_constraint) {
      return where + ": the report's time bound " + std::to_string(sp.time_bound) +
             " differs from TIMECONSTRAINT " + std::to_string(chip.time_constraint);
    }
    if (static_cast<int>(sp.steps.size()) != chip.time_constraint) {
      return where + ": the report has " + std::to_string(sp.steps.size()) +
             " step block(s), TIMECONSTRAINT is " + std::to_string(chip.time_constraint);
    }
  }
  return "";
}

std::string view_json(const Chip& chip, const Report& report, const std::string& problem_name) {
  std::string out = "{\"file\":";
  append_string(out, problem_name);
  out += ",\"width\":" + std::to_string(chip.width);
  out += ",\"height\":" + std::to_string(chip.height);
  out += ",\"T\":" + std::to_string(chip.time_constraint);
  out += ",\"wat\":";
  append_point(out, chip.wat);
  out += ",\"failed\":";
  out += report.route_failed ? "true" : "false";
  out += ",\"failed_id\":" + std::to_string(report.failed_id);
  out += ",\"subproblems\":[";
  for (size_t s = 0; s < report.subproblems.size(); s++) {
    if (s > 0) out += ',';
    append_subproblem(out, chip, report.subproblems[s]);
  }
  out += "]}";
  return out;
}

void write_view_html(std::ostream& out, const Chip& chip, const Report& report,
                     const std::string& problem_name) {
  const std::string page = kPageTemplate;
  const std::string title_mark = "@@TITLE@@";
  const std::string data_mark = "@@DATA@@";
  const size_t title_at = page.find(title_mark);
  const size_t data_at = page.find(data_mark);
  out << page.substr(0, title_at) << "router-view: " << html_escape(problem_name)
      << page.substr(title_at + title_mark.size(), data_at - title_at - title_mark.size())
      << view_json(chip, report, problem_name) << page.substr(data_at + data_mark.size());
}
