/*
 * Turns routing results into one JSON document and reads such a document back into the same Report
 * structure that the text reader fills. When writing, result_to_json builds the document from one
 * object per subproblem, and the statistics come from running the checker on the result in report
 * form. When reading, read_any_report picks the format by the first significant character, and
 * read_result_json descends through subproblems and nets, checking against the chip each size and
 * index that is later used for indexing. One Reader is handed down the whole way; the first
 * failing check writes the message with its location and every caller returns false at once. The
 * two forms differ on merges: the JSON keeps a droplet's real path and the merge record apart, so
 * reading writes the record back into the path.
 */
#include "result_json.h"

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "check.h"
#include "cli.h"
#include "runner.h"

using Json = nlohmann::ordered_json;

namespace {

// Identifies the document: the writer stores it and the reader rejects a document whose "format"
// is not exactly this string.
const char* const FORMAT = "router-result";
// The reader accepts this number alone, neither older nor newer, so raising it makes existing
// result files unreadable.
const int FORMAT_VERSION = 1;
// Largest coordinate, step or count read; far above any table, so that nothing overflows.
const long long NUMBER_LIMIT = 1000000;

// The order is x first, then y; Reader::cell relies on it when reading back.
Json cell_json(const Point& p) {
  return Json::array({p.x, p.y});
}

Json path_json(const std::vector<Point>& path) {
  Json out = Json::array();
  for (const Point& p : path) out.push_back(cell_json(p));
  return out;
}

// The driven lines of one step as [index, "H" or "L"] pairs.
Json values_json(const std::vector<COLOR>& colors) {
  Json out = Json::array();
  for (size_t i = 0; i < colors.size(); ++i) {
    // Lines with value G are left out, so the index has to be stored with each value: {G, H, L}
    // becomes [[1, "H"], [2, "L"]].
    if (colors[i] != G) out.push_back(Json::array({static_cast<int>(i), color_string[colors[i]]}));
  }
  return out;
}

// There is no default label, so a compiler can warn when an enumerator is added without a name
// here; the "?" after the switch covers a value outside the enumeration.
const char* search_end_name(SearchEnd end) {
  switch (end) {
    case SEARCH_FOUND:
      return "found";
    case SEARCH_QUEUE_EMPTY:
      return "queue_empty";
    case SEARCH_HEAP_EXCEEDED:
      return "heap_exceeded";
    case SEARCH_TOO_MUCH_CONFLICT:
      return "too_much_conflict";
    case SEARCH_TOO_MUCH_CONFLICT_BY_NET:
      return "too_much_conflict_by_net";
    case SEARCH_GAVE_UP:
      return "gave_up";
  }
  return "?";
}

const char* ripup_end_name(RipupEnd end) {
  switch (end) {
    case RIPUP_NOT_TRIED:
      return "not_tried";
    case RIPUP_FIRST_IN_ORDER:
      return "first_in_order";
    case RIPUP_NO_VICTIM:
      return "no_victim";
    case RIPUP_LIMIT:
      return "limit";
  }
  return "?";
}

// Every key is written whatever the failure was; details that belong to another kind of search end
// are null, so a consumer can rely on the same set of members.
Json failure_json(const RouteFailure& f, const Subproblem& prob) {
  Json out;
  out["net"] = f.net;
  // The net index is checked against the subproblem before it is used, so an index such as -1
  // yields an empty name instead of an out-of-range access.
  out["net_name"] = f.net >= 0 && f.net < prob.num_nets ? prob.nets[f.net].name : "";
  out["subnet"] = f.subnet;
  out["search_end"] = search_end_name(f.search);
  // Both branches must be of type Json for the conditional to compile; a default-constructed Json
  // is null.
  out["conflict_net"] = f.search == SEARCH_TOO_MUCH_CONFLICT_BY_NET ? Json(f.conflict_net) : Json();
  out["time_left"] = f.search == SEARCH_GAVE_UP ? Json(f.time_left) : Json();
  out["remaining"] = f.search == SEARCH_GAVE_UP ? Json(f.remaining) : Json();
  out["ripup_end"] = ripup_end_name(f.ripup);
  out["message"] = describe_failure(f, prob);
  return out;
}

Json net_json(const Net& net, int index, const RouteResult& result) {
  Json out;
  out["index"] = index;
  out["name"] = net.name;
  out["pins"] = Json::array();
  for (int p = 0; p < net.num_pins; ++p) {
    Json pin;
    pin["name"] = net.pins[p].name;
    pin["cell"] = cell_json(net.pins[p].pt);
    out["pins"].push_back(pin);
  }
  out["droplets"] = Json::array();
  out["merge"] = nullptr;
  // An unsolved result keeps the pins but has an empty droplet list and a null merge. Returning
  // here also avoids indexing net_routes, which is consulted for solved results only.
  if (!result.solved) return out;
  const NetRoute& route = result.net_routes[index];
  // The last pin is the common target and each earlier pin is the source of one droplet, so a
  // two-pin net gives j = 0 and a three-pin net gives j = 0 and 1.
  for (int j = 0; j <= route.num_pins - 2; ++j) {
    Json droplet;
    droplet["subnet"] = j;
    droplet["source"] = cell_json(net.pins[j].pt);
    droplet["target"] = cell_json(net.pins[net.num_pins - 1].pt);
    droplet["arrival"] = route.arrival[j];
    // Where the droplet really was at every step: the merge record is its own field.
    droplet["path"] = path_json(route.committed_path(j));
    out["droplets"].push_back(droplet);
  }
  // Two droplets meet only in a three-pin net; for other nets "merge" stays null. Within it,
  // "record" stays null unless the route's path was overwritten at the merge step.
  if (route.num_pins == 3) {
    Json merge;
    merge["step"] = route.merge_time;
    merge["record"] = nullptr;
    if (route.merge_overwritten) {
      Json record;
      record["subnet"] = route.first_routed;
      // This cell comes from route.paths, which carries the overwritten entry, while the "path"
      // member above was taken from committed_path. Swapping the two would lose the real position
      // or the record.
      record["cell"] = cell_json(route.paths[route.first_routed][route.merge_time]);
      merge["record"] = record;
    }
    out["merge"] = merge;
  }
  return out;
}

Json subproblem_json(const Chip& chip, const JsonSubproblem& s, int quality) {
  const RouteResult& result = *s.result;
  // Ids start at 1 and index chip.subproblems directly, with no shift.
  const Subproblem& prob = chip.subproblems[s.id];
  Json out;
  out["id"] = s.id;
  out["status"] = result.solved ? "solved" : "failed";
  out["failure"] = result.solved ? Json() : failure_json(result.failure, prob);
  out["initial_net_order"] = result.initial_order;
  out["net_order"] = result.final_order;
  out["ripups"] = static_cast<int>(result.ripped.size());
  out["ripped_nets"] = result.ripped;
  out["nets"] = Json::array();
  for (int i = 0; i < prob.num_nets; ++i) out["nets"].push_back(net_json(prob.nets[i], i, result));
  out["steps"] = Json::array();
  out["statistics"] = nullptr;
  if (result.solved) {
    // Step t drives the move from t - 1 to t, and its values sit at index t - 1 of the result's
    // vectors; with T = 20, the steps 1 to 20 use the indices 0 to 19.
    for (int t = 1; t <= result.T; ++t) {
      Json step;
      step["t"] = t;
      step["rows"] = values_json(result.row_colors[t - 1]);
      step["columns"] = values_json(result.col_colors[t - 1]);
      step["actuated"] = path_json(result.actuated[t - 1]);
      out["steps"].push_back(step);
    }
    // The figures come from the checker working on the report form of this result, not from the
    // solver's own counts. report_of marks its output as solved, so this call belongs inside the
    // solved branch.
    out["statistics"] = stats_to_json(check_subproblem(chip, s.id, report_of(result, s.id)).stats);
  }
  out["quality"] = nullptr;
  // With a single candidate there was nothing to choose between, and "quality" stays null.
  if (quality > 1) {
    const ResultFigures f = result_figures(result);
    Json q;
    q["candidate"] = s.candidate;
    q["candidates"] = quality;
    q["strategy"] = s.strategy;
    q["latest_arrival"] = f.solved ? Json(f.latest_arrival) : Json();
    q["average_arrival"] = f.solved ? Json(f.average_arrival) : Json();
    q["cells_used"] = f.solved ? Json(f.cells_used) : Json();
    out["quality"] = q;
  }
  return out;
}

// ---- Reading ----

// A cursor over the document that names where it is for messages.
struct Reader {
  std::string* error;
  // Always returns false, so a check can report and leave in one return statement.
  bool fail(const std::string& where, const std::string& what) {
    *error = where + ": " + what;
    return false;
  }
  // Numbers with a fractional form such as 3.0 are refused too, since the test is on the JSON
  // number type. The range is checked on the long long before narrowing to int, and *value is left
  // untouched on failure.
  bool integer(const Json& j, const std::string& where, int* value, long long lo = -NUMBER_LIMIT,
               long long hi = NUMBER_LIMIT) {
    if (!j.is_number_integer()) return fail(where, "expected a whole number");
    const long long v = j.get<long long>();
    if (v < lo || v > hi) {
      return fail(where, "expected a whole number from " + std::to_string(lo) + " to " +
                             std::to_string(hi));
    }
    *value = static_cast<int>(v);
    return true;
  }
  // The location grows with the descent, so a bad y in the third cell of a path is reported at
  // "...path[2][1]".
  bool cell(const Json& j, const std::string& where, Point* p) {
    if (!j.is_array() || j.size() != 2) return fail(where, "expected a cell [x, y]");
    return integer(j[0], where + "[0]", &p->x) && integer(j[1], where + "[1]", &p->y);
  }
  // Replaces the contents of *out. After a failure it holds the cells read before the bad one, so
  // callers must not use it then.
  bool cells(const Json& j, const std::string& where, std::vector<Point>* out) {
    if (!j.is_array()) return fail(where, "expected an array of cells");
    out->clear();
    for (size_t i = 0; i < j.size(); ++i) {
      Point p;
      if (!cell(j[i], where + "[" + std::to_string(i) + "]", &p)) return false;
      out->push_back(p);
    }
    return true;
  }
  bool ints(const Json& j, const std::string& where, std::vector<int>* out) {
    if (!j.is_array()) return fail(where, "expected an array of whole numbers");
    out->clear();
    for (size_t i = 0; i < j.size(); ++i) {
      int v = 0;
      if (!integer(j[i], where + "[" + std::to_string(i) + "]", &v)) return false;
      out->push_back(v);
    }
    return true;
  }
  // [[index, "H" or "L"], ...]
  bool values(const Json& j, const std::string& where, int lines,
              std::vector<std::pair<int, COLOR>>* out) {
    if (!j.is_array()) return fail(where, "expected an array of [line, value] pairs");
    out->clear();
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      int line = 0;
      if (!j[i].is_array() || j[i].size() != 2) return fail(at, "expected a [line, value] pair");
      // Bounding the index by the number of lines keeps every accepted line on the array: with 10
      // lines, 0 to 9 pass and 10 is refused.
      if (!integer(j[i][0], at + "[0]", &line, 0, lines - 1)) return false;
      const Json& v = j[i][1];
      if (v != "H" && v != "L") return fail(at + "[1]", "expected \"H\" or \"L\"");
      out->push_back(std::make_pair(line, v == "H" ? H : L));
    }
    return true;
  }
  // Returns a pointer into the document, valid only while the document lives, or nullptr with the
  // error set. A member whose value is null counts as present, which is what lets "merge" and
  // "record" be null. The contains test must come first, because operator[] on a const object
  // requires the key to exist.
  const Json* member(const Json& j, const std::string& where, const char* key) {
    if (!j.is_object() || !j.contains(key)) {
      fail(where, std::string("expected the member \"") + key + "\"");
      return nullptr;
    }
    return &j[key];
  }
};

