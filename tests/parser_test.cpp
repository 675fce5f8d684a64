// The problem file reader: what valid files store, and the one-line rejection of every kind of
// malformed file, with its exact text.
#include "parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The example file, one entry per line (line n is kExample[n - 1]).
const std::vector<std::string> kExample = {
    "ARRAY: 16 16",
    "TIME: 100",
    "TIMECONSTRAINT: 40",
    "WAT: 15 0",
    "NUMSUBPROBLEMS: 1",
    "BEGIN SUBPROBLEM 1",
    "NUMBLOCKS: 1",
    "BLOCK wall",
    "6 6 8 9",     // lines 7-9
    "NUMNETS: 2",  // line 10
    "NET alpha",
    "NUMPINS: 2",
    "PIN a_src",
    "0 0",
    "PIN a_dst",
    "12 3",  // lines 11-16
    "NET beta",
    "NUMPINS: 3",
    "PIN b_left",
    "2 14",
    "PIN b_right",
    "4 10",
    "PIN b_dst",
    "10 12",             // lines 17-24
    "END SUBPROBLEM 1",  // line 25
};

// The line end follows every line, the last one included, so an empty list gives an empty string.
// Passing " " or "\r" as eol puts the whole file on one line as the reader counts lines.
std::string join(const std::vector<std::string>& lines, const std::string& eol = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

// The example with line n (1-based) replaced by text; text may hold several lines or none.
std::string example_with(int n, const std::string& text) {
  // Works on a copy, because every test shares kExample. n must be from 1 to 25, as nothing here
  // checks it.
  std::vector<std::string> lines = kExample;
  lines[n - 1] = text;
  std::string out;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (i == n - 1 && text.empty()) continue;
    out += lines[i] + "\n";
  }
  return out;
}

