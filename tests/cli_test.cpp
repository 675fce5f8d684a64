// The command-line conventions shared by every tool: operands and options in any order, "--",
// unknown options, help and version, whole numbers and subproblem ids with their messages.
#include "cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "router_cli.h"

namespace {

// What one parse left behind: its outcome, the operands and message it filled in, the captured
// standard output, and the two variables bound to the test options.
struct Parsed {
  CliOutcome outcome;
  std::vector<std::string> operands;
  std::string error;
  std::string out;
  // Preset because a parse that never meets --flag leaves it alone, and the "--" test expects
  // false then.
  bool flag = false;
  std::string value;
};

// Runs the shared parser over args as a small tool with one flag and one valued option. Each call
// builds a new app, so an option given in one call does not count as repeated in the next. The
// arguments are taken by value because they are extended and passed on as writable strings.
Parsed parse(std::vector<std::string> args, CliUnknown unknown = CLI_UNKNOWN_REFUSED) {
  CLI::App app("Test tool.", "tool");
  cli_init(&app, "tool file [id]", "Statuses: 0 fine.");
  Parsed p;
  app.add_flag("--flag", p.flag, "a flag");
  app.add_option("-v,--value", p.value, "a value");
  // The program name goes in before any pointer is taken, since the insertion moves the strings
  // and would leave earlier pointers dangling.
  args.insert(args.begin(), "tool");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  testing::internal::CaptureStdout();
  p.outcome =
      cli_parse(&app, static_cast<int>(argv.size()), argv.data(), unknown, &p.operands, &p.error);
  p.out = testing::internal::GetCapturedStdout();
  return p;
}

TEST(CliTest, OptionsAnywhereOperandsInOrder) {
  // The flag takes no value, so the "2" after it stays an operand. A lone "-" and the negative
  // number "-1" are operands too, even where unknown options are refused.
  const Parsed p = parse({"a.txt", "--flag", "2", "--value=x", "-", "-1"});
  ASSERT_EQ(p.outcome, CLI_GO_ON) << p.error;
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.value, "x");
  EXPECT_EQ(p.operands, (std::vector<std::string>{"a.txt", "2", "-", "-1"}));

  const Parsed spaced = parse({"--value", "y", "a.txt"});
  EXPECT_EQ(spaced.value, "y");
  EXPECT_EQ(spaced.operands, (std::vector<std::string>{"a.txt"}));
}

TEST(CliTest, DoubleDashEndsTheOptions) {
  // Only the first "--" is consumed; the second comes after the options have ended and is kept as
  // an operand.
  const Parsed p = parse({"--", "--flag", "--", "--nope"});
  ASSERT_EQ(p.outcome, CLI_GO_ON) << p.error;
  EXPECT_FALSE(p.flag);
  EXPECT_EQ(p.operands, (std::vector<std::string>{"--flag", "--", "--nope"}));
}

TEST(CliTest, UnknownOptionsAreNamedOrKeptAsOperands) {
  const Parsed bad = parse({"a.txt", "--nope"});
  EXPECT_EQ(bad.outcome, CLI_USAGE_ERROR);
  EXPECT_EQ(bad.error, "unknown option --nope");
  EXPECT_EQ(parse({"-x"}).error, "unknown option -x");

  // Router's form: "--name" is refused, "-x" and "-1" stay operands, and after "--" all do.
  const Parsed long_form = parse({"--nope", "a.txt"}, CLI_UNKNOWN_SHORT_OPERANDS);
  EXPECT_EQ(long_form.outcome, CLI_USAGE_ERROR);
  EXPECT_EQ(long_form.error, "unknown option --nope");
  // Six arguments give five operands: the "--" disappears, and "--nope" is accepted only because
  // it follows it.
  const Parsed kept = parse({"a.txt", "-x", "-1", "-", "--", "--nope"}, CLI_UNKNOWN_SHORT_OPERANDS);
  ASSERT_EQ(kept.outcome, CLI_GO_ON) << kept.error;
  EXPECT_EQ(kept.operands, (std::vector<std::string>{"a.txt", "-x", "-1", "-", "--nope"}));
}

