// Reader of the problem file: a stream of keywords, integers and names in a fixed order, with
// any white space (or none) between tokens. Every departure from the format stops the reading
// with one line naming the line number and what was expected; each count and cell is checked
// before it is used, so no table is ever written out of range.
#include "parser.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "util.h"

namespace {

const int MESSAGE_LEN = 256;

// A character stream with one character of look-ahead that counts lines as it goes, and the
// first error met; once it is set every reading step fails at once.
struct Scanner {
  FILE* file;
  int next;  // the character not yet consumed, or EOF
  int line;  // line of next, counting from 1
  std::string* err;
};

void scanner_start(Scanner* in, FILE* file, std::string* err) {
  in->file = file;
  in->line = 1;
  in->next = getc(file);
  in->err = err;
}

void advance(Scanner* in) {
  // Saturates: a file of more than INT_MAX lines gets a wrong number, not an overflow.
  if (in->next == '\n' && in->line < INT_MAX) in->line += 1;
  in->next = getc(in->file);
}

// '\r' counts as white space so that files with CRLF line ends read as their LF twins.
bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

void skip_blanks(Scanner* in) {
  while (in->next != EOF && is_blank(in->next)) advance(in);
}

bool fail(Scanner* in, const char* msg) {
  *in->err = msg;
  return false;
}

// "Error: line N: expected <what>", adding why the token is missing at the end of the input:
// an unreadable stream is told apart from a file that is merely short.
bool fail_expected(Scanner* in, const char* what) {
  char msg[MESSAGE_LEN];
  if (in->next != EOF) {
    snprintf(msg, sizeof(msg), "Error: line %d: expected %s", in->line, what);
  } else if (ferror(in->file)) {
    snprintf(msg, sizeof(msg), "Error: line %d: read error (%s)", in->line, strerror(errno));
  } else {
    snprintf(msg, sizeof(msg), "Error: line %d: expected %s, found end of file", in->line, what);
  }
  return fail(in, msg);
}

// Matches one literal keyword, character for character, after any white space. A keyword of two
// words (given with one blank) allows any white space, or none, between them.
bool expect_keyword(Scanner* in, const char* keyword) {
  char quoted[64];
  snprintf(quoted, sizeof(quoted), "\"%s\"", keyword);
  skip_blanks(in);
  for (const char* k = keyword; *k != '\0'; ++k) {
    if (*k == ' ') {
      skip_blanks(in);
      continue;
    }
    if (in->next != static_cast<unsigned char>(*k)) return fail_expected(in, quoted);
    advance(in);
  }
  return true;
}

// Reads an optionally signed decimal integer after any white space into *value. what names the
// value in messages. *line receives the line the number starts on.
bool read_int(Scanner* in, const char* what, int* value, int* line = nullptr) {
  char expected[MESSAGE_LEN];
  snprintf(expected, sizeof(expected), "an integer for the %s", what);
  skip_blanks(in);
  if (line != nullptr) *line = in->line;
  bool negative = false;
  if (in->next == '+' || in->next == '-') {
    negative = in->next == '-';
    advance(in);
  }
  if (!is_digit(in->next)) return fail_expected(in, expected);
  // Accumulated as a negative number so that INT_MIN itself fits.
  long long v = 0;
  bool overflow = false;
  while (is_digit(in->next)) {
    if (!overflow) {
      v = v * 10 - (in->next - '0');
      if (v < -static_cast<long long>(INT_MAX) - 1) overflow = true;
    }
    advance(in);
  }
  if (!negative) {
    v = -v;
    if (v > INT_MAX) overflow = true;
  }
  if (overflow) {
    char msg[MESSAGE_LEN];
    snprintf(msg, sizeof(msg), "Error: line %d: integer out of range for the %s", in->line, what);
    return fail(in, msg);
  }
  *value = static_cast<int>(v);
  return true;
}

// Reads a name: the next run of non-blank characters, at most NAME_LEN - 1 of them.
bool read_name(Scanner* in, const char* what, char* name) {
  char expected[MESSAGE_LEN];
  snprintf(expected, sizeof(expected), "a %s name", what);
  skip_blanks(in);
  if (in->next == EOF) return fail_expected(in, expected);
  int len = 0;
  while (in->next != EOF && !is_blank(in->next)) {
    char msg[MESSAGE_LEN];
    if (in->next == '\0') {  // it would cut the stored name short
      snprintf(msg, sizeof(msg), "Error: line %d: %s name holds a NUL byte", in->line, what);
      return fail(in, msg);
    }
    if (len == NAME_LEN - 1) {
      snprintf(msg, sizeof(msg), "Error: line %d: %s name longer than %d characters", in->line,
               what, NAME_LEN - 1);
      return fail(in, msg);
    }
    name[len++] = static_cast<char>(in->next);
    advance(in);
  }
  name[len] = '\0';
  return true;
}

bool check_range(Scanner* in, int value, int lo, int hi, int line, const char* what) {
  if (value >= lo && value <= hi) return true;
  char msg[MESSAGE_LEN];
  snprintf(msg, sizeof(msg), "Error: line %d: %s must be from %d to %d, got %d", line, what, lo, hi,
           value);
  return fail(in, msg);
}

// Reads "x y" and requires the cell to lie on the width x height array.
bool read_cell(Scanner* in, const Chip* chip, const char* what, Point* p) {
  int line = 0;
  if (!read_int(in, what, &p->x, &line) || !read_int(in, what, &p->y)) return false;
  if (p->x < 0 || p->x >= chip->width || p->y < 0 || p->y >= chip->height) {
    char msg[MESSAGE_LEN];
    snprintf(msg, sizeof(msg), "Error: line %d: %s (%d,%d) is outside the array (x 0..%d, y 0..%d)",
             line, what, p->x, p->y, chip->width - 1, chip->height - 1);
    return fail(in, msg);
  }
  return true;
}

bool read_net(Scanner* in, const Chip* chip, Net* net) {
  int line = 0;
  int num_pins = 0;
  if (!expect_keyword(in, "NET") || !read_name(in, "net", net->name) ||
      !expect_keyword(in, "NUMPINS:") || !read_int(in, "number of pins", &num_pins, &line)) {
    return false;
  }
  if (num_pins != 2 && num_pins != 3) {
    char msg[MESSAGE_LEN];
    snprintf(msg, sizeof(msg), "Error: line %d: number of pins must be 2 or 3, got %d", line,
             num_pins);
    return fail(in, msg);
  }
  net->num_pins = num_pins;
  for (int i = 0; i < num_pins; ++i) {
    if (!expect_keyword(in, "PIN") || !read_name(in, "pin", net->pins[i].name) ||
        !read_cell(in, chip, "pin cell", &net->pins[i].pt)) {
      return false;
    }
  }
  return true;
}

bool read_subproblem(Scanner* in, const Chip* chip, Subproblem* prob) {
  int line = 0;
  int label = 0;
  int num_blocks = 0;
  // The section numbers are labels only: a section is known by its position in the file.
  if (!expect_keyword(in, "BEGIN SUBPROBLEM") || !read_int(in, "subproblem number", &label) ||
      !expect_keyword(in, "NUMBLOCKS:") || !read_int(in, "number of blocks", &num_blocks, &line) ||
      !check_range(in, num_blocks, 0, MAX_BLOCKS, line, "number of blocks")) {
    return false;
  }
  prob->num_blocks = num_blocks;
  for (int b = 0; b < num_blocks; ++b) {
    Block* block = &prob->blocks[b];
    // Swapped corners are kept as given: such a block covers no cell.
    if (!expect_keyword(in, "BLOCK") || !read_name(in, "block", block->name) ||
        !read_cell(in, chip, "block corner", &block->ll) ||
        !read_cell(in, chip, "block corner", &block->ur)) {
      return false;
    }
  }

  int num_nets = 0;
  if (!expect_keyword(in, "NUMNETS:") || !read_int(in, "number of nets", &num_nets, &line) ||
      !check_range(in, num_nets, 0, MAX_NETS, line, "number of nets")) {
    return false;
  }
  prob->num_nets = num_nets;
  for (int n = 0; n < num_nets; ++n) {
    if (!read_net(in, chip, &prob->nets[n])) return false;
  }
  return expect_keyword(in, "END SUBPROBLEM") && read_int(in, "subproblem number", &label);
}

}  // namespace

