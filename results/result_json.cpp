#include "result_json.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli.h"
#include "figures.h"
#include "router_result.h"

using Json = nlohmann::ordered_json;

namespace {

const char* const FORMAT = "router-result";
const int FORMAT_VERSION = 1;
// Largest coordinate, step or count read; far above any table, so that nothing overflows.
const long long NUMBER_LIMIT = 1000000;

Json cell_json(const Point& p) {
  return Json::array({p.x, p.y});
}

Json path_json(const std::vector<Point>& path) {
  Json out = Json::array();
  for (const Point& p : path) out.push_back(cell_json(p));
  return out;
}

// The driven lines of one step as [index, "H" or "L"] pairs.
Json values_json(const std::vector<std::pair<int, COLOR>>& values) {
  Json out = Json::array();
  for (const std::pair<int, COLOR>& v : values) {
    out.push_back(Json::array({v.first, color_string[v.second]}));
  }
  return out;
}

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
    case SEARCH_STOPPED:
      return "stopped";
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

Json failure_json(const RouteFailure& f, const Subproblem& prob) {
  Json out;
  out["net"] = f.net;
  out["net_name"] = f.net >= 0 && f.net < prob.num_nets ? prob.nets[f.net].name : "";
  out["subnet"] = f.subnet;
  out["search_end"] = search_end_name(f.search);
  out["conflict_net"] = f.search == SEARCH_TOO_MUCH_CONFLICT_BY_NET ? Json(f.conflict_net) : Json();
  out["time_left"] = f.search == SEARCH_GAVE_UP ? Json(f.time_left) : Json();
  out["remaining"] = f.search == SEARCH_GAVE_UP ? Json(f.remaining) : Json();
  out["ripup_end"] = ripup_end_name(f.ripup);
  out["message"] = describe_failure(f, prob);
  return out;
}

// Net index of a result, its droplets and merge as model (report_of the result) holds them when
// the result is solved (model not null).
Json net_json(const Net& net, int index, const RouteResult& result, const ReportSubproblem* model) {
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
  if (model == nullptr) return out;
  const NetRoute& route = result.net_routes[index];
  for (int j = 0; j <= route.num_pins - 2; ++j) {
    Json droplet;
    droplet["subnet"] = j;
    droplet["source"] = cell_json(net.pins[j].pt);
    droplet["target"] = cell_json(net.pins[net.num_pins - 1].pt);
    droplet["arrival"] = route.arrival[j];
    // Where the droplet really was at every step: the merge record is its own field.
    droplet["path"] = path_json(model->paths[index][j]);
    out["droplets"].push_back(droplet);
  }
  if (route.num_pins == 3) {
    Json merge;
    merge["step"] = route.merge_time;
    merge["record"] = nullptr;
    for (const MergeRecord& m : model->merge_records) {
      if (m.net != index) continue;
      Json record;
      record["subnet"] = m.subnet;
      record["cell"] = cell_json(m.recorded);
      merge["record"] = record;
    }
    out["merge"] = merge;
  }
  return out;
}

Json subproblem_json(const Chip& chip, const JsonSubproblem& s, int quality) {
  const RouteResult& result = *s.result;
  const Subproblem& prob = chip.subproblems[s.id];
  Json out;
  out["id"] = s.id;
  out["status"] = result.solved ? "solved" : "failed";
  out["failure"] = result.solved ? Json() : failure_json(result.failure, prob);
  out["initial_net_order"] = result.initial_order;
  out["net_order"] = result.final_order;
  out["ripups"] = static_cast<int>(result.ripped.size());
  out["ripped_nets"] = result.ripped;
  // What the readers of the document get back: the model of the result.
  std::unique_ptr<ReportSubproblem> model;
  if (result.solved) model.reset(new ReportSubproblem(report_of(result, s.id)));
  out["nets"] = Json::array();
  for (int i = 0; i < prob.num_nets; ++i) {
    out["nets"].push_back(net_json(prob.nets[i], i, result, model.get()));
  }
  out["steps"] = Json::array();
  out["statistics"] = nullptr;
  // The figures that router-check gives the document, and that the quality mode chose by.
  ResultFigures f;
  if (model) {
    for (const ReportStep& st : model->steps) {
      Json step;
      step["t"] = st.t;
      step["rows"] = values_json(st.rows);
      step["columns"] = values_json(st.cols);
      step["actuated"] = path_json(st.act);
      out["steps"].push_back(step);
    }
    f = figures_of(chip, *model);
    out["statistics"] = figures_to_json(f);
  }
  // Only a run with a time limit writes it, so that other documents keep their bytes.
  if (s.cut_short) out["time_limited"] = true;
  out["quality"] = nullptr;
  if (quality > 1) {
    Json q;
    q["candidate"] = s.candidate;
    q["candidates"] = quality;
    q["strategy"] = s.strategy;
    q["latest_arrival"] = result.solved ? Json(f.latest_arrival) : Json();
    q["average_arrival"] = result.solved ? Json(f.average_arrival) : Json();
    q["cells_used"] = result.solved ? Json(f.cells_used) : Json();
    out["quality"] = q;
  }
  return out;
}

// ---- Reading ----

// Bounds of a document, each far above what router writes and the reason that no input,
// however built, takes more than a bounded time and memory to read or refuse: the document's
// bytes, its nesting (a result is nine levels deep: document, subproblems, a subproblem, nets, a
// net, droplets, a droplet, a path, a cell), the members of one object (a subproblem, the widest,
// has eleven; objects are kept as lists in key order, so that each member added is looked for
// among those before it), and the values that one subproblem or the rest of the document may
// hold (48 three-pin nets with T = 100 and the line values of 100 steps need some 100,000).
const int MAX_DEPTH = 9;
const size_t MAX_MEMBERS = 64;
const long long MAX_SUBPROBLEM_VALUES = 2000000;
const long long MAX_OTHER_VALUES = 100000;

// Builds the document from the parser's events, depth and size checked as it grows. Each
// element of the top-level "subproblems" array is handed to on_subproblem as soon as it is
// complete and then dropped, so that at most one subproblem's tree is held at a time.
class ResultBuilder : public nlohmann::json_sax<Json> {
 public:
  using Handler = std::function<void(const Json& subproblem, size_t index)>;

