// Subproblem figure writer: the body byte for byte, the colour cycle shared by the figures of a
// run, the in-place hyphenation of names, names of any bytes as LaTeX text, a reservoir off the
// array, and what happens around the template copy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "draw_subproblem.h"
#include "parser.h"
#include "test_support.h"

namespace {

// The colour counter is never reset; this brings it back to "blue" whatever ran before.
void rewind_colors() {
  for (int i = 0; i < 9; ++i) {
    if (strcmp(getColor(), "cyan") == 0) return;
  }
  FAIL() << "getColor never returned cyan in nine calls";
}

void set_name(char* field, const char* name) {
  snprintf(field, NAME_LEN, "%s", name);
}

void add_block(Subproblem& p, const char* name, Point ll, Point ur) {
  Block& b = p.blocks[p.num_blocks++];
  set_name(b.name, name);
  b.ll = ll;
  b.ur = ur;
}

void add_net(Subproblem& p, const char* name, std::vector<std::pair<const char*, Point>> pins) {
  Net& n = p.nets[p.num_nets++];
  set_name(n.name, name);
  n.num_pins = static_cast<int>(pins.size());
  for (size_t i = 0; i < pins.size(); ++i) {
    set_name(n.pins[i].name, pins[i].first);
    n.pins[i].pt = pins[i].second;
  }
}

// Two blocks, two two-pin nets, a three-pin net, one more two-pin net; underscores everywhere.
Subproblem small_subproblem() {
  Subproblem p;
  add_block(p, "mix_1", Point(1, 2), Point(2, 3));
  add_block(p, "wall", Point(5, 0), Point(5, 1));
  add_net(p, "n_a", {{"a_in", Point(0, 0)}, {"a_out", Point(7, 5)}});
  add_net(p, "n_b", {{"b_in", Point(1, 5)}, {"b_out", Point(3, 5)}});
  add_net(p, "n_c", {{"c_1", Point(0, 3)}, {"c_2", Point(2, 5)}, {"c_t", Point(4, 4)}});
  add_net(p, "n_d", {{"d_in", Point(6, 1)}, {"d_out", Point(7, 0)}});
  return p;
}

const char* const SMALL_BODY = R"FIG(% define the row and column number
\def \W{8}  \def \H{6}
% blockages
\blockage{1}{2}{2}{3}{mix-1}
\blockage{5}{0}{5}{1}{wall}
% nets
\drawtwopin{a-in}{0}{0}{a-out}{7}{5}{blue!70}
\drawtwopin{b-in}{1}{5}{b-out}{3}{5}{green!70}
\drawthreepin{c-1}{0}{3}{c-2}{2}{5}{c-t}{4}{4}
\drawtwopin{d-in}{6}{1}{d-out}{7}{0}{orange!70}
\drawgrid{\W}{\H}
\drawWAT{7}{0}
\end{tikzpicture}
\caption{run-1-subproblem-3}
\end{figure}
\clearpage
)FIG";

// Each test runs in a fresh scratch directory, the writer's working directory.
class DrawSubproblemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof(old_cwd_)), nullptr);
    char pattern[] = "/tmp/draw_subproblem_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    rewind_colors();
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old_cwd_), 0);
    const std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  void draw(Subproblem& p, int id, const char* prefix, int width = 8, int height = 6,
            Point wat = Point(7, 0)) {
    std::vector<char> buffer(prefix, prefix + strlen(prefix) + 1);
    drawSubproblem(&p, width, height, wat, id, buffer.data());
  }

  char old_cwd_[4096];
  std::string dir_;
};

TEST_F(DrawSubproblemTest, GoldenFigureFollowsTheTemplate) {
  write_file("template.tex", "% template\n\\begin{tikzpicture}\n");
  Subproblem p = small_subproblem();
  draw(p, 3, "run_1");
  // The file name keeps the prefix's underscore; the caption hyphenates it.
  EXPECT_EQ(file_text("run_1_p3.tex"),
            std::string("% template\n\\begin{tikzpicture}\n") + SMALL_BODY);
  EXPECT_EQ(file_text("run-1_p3.tex"), "<missing>");
}

