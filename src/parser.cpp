// Reader of the problem file: a stream of keywords, integers and names in a fixed order, with
// any white space (or none) between tokens. Every departure from the format ends the run with
// one line naming the line number and what was expected; each count and cell is checked before
// it is used, so no table is ever written out of range.
#include "parser.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "util.h"

#define PARSER_STRINGIFY2(x) #x
#define PARSER_STRINGIFY(x) PARSER_STRINGIFY2(x)
#define PARSER_TAG "parser:" PARSER_STRINGIFY(__LINE__)

namespace {

const int MESSAGE_LEN = 256;

// A character stream with one character of look-ahead that counts lines as it goes.
struct Scanner {
  FILE* file;
  int next;  // the character not yet consumed, or EOF
  int line;  // line of next, counting from 1
};

void scanner_start(Scanner* in, FILE* file) {
  in->file = file;
  in->line = 1;
  in->next = getc(file);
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

// Ends the run with "Error: line N: <what>", adding why the token is missing at the end of the
// input: an unreadable stream is told apart from a file that is merely short.
[[noreturn]] void fail_expected(const Scanner* in, const char* tag, const char* what) {
  char msg[MESSAGE_LEN];
  if (in->next != EOF) {
    snprintf(msg, sizeof(msg), "Error: line %d: expected %s", in->line, what);
  } else if (ferror(in->file)) {
    snprintf(msg, sizeof(msg), "Error: line %d: read error (%s)", in->line, strerror(errno));
  } else {
    snprintf(msg, sizeof(msg), "Error: line %d: expected %s, found end of file", in->line, what);
  }
  _report_exit(tag, msg);
}

// Matches one literal keyword, character for character, after any white space. A keyword of two
// words (given with one blank) allows any white space, or none, between them.
void expect_keyword(Scanner* in, const char* keyword) {
  char quoted[64];
  snprintf(quoted, sizeof(quoted), "\"%s\"", keyword);
  skip_blanks(in);
  for (const char* k = keyword; *k != '\0'; ++k) {
    if (*k == ' ') {
      skip_blanks(in);
      continue;
    }
    if (in->next != static_cast<unsigned char>(*k)) fail_expected(in, PARSER_TAG, quoted);
    advance(in);
  }
}

// Reads an optionally signed decimal integer after any white space. what names the value in
// messages. *line receives the line the number starts on.
int read_int(Scanner* in, const char* what, int* line = nullptr) {
  char expected[MESSAGE_LEN];
  snprintf(expected, sizeof(expected), "an integer for the %s", what);
  skip_blanks(in);
  if (line != nullptr) *line = in->line;
  bool negative = false;
  if (in->next == '+' || in->next == '-') {
    negative = in->next == '-';
    advance(in);
  }
  if (!is_digit(in->next)) fail_expected(in, PARSER_TAG, expected);
  // Accumulated as a negative number so that INT_MIN itself fits.
  long long value = 0;
  bool overflow = false;
  while (is_digit(in->next)) {
    if (!overflow) {
      value = value * 10 - (in->next - '0');
      if (value < -static_cast<long long>(INT_MAX) - 1) overflow = true;
    }
    advance(in);
  }
  if (!negative) {
    value = -value;
    if (value > INT_MAX) overflow = true;
  }
  if (overflow) {
    char msg[MESSAGE_LEN];
    snprintf(msg, sizeof(msg), "Error: line %d: integer out of range for the %s", in->line, what);
    _report_exit(PARSER_TAG, msg);
  }
  return static_cast<int>(value);
}

// Reads a name: the next run of non-blank characters, at most NAME_LEN - 1 of them.
void read_name(Scanner* in, const char* what, char* name) {
  char expected[MESSAGE_LEN];
  snprintf(expected, sizeof(expected), "a %s name", what);
  skip_blanks(in);
  if (in->next == EOF) fail_expected(in, PARSER_TAG, expected);
  int len = 0;
  while (in->next != EOF && !is_blank(in->next)) {
    if (in->next == '\0') {  // it would cut the stored name short
      char msg[MESSAGE_LEN];
      snprintf(msg, sizeof(msg), "Error: line %d: %s name holds a NUL byte", in->line, what);
      _report_exit(PARSER_TAG, msg);
    }
    if (len == NAME_LEN - 1) {
      char msg[MESSAGE_LEN];
      snprintf(msg, sizeof(msg), "Error: line %d: %s name longer than %d characters", in->line,
               what, NAME_LEN - 1);
      _report_exit(PARSER_TAG, msg);
    }
    name[len++] = static_cast<char>(in->next);
    advance(in);
  }
  name[len] = '\0';
}

void check_range(int value, int lo, int hi, int line, const char* what) {
  if (value >= lo && value <= hi) return;
  char msg[MESSAGE_LEN];
  snprintf(msg, sizeof(msg), "Error: line %d: %s must be from %d to %d, got %d", line, what, lo, hi,
           value);
  _report_exit(PARSER_TAG, msg);
}

// Reads "x y" and requires the cell to lie on the width x height array.
Point read_cell(Scanner* in, const Chip* chip, const char* what) {
  int line = 0;
  Point p;
  p.x = read_int(in, what, &line);
  p.y = read_int(in, what);
  if (p.x < 0 || p.x >= chip->width || p.y < 0 || p.y >= chip->height) {
    char msg[MESSAGE_LEN];
    snprintf(msg, sizeof(msg), "Error: line %d: %s (%d,%d) is outside the array (x 0..%d, y 0..%d)",
             line, what, p.x, p.y, chip->width - 1, chip->height - 1);
    _report_exit(PARSER_TAG, msg);
  }
  return p;
}

void read_net(Scanner* in, const Chip* chip, Net* net) {
  expect_keyword(in, "NET");
  read_name(in, "net", net->name);
  expect_keyword(in, "NUMPINS:");
  int line = 0;
  const int num_pins = read_int(in, "number of pins", &line);
  if (num_pins != 2 && num_pins != 3) {
    char msg[MESSAGE_LEN];
    snprintf(msg, sizeof(msg), "Error: line %d: number of pins must be 2 or 3, got %d", line,
             num_pins);
    _report_exit(PARSER_TAG, msg);
  }
  net->num_pins = num_pins;
  for (int i = 0; i < num_pins; ++i) {
    expect_keyword(in, "PIN");
    read_name(in, "pin", net->pins[i].name);
    net->pins[i].pt = read_cell(in, chip, "pin cell");
  }
}

void read_subproblem(Scanner* in, const Chip* chip, Subproblem* prob) {
  int line = 0;
  // The section numbers are labels only: a section is known by its position in the file.
  expect_keyword(in, "BEGIN SUBPROBLEM");
  read_int(in, "subproblem number");

  expect_keyword(in, "NUMBLOCKS:");
  const int num_blocks = read_int(in, "number of blocks", &line);
  check_range(num_blocks, 0, MAX_BLOCKS, line, "number of blocks");
  prob->num_blocks = num_blocks;
  for (int b = 0; b < num_blocks; ++b) {
    Block* block = &prob->blocks[b];
    expect_keyword(in, "BLOCK");
    read_name(in, "block", block->name);
    // Swapped corners are kept as given: such a block covers no cell.
    block->ll = read_cell(in, chip, "block corner");
    block->ur = read_cell(in, chip, "block corner");
  }

  expect_keyword(in, "NUMNETS:");
  const int num_nets = read_int(in, "number of nets", &line);
  check_range(num_nets, 0, MAX_NETS, line, "number of nets");
  prob->num_nets = num_nets;
  for (int n = 0; n < num_nets; ++n) read_net(in, chip, &prob->nets[n]);

  expect_keyword(in, "END SUBPROBLEM");
  read_int(in, "subproblem number");
}

}  // namespace

Chip* parse(FILE* file, Chip* chip) {
  Scanner in;
  scanner_start(&in, file);
  int line = 0;

  // The keyword must be the very first thing in the file, without white space before it.
  for (const char* k = "ARRAY:"; *k != '\0'; ++k) {
    if (in.next != *k) {
      if (in.next == EOF && ferror(file)) fail_expected(&in, PARSER_TAG, "\"ARRAY:\"");
      _report_exit(PARSER_TAG, "Error: line 1: the file must begin with \"ARRAY:\"");
    }
    advance(&in);
  }
  chip->width = read_int(&in, "array width", &line);
  check_range(chip->width, 1, MAX_GRID, line, "array width");
  chip->height = read_int(&in, "array height", &line);
  check_range(chip->height, 1, MAX_GRID, line, "array height");

  expect_keyword(&in, "TIME:");
  chip->time = read_int(&in, "time");

  expect_keyword(&in, "TIMECONSTRAINT:");
  chip->time_constraint = read_int(&in, "time constraint", &line);
  check_range(chip->time_constraint, 0, MAX_T, line, "time constraint");

  // Any cell, even one off the array: a file may place the reservoir nowhere.
  expect_keyword(&in, "WAT:");
  chip->wat.x = read_int(&in, "waste reservoir x");
  chip->wat.y = read_int(&in, "waste reservoir y");

  expect_keyword(&in, "NUMSUBPROBLEMS:");
  const int num_subproblems = read_int(&in, "number of subproblems", &line);
  chip->num_subproblems = num_subproblems;
  if (num_subproblems > MAX_SUBPROBLEMS) _report_exit("parser:37", "Error: too many subproblems");
  check_range(num_subproblems, 0, MAX_SUBPROBLEMS, line, "number of subproblems");

  for (int k = 1; k <= num_subproblems; ++k) read_subproblem(&in, chip, &chip->subproblems[k]);
  // Whatever follows the last section is not read.
  return chip;
}