// The first n lines of the example.
std::string example_head(int n) {
  // n must be from 0 to 25. The result ends with a newline, so whatever a test appends starts on
  // line n + 1.
  return join(std::vector<std::string>(kExample.begin(), kExample.begin() + n));
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Turns a string into a stream positioned at its start, or returns null if no temporary file can
// be made. The temporary file vanishes when the stream is closed, so no test has to remove it.
FILE* stream_of(const std::string& text) {
  FILE* file = tmpfile();
  if (file == nullptr) return nullptr;
  // Writes by size, not up to a terminator, so that NUL bytes within a test file reach the reader.
  fwrite(text.data(), 1, text.size(), file);
  // Besides going back to the start, a reposition is required by C between writing to a stream and
  // reading from it.
  rewind(file);
  return file;
}

// Reads text with the reader; *err holds the message when it refuses.
bool read_text(const std::string& text, Chip* chip, std::string* err) {
  FILE* file = stream_of(text);
  EXPECT_NE(file, nullptr);
  // EXPECT_NE records a failure but carries on, so the null stream has to be kept from the reader
  // here.
  if (file == nullptr) return false;
  const bool ok = read_problem(file, chip, err);
  fclose(file);
  return ok;
}

// Reads a file that must be accepted.
std::unique_ptr<Chip> parse_text(const std::string& text) {
  std::unique_ptr<Chip> chip(new Chip());
  std::string err;
  // A rejection marks the test as failed but does not stop it, and the Chip is returned all the
  // same. Callers therefore use ASSERT on a count before they look at the entries behind it.
  EXPECT_TRUE(read_text(text, chip.get(), &err)) << "rejected: " << err;
  return chip;
}

// Checks each field that the example file sets. Each count is checked with ASSERT before its
// entries are compared; a failing ASSERT leaves this function but not the test that called it.
void expect_example(const Chip& chip) {
  EXPECT_EQ(chip.width, 16);
  EXPECT_EQ(chip.height, 16);
  EXPECT_EQ(chip.time, 100);
  EXPECT_EQ(chip.time_constraint, 40);
  EXPECT_EQ(chip.wat, Point(15, 0));
  ASSERT_EQ(chip.num_subproblems, 1);
  // Subproblems are stored from index 1, while blocks, nets and pins are stored from index 0.
  const Subproblem& p = chip.subproblems[1];
  ASSERT_EQ(p.num_blocks, 1);
  EXPECT_STREQ(p.blocks[0].name, "wall");
  EXPECT_EQ(p.blocks[0].ll, Point(6, 6));
  EXPECT_EQ(p.blocks[0].ur, Point(8, 9));
  ASSERT_EQ(p.num_nets, 2);
  EXPECT_STREQ(p.nets[0].name, "alpha");
  ASSERT_EQ(p.nets[0].num_pins, 2);
  EXPECT_STREQ(p.nets[0].pins[0].name, "a_src");
  EXPECT_EQ(p.nets[0].pins[0].pt, Point(0, 0));
  EXPECT_STREQ(p.nets[0].pins[1].name, "a_dst");
  EXPECT_EQ(p.nets[0].pins[1].pt, Point(12, 3));
  EXPECT_STREQ(p.nets[1].name, "beta");
  ASSERT_EQ(p.nets[1].num_pins, 3);
  EXPECT_STREQ(p.nets[1].pins[0].name, "b_left");
  EXPECT_EQ(p.nets[1].pins[0].pt, Point(2, 14));
  EXPECT_STREQ(p.nets[1].pins[1].name, "b_right");
  EXPECT_EQ(p.nets[1].pins[1].pt, Point(4, 10));
  EXPECT_STREQ(p.nets[1].pins[2].name, "b_dst");
  EXPECT_EQ(p.nets[1].pins[2].pt, Point(10, 12));
  // Slots past the counts stay as constructed.
  EXPECT_EQ(chip.subproblems[2].num_nets, 0);
  // The example has two nets, at 0 and 1, so index 2 is the first slot the reader must leave
  // alone.
  EXPECT_EQ(p.nets[2].num_pins, 0);
}

TEST(ParserLayout, ExampleFileIsStoredFieldByField) {
  expect_example(*parse_text(join(kExample)));
}

// Keeps examples/chip.txt in step with kExample: changing a value in one without the other fails
// here.
TEST(ParserLayout, ShippedExampleMatchesTheDocumentedExample) {
  // ROUTER_SOURCE_DIR has to be defined as a string literal by the build, since it is joined to
  // the path at compile time.
  FILE* file = fopen(ROUTER_SOURCE_DIR "/examples/chip.txt", "r");
  ASSERT_NE(file, nullptr);
  std::unique_ptr<Chip> chip(new Chip());
  // parse has no error string to fill; on a bad file it ends the process, so a rejected example
  // would stop the test program here instead of failing a check.
  parse(file, chip.get());
  fclose(file);
  expect_example(*chip);
}

// The same tokens with any white space, or none, between them read exactly like the example.
TEST(ParserLayout, WhiteSpaceIsFree) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The case without white space shows where tokens end by themselves. A keyword ends with its
  // last character, and a number ends at the first character that is not a digit, so "16TIME:100"
  // reads as 16, TIME:, 100. Blanks remain between two numbers and after a name, because
  // "alphaNUMPINS:2" would be read as one long name.
  const Case cases[] = {
      {"crlf line ends", join(kExample, "\r\n")},
      {"no newline at the end", join(kExample).substr(0, join(kExample).size() - 1)},
      {"tabs, indentation and blank lines",
       "ARRAY:\t16\t16\n\n\nTIME:   100\r\n  TIMECONSTRAINT: 40\n\tWAT: 15   0\n"
       "NUMSUBPROBLEMS: 1\n\n  BEGIN   SUBPROBLEM   1\n    NUMBLOCKS: 1\n    BLOCK wall\n"
       "    6 6\n 8 9\n\n    NUMNETS: 2\n      NET alpha\n      NUMPINS: 2\n        PIN a_src\n"
       "        0\n0\n        PIN a_dst\n        12 3\n      NET beta\n      NUMPINS: 3\n"
       "        PIN b_left\n 2 14\n PIN b_right\n 4 10\n PIN b_dst\n 10 12\n"
       "END SUBPROBLEM 1\n\n\n"},
      {"all on one line", join(kExample, " ")},
      {"no white space wherever a token ends by itself",
       "ARRAY:16 16TIME:100TIMECONSTRAINT:40WAT:15 0NUMSUBPROBLEMS:1BEGINSUBPROBLEM1"
       "NUMBLOCKS:1BLOCKwall 6 6 8 9NUMNETS:2NETalpha NUMPINS:2PINa_src 0 0PINa_dst 12 3"
       "NETbeta NUMPINS:3PINb_left 2 14PINb_right 4 10PINb_dst 10 12ENDSUBPROBLEM1"},
      {"explicit plus signs and leading zeros", example_with(1, "ARRAY: +16 +016")},
  };
  for (const Case& c : cases) {
    // All cases share the checks in expect_example, so the trace is what tells which layout
    // failed.
    SCOPED_TRACE(c.name);
    expect_example(*parse_text(c.text));
  }
}