  explicit ResultBuilder(Handler on_subproblem) : on_subproblem_(std::move(on_subproblem)) {}

  Json& root() { return root_; }
  // Why the building stopped: the text is no JSON, or outgrew a bound; "" when it did not.
  const std::string& refusal() const { return refusal_; }
  bool syntax_error() const { return syntax_error_; }

  bool null() override { return add(Json()); }
  bool boolean(bool v) override { return add(Json(v)); }
  bool number_integer(number_integer_t v) override { return add(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return add(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return add(Json(v)); }
  bool string(string_t& v) override { return add(Json(std::move(v))); }
  bool binary(binary_t&) override { return refuse("not valid JSON"); }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    syntax_error_ = true;
    return refuse("not valid JSON");
  }

 private:
  // Whether the next value is an element of the top-level "subproblems" array.
  bool at_subproblem() const { return streaming_ && open_.size() == 2; }

  // Puts v where the parser stands and returns where it now lies.
  // REQUIRES: no bound is passed (add and open check first).
  Json* place(Json&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    if (at_subproblem()) {
      element_ = std::move(v);
      element_values_ = 0;
      return &element_;
    }
    Json& top = *open_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    Json& slot = top[key_];
    slot = std::move(v);
    return &slot;
  }

  bool count_value() {
    const bool in_element = streaming_ && open_.size() >= 2;
    if (in_element && !at_subproblem()) {
      if (++element_values_ > MAX_SUBPROBLEM_VALUES) {
        return refuse("subproblems[" + std::to_string(elements_) +
                      "]: more values than any subproblem of a result holds");
      }
    } else if (++other_values_ > MAX_OTHER_VALUES) {
      return refuse("more values outside the subproblems than any result holds");
    }
    if (!open_.empty() && open_.back()->is_object() && !at_subproblem() &&
        open_.back()->size() >= MAX_MEMBERS && !open_.back()->contains(key_)) {
      return refuse("an object with more than " + std::to_string(MAX_MEMBERS) +
                    " members, which no result has");
    }
    return true;
  }

  bool add(Json&& v) {
    if (!count_value()) return false;
    const bool element = at_subproblem();
    place(std::move(v));
    if (element) deliver();
    return true;
  }

  bool open(Json&& container) {
    if (static_cast<int>(open_.size()) >= MAX_DEPTH) {
      return refuse("nested deeper than the " + std::to_string(MAX_DEPTH) + " levels of a result");
    }
    if (!count_value()) return false;
    const bool subproblems = open_.size() == 1 && key_ == "subproblems" && container.is_array() &&
                             open_.back()->is_object();
    open_.push_back(place(std::move(container)));
    if (subproblems) streaming_ = true;
    return true;
  }

  bool close() {
    open_.pop_back();
    if (at_subproblem()) {
      deliver();
    } else if (streaming_ && open_.size() == 1) {
      streaming_ = false;  // the end of the subproblems
    }
    return true;
  }

  void deliver() {
    on_subproblem_(element_, elements_);
    elements_ += 1;
    element_ = Json();
  }

  bool refuse(const std::string& why) {
    if (refusal_.empty()) refusal_ = why;
    return false;
  }

  Handler on_subproblem_;
  Json root_;
  Json element_;             // the subproblem being built
  std::vector<Json*> open_;  // the containers being built, outermost first
  std::string key_;          // the member that the next value belongs to
  bool streaming_ = false;   // inside the top-level "subproblems" array
  size_t elements_ = 0;      // subproblems handed on so far
  long long element_values_ = 0;
  long long other_values_ = 0;
  std::string refusal_;
  bool syntax_error_ = false;
};

// A cursor over the document that names where it is for messages.
struct Reader {
  std::string* error;
  bool fail(const std::string& where, const std::string& what) {
    *error = where + ": " + what;
    return false;
  }
  bool integer(const Json& j, const std::string& where, int* value, long long lo = -NUMBER_LIMIT,
               long long hi = NUMBER_LIMIT) {
    if (!j.is_number_integer()) return fail(where, "expected a whole number");
    // Numbers from 2^63 on come as unsigned; read as signed they would wrap.
    const bool huge = j.is_number_unsigned() &&
                      j.get<unsigned long long>() > static_cast<unsigned long long>(NUMBER_LIMIT);
    const long long v = huge ? 0 : j.get<long long>();
    if (huge || v < lo || v > hi) {
      return fail(where, "expected a whole number from " + std::to_string(lo) + " to " +
                             std::to_string(hi));
    }
    *value = static_cast<int>(v);
    return true;
  }
  bool cell(const Json& j, const std::string& where, Point* p) {
    if (!j.is_array() || j.size() != 2) return fail(where, "expected a cell [x, y]");
    return integer(j[0], where + "[0]", &p->x) && integer(j[1], where + "[1]", &p->y);
  }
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
      if (!integer(j[i][0], at + "[0]", &line, 0, lines - 1)) return false;
      const Json& v = j[i][1];
      if (v != "H" && v != "L") return fail(at + "[1]", "expected \"H\" or \"L\"");
      out->push_back(std::make_pair(line, v == "H" ? H : L));
    }
    return true;
  }
  const Json* member(const Json& j, const std::string& where, const char* key) {
    if (!j.is_object() || !j.contains(key)) {
      fail(where, std::string("expected the member \"") + key + "\"");
      return nullptr;
    }
    return &j[key];
  }
};