TEST(CliTest, MissingOrRepeatedValueIsAUsageError) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"a.txt", "--value"}, "--value expects a value"},
      // The next argument was taken for the value that "--value=" left out.
      {{"--value=", "a.txt"}, "--value expects a value"},
      {{"-v", "x", "-v", "y", "a.txt"}, "--value is given more than once"},
      {{"--value", "x", "--value=y"}, "--value is given more than once"},
  };
  // The message uses the long name even when the short one was typed, so "-v x -v y" reports
  // --value.
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.outcome, CLI_USAGE_ERROR) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
  // After "--" an argument that looks so is an operand.
  const Parsed operand = parse({"--", "--value="});
  EXPECT_EQ(operand.outcome, CLI_GO_ON) << operand.error;
  EXPECT_EQ(operand.operands, (std::vector<std::string>{"--value="}));

  // The router's own options say the same.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } router_cases[] = {
      {{"--quality=", "p.txt"}, "--quality expects a value"},
      {{"-j", "4", "-j", "2", "p.txt"}, "--jobs is given more than once"},
  };
  // These cases call the router's own reader instead of parse(), so its real option set is tested;
  // "-j" is reported as --jobs.
  for (const auto& c : router_cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "router");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    RouterOptions options;
    std::string error;
    EXPECT_EQ(read_router_options(static_cast<int>(argv.size()), argv.data(), &options, &error),
              CLI_USAGE_ERROR)
        << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(CliTest, HelpAndVersionGoToStandardOutput) {
  for (const char* flag : {"--help", "-h"}) {
    // The operand in front does not stop help from being printed, and the outcome differs from
    // CLI_GO_ON so that a caller can tell the two apart.
    const Parsed p = parse({"a.txt", flag});
    EXPECT_EQ(p.outcome, CLI_PRINTED);
    EXPECT_NE(p.out.find("Usage: tool file [id]\n"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("--flag"), std::string::npos);
    EXPECT_NE(p.out.find("-v,--value"), std::string::npos);
    EXPECT_NE(p.out.find("Statuses: 0 fine."), std::string::npos);
  }
  const Parsed v = parse({"--version"});
  EXPECT_EQ(v.outcome, CLI_PRINTED);
  // The version text is compared whole, so extra output fails here, while help is only searched
  // for its main parts.
  EXPECT_EQ(v.out, std::string("tool ") + ROUTER_VERSION +
                       "\nMIT License, Copyright (c) 2026 the router authors\n");
}

TEST(CliTest, WholeNumbers) {
  struct Case {
    const char* text;
    int lo, hi;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"4", 1, 8, true, 4},    {"08", 1, 8, true, 8},
      {"9", 1, 8, false, 0},   {"0", 1, 8, false, 0},
      {"-2", -5, 5, true, -2}, {"-2", 0, 5, false, 0},
      {"+2", 0, 5, false, 0},  {"2x", 0, 5, false, 0},
      {"", 0, 5, false, 0},    {"99999999999", 0, 5, false, 0},
  };
  // Leading zeros are decimal, so "08" is 8, but a plus sign, trailing letters and an empty text
  // are refused. A number too large for int gets the same message as one just out of range.
  for (const Case& c : cases) {
    int value = 0;
    std::string error;
    EXPECT_EQ(cli_int("--jobs", c.text, c.lo, c.hi, &value, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    } else {
      // The message repeats the text as typed: "9" with bounds 1 and 8 ends in "from 1 to 8, got
      // '9'".
      EXPECT_EQ(error, "--jobs expects a whole number from " + std::to_string(c.lo) + " to " +
                           std::to_string(c.hi) + ", got '" + c.text + "'");
    }
  }
}

// An id must be all digits and lie between 1 and the number of subproblems. Text that is not
// digits gets the first message; digits out of range, "0" included, get the second, whose ending
// depends on whether the file has several subproblems, one or none.
TEST(CliTest, SubproblemIds) {
  int id = 0;
  std::string error;
  EXPECT_TRUE(cli_subproblem_id("2", 3, &id, &error));
  EXPECT_EQ(id, 2);
  EXPECT_TRUE(cli_subproblem_id("003", 3, &id, &error));
  EXPECT_EQ(id, 3);

  const struct {
    const char* text;
    int num;
    const char* error;
  } bad[] = {
      {"2abc", 3, "subproblem id must be a positive decimal number, got '2abc'"},
      {"-1", 3, "subproblem id must be a positive decimal number, got '-1'"},
      {"", 3, "subproblem id must be a positive decimal number, got ''"},
      {"0", 3, "there is no subproblem 0: the file has subproblems 1 to 3"},
      {"4", 3, "there is no subproblem 4: the file has subproblems 1 to 3"},
      {"4294967297", 3, "there is no subproblem 4294967297: the file has subproblems 1 to 3"},
      {"2", 1, "there is no subproblem 2: the file has subproblem 1 only"},
      {"1", 0, "there is no subproblem 1: the file has no subproblems"},
  };
  // 4294967297 is 2^32 + 1, which would wrap to the valid id 1 in 32 bits, so it must be refused
  // with all its digits shown. The error string is shared by the cases, so each failure has to
  // replace the previous message.
  for (const auto& c : bad) {
    EXPECT_FALSE(cli_subproblem_id(c.text, c.num, &id, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