// Reads one net's droplets and appends their paths to sub->paths, so nets must be read in index
// order for the position to match the net. Nothing is appended on failure.
bool read_net(Reader* r, const Json& j, const std::string& where, const Net& net, int T,
              ReportSubproblem* sub) {
  const Json* droplets = r->member(j, where, "droplets");
  const Json* merge = r->member(j, where, "merge");
  if (droplets == nullptr || merge == nullptr) return false;
  // One droplet per source pin, the last pin being the target; a three-pin net must therefore list
  // two.
  if (!droplets->is_array() || static_cast<int>(droplets->size()) != net.num_pins - 1) {
    return r->fail(where + ".droplets",
                   "expected " + std::to_string(net.num_pins - 1) + " droplet(s) for this net");
  }
  std::vector<std::vector<Point>> paths(droplets->size());
  for (size_t k = 0; k < droplets->size(); ++k) {
    const std::string at = where + ".droplets[" + std::to_string(k) + "]";
    const Json* path = r->member((*droplets)[k], at, "path");
    if (path == nullptr || !r->cells(*path, at + ".path", &paths[k])) return false;
    // A path holds the positions from step 0 on, so T + 1 cells is the longest possible: 21 for a
    // time bound of 20. An empty path is refused because even a droplet that never moves has a
    // starting cell.
    if (paths[k].empty() || static_cast<int>(paths[k].size()) > T + 1) {
      return r->fail(at + ".path", "expected 1 to " + std::to_string(T + 1) + " cells");
    }
  }
  // The text report shows the merge record over the first droplet's real cell.
  if (!merge->is_null() && net.num_pins == 3) {
    // A null record means that the path was not overwritten and can be taken as it stands.
    const Json* record = r->member(*merge, where + ".merge", "record");
    if (record == nullptr) return false;
    if (!record->is_null()) {
      const std::string at = where + ".merge.record";
      int subnet = 0;
      int step = 0;
      Point cell;
      const Json* s = r->member(*record, at, "subnet");
      const Json* c = r->member(*record, at, "cell");
      const Json* m = r->member(*merge, where + ".merge", "step");
      // The null tests come first, so that the reads behind them never dereference a missing
      // member. The limits 0 to 1 match the two droplets of a three-pin net and keep the index
      // into paths valid.
      if (s == nullptr || c == nullptr || m == nullptr ||
          !r->integer(*s, at + ".subnet", &subnet, 0, 1) || !r->cell(*c, at + ".cell", &cell) ||
          !r->integer(*m, where + ".merge.step", &step, 0, T)) {
        return false;
      }
      // Being at most T is not enough, as a path may be shorter than T + 1 cells: step 12 fits the
      // time bound 20 but not a path of 10 cells.
      if (step >= static_cast<int>(paths[subnet].size())) {
        return r->fail(at, "the record's step lies beyond the droplet's path");
      }
      // With subnet 0, step 7 and cell [4, 5], paths[0][7] becomes (4, 5). The paths then have the
      // form of the text report, and code such as real_paths can treat both sources alike.
      paths[subnet][step] = cell;
    }
  }
  sub->paths.push_back(paths);
  return true;
}