// TIME: and TIMECONSTRAINT: begin with the same letters, so distinct values show that neither
// overwrites the other. The -7 also fixes that a negative time is accepted, unlike a negative time
// constraint.
TEST(ParserLayout, TimeIsStoredApartFromTheTimeConstraint) {
  std::string text = example_with(2, "TIME: -7");
  std::unique_ptr<Chip> chip = parse_text(text);
  EXPECT_EQ(chip->time, -7);
  EXPECT_EQ(chip->time_constraint, 40);
}

// The sections are labelled 7 and 3, and the second one ends with -12, yet they are stored at 1
// and 2 in file order. The reader wants an integer in those places but compares it with nothing.
TEST(ParserLayout, SectionNumbersArePositionsNotLabels) {
  const std::string section_a =
      "BEGIN SUBPROBLEM 7\nNUMBLOCKS: 0\nNUMNETS: 1\nNET first\nNUMPINS: 2\n"
      "PIN p\n1 1\nPIN q\n2 2\nEND SUBPROBLEM 7\n";
  const std::string section_b =
      "BEGIN SUBPROBLEM 3\nNUMBLOCKS: 0\nNUMNETS: 1\nNET second\nNUMPINS: 2\n"
      "PIN p\n3 3\nPIN q\n4 4\nEND SUBPROBLEM -12\n";
  // The first four example lines serve as the header, so the array is 16 by 16 and the pins at
  // (1,1) to (4,4) fit.
  std::unique_ptr<Chip> chip =
      parse_text(example_head(4) + "NUMSUBPROBLEMS: 2\n" + section_a + section_b);
  ASSERT_EQ(chip->num_subproblems, 2);
  EXPECT_STREQ(chip->subproblems[1].nets[0].name, "first");
  EXPECT_STREQ(chip->subproblems[2].nets[0].name, "second");
  EXPECT_EQ(chip->subproblems[2].nets[0].pins[1].pt, Point(4, 4));
}

// Values that look odd but that valid files rely on.
TEST(ParserLayout, KeepsWhatValidFilesRelyOn) {
  {
    // Code that uses a block cannot count on ll being the lower corner: here ll is (8,9) and ur is
    // (6,6).
    SCOPED_TRACE("swapped block corners are stored unchanged");
    std::unique_ptr<Chip> chip = parse_text(example_with(9, "8 9 6 6"));
    EXPECT_EQ(chip->subproblems[1].blocks[0].ll, Point(8, 9));
    EXPECT_EQ(chip->subproblems[1].blocks[0].ur, Point(6, 6));
  }
  // The reservoir is not held to the array, whereas pins and block corners are. In a 16 by 16
  // array x runs from 0 to 15, so "16 0" is just outside and still accepted.
  for (const char* wat : {"WAT: -1 -1", "WAT: 16 0", "WAT: 1000 -1000"}) {
    SCOPED_TRACE(wat);
    std::unique_ptr<Chip> chip = parse_text(example_with(4, wat));
    EXPECT_EQ(chip->num_subproblems, 1);
    EXPECT_EQ(chip->subproblems[1].num_nets, 2);
  }
  {
    // The wall spans (6,6) to (8,9), so a pin at (7,7) lies inside it. The reader checks cells
    // against the array and not against the blocks.
    SCOPED_TRACE("a pin on a blocked cell");
    std::unique_ptr<Chip> chip = parse_text(example_with(14, "7 7"));
    EXPECT_EQ(chip->subproblems[1].nets[0].pins[0].pt, Point(7, 7));
  }
  {
    // Reading stops once the counted sections are done, so neither another section header nor
    // stray bytes after them cause an error.
    SCOPED_TRACE("anything after the last section");
    std::unique_ptr<Chip> chip =
        parse_text(join(kExample) + "BEGIN SUBPROBLEM 2\ngarbage \x01\xff");
    EXPECT_EQ(chip->num_subproblems, 1);
    EXPECT_EQ(chip->subproblems[2].num_nets, 0);
  }
  {
    SCOPED_TRACE("no subproblems: the rest of the file is not read");
    std::unique_ptr<Chip> chip = parse_text(example_head(4) + "NUMSUBPROBLEMS: 0\nnot a section");
    EXPECT_EQ(chip->num_subproblems, 0);
    EXPECT_EQ(chip->subproblems[1].num_nets, 0);
  }
}