bool read_problem(FILE* file, Chip* chip, std::string* err) {
  Scanner in;
  scanner_start(&in, file, err);
  int line = 0;

  // The keyword must be the very first thing in the file, without white space before it.
  for (const char* k = "ARRAY:"; *k != '\0'; ++k) {
    if (in.next != *k) {
      if (in.next == EOF && ferror(file)) return fail_expected(&in, "\"ARRAY:\"");
      return fail(&in, "Error: line 1: the file must begin with \"ARRAY:\"");
    }
    advance(&in);
  }
  if (!read_int(&in, "array width", &chip->width, &line) ||
      !check_range(&in, chip->width, 1, MAX_GRID, line, "array width") ||
      !read_int(&in, "array height", &chip->height, &line) ||
      !check_range(&in, chip->height, 1, MAX_GRID, line, "array height") ||
      !expect_keyword(&in, "TIME:") || !read_int(&in, "time", &chip->time) ||
      !expect_keyword(&in, "TIMECONSTRAINT:") ||
      !read_int(&in, "time constraint", &chip->time_constraint, &line) ||
      !check_range(&in, chip->time_constraint, 0, MAX_T, line, "time constraint")) {
    return false;
  }

  // Any cell, even one off the array: a file may place the reservoir nowhere.
  int num_subproblems = 0;
  if (!expect_keyword(&in, "WAT:") || !read_int(&in, "waste reservoir x", &chip->wat.x) ||
      !read_int(&in, "waste reservoir y", &chip->wat.y) ||
      !expect_keyword(&in, "NUMSUBPROBLEMS:") ||
      !read_int(&in, "number of subproblems", &num_subproblems, &line)) {
    return false;
  }
  chip->num_subproblems = num_subproblems;
  if (num_subproblems > MAX_SUBPROBLEMS) {
    char msg[MESSAGE_LEN];
    snprintf(msg, sizeof(msg), "Error: line %d: too many subproblems (%d, at most %d)", line,
             num_subproblems, MAX_SUBPROBLEMS);
    return fail(&in, msg);
  }
  if (!check_range(&in, num_subproblems, 0, MAX_SUBPROBLEMS, line, "number of subproblems")) {
    return false;
  }

  for (int k = 1; k <= num_subproblems; ++k) {
    if (!read_subproblem(&in, chip, &chip->subproblems[k])) return false;
  }
  // Whatever follows the last section is not read.
  return true;
}