// Builds the subproblem in a local and appends it to the report only once everything has been
// read, so a failure adds no half-filled entry.
bool read_subproblem(Reader* r, const Json& j, const std::string& where, const Chip& chip,
                     bool keep_going, Report* report) {
  ReportSubproblem sub;
  const Json* id = r->member(j, where, "id");
  const Json* status = r->member(j, where, "status");
  // The id must be known to lie within 1 to num_subproblems before it indexes chip.subproblems
  // below.
  if (id == nullptr || status == nullptr ||
      !r->integer(*id, where + ".id", &sub.id, 1, chip.num_subproblems)) {
    return false;
  }
  if (*status != "solved" && *status != "failed") {
    return r->fail(where + ".status", "expected \"solved\" or \"failed\"");
  }
  const Subproblem& prob = chip.subproblems[sub.id];
  const Json* ripups = r->member(j, where, "ripups");
  const Json* initial = r->member(j, where, "initial_net_order");
  const Json* order = r->member(j, where, "net_order");
  const Json* nets = r->member(j, where, "nets");
  const Json* steps = r->member(j, where, "steps");
  if (ripups == nullptr || initial == nullptr || order == nullptr || nets == nullptr ||
      steps == nullptr || !r->integer(*ripups, where + ".ripups", &sub.ripups, 0) ||
      !r->ints(*initial, where + ".initial_net_order", &sub.initial_order) ||
      !r->ints(*order, where + ".net_order", &sub.final_order)) {
    return false;
  }
  // This count has to match before the loop below uses the same index for the document's nets and
  // for prob.nets. It is demanded of failed subproblems as well, since the writer lists their nets
  // too.
  if (!nets->is_array() || static_cast<int>(nets->size()) != prob.num_nets) {
    return r->fail(where + ".nets",
                   "expected the subproblem's " + std::to_string(prob.num_nets) + " net(s)");
  }
  const int T = chip.time_constraint;
  if (*status == "solved") {
    sub.solved = true;
    // Without nets the bound stays -1, just as when a text report has no net header to take it
    // from.
    if (prob.num_nets > 0) sub.time_bound = T;
    for (size_t i = 0; i < nets->size(); ++i) {
      if (!read_net(r, (*nets)[i], where + ".nets[" + std::to_string(i) + "]", prob.nets[i], T,
                    &sub)) {
        return false;
      }
    }
    if (!steps->is_array() || static_cast<int>(steps->size()) != T) {
      return r->fail(where + ".steps", "expected " + std::to_string(T) + " steps");
    }
    for (size_t k = 0; k < steps->size(); ++k) {
      const std::string at = where + ".steps[" + std::to_string(k) + "]";
      ReportStep step;
      // The number is taken from the position in the array, which keeps the rule that steps[t - 1]
      // is step t; the document's own "t" is not consulted.
      step.t = static_cast<int>(k) + 1;
      const Json* rows = r->member((*steps)[k], at, "rows");
      const Json* cols = r->member((*steps)[k], at, "columns");
      const Json* act = r->member((*steps)[k], at, "actuated");
      // Row indices are limited by the height and column indices by the width; exchanging them
      // would go unnoticed only on a square array.
      if (rows == nullptr || cols == nullptr || act == nullptr ||
          !r->values(*rows, at + ".rows", chip.height, &step.rows) ||
          !r->values(*cols, at + ".columns", chip.width, &step.cols) ||
          !r->cells(*act, at + ".actuated", &step.act)) {
        return false;
      }
      sub.steps.push_back(step);
    }
  } else if (keep_going) {
    // In a keep-going run the failure belongs to this subproblem and later ones may follow;
    // otherwise it is recorded on the report as the failure of the run.
    sub.failed = true;
  } else {
    report->failure_reported = true;
  }
  report->subproblems.push_back(sub);
  return true;
}

}  // namespace