// Puts each limit at its highest accepted value at once: a 48 by 48 array, time constraint 100,
// 100 subproblems, 12 blocks, 48 nets, 3 pins and names of 31 characters. The rejection tests try
// the values one past these.
TEST(ParserLayout, AcceptsEveryLimitExactly) {
  const std::string name31 = repeat("n", 31);
  std::string blocks = "NUMBLOCKS: 12\n";
  for (int b = 0; b < 12; ++b) blocks += "BLOCK " + name31 + "\n0 0 47 47\n";
  std::string nets = "NUMNETS: 48\n";
  // The third pin of net n lies at (n,47), so net 47 ends at (47,47), the far corner of the array,
  // which the check on the last net relies on.
  for (int n = 0; n < 48; ++n) {
    nets += "NET " + name31 + "\nNUMPINS: 3\nPIN " + name31 + "\n0 0\nPIN b\n47 0\nPIN c\n" +
            std::to_string(n % 48) + " 47\n";
  }
  const std::string section = "BEGIN SUBPROBLEM 1\n" + blocks + nets + "END SUBPROBLEM 1\n";
  std::string text = "ARRAY: 48 48\nTIME: 0\nTIMECONSTRAINT: 100\nWAT: 0 0\nNUMSUBPROBLEMS: 100\n";
  // The same section is repeated with the label 1 each time, which works because labels are not
  // checked.
  for (int k = 0; k < 100; ++k) text += section;
  std::unique_ptr<Chip> chip = parse_text(text);
  ASSERT_EQ(chip->num_subproblems, 100);
  EXPECT_EQ(chip->time_constraint, 100);
  // With numbering from 1, the hundredth subproblem is at index 100, so the storage needs 101
  // slots.
  const Subproblem& last = chip->subproblems[100];
  EXPECT_EQ(last.num_blocks, 12);
  EXPECT_EQ(last.num_nets, 48);
  EXPECT_STREQ(last.blocks[11].name, name31.c_str());
  EXPECT_STREQ(last.nets[47].pins[0].name, name31.c_str());
  EXPECT_EQ(last.nets[47].pins[2].pt, Point(47, 47));

  // The low end: in a 1 by 1 array the one valid cell is (0,0), so both pins share it. The reader
  // therefore accepts two pins of a net on the same cell.
  std::unique_ptr<Chip> small = parse_text(
      "ARRAY: 1 1\nTIME: 0\nTIMECONSTRAINT: 0\nWAT: 0 0\nNUMSUBPROBLEMS: 1\n"
      "BEGIN SUBPROBLEM 1\nNUMBLOCKS: 0\nNUMNETS: 1\nNET n\nNUMPINS: 2\nPIN a\n0 0\nPIN b\n0 0\n"
      "END SUBPROBLEM 1\n");
  EXPECT_EQ(small->width, 1);
  EXPECT_EQ(small->height, 1);
  EXPECT_EQ(small->time_constraint, 0);
  EXPECT_EQ(small->subproblems[1].nets[0].pins[1].pt, Point(0, 0));
}

// One malformed file and the message it must produce. The text is a std::string so that it can
// hold NUL bytes.
struct Rejection {
  const char* name;
  std::string text;
  std::string message;  // the whole of standard error, without its newline
};

// Each case gets a new Chip and a new message string, so nothing carries over from the case
// before. The checks are EXPECT, so one wrong message does not hide the cases after it.
void expect_rejections(const std::vector<Rejection>& cases) {
  for (const Rejection& c : cases) {
    std::unique_ptr<Chip> chip(new Chip());
    std::string err;
    EXPECT_FALSE(read_text(c.text, chip.get(), &err)) << c.name;
    EXPECT_EQ(err, c.message) << c.name;
  }
}

TEST(ParserRejects, FileNotBeginningWithArray) {
  const std::string kMessage = "Error: line 1: the file must begin with \"ARRAY:\"";
  expect_rejections({
      {"empty file", "", kMessage},
      {"leading blank", " " + join(kExample), kMessage},
      {"leading empty line", "\n" + join(kExample), kMessage},
      {"byte order mark", "\xEF\xBB\xBF" + join(kExample), kMessage},
      {"lower case", example_with(1, "array: 16 16"), kMessage},
      {"colon missing", example_with(1, "ARRAY 16 16"), kMessage},
      {"cut inside the keyword", "ARR", kMessage},
      {"other keyword first", join(std::vector<std::string>(kExample.begin() + 1, kExample.end())),
       kMessage},
  });
}