TEST_F(DrawSubproblemTest, NamesAreHyphenatedInPlaceExceptNetNames) {
  write_file("template.tex", "");
  Subproblem p = small_subproblem();
  draw(p, 1, "x");
  EXPECT_STREQ(p.blocks[0].name, "mix-1");
  EXPECT_STREQ(p.nets[0].pins[0].name, "a-in");
  EXPECT_STREQ(p.nets[0].pins[1].name, "a-out");
  EXPECT_STREQ(p.nets[2].pins[2].name, "c-t");
  EXPECT_STREQ(p.nets[0].name, "n_a") << "net names are neither changed nor written";
  EXPECT_EQ(file_text("x_p1.tex").find("n_a"), std::string::npos);
  EXPECT_EQ(file_text("x_p1.tex").find("n-a"), std::string::npos);
}

TEST_F(DrawSubproblemTest, EmptySubproblemStillDrawsGridReservoirAndClosing) {
  write_file("template.tex", "T\n");
  Subproblem p;
  draw(p, 12, "e", 3, 4, Point(0, 3));
  EXPECT_EQ(file_text("e_p12.tex"),
            "T\n"
            "% define the row and column number\n"
            "\\def \\W{3}  \\def \\H{4}\n"
            "% blockages\n"
            "% nets\n"
            "\\drawgrid{\\W}{\\H}\n"
            "\\drawWAT{0}{3}\n"
            "\\end{tikzpicture}\n"
            "\\caption{e-subproblem-12}\n"
            "\\end{figure}\n\\clearpage\n");
}

// Only two-pin nets take a colour, and the cycle carries on from one figure to the next.
TEST_F(DrawSubproblemTest, ColourCycleContinuesAcrossFigures) {
  write_file("template.tex", "");
  Subproblem first = small_subproblem();  // takes blue, green, orange
  draw(first, 1, "c");
  Subproblem second;
  for (int i = 0; i < 7; ++i) add_net(second, "n", {{"s", Point(i, 0)}, {"t", Point(i, 1)}});
  draw(second, 2, "c");
  const std::string body = file_text("c_p2.tex");
  const char* const expected[7] = {"purple", "yellow", "pink", "violet", "red", "cyan", "blue"};
  size_t at = 0;
  for (int i = 0; i < 7; ++i) {
    char line[128];
    snprintf(line, sizeof(line), "\\drawtwopin{s}{%d}{0}{t}{%d}{1}{%s!70}\n", i, i, expected[i]);
    const size_t found = body.find(line, at);
    ASSERT_NE(found, std::string::npos) << "net " << i << " of the second figure: " << line;
    at = found;
  }
  EXPECT_STREQ(getColor(), "green") << "ten two-pin nets drawn: the counter stands at 1";
}

TEST(GetColor, CyclesThroughTheNineColoursInOrder) {
  rewind_colors();
  const char* const cycle[10] = {"blue", "green",  "orange", "purple", "yellow",
                                 "pink", "violet", "red",    "cyan",   "blue"};
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(getColor(), cycle[i]) << "call " << i + 1;
}

TEST(ReplaceHyphen, ReplacesEveryUnderscoreInPlace) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},           {"plain", "plain"}, {"_", "-"},         {"a_b_c", "a-b-c"},
      {"__x__", "--x--"}, {"a-b", "a-b"},     {"mix_1", "mix-1"},
  };
  for (const auto& c : cases) {
    char buffer[NAME_LEN];
    snprintf(buffer, sizeof(buffer), "%s", c.in);
    EXPECT_EQ(replace_hyphen(buffer), buffer) << "returns its argument for '" << c.in << "'";
    EXPECT_STREQ(buffer, c.out) << "input '" << c.in << "'";
  }
}