// Gives a result the shape that the text reader would produce, so that the checker can work on it
// directly. REQUIRES: the result is solved, since the flag is set without looking.
ReportSubproblem report_of(const RouteResult& result, int id) {
  ReportSubproblem sub;
  sub.id = id;
  sub.solved = true;
  sub.ripups = static_cast<int>(result.ripped.size());
  sub.time_bound = result.net_routes.empty() ? -1 : result.T;
  sub.initial_order = result.initial_order;
  sub.final_order = result.final_order;
  for (const NetRoute& route : result.net_routes) {
    sub.paths.emplace_back();
    // Copies route.paths with any merge record in place, not the committed path, because that is
    // the form a report carries.
    for (int j = 0; j <= route.num_pins - 2; ++j) sub.paths.back().push_back(route.paths[j]);
  }
  for (int t = 1; t <= result.T; ++t) {
    ReportStep step;
    step.t = t;
    for (size_t y = 0; y < result.row_colors[t - 1].size(); ++y) {
      const COLOR c = result.row_colors[t - 1][y];
      // Undriven lines are dropped, and walking the index upwards leaves the pairs in ascending
      // order as ReportStep expects.
      if (c != G) step.rows.push_back(std::make_pair(static_cast<int>(y), c));
    }
    for (size_t x = 0; x < result.col_colors[t - 1].size(); ++x) {
      const COLOR c = result.col_colors[t - 1][x];
      if (c != G) step.cols.push_back(std::make_pair(static_cast<int>(x), c));
    }
    step.act = result.actuated[t - 1];
    sub.steps.push_back(step);
  }
  return sub;
}