// One net's droplets at their own cells, and its merge record apart.
bool read_net(Reader* r, const Json& j, const std::string& where, int index, const Net& net, int T,
              ReportSubproblem* sub) {
  const Json* droplets = r->member(j, where, "droplets");
  const Json* merge = r->member(j, where, "merge");
  if (droplets == nullptr || merge == nullptr) return false;
  if (!droplets->is_array() || static_cast<int>(droplets->size()) != net.num_pins - 1) {
    return r->fail(where + ".droplets",
                   "expected " + std::to_string(net.num_pins - 1) + " droplet(s) for this net");
  }
  std::vector<std::vector<Point>> paths(droplets->size());
  for (size_t k = 0; k < droplets->size(); ++k) {
    const std::string at = where + ".droplets[" + std::to_string(k) + "]";
    const Json* path = r->member((*droplets)[k], at, "path");
    if (path == nullptr || !r->cells(*path, at + ".path", &paths[k])) return false;
    if (paths[k].empty() || static_cast<int>(paths[k].size()) > T + 1) {
      return r->fail(at + ".path", "expected 1 to " + std::to_string(T + 1) + " cells");
    }
  }
  if (!merge->is_null() && net.num_pins == 3) {
    const Json* record = r->member(*merge, where + ".merge", "record");
    if (record == nullptr) return false;
    if (!record->is_null()) {
      const std::string at = where + ".merge.record";
      MergeRecord m;
      m.net = index;
      const Json* s = r->member(*record, at, "subnet");
      const Json* c = r->member(*record, at, "cell");
      const Json* step = r->member(*merge, where + ".merge", "step");
      if (s == nullptr || c == nullptr || step == nullptr ||
          !r->integer(*s, at + ".subnet", &m.subnet, 0, 1) ||
          !r->cell(*c, at + ".cell", &m.recorded) ||
          !r->integer(*step, where + ".merge.step", &m.step, 0, T)) {
        return false;
      }
      if (m.step >= static_cast<int>(paths[m.subnet].size())) {
        return r->fail(at, "the record's step lies beyond the droplet's path");
      }
      // The droplet stays where the document puts it: the record is checked against it, not
      // written over it.
      m.real = paths[m.subnet][m.step];
      sub->merge_records.push_back(m);
    }
  }
  sub->paths.push_back(paths);
  return true;
}

