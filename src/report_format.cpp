/*
 * Turns the router's output lines into text and back: a writer composes a line from its values,
 * and a recogniser takes such a line apart into the same fields. Recognition runs down a fixed
 * list of attempts in which a cursor moves past literals, numbers and cells; the first pattern
 * that fits sets the kind. write_report_line goes the other way, choosing the writer by that kind.
 * A line's wording stands both in parse_line and in its writer, so a change has to be made in
 * both; only ROUTE_FAILED_TEXT is shared between the two directions. Nothing is remembered from
 * one call to the next.
 */
#include "report_format.h"

#include <cstring>

// A const object at namespace scope is local to its file by default; the extern declaration in the
// included header is what makes this one visible to other files.
const char* const ROUTE_FAILED_TEXT = "Error: route failed!";

namespace {

// Far above any table of the router, small enough that no arithmetic on it overflows.
const long long NUMBER_LIMIT = 1000000;

// A cursor over one line.
struct Cursor {
  // A reference, not a copy: the string must outlive the cursor.
  const std::string& text;
  // Index of the next unread character. It never passes text.size(), so compare and substr can
  // take it without throwing.
  size_t pos;
};

// Near the end of the line compare sees fewer than n characters and reports a mismatch, so no
// length test is needed. On a mismatch the cursor stays put, which lets a caller try another
// literal at the same place.
bool eat(Cursor* c, const char* literal) {
  const size_t n = strlen(literal);
  if (c->text.compare(c->pos, n, literal) != 0) return false;
  c->pos += n;
  return true;
}

bool at_end(const Cursor& c) {
  return c.pos == c.text.size();
}

// Works on a local index and stores value and position only on success. Leading zeros are
// accepted, so "007" reads as 7 and would be written back as "7".
bool read_int(Cursor* c, int* value) {
  size_t p = c->pos;
  const bool negative = p < c->text.size() && c->text[p] == '-';
  if (negative) ++p;
  long long v = 0;
  size_t digits = 0;
  while (p < c->text.size() && c->text[p] >= '0' && c->text[p] <= '9') {
    v = v * 10 + (c->text[p] - '0');
    // Tested after each digit, so v is at most 10 * 1000000 + 9 here and cannot overflow, however
    // long the number is. 1000000 passes, 1000001 is refused.
    if (v > NUMBER_LIMIT) return false;
    ++p;
    ++digits;
  }
  // An empty rest or a lone "-" is not a number.
  if (digits == 0) return false;
  *value = static_cast<int>(negative ? -v : v);
  c->pos = p;
  return true;
}

// Reads "(x,y)" without blanks. A failure halfway can leave the cursor moved and p->x set, so the
// caller must drop the attempt or reset pos.
bool read_point(Cursor* c, Point* p) {
  return eat(c, "(") && read_int(c, &p->x) && eat(c, ",") && read_int(c, &p->y) && eat(c, ")");
}

// The accepted spellings come from color_string, which write_line_values prints from as well, so
// the two agree without a second list.
bool read_color(Cursor* c, COLOR* color) {
  for (COLOR v : {H, L, G}) {
    if (eat(c, color_string[v])) {
      *color = v;
      return true;
    }
  }
  return false;
}

// The whole line is prefix, one integer, suffix.
bool int_line(Cursor* c, const char* prefix, int* v, const char* suffix) {
  // Starts over at the beginning of the line, so it may follow an attempt that stopped halfway.
  c->pos = 0;
  return eat(c, prefix) && read_int(c, v) && eat(c, suffix) && at_end(*c);
}

// Entries "(i=V) " up to the end of the line.
bool read_values(Cursor* c, std::vector<std::pair<int, COLOR>>* out) {
  // Each entry must carry its closing blank, the last one included, so a line whose trailing blank
  // was trimmed is refused. An empty rest succeeds with no entries.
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

// The result is true whatever the kind, so the call can stand last in a condition and is reached
// only when everything before it held.
bool is(ReportLine* l, LineKind kind) {
  l->kind = kind;
  return true;
}

// Tries the kinds in turn. A failed attempt may leave the cursor moved, so pos goes back to 0
// before the next one; int_line does that itself. It may also leave fields filled, so on false the
// contents of l have no meaning.
bool parse_line(const std::string& text, ReportLine* l) {
  Cursor c{text, 0};
  if (int_line(&c, "--- Solving subproblem [", &l->a, "] ---")) return is(l, LINE_SOLVING);
  c.pos = 0;
  if (eat(&c, "net order: [ ")) {
    // The closing bracket is looked for before each number, which ends the loop: "net order: [ 2 0
    // ]" gives 2 and 0, "net order: [ ]" gives an empty order.
    while (!eat(&c, "]")) {
      int v;
      if (!read_int(&c, &v) || !eat(&c, " ")) return false;
      l->order.push_back(v);
    }
    return at_end(c) && is(l, LINE_NET_ORDER);
  }
  if (int_line(&c, "** Routing net[", &l->a, "] **")) return is(l, LINE_ROUTING_NET);
  c.pos = 0;
  if (eat(&c, "\tpin ") && read_int(&c, &l->a) && eat(&c, ":") && read_point(&c, &l->p) &&
      at_end(c)) {
    return is(l, LINE_PIN);
  }
  c.pos = 0;
  if (eat(&c, "subnet routing order: <") && read_int(&c, &l->a) && eat(&c, " ") &&
      read_int(&c, &l->b) && eat(&c, ">") && at_end(c)) {
    return is(l, LINE_SUBNET_ORDER);
  }
  c.pos = 0;
  if (eat(&c, "Find ") && read_point(&c, &l->p) && eat(&c, " at time ") && read_int(&c, &l->a) &&
      eat(&c, "!") && at_end(c)) {
    return is(l, LINE_FIND);
  }
  if (int_line(&c, "** ripup net [", &l->a, "] **")) return is(l, LINE_RIPUP);
  if (int_line(&c, "re-route net [", &l->a, "]")) return is(l, LINE_REROUTE);
  // For "*** Subproblem [3] failed! ***" this attempt stores a = 3 and then stops at the suffix;
  // the next one starts over and stores the same 3.
  if (int_line(&c, "*** Subproblem [", &l->a, "] solved! ***")) return is(l, LINE_SOLVED);
  if (int_line(&c, "*** Subproblem [", &l->a, "] failed! ***")) return is(l, LINE_FAILED);
  c.pos = 0;
  if (eat(&c, "net[") && read_int(&c, &l->a) && eat(&c, "]:") && read_int(&c, &l->b) && at_end(c)) {
    return is(l, LINE_NET_HEADER);
  }
  c.pos = 0;
  if (eat(&c, "\t") && read_int(&c, &l->a) && eat(&c, ":") && read_point(&c, &l->p) && at_end(c)) {
    return is(l, LINE_PATH_ENTRY);
  }
  if (int_line(&c, "[t = ", &l->a, "]")) return is(l, LINE_STEP);
  c.pos = 0;
  // These three need no reset between them: a failed eat leaves pos at 0, and a matched prefix
  // returns from its branch either way.
  if (eat(&c, "ROW:\t")) return read_values(&c, &l->values) && is(l, LINE_ROW);
  if (eat(&c, "COL:\t")) return read_values(&c, &l->values) && is(l, LINE_COL);
  if (eat(&c, "Act:\t")) {
    while (!at_end(c)) {
      Point p;
      if (!read_point(&c, &p) || !eat(&c, " ")) return false;
      l->cells.push_back(p);
    }
    return is(l, LINE_ACT);
  }
  if (text == "heap size exceed") return is(l, LINE_HEAP_EXCEEDED);
  // Compared as a whole, because the same words also begin the line that names a net.
  if (text == "Too much conflict") return is(l, LINE_TOO_MUCH_CONFLICT);
  if (int_line(&c, "Too much conflict by net [", &l->a, "]")) {
    return is(l, LINE_CONFLICT_BY_NET);
  }
  c.pos = 0;
  if (eat(&c, "Give up: time left=") && read_int(&c, &l->a) && eat(&c, ", remaining MHT=") &&
      read_int(&c, &l->b) && at_end(c)) {
    return is(l, LINE_GIVE_UP);
  }
  if (int_line(&c, "** Warning: route net[", &l->a, "] failed, try ripup-reroute **")) {
    return is(l, LINE_RIPUP_WARNING);
  }
  if (int_line(&c, "** Warning: rip-up limit of ", &l->a, " reached **")) {
    return is(l, LINE_RIPUP_LIMIT);
  }
  if (text == ROUTE_FAILED_TEXT) return is(l, LINE_ROUTE_FAILED);
  c.pos = 0;
  // The text after the prefix is free and taken as it stands, even when empty, so no test for the
  // end of the line follows.
  if (eat(&c, "Error: subproblem ") && read_int(&c, &l->a) && eat(&c, " failed: ")) {
    l->text = text.substr(c.pos);
    return is(l, LINE_SUBPROBLEM_FAILED);
  }
  c.pos = 0;
  // b is already read when the literal is chosen, since && works from left to right. "solved 1 of
  // 1 subproblems" is refused: after " subproblem" an "s" is left, which neither ends the line nor
  // begins "; ".
  if (eat(&c, "solved ") && read_int(&c, &l->a) && eat(&c, " of ") && read_int(&c, &l->b) &&
      eat(&c, l->b == 1 ? " subproblem" : " subproblems")) {
    if (at_end(c)) return is(l, LINE_SUMMARY);
    // A separator with nothing behind it is refused, as write_summary leaves it out for an empty
    // hint.
    if (eat(&c, "; ") && !at_end(c)) {
      l->text = text.substr(c.pos);
      return is(l, LINE_SUMMARY);
    }
    return false;
  }
  c.pos = 0;
  if (eat(&c, "quality: subproblem ") && read_int(&c, &l->a) && eat(&c, ": ")) {
    l->text = text.substr(c.pos);
    return is(l, LINE_QUALITY);
  }
  c.pos = 0;
  if (eat(&c, "time limit: subproblem ") && read_int(&c, &l->a) && eat(&c, ": ")) {
    l->text = text.substr(c.pos);
    return is(l, LINE_TIME_LIMIT);
  }
  c.pos = 0;
  if (eat(&c, "seed: ")) {
    l->text = text.substr(c.pos);
    return is(l, LINE_SEED);
  }
  if (eat(&c, "progress: ")) {
    l->text = text.substr(c.pos);
    return is(l, LINE_PROGRESS);
  }
  return false;
}

}  // namespace

// Fields that the kind does not use count too, so a line built by hand equals a parsed one only if
// those agree as well.
bool ReportLine::operator==(const ReportLine& o) const {
  return kind == o.kind && a == o.a && b == o.b && p == o.p && order == o.order &&
         values == o.values && cells == o.cells && text == o.text;
}

// Rests on the order of LineKind, where the standard error kinds stand last. A new kind must be
// inserted on the proper side of LINE_HEAP_EXCEEDED.
bool is_diagnostic_line(LineKind kind) {
  return kind >= LINE_HEAP_EXCEEDED;
}

// The line is cleared first because parse_line appends to the vectors, so one ReportLine can serve
// for many lines. After false, kind is still the default LINE_SOLVING; the return value must be
// tested.
bool parse_report_line(const std::string& text, ReportLine* line) {
  *line = ReportLine();
  return parse_line(text, line);
}

// std::endl also flushes, here and in the writers below, so a finished line does not wait in the
// stream's buffer.
void write_solving(std::ostream& os, int id) {
  os << "--- Solving subproblem [" << id << "] ---" << std::endl;
}

// order must hold at least n entries; with n = 0 it is not read, so the data pointer of an empty
// vector will do.
void write_net_order(std::ostream& os, const int* order, int n) {
  os << "net order: [ ";
  for (int i = 0; i < n; ++i) os << order[i] << " ";
  os << "]" << std::endl;
}

void write_routing_net(std::ostream& os, int net) {
  os << "** Routing net[" << net << "] **" << std::endl;
}

void write_pin(std::ostream& os, int i, const Point& p) {
  os << "\tpin " << i << ":" << p << std::endl;
}

void write_subnet_order(std::ostream& os, int first, int second) {
  os << "subnet routing order: <" << first << " " << second << ">" << std::endl;
}

void write_find(std::ostream& os, const Point& p, int t) {
  os << "Find " << p << " at time " << t << "!" << std::endl;
}

void write_ripup(std::ostream& os, int net) {
  os << "** ripup net [" << net << "]"
     << " **" << std::endl;
}

void write_reroute(std::ostream& os, int net) {
  os << "re-route net [" << net << "]" << std::endl;
}

void write_solved(std::ostream& os, int id) {
  os << "*** Subproblem [" << id << "] solved! ***" << std::endl;
}

void write_net_header(std::ostream& os, int net, int T) {
  os << "net[" << net << "]:" << T << std::endl;
}

void write_path_entry(std::ostream& os, int t, const Point& p) {
  os << "\t" << t << ":" << p << std::endl;
}

void write_step(std::ostream& os, int t) {
  os << "[t = " << t << "]" << std::endl;
}

// Any kind other than HLINE gives a COL line. Without values the line is the label and its tab,
// which parse_line reads back as an empty list.
void write_line_values(std::ostream& os, NType kind,
                       const std::vector<std::pair<int, COLOR>>& values) {
  os << (kind == HLINE ? "ROW:\t" : "COL:\t");
  for (const std::pair<int, COLOR>& v : values) {
    os << "(" << v.first << "=" << color_string[v.second] << ") ";
  }
  os << std::endl;
}

// The blank after each cell, the last included, is required by the Act branch of parse_line.
void write_actuated(std::ostream& os, const std::vector<Point>& cells) {
  os << "Act:\t";
  for (const Point& p : cells) os << p << " ";
  os << std::endl;
}

void write_heap_exceeded(std::ostream& os) {
  os << "heap size exceed" << std::endl;
}

void write_too_much_conflict(std::ostream& os) {
  os << "Too much conflict" << std::endl;
}

void write_conflict_by_net(std::ostream& os, int net) {
  os << "Too much conflict by net [" << net << "]" << std::endl;
}

void write_give_up(std::ostream& os, int time_left, int remaining) {
  os << "Give up: time left=" << time_left << ", remaining MHT=" << remaining << std::endl;
}

void write_ripup_warning(std::ostream& os, int net) {
  os << "** Warning: route net[" << net << "] failed, try ripup-reroute **" << std::endl;
}

void write_ripup_limit(std::ostream& os, int limit) {
  os << "** Warning: rip-up limit of " << limit << " reached **" << std::endl;
}

void write_failed(std::ostream& os, int id) {
  os << "*** Subproblem [" << id << "] failed! ***" << std::endl;
}

// why is written unchanged: a line end inside it would split the message, and the second part
// would lack the prefix by which the kind is recognised.
void write_subproblem_failed(std::ostream& os, int id, const std::string& why) {
  os << "Error: subproblem " << id << " failed: " << why << std::endl;
}

// The total alone chooses the singular: "solved 0 of 1 subproblem", but "solved 1 of 2
// subproblems".
void write_summary(std::ostream& os, int solved, int total, const std::string& hint) {
  os << "solved " << solved << " of " << total << (total == 1 ? " subproblem" : " subproblems");
  if (!hint.empty()) os << "; " << hint;
  os << std::endl;
}

void write_quality(std::ostream& os, int id, const std::string& text) {
  os << "quality: subproblem " << id << ": " << text << std::endl;
}

void write_time_limit(std::ostream& os, int id, const std::string& text) {
  os << "time limit: subproblem " << id << ": " << text << std::endl;
}

void write_seed(std::ostream& os, const std::string& text) {
  os << "seed: " << text << std::endl;
}

void write_progress(std::ostream& os, const std::string& text) {
  os << "progress: " << text << std::endl;
}

// The switch has no default, so a compiler that checks enum switches can point out a new kind that
// is not handled here.
void write_report_line(std::ostream& os, const ReportLine& l) {
  switch (l.kind) {
    case LINE_SOLVING:
      return write_solving(os, l.a);
    case LINE_NET_ORDER:
      return write_net_order(os, l.order.data(), static_cast<int>(l.order.size()));
    case LINE_ROUTING_NET:
      return write_routing_net(os, l.a);
    case LINE_PIN:
      return write_pin(os, l.a, l.p);
    case LINE_SUBNET_ORDER:
      return write_subnet_order(os, l.a, l.b);
    case LINE_FIND:
      return write_find(os, l.p, l.a);
    case LINE_RIPUP:
      return write_ripup(os, l.a);
    case LINE_REROUTE:
      return write_reroute(os, l.a);
    case LINE_SOLVED:
      return write_solved(os, l.a);
    case LINE_FAILED:
      return write_failed(os, l.a);
    case LINE_NET_HEADER:
      return write_net_header(os, l.a, l.b);
    case LINE_PATH_ENTRY:
      return write_path_entry(os, l.a, l.p);
    case LINE_STEP:
      return write_step(os, l.a);
    case LINE_ROW:
      return write_line_values(os, HLINE, l.values);
    case LINE_COL:
      return write_line_values(os, VLINE, l.values);
    case LINE_ACT:
      return write_actuated(os, l.cells);
    case LINE_HEAP_EXCEEDED:
      return write_heap_exceeded(os);
    case LINE_TOO_MUCH_CONFLICT:
      return write_too_much_conflict(os);
    case LINE_CONFLICT_BY_NET:
      return write_conflict_by_net(os, l.a);
    case LINE_GIVE_UP:
      return write_give_up(os, l.a, l.b);
    case LINE_RIPUP_WARNING:
      return write_ripup_warning(os, l.a);
    case LINE_RIPUP_LIMIT:
      return write_ripup_limit(os, l.a);
    // This kind has no writer function; the constant is its whole text.
    case LINE_ROUTE_FAILED:
      os << ROUTE_FAILED_TEXT << std::endl;
      return;
    case LINE_SUBPROBLEM_FAILED:
      return write_subproblem_failed(os, l.a, l.text);
    case LINE_SUMMARY:
      return write_summary(os, l.a, l.b, l.text);
    case LINE_QUALITY:
      return write_quality(os, l.a, l.text);
    case LINE_TIME_LIMIT:
      return write_time_limit(os, l.a, l.text);
    case LINE_SEED:
      return write_seed(os, l.text);
    case LINE_PROGRESS:
      return write_progress(os, l.text);
    // A count, not a kind of line: nothing is written, not even a line end.
    case NUM_LINE_KINDS:
      break;
  }
}