// The list may be shorter than the number requested, for instance when a run stops at a failure;
// the summary therefore gives requested, attempted and solved separately.
std::string result_to_json(const Chip& chip, const RunRequest& run,
                           const std::vector<JsonSubproblem>& subproblems, int status) {
  Json doc;
  doc["format"] = FORMAT;
  doc["format_version"] = FORMAT_VERSION;
  doc["router_version"] = ROUTER_VERSION;
  Json problem;
  problem["width"] = chip.width;
  problem["height"] = chip.height;
  problem["time_bound"] = chip.time_constraint;
  problem["waste_reservoir"] = cell_json(chip.wat);
  problem["subproblems"] = chip.num_subproblems;
  doc["problem"] = problem;
  Json request;
  // A subproblem number of 0 or less stands for all of them and is written as null; the summary's
  // "requested" uses the same test.
  request["subproblem"] = run.subproblem > 0 ? Json(run.subproblem) : Json();
  request["seed"] = run.seed;
  request["keep_going"] = run.keep_going;
  request["quality"] = run.quality;
  request["candidates"] = candidate_numbers(run);
  doc["request"] = request;
  doc["subproblems"] = Json::array();
  int solved = 0;
  for (const JsonSubproblem& s : subproblems) {
    doc["subproblems"].push_back(subproblem_json(chip, s, run.quality));
    if (s.result->solved) solved += 1;
  }
  Json summary;
  summary["requested"] = run.subproblem > 0 ? 1 : chip.num_subproblems;
  summary["attempted"] = static_cast<int>(subproblems.size());
  summary["solved"] = solved;
  summary["status"] = status;
  doc["summary"] = summary;
  // The indent of -1 puts the document on one line. The replace handler substitutes invalid UTF-8,
  // for example in a net name, where the default handler would throw.
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool read_any_report(std::istream& in, const Chip& chip, Report* report, std::string* error) {
  std::string text;
  // The final read usually comes up short and sets the fail state, so the loop also tests gcount
  // to keep that remainder: 70000 bytes arrive as 65536 and then 4464, and the next pass, with a
  // count of 0, ends it.
  char buffer[65536];
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) text.append(buffer, in.gcount());
  if (in.bad()) {
    *error = "read error";
    return false;
  }
  // The stream is already used up by now, so the text form is handed on through a fresh string
  // stream.
  if (looks_like_json(text)) return read_result_json(text, chip, report, error);
  std::istringstream text_in(text);
  return read_report(text_in, report, error);
}