TEST(ParserRejects, WrongOrMissingKeyword) {
  expect_rejections({
      {"TIME line missing", example_with(2, ""), "Error: line 2: expected \"TIME:\""},
      {"TIME without colon", example_with(2, "TIME 100"), "Error: line 2: expected \"TIME:\""},
      {"TIMECONSTRAINT misspelt", example_with(3, "TIMECONSTRAIN: 40"),
       "Error: line 3: expected \"TIMECONSTRAINT:\""},
      {"WAT lower case", example_with(4, "wat: 15 0"), "Error: line 4: expected \"WAT:\""},
      {"NUMSUBPROBLEMS missing", example_with(5, ""),
       "Error: line 5: expected \"NUMSUBPROBLEMS:\""},
      {"BEGIN lower case second word", example_with(6, "BEGIN subproblem 1"),
       "Error: line 6: expected \"BEGIN SUBPROBLEM\""},
      {"BEGIN second word on the next line, wrong", example_with(6, "BEGIN\nSUB 1"),
       "Error: line 7: expected \"BEGIN SUBPROBLEM\""},
      {"NUMBLOCKS missing", example_with(7, ""), "Error: line 7: expected \"NUMBLOCKS:\""},
      {"fewer blocks than counted", example_with(7, "NUMBLOCKS: 2"),
       "Error: line 10: expected \"BLOCK\""},
      {"block count trailed by letters", example_with(7, "NUMBLOCKS: 1x"),
       "Error: line 7: expected \"BLOCK\""},
      {"NUMNETS misspelt", example_with(10, "NUMNET: 2"), "Error: line 10: expected \"NUMNETS:\""},
      {"fewer nets than counted", example_with(10, "NUMNETS: 3"),
       "Error: line 25: expected \"NET\""},
      {"NUMPINS missing", example_with(12, ""), "Error: line 12: expected \"NUMPINS:\""},
      {"more pins counted than given", example_with(12, "NUMPINS: 3"),
       "Error: line 17: expected \"PIN\""},
      {"fewer pins counted than given", example_with(18, "NUMPINS: 2"),
       "Error: line 23: expected \"END SUBPROBLEM\""},
      {"END misspelt", example_with(25, "END SUBPROBLEMS 1"),
       "Error: line 25: expected an integer for the subproblem number"},
      {"END missing before the next section",
       [] {
         std::vector<std::string> lines = kExample;
         lines[4] = "NUMSUBPROBLEMS: 2";
         lines.resize(24);
         return join(lines) + "BEGIN SUBPROBLEM 2\n";
       }(),
       "Error: line 25: expected \"END SUBPROBLEM\""},
  });
}

TEST(ParserRejects, EarlyEndOfFile) {
  expect_rejections({
      {"after the header", example_head(5),
       "Error: line 6: expected \"BEGIN SUBPROBLEM\", found end of file"},
      {"after the blocks", example_head(9),
       "Error: line 10: expected \"NUMNETS:\", found end of file"},
      {"inside a corner line", example_head(8) + "6 6 8",
       "Error: line 9: expected an integer for the block corner, found end of file"},
      {"before a pin name", example_head(12) + "PIN",
       "Error: line 13: expected a pin name, found end of file"},
      {"before END", example_head(24),
       "Error: line 25: expected \"END SUBPROBLEM\", found end of file"},
      {"inside END", example_head(24) + "END SUB",
       "Error: line 25: expected \"END SUBPROBLEM\", found end of file"},
      {"END without its number", example_head(24) + "END SUBPROBLEM\n",
       "Error: line 26: expected an integer for the subproblem number, found end of file"},
      {"fewer sections than counted", example_with(5, "NUMSUBPROBLEMS: 2"),
       "Error: line 26: expected \"BEGIN SUBPROBLEM\", found end of file"},
      {"after ARRAY: alone",
       "ARRAY:", "Error: line 1: expected an integer for the array width, found end of file"},
  });
}