// One element of "subproblems". A failed one is marked failed here; whether the run went on past
// it is the document's request, which the caller applies.
bool read_subproblem(Reader* r, const Json& j, const std::string& where, const Chip& chip,
                     ReportSubproblem* out) {
  ReportSubproblem& sub = *out;
  sub = ReportSubproblem();
  const Json* id = r->member(j, where, "id");
  const Json* status = r->member(j, where, "status");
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
  if (!nets->is_array() || static_cast<int>(nets->size()) != prob.num_nets) {
    return r->fail(where + ".nets",
                   "expected the subproblem's " + std::to_string(prob.num_nets) + " net(s)");
  }
  const int T = chip.time_constraint;
  if (*status != "solved") {
    sub.failed = true;
    // How it failed is for people: taken where it reads, never a reason to refuse the document.
    const Json* failure = j.contains("failure") ? &j["failure"] : nullptr;
    if (failure != nullptr && failure->is_object()) {
      if (failure->contains("net") && (*failure)["net"].is_number_integer()) {
        const long long net = (*failure)["net"].get<long long>();
        if (net >= 0 && net < prob.num_nets) sub.failed_net = static_cast<int>(net);
      }
      if (failure->contains("message") && (*failure)["message"].is_string()) {
        const std::string message = (*failure)["message"].get<std::string>();
        const std::string tag = ") not routed: ";
        const size_t at = message.find(tag);
        sub.failure = at == std::string::npos ? message : message.substr(at + tag.size());
      }
    }
    return true;
  }
  sub.solved = true;
  if (prob.num_nets > 0) sub.time_bound = T;
  for (size_t i = 0; i < nets->size(); ++i) {
    if (!read_net(r, (*nets)[i], where + ".nets[" + std::to_string(i) + "]", static_cast<int>(i),
                  prob.nets[i], T, &sub)) {
      return false;
    }
  }
  if (!steps->is_array() || static_cast<int>(steps->size()) != T) {
    return r->fail(where + ".steps", "expected " + std::to_string(T) + " steps");
  }
  for (size_t k = 0; k < steps->size(); ++k) {
    const std::string at = where + ".steps[" + std::to_string(k) + "]";
    ReportStep step;
    step.t = static_cast<int>(k) + 1;
    const Json* rows = r->member((*steps)[k], at, "rows");
    const Json* cols = r->member((*steps)[k], at, "columns");
    const Json* act = r->member((*steps)[k], at, "actuated");
    if (rows == nullptr || cols == nullptr || act == nullptr ||
        !r->values(*rows, at + ".rows", chip.height, &step.rows) ||
        !r->values(*cols, at + ".columns", chip.width, &step.cols) ||
        !r->cells(*act, at + ".actuated", &step.act)) {
      return false;
    }
    sub.steps.push_back(step);
  }
  return true;
}

}  // namespace

std::string result_to_json(const Chip& chip, const ResultRequest& run,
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
  request["subproblem"] = run.subproblem > 0 ? Json(run.subproblem) : Json();
  request["seed"] = run.seed;
  request["keep_going"] = run.keep_going;
  request["quality"] = run.quality;
  // Written only when given, so that the documents of other runs keep their bytes.
  if (!run.candidates.empty()) request["candidates"] = run.candidates;
  if (run.time_limit > 0) request["time_limit"] = run.time_limit;
  if (run.effort > 0) request["effort"] = run.effort;
  if (run.own_draws) request["own_draws"] = true;
  if (run.plain_ranking) request["ranking"] = "plain";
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
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool read_any_report(std::istream& in, const Chip& chip, Report* report, std::string* error) {
  // The first character that is not white space tells the form; what came before it is the
  // text report's, which is read on line by line from there.
  std::string prefix;
  char c = 0;
  while (in.get(c)) {
    prefix += c;
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    if (static_cast<long long>(prefix.size()) > MAX_JSON_RESULT_BYTES) break;
  }
  if (in.bad()) {
    *error = "read error";
    return false;
  }
  if (!looks_like_json(prefix)) return read_report(prefix, in, chip, report, error);
  std::string text = prefix;
  char buffer[65536];
  while (static_cast<long long>(text.size()) <= MAX_JSON_RESULT_BYTES &&
         (in.read(buffer, sizeof(buffer)) || in.gcount() > 0)) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) {
    *error = "read error";
    return false;
  }
  return read_result_json(text, chip, report, error);
}