// Every byte that a name may hold reaches the figure as text that pdflatex typesets: the
// specials as their commands, control bytes and bytes past ASCII as hex codes. Plain names,
// ligatures and all, are written as they are.
TEST_F(DrawSubproblemTest, NamesOfAnyBytesBecomeLatexText) {
  const struct {
    const char* name;
    const char* drawn;
  } cases[] = {
      {"plain", "plain"},
      {"a-b.c+d=e!f?g@h*i(j)k", "a-b.c+d=e!f?g@h*i(j)k"},
      {"[l]m;n:o,p/q'r`s", "[l]m;n:o,p/q'r`s"},
      {"x__y", "x--y"},
      {"#$%&", "\\#{\\upshape\\char36}\\%\\&"},
      {"{}", "\\{\\}"},
      {"~^\\", "\\textasciitilde{}\\textasciicircum{}\\textbackslash{}"},
      {"<>|\"", "\\textless{}\\textgreater{}\\textbar{}{\\ttfamily\\char34}"},
      {"\\par", "\\textbackslash{}par"},
      {"a\x01"
       "b",
       "a{\\ttfamily<01>}b"},
      {"\x7f", "{\\ttfamily<7f>}"},
      {"\xff\xfe", "{\\ttfamily<ff>}{\\ttfamily<fe>}"},
      {"\xe4\xb8\xad\xe6\x96\x87",
       "{\\ttfamily<e4>}{\\ttfamily<b8>}{\\ttfamily<ad>}{\\ttfamily<e6>}{\\ttfamily<96>}"
       "{\\ttfamily<87>}"},
  };
  write_file("template.tex", "");
  for (const auto& c : cases) {
    Subproblem p;
    add_block(p, c.name, Point(1, 1), Point(1, 1));
    add_net(p, "n", {{c.name, Point(0, 0)}, {"t", Point(2, 2)}});
    add_net(p, "m", {{"a", Point(3, 0)}, {"b", Point(5, 0)}, {c.name, Point(4, 4)}});
    draw(p, 1, "names");
    const std::string text = file_text("names_p1.tex");
    const std::string drawn = c.drawn;
    EXPECT_NE(text.find("\\blockage{1}{1}{1}{1}{" + drawn + "}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\\drawtwopin{" + drawn + "}{0}{0}{t}{2}{2}{"), std::string::npos) << text;
    EXPECT_NE(text.find("\\drawthreepin{a}{3}{0}{b}{5}{0}{" + drawn + "}{4}{4}\n"),
              std::string::npos)
        << text;
    // The records keep the bytes; only the underscores change, as always.
    std::string hyphenated = c.name;
    for (char& ch : hyphenated) ch = ch == '_' ? '-' : ch;
    EXPECT_EQ(p.blocks[0].name, hyphenated);
    EXPECT_EQ(p.nets[0].pins[0].name, hyphenated);
  }
}

TEST_F(DrawSubproblemTest, CaptionOfAnAwkwardPrefixIsLatexText) {
  write_file("template.tex", "");
  Subproblem p;
  draw(p, 2, "a#b_c");
  EXPECT_NE(file_text("a#b_c_p2.tex").find("\\caption{a\\#b-c-subproblem-2}\n"), std::string::npos);
}

// A reservoir anywhere off the array is drawn one cell past the nearest edge, where the
// template marks it; its own coordinates could be too large for TeX.
TEST_F(DrawSubproblemTest, ReservoirOffTheArrayIsDrawnAtTheNearestEdge) {
  const struct {
    Point wat;
    const char* drawn;
  } cases[] = {
      {Point(7, 5), "\\drawWAT{7}{5}"},
      {Point(0, 0), "\\drawWAT{0}{0}"},
      {Point(1000, 0), "\\drawWAT{8}{0}"},
      {Point(8, 3), "\\drawWAT{8}{3}"},
      {Point(-5, -5), "\\drawWAT{-1}{-1}"},
      {Point(3, 6), "\\drawWAT{3}{6}"},
      {Point(INT_MIN, 3), "\\drawWAT{-1}{3}"},
      {Point(3, INT_MAX), "\\drawWAT{3}{6}"},
      {Point(INT_MAX, INT_MIN), "\\drawWAT{8}{-1}"},
  };
  write_file("template.tex", "");
  for (const auto& c : cases) {
    Subproblem p;
    draw(p, 1, "w", 8, 6, c.wat);
    EXPECT_NE(file_text("w_p1.tex").find(std::string("\n") + c.drawn + "\n"), std::string::npos)
        << c.wat.x << "," << c.wat.y << " should give " << c.drawn;
  }
}