TEST(ParserRejects, MalformedOrOutOfRangeNumber) {
  expect_rejections({
      {"word for a width", example_with(1, "ARRAY: x 16"),
       "Error: line 1: expected an integer for the array width"},
      {"height missing", example_with(1, "ARRAY: 16"),
       "Error: line 2: expected an integer for the array height"},
      {"sign alone", example_with(2, "TIME: -"), "Error: line 2: expected an integer for the time"},
      {"sign then blank", example_with(2, "TIME: + 5"),
       "Error: line 2: expected an integer for the time"},
      {"decimal point", example_with(3, "TIMECONSTRAINT: .5"),
       "Error: line 3: expected an integer for the time constraint"},
      {"reservoir y missing", example_with(4, "WAT: 15"),
       "Error: line 5: expected an integer for the waste reservoir y"},
      {"hex number", example_with(9, "6 6 8 0x9"), "Error: line 9: expected \"NUMNETS:\""},
      {"section number missing", example_with(6, "BEGIN SUBPROBLEM"),
       "Error: line 7: expected an integer for the subproblem number"},
      {"pin cell word", example_with(14, "0 zero"),
       "Error: line 14: expected an integer for the pin cell"},
      {"one past INT_MAX", example_with(2, "TIME: 2147483648"),
       "Error: line 2: integer out of range for the time"},
      {"one below INT_MIN", example_with(2, "TIME: -2147483649"),
       "Error: line 2: integer out of range for the time"},
      {"many digits", example_with(1, "ARRAY: 16 " + repeat("9", 400)),
       "Error: line 1: integer out of range for the array height"},
      {"INT_MIN is an int", example_with(1, "ARRAY: -2147483648 16"),
       "Error: line 1: array width must be from 1 to 48, got -2147483648"},
  });
}

TEST(ParserRejects, ValueOutsideItsRange) {
  expect_rejections({
      {"width 0", example_with(1, "ARRAY: 0 16"),
       "Error: line 1: array width must be from 1 to 48, got 0"},
      {"width 49", example_with(1, "ARRAY: 49 16"),
       "Error: line 1: array width must be from 1 to 48, got 49"},
      {"height 0", example_with(1, "ARRAY: 16 0"),
       "Error: line 1: array height must be from 1 to 48, got 0"},
      {"height 49 on the next line", example_with(1, "ARRAY: 16\n49"),
       "Error: line 2: array height must be from 1 to 48, got 49"},
      {"negative height", example_with(1, "ARRAY: 16 -3"),
       "Error: line 1: array height must be from 1 to 48, got -3"},
      {"time constraint 101", example_with(3, "TIMECONSTRAINT: 101"),
       "Error: line 3: time constraint must be from 0 to 100, got 101"},
      {"time constraint -1", example_with(3, "TIMECONSTRAINT: -1"),
       "Error: line 3: time constraint must be from 0 to 100, got -1"},
      {"negative subproblem count", example_with(5, "NUMSUBPROBLEMS: -1"),
       "Error: line 5: number of subproblems must be from 0 to 100, got -1"},
      {"13 blocks", example_with(7, "NUMBLOCKS: 13"),
       "Error: line 7: number of blocks must be from 0 to 12, got 13"},
      {"negative block count", example_with(7, "NUMBLOCKS: -1"),
       "Error: line 7: number of blocks must be from 0 to 12, got -1"},
      {"49 nets", example_with(10, "NUMNETS: 49"),
       "Error: line 10: number of nets must be from 0 to 48, got 49"},
      {"negative net count", example_with(10, "NUMNETS: -2"),
       "Error: line 10: number of nets must be from 0 to 48, got -2"},
      {"1 pin", example_with(12, "NUMPINS: 1"),
       "Error: line 12: number of pins must be 2 or 3, got 1"},
      {"4 pins", example_with(18, "NUMPINS: 4"),
       "Error: line 18: number of pins must be 2 or 3, got 4"},
      {"negative pin count", example_with(12, "NUMPINS: -2"),
       "Error: line 12: number of pins must be 2 or 3, got -2"},
  });
}

// Over 100: the reader names the line as for every other fault; the command line keeps its
// historical message, which names none.
TEST(ParserRejects, TooManySubproblems) {
  expect_rejections({
      {"101", example_with(5, "NUMSUBPROBLEMS: 101"),
       "Error: line 5: too many subproblems (101, at most 100)"},
      {"INT_MAX", example_with(5, "NUMSUBPROBLEMS: 2147483647"),
       "Error: line 5: too many subproblems (2147483647, at most 100)"},
  });
  for (const char* count : {"101", "2147483647"}) {
    const std::string text = example_with(5, std::string("NUMSUBPROBLEMS: ") + count);
    // parse ends the process when it refuses a file, so it has to run in a child, whose status and
    // output can then be compared.
    const ChildRun run = run_in_child(
        [&text] {
          std::unique_ptr<Chip> chip(new Chip());
          parse(stream_of(text), chip.get());
        },
        100);
    EXPECT_EQ(run.status, 1) << count;
    EXPECT_EQ(run.err, "Error: too many subproblems\n") << count;
    EXPECT_EQ(run.out, "") << count;
  }
}