// Only the first character that is not white space matters; validity is left to the parser. Empty
// or blank text gives false and goes to the text reader.
bool looks_like_json(const std::string& text) {
  const size_t at = text.find_first_not_of(" \t\r\n");
  return at != std::string::npos && text[at] == '{';
}

bool read_result_json(const std::string& text, const Chip& chip, Report* report,
                      std::string* error) {
  *report = Report();
  // With exceptions switched off, a syntax error produces a discarded value, which the test below
  // turns into an ordinary error message.
  const Json doc = Json::parse(text, nullptr, false);
  Reader r{error};
  if (doc.is_discarded() || !doc.is_object()) return r.fail("the JSON result", "not valid JSON");
  if (!doc.contains("format") || doc["format"] != FORMAT) {
    return r.fail("format", std::string("expected \"") + FORMAT + "\"");
  }
  int version = 0;
  const Json* v = r.member(doc, "the JSON result", "format_version");
  if (v == nullptr || !r.integer(*v, "format_version", &version)) return false;
  if (version != FORMAT_VERSION) {
    return r.fail("format_version", "expected " + std::to_string(FORMAT_VERSION));
  }
  const Json* problem = r.member(doc, "the JSON result", "problem");
  const Json* request = r.member(doc, "the JSON result", "request");
  const Json* subs = r.member(doc, "the JSON result", "subproblems");
  if (problem == nullptr || request == nullptr || subs == nullptr) return false;
  int width = 0;
  int height = 0;
  int T = 0;
  const Json* w = r.member(*problem, "problem", "width");
  const Json* h = r.member(*problem, "problem", "height");
  const Json* t = r.member(*problem, "problem", "time_bound");
  if (w == nullptr || h == nullptr || t == nullptr || !r.integer(*w, "problem.width", &width) ||
      !r.integer(*h, "problem.height", &height) || !r.integer(*t, "problem.time_bound", &T)) {
    return false;
  }
  // The checks further down take their limits from chip, so a result for another array or time
  // bound must be turned away before any subproblem is read.
  if (width != chip.width || height != chip.height || T != chip.time_constraint) {
    return r.fail("problem", "the result is of another array or time bound than the problem file");
  }
  const Json* keep = r.member(*request, "request", "keep_going");
  if (keep == nullptr || !keep->is_boolean())
    return r.fail("request.keep_going", "expected true or false");
  if (!subs->is_array()) return r.fail("subproblems", "expected an array");
  std::set<int> seen;
  for (size_t i = 0; i < subs->size(); ++i) {
    const std::string where = "subproblems[" + std::to_string(i) + "]";
    if (!read_subproblem(&r, (*subs)[i], where, chip, keep->get<bool>(), report)) return false;
    // read_subproblem has just appended its entry, so back() is the one being tested. Ids may come
    // in any order but not twice, because find_subproblem would only ever return the first.
    if (!seen.insert(report->subproblems.back().id).second) {
      return r.fail(where + ".id",
                    "subproblem " + std::to_string(report->subproblems.back().id) + " twice");
    }
  }
  // A document is whole: what it leaves out was never solved.
  for (const ReportSubproblem& sub : report->subproblems) {
    // Keeps the first unsolved subproblem in document order, later ones leaving it unchanged.
    if (!sub.solved && report->failed_id < 0) report->failed_id = sub.id;
  }
  // Setting both flags makes report_cut_off false: the run counts as failed, not as a report that
  // ends early.
  if (report->failed_id >= 0) {
    report->route_failed = true;
    report->failure_reported = true;
  }
  report->complete = true;
  return true;
}
