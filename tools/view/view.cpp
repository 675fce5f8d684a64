#include "view.h"

#include <map>
#include <set>

#include "check.h"
#include "page_html.h"

namespace {

using Json = nlohmann::ordered_json;

char color_letter(COLOR c) {
  return c == H ? 'H' : (c == L ? 'L' : 'G');
}

Json cell_json(const Point& p) {
  return Json::array({p.x, p.y});
}

// [x0, y0, "moves"]: one letter per step (L R U D, '.' waits), a run of one letter written
// once with its length ("R3.60"), and "(x,y)" for a step that is no single move. This keeps
// a 48 x 48, T = 100 page small.
Json path_json(const std::vector<Point>& path) {
  if (path.empty()) return Json::array();
  std::string moves;
  char run = 0;
  int run_length = 0;
  auto end_run = [&]() {
    if (run_length > 0) moves += run;
    if (run_length > 1) moves += std::to_string(run_length);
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
      moves += '(' + std::to_string(path[t].x) + ',' + std::to_string(path[t].y) + ')';
      continue;
    }
    if (letter != run) end_run();
    run = letter;
    run_length++;
  }
  end_run();
  return Json::array({path[0].x, path[0].y, moves});
}

// "3H12L/0L": the driven rows, a slash, the driven columns.
std::string lines_text(const ReportStep& step) {
  std::string out;
  for (const auto& [y, c] : step.rows) out += std::to_string(y) + color_letter(c);
  out += '/';
  for (const auto& [x, c] : step.cols) out += std::to_string(x) + color_letter(c);
  return out;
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
Json check_json(const Chip& chip, const ReportSubproblem& sp) {
  const CheckResult result = check_subproblem(chip, sp.id, sp);
  Json out;
  out["violation_count"] = result.violations.size();
  out["statistics"] = figures_to_json(result.stats);
  out["violations"] = Json::array();
  for (size_t v = 0; v < result.violations.size() && v < MAX_LISTED_VIOLATIONS; v++) {
    out["violations"].push_back(violation_to_json(result.violations[v]));
  }
  std::map<int, std::vector<Point>> stray_near;
  for (const Violation& violation : result.violations) {
    if (violation.kind == V_STRAY && violation.t >= 0 && violation.num_cells >= 1) {
      stray_near[violation.t].push_back(violation.cell[0]);
    }
  }
  out["stray_near"] = Json::object();
  for (const auto& [t, cells] : stray_near) {
    Json list = Json::array();
    for (const Point& p : cells) list.push_back(cell_json(p));
    out["stray_near"][std::to_string(t)] = list;
  }
  return out;
}

// "net <name> (net[<i>]) not routed: <how>" of a subproblem that failed, as far as the report
// tells it; "" when it does not.
std::string failure_text(const Subproblem& prob, const ReportSubproblem& sp) {
  if (sp.solved || sp.failure.empty()) return "";
  std::string how = sp.failure;
  const std::string hint = "; try --quality 8";
  if (how.size() >= hint.size() && how.compare(how.size() - hint.size(), hint.size(), hint) == 0) {
    how.erase(how.size() - hint.size());
  }
  if (sp.failed_net < 0 || sp.failed_net >= prob.num_nets) return "not routed: " + how;
  return "net " + std::string(prob.nets[sp.failed_net].name) + " (net[" +
         std::to_string(sp.failed_net) + "]) not routed: " + how;
}

// The advice router --keep-going gives for a failure that the quality mode may overcome: not
// when the run used it, nor when the failed net was the first routed or the time limit ended it.
bool quality_may_help(const ReportSubproblem& sp, bool quality_mode) {
  return !sp.solved && !sp.failure.empty() && !quality_mode &&
         sp.failure.find("no net is routed before it") == std::string::npos &&
         sp.failure.find("stopped by the time limit") == std::string::npos;
}

Json subproblem_json(const Chip& chip, const ReportSubproblem& sp, bool quality_mode) {
  const Subproblem& prob = chip.subproblems[sp.id];
  Json out;
  out["id"] = sp.id;
  out["solved"] = sp.solved;
  out["failed"] = sp.failed;
  out["ripups"] = sp.ripups;
  out["failure"] = failure_text(prob, sp);
  out["hint"] = quality_may_help(sp, quality_mode) ? "try router --quality 8" : "";
  out["blocks"] = Json::array();
  for (int b = 0; b < prob.num_blocks; b++) {
    const Block& block = prob.blocks[b];
    Json j;
    j["name"] = block.name;
    j["ll"] = cell_json(block.ll);
    j["ur"] = cell_json(block.ur);
    out["blocks"].push_back(j);
  }
  // The droplets where they really stand: the merge record becomes the first droplet's cell.
  const Paths paths = sp.solved ? sp.paths : Paths();
  out["nets"] = Json::array();
  for (int i = 0; i < prob.num_nets; i++) {
    const Net& net = prob.nets[i];
    Json n;
    n["name"] = net.name;
    n["pins"] = Json::array();
    for (int k = 0; k < net.num_pins; k++) {
      Json pin;
      pin["name"] = net.pins[k].name;
      pin["x"] = net.pins[k].pt.x;
      pin["y"] = net.pins[k].pt.y;
      n["pins"].push_back(pin);
    }
    n["paths"] = Json::array();
    int merge = -1;
    if (i < static_cast<int>(paths.size())) {
      for (const std::vector<Point>& path : paths[i]) n["paths"].push_back(path_json(path));
      // Droplets that drain into the reservoir never join.
      if (paths[i].size() == 2 && net.pins[2].pt != chip.wat) {
        merge = merge_step(paths[i][0], paths[i][1]);
      }
    }
    n["merge"] = merge;
    out["nets"].push_back(n);
  }
  if (sp.solved) {
    out["steps"] = Json::array();
    for (const ReportStep& step : sp.steps) out["steps"].push_back(lines_text(step));
    // Only where the report's "Act:" line differs from its line values, so that the page shows
    // what the report says rather than hiding the difference.
    out["act_report"] = Json::object();
    for (size_t s = 0; s < sp.steps.size(); s++) {
      const std::vector<Point> derived = derived_actuation(sp.steps[s]);
      const std::set<Point> a(derived.begin(), derived.end());
      const std::set<Point> b(sp.steps[s].act.begin(), sp.steps[s].act.end());
      if (a == b && derived.size() == sp.steps[s].act.size()) continue;
      Json listed = Json::array();
      for (const Point& p : sp.steps[s].act) listed.push_back(cell_json(p));
      out["act_report"][std::to_string(s + 1)] = listed;
    }
    out["check"] = check_json(chip, sp);
  }
  return out;
}

}  // namespace

std::string script_json(const nlohmann::ordered_json& value) {
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  // Outside strings JSON has none of these characters, so every one is inside a string.
  for (size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && text.compare(i, 3, "\xE2\x80\xA8") == 0) {
      out += "\\u2028";
      i += 2;
    } else if (c == '\xE2' && text.compare(i, 3, "\xE2\x80\xA9") == 0) {
      out += "\\u2029";
      i += 2;
    } else {
      out += c;
    }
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
  Json out;
  out["file"] = problem_name;
  out["width"] = chip.width;
  out["height"] = chip.height;
  out["T"] = chip.time_constraint;
  out["wat"] = cell_json(chip.wat);
  out["failed"] = report.route_failed;
  out["failed_id"] = report.failed_id;
  out["cut_off"] = report_cut_off(report);
  // Subproblems reported as failed while the run went on (router --keep-going).
  out["failed_ids"] = Json::array();
  for (const ReportSubproblem& sp : report.subproblems) {
    if (sp.failed) out["failed_ids"].push_back(sp.id);
  }
  out["subproblems"] = Json::array();
  for (const ReportSubproblem& sp : report.subproblems) {
    out["subproblems"].push_back(subproblem_json(chip, sp, report.quality_mode));
  }
  return script_json(out);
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