// Cells count from 0, so in the 16 by 16 example the width or height itself is the first value
// outside. Both corners of a block are checked, whichever of them is the larger.
TEST(ParserRejects, CellOutsideTheArray) {
  const char* kArray = "is outside the array (x 0..15, y 0..15)";
  struct Case {
    const char* name;
    // Serves twice, as the example line to replace and as the line number expected in the message.
    // This holds as long as each replacement text is a single line.
    int line;
    const char* text;
    const char* cell;
  };
  const Case cases[] = {
      {"pin x = width", 14, "16 0", "pin cell (16,0)"},
      {"pin y = height", 16, "12 16", "pin cell (12,16)"},
      {"pin x negative", 20, "-1 14", "pin cell (-1,14)"},
      {"pin y negative", 24, "10 -1", "pin cell (10,-1)"},
      {"lower corner outside", 9, "6 -1 8 9", "block corner (6,-1)"},
      {"upper corner outside", 9, "6 6 16 9", "block corner (16,9)"},
      {"swapped corners, one outside", 9, "8 16 6 6", "block corner (8,16)"},
  };
  std::vector<Rejection> rejections;
  for (const Case& c : cases) {
    rejections.push_back({c.name, example_with(c.line, c.text),
                          "Error: line " + std::to_string(c.line) + ": " + c.cell + " " + kArray});
  }
  expect_rejections(rejections);
  expect_rejections({
      {"a 1 x 3 array",
       "ARRAY: 1 3\nTIME: 0\nTIMECONSTRAINT: 5\nWAT: 0 0\nNUMSUBPROBLEMS: 1\n"
       "BEGIN SUBPROBLEM 1\nNUMBLOCKS: 0\nNUMNETS: 1\nNET n\nNUMPINS: 2\n"
       "PIN a\n0 2\nPIN b\n1 0\nEND SUBPROBLEM 1\n",
       "Error: line 14: pin cell (1,0) is outside the array (x 0..0, y 0..2)"},
  });
}

// 32 characters is the first length refused. The name of 100000 characters must give the same
// message, so the length of the input does not change the outcome.
TEST(ParserRejects, NameLongerThan31Characters) {
  const std::string name32 = repeat("x", 32);
  expect_rejections({
      {"block name", example_with(8, "BLOCK " + name32),
       "Error: line 8: block name longer than 31 characters"},
      {"net name", example_with(17, "NET " + name32),
       "Error: line 17: net name longer than 31 characters"},
      {"pin name", example_with(15, "PIN " + name32),
       "Error: line 15: pin name longer than 31 characters"},
      {"very long pin name", example_with(15, "PIN " + repeat("y", 100000)),
       "Error: line 15: pin name longer than 31 characters"},
  });
}

// A NUL byte would cut the stored name short.
TEST(ParserRejects, NameHoldingANulByte) {
  // The lengths 9 and 11 are given because a std::string made from a bare literal would stop at
  // the NUL. They count the NUL itself: "NET " is 4, the NUL 1 and "beta" 4.
  expect_rejections({
      {"net name starting with NUL", example_with(17, std::string("NET \0beta", 9)),
       "Error: line 17: net name holds a NUL byte"},
      {"block name with NUL inside", example_with(8, std::string("BLOCK wa\0ll", 11)),
       "Error: line 8: block name holds a NUL byte"},
  });
}

// Line numbers count '\n' only, whatever the line ends and blank lines around the fault.
TEST(ParserRejects, LineNumbersSurviveCrlfAndBlankLines) {
  std::vector<std::string> lines = kExample;
  lines[9] = "NUMNETS: 49";
  std::vector<std::string> spaced;
  for (const std::string& line : lines) {
    spaced.push_back(line);
    spaced.push_back("");
  }
  expect_rejections({
      {"crlf", join(lines, "\r\n"), "Error: line 10: number of nets must be from 0 to 48, got 49"},
      {"cr only ends are blanks, not lines", join(lines, "\r"),
       "Error: line 1: number of nets must be from 0 to 48, got 49"},
      {"blank line after each line", join(spaced),
       "Error: line 19: number of nets must be from 0 to 48, got 49"},
      {"blank crlf line after each line", join(spaced, "\r\n"),
       "Error: line 19: number of nets must be from 0 to 48, got 49"},
      {"crlf, early end",
       join(std::vector<std::string>(kExample.begin(), kExample.begin() + 9), "\r\n\r\n"),
       "Error: line 19: expected \"NUMNETS:\", found end of file"},
  });
}