Chip* parse(FILE* file, Chip* chip) {
  std::string err;
  chip->num_subproblems = 0;
  if (!read_problem(file, chip, &err)) {
    // The command line has always given this one without its line.
    if (chip->num_subproblems > MAX_SUBPROBLEMS) err = "Error: too many subproblems";
    _report_exit("parser:37", err.c_str());
  }
  return chip;
}

bool read_problem_file(const std::string& path, Chip* chip, std::string* err) {
  FILE* file = fopen(path.c_str(), "r");
  if (file == nullptr) {
    *err = "cannot open '" + path + "': " + strerror(errno);
    return false;
  }
  const bool ok = read_problem(file, chip, err);
  fclose(file);
  return ok;
}

bool load_problem(const std::string& path, Chip* chip, std::string* err) {
  if (path == "-") return read_problem(stdin, chip, err);
  return read_problem_file(path, chip, err);
}

bool locate_message(const std::string& path, std::string* message) {
  const std::string error = "Error: ";
  const size_t start = message->compare(0, error.size(), error) == 0 ? error.size() : 0;
  const std::string line = "line ";
  if (message->compare(start, line.size(), line) != 0) return false;
  const size_t digits = start + line.size();
  size_t end = digits;
  while (end < message->size() && (*message)[end] >= '0' && (*message)[end] <= '9') ++end;
  if (end == digits || message->compare(end, 2, ": ") != 0) return false;
  *message = (path == "-" ? "<stdin>" : path) + ":" + message->substr(digits, end - digits) +
             message->substr(end);
  return true;
}

std::string write_problem(const Chip& chip) {
  std::ostringstream o;
  o << "ARRAY: " << chip.width << " " << chip.height << "\n";
  o << "TIME: " << chip.time << "\n";
  o << "TIMECONSTRAINT: " << chip.time_constraint << "\n";
  o << "WAT: " << chip.wat.x << " " << chip.wat.y << "\n";
  o << "NUMSUBPROBLEMS: " << chip.num_subproblems << "\n";
  for (int k = 1; k <= chip.num_subproblems && k <= MAX_SUBPROBLEMS; ++k) {
    const Subproblem& p = chip.subproblems[k];
    o << "BEGIN SUBPROBLEM " << k << "\n";
    o << "NUMBLOCKS: " << p.num_blocks << "\n";
    for (int b = 0; b < p.num_blocks && b < MAX_BLOCKS; ++b) {
      const Block& r = p.blocks[b];
      o << "BLOCK " << r.name << "\n";
      o << r.ll.x << " " << r.ll.y << " " << r.ur.x << " " << r.ur.y << "\n";
    }
    o << "NUMNETS: " << p.num_nets << "\n";
    for (int n = 0; n < p.num_nets && n < MAX_NETS; ++n) {
      const Net& net = p.nets[n];
      o << "NET " << net.name << "\n";
      o << "NUMPINS: " << net.num_pins << "\n";
      for (int i = 0; i < net.num_pins && i < MAX_PINS; ++i) {
        o << "PIN " << net.pins[i].name << "\n";
        o << net.pins[i].pt.x << " " << net.pins[i].pt.y << "\n";
      }
    }
    o << "END SUBPROBLEM " << k << "\n";
  }
  return o.str();
}