TEST_F(DrawSubproblemTest, TemplateReplacesAnOldFigureFile) {
  write_file("template.tex", "NEW\n");
  write_file("r_p1.tex", "old contents that must go\n");
  Subproblem p;
  draw(p, 1, "r");
  const std::string text = file_text("r_p1.tex");
  EXPECT_EQ(text.rfind("NEW\n% define the row and column number\n", 0), 0u) << text;
  EXPECT_EQ(text.find("old contents"), std::string::npos);
}

// Without a template the copy fails silently: the body goes after whatever the file held.
TEST_F(DrawSubproblemTest, MissingTemplateAppendsToWhatIsThere) {
  write_file("m_p1.tex", "KEPT\n");
  Subproblem p;
  draw(p, 1, "m");
  draw(p, 2, "m");
  const std::string kept = file_text("m_p1.tex");
  EXPECT_EQ(kept.rfind("KEPT\n% define the row and column number\n", 0), 0u) << kept;
  EXPECT_EQ(file_text("m_p2.tex").rfind("% define the row and column number\n", 0), 0u)
      << "a missing figure file is created";
}

TEST_F(DrawSubproblemTest, UnopenableFigureFileEndsTheRunWithAMessage) {
  write_file("template.tex", "T\n");
  ASSERT_EQ(mkdir("d_p1.tex", 0755), 0);
  Subproblem p;
  EXPECT_EXIT(draw(p, 1, "d"), ::testing::ExitedWithCode(1),
              "^Error: cannot open figure file 'd_p1.tex' for appending\n$");
}

TEST_F(DrawSubproblemTest, FailedWriteEndsTheRunWithAMessage) {
  ASSERT_EQ(symlink("/dev/full", "f_p1.tex"), 0);
  Subproblem p = small_subproblem();
  EXPECT_EXIT(draw(p, 1, "f"), ::testing::ExitedWithCode(1),
              "^Error: writing figure file 'f_p1.tex' failed\n$");
}

// The stream form: the template it is given (never the working directory's), the body the file
// form writes, names left as they are in the subproblem, and a colour cycle of the caller's.
TEST_F(DrawSubproblemTest, StreamFormLeavesTheSubproblemAndTheRunsColoursAlone) {
  write_file("template.tex", "% the working directory's\n");
  write_file("given.tex", "% template\n\\begin{tikzpicture}\n");
  const Subproblem p = small_subproblem();
  ColorCycle colors;
  std::ostringstream out;
  std::string err;
  EXPECT_TRUE(write_subproblem_figure(out, dir_ + "/given.tex", p, 8, 6, Point(7, 0), 3, "run_1",
                                      &colors, &err))
      << err;
  EXPECT_EQ(out.str(), std::string("% template\n\\begin{tikzpicture}\n") + SMALL_BODY);
  EXPECT_STREQ(p.blocks[0].name, "mix_1");
  EXPECT_STREQ(p.nets[0].pins[0].name, "a_in");
  EXPECT_STREQ(colors.next(), "purple") << "three two-pin nets took blue, green and orange";
  EXPECT_STREQ(getColor(), "blue") << "the run's cycle is not the caller's";

  std::ostringstream missing;
  EXPECT_FALSE(write_subproblem_figure(missing, "none.tex", p, 8, 6, Point(7, 0), 3, "run_1",
                                       &colors, &err));
  EXPECT_EQ(err, "cannot read template 'none.tex': No such file or directory");
  EXPECT_EQ(missing.str(), "");
}

}  // namespace