// Some systems let a directory be opened for reading and fail on the first read. That failure must
// be reported as a read error and not be taken for an empty file, which would get the message
// about "ARRAY:".
TEST(ParserRejects, UnreadableStream) {
  FILE* dir = fopen(".", "r");
  if (dir == nullptr) GTEST_SKIP() << "directories cannot be opened as streams here";
  std::unique_ptr<Chip> chip(new Chip());
  std::string err;
  EXPECT_FALSE(read_problem(dir, chip.get(), &err));
  fclose(dir);
  EXPECT_EQ(err, "Error: line 1: read error (Is a directory)");
}

// The command line's form prints the reader's message alone and ends with status 1.
TEST(ParserRejects, ParseEndsTheProcessWithTheMessage) {
  const ChildRun run = run_in_child(
      [] {
        FILE* file = stream_of("ARRAY: 4 4\nTIME: 1\n");
        std::unique_ptr<Chip> chip(new Chip());
        parse(file, chip.get());
      },
      100);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error: line 3: expected \"TIMECONSTRAINT:\", found end of file\n");
  EXPECT_EQ(run.out, "");
}

// No line has been read when opening fails, so this message has no "Error: line" start and gives
// the path and the system's reason instead.
TEST(ParserRejects, UnopenableFileNamesItsPath) {
  std::unique_ptr<Chip> chip(new Chip());
  std::string err;
  EXPECT_FALSE(read_problem_file("/nonexistent/chip.txt", chip.get(), &err));
  EXPECT_EQ(err, "cannot open '/nonexistent/chip.txt': No such file or directory");
}

// "-" is standard input, anything else a path, with the reader's own errors either way.
TEST(LoadProblem, PathOrStandardInput) {
  // A writable array, because mkstemp replaces the X's in place with the name it chose.
  char path[] = "/tmp/load_problem_test.XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The descriptor is not needed, as the file is written and read through its path from here on.
  close(fd);
  write_file(path, "ARRAY: 4 3\nTIME: 1\nTIMECONSTRAINT: 7\nWAT: 0 0\nNUMSUBPROBLEMS: 0\n");
  std::unique_ptr<Chip> chip(new Chip());
  std::string err;
  EXPECT_TRUE(load_problem(path, chip.get(), &err)) << err;
  EXPECT_EQ(chip->time_constraint, 7);

  // Points the process's own standard input at the file, so that "-" can be tested without a child
  // process.
  ASSERT_NE(freopen(path, "r", stdin), nullptr);
  // A new Chip makes sure the width and height checked below come from standard input and not from
  // the read by path.
  chip.reset(new Chip());
  EXPECT_TRUE(load_problem("-", chip.get(), &err)) << err;
  EXPECT_EQ(chip->width, 4);
  EXPECT_EQ(chip->height, 3);

  write_file(path, "ARRAY: 4 3\nTIME: 1\n");
  // Opened again because the earlier read moved on through the old contents; this starts at the
  // top of the new ones.
  ASSERT_NE(freopen(path, "r", stdin), nullptr);
  EXPECT_FALSE(load_problem("-", chip.get(), &err));
  EXPECT_EQ(err, "Error: line 3: expected \"TIMECONSTRAINT:\", found end of file");
  // Only a path that is exactly "-" means standard input; one that merely ends in "-" is opened as
  // a file.
  EXPECT_FALSE(load_problem("/nonexistent/-", chip.get(), &err));
  EXPECT_EQ(err, "cannot open '/nonexistent/-': No such file or directory");
  unlink(path);
}

TEST(LoadProblem, MessagesAboutALineAsCompilersWriteThem) {
  const struct {
    const char* path;
    const char* message;
    bool located;
    const char* result;
  } cases[] = {
      {"chip.txt", "Error: line 10: expected \"NUMNETS:\"", true,
       "chip.txt:10: expected \"NUMNETS:\""},
      {"r.txt", "line 301: unrecognised line", true, "r.txt:301: unrecognised line"},
      {"-", "line 2: x", true, "<stdin>:2: x"},
      {"a:b.txt", "Error: line 7: a: b", true, "a:b.txt:7: a: b"},
      {"chip.txt", "Error: too many subproblems", false, "Error: too many subproblems"},
      {"chip.txt", "line x: y", false, "line x: y"},
      {"chip.txt", "line 3 no colon", false, "line 3 no colon"},
      {"chip.txt", "format: expected \"router-result\"", false,
       "format: expected \"router-result\""},
  };
  for (const auto& c : cases) {
    // A copy for each case, since the message is changed in place.
    std::string message = c.message;
    EXPECT_EQ(locate_message(c.path, &message), c.located) << c.message;
    EXPECT_EQ(message, c.result);
  }
}

}  // namespace