bool looks_like_json(const std::string& text) {
  const size_t at = text.find_first_not_of(" \t\r\n");
  return at != std::string::npos && text[at] == '{';
}

bool read_result_json(const std::string& text, const Chip& chip, Report* report,
                      std::string* error) {
  *report = Report();
  Reader r{error};
  const std::string whole = "the JSON result";
  if (static_cast<long long>(text.size()) > MAX_JSON_RESULT_BYTES) {
    return r.fail(whole, "larger than " + std::to_string(MAX_JSON_RESULT_BYTES) +
                             " bytes, far more than router writes");
  }
  // The parser takes a NUL byte for the end of its input, and would not look at what follows.
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    return r.fail(whole, "a NUL byte at offset " + std::to_string(nul) + ", which JSON has not");
  }
  // Each subproblem is read as soon as it is complete; the first that does not read is named
  // once the document's own fields have been looked at, as they come first in it.
  std::vector<ReportSubproblem> subproblems;
  std::string subproblem_error;
  ResultBuilder builder([&](const Json& element, size_t index) {
    if (!subproblem_error.empty()) return;
    const std::string where = "subproblems[" + std::to_string(index) + "]";
    std::string why;
    Reader element_reader{&why};
    if (static_cast<int>(index) >= chip.num_subproblems) {
      subproblem_error = where + ": more subproblems than the problem file's " +
                         std::to_string(chip.num_subproblems);
      return;
    }
    subproblems.emplace_back();
    if (!read_subproblem(&element_reader, element, where, chip, &subproblems.back())) {
      subproblem_error = why;
      return;
    }
    for (size_t k = 0; k + 1 < subproblems.size(); ++k) {
      if (subproblems[k].id == subproblems.back().id) {
        subproblem_error =
            where + ".id: subproblem " + std::to_string(subproblems.back().id) + " twice";
        return;
      }
    }
  });
  const bool parsed = Json::sax_parse(text, &builder);
  if (!parsed || builder.syntax_error()) {
    return r.fail(whole, builder.refusal().empty() ? "not valid JSON" : builder.refusal());
  }
  const Json& doc = builder.root();
  if (!doc.is_object()) return r.fail(whole, "not valid JSON");
  if (!doc.contains("format") || doc["format"] != FORMAT) {
    return r.fail("format", std::string("expected \"") + FORMAT + "\"");
  }
  int version = 0;
  const Json* v = r.member(doc, whole, "format_version");
  if (v == nullptr || !r.integer(*v, "format_version", &version)) return false;
  if (version != FORMAT_VERSION) {
    return r.fail("format_version", "expected " + std::to_string(FORMAT_VERSION));
  }
  const Json* problem = r.member(doc, whole, "problem");
  const Json* request = r.member(doc, whole, "request");
  const Json* subs = r.member(doc, whole, "subproblems");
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
  if (width != chip.width || height != chip.height || T != chip.time_constraint) {
    return r.fail("problem", "the result is of another array or time bound than the problem file");
  }
  const Json* keep = r.member(*request, "request", "keep_going");
  if (keep == nullptr || !keep->is_boolean())
    return r.fail("request.keep_going", "expected true or false");
  if (!subs->is_array()) return r.fail("subproblems", "expected an array");
  if (!subproblem_error.empty()) {
    *error = subproblem_error;
    return false;
  }
  report->subproblems = std::move(subproblems);
  const Json* quality = request->contains("quality") ? &(*request)["quality"] : nullptr;
  report->quality_mode =
      quality != nullptr && quality->is_number_integer() && quality->get<long long>() > 1;
  // Without keep-going a failure ends the run, as "Error: route failed!" does the text.
  const bool keep_going = keep->get<bool>();
  for (ReportSubproblem& sub : report->subproblems) {
    if (!sub.failed) continue;
    if (report->failed_id < 0) report->failed_id = sub.id;
    if (keep_going) {
      report->kept_going = true;
    } else {
      sub.failed = false;
      report->failure_reported = true;
    }
  }
  // A document is whole: what it leaves out was not asked for, or never tried after a failure.
  report->route_failed = report->failed_id >= 0;
  report->complete = true;
  return true;
}
