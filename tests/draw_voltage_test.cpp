// Voltage figure writer: the document byte for byte on a small hand-made solved result, the
// figure frame, a reservoir off the array, and the header copy and write failures.
#include "draw_voltage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The figure frame, as the figures must carry it.
const std::string BEGIN =
    "\\begin{figure} \n \t\t     \\centering \n \t\t     \\begin{tikzpicture}[scale=\\scale, \n "
    "\t\t     inner sep=0, \n \t\t     minimum size=1cm*\\scale, \n \t\t     >=latex, \n \t\t     "
    "pin distance = 1.2cm*\\scale]\n";
std::string end_text(int time) {
  return "\\end{tikzpicture} \n \t\t     \\caption{time=" + std::to_string(time) +
         "} \n \t     \t     \\end{figure} \n \t\t     \\clearpage\n";
}

// A 4 x 3 array, T = 2, the reservoir at (3,0), one block. Net 0 is a two-pin net; net 1 a
// three-pin net merged from step 1 whose first subnet's path stops after step 1; net 2 a
// two-pin net that leaves at the reservoir at step 1.
struct SolvedFixture {
  Chip chip;
  Subproblem* prob;
  RouteResult result;

  SolvedFixture() : prob(&chip.subproblems[1]), result(make(chip)) {
    result.row_colors[0] = {H, G, L};
    result.col_colors[0] = {G, L, G, H};
    result.actuated[0] = {Point(1, 0), Point(3, 2)};
    result.row_colors[1] = {G, G, G};
    result.col_colors[1] = {H, G, G, G};
    result.row_colors[2] = {G, G, G};
    result.col_colors[2] = {G, G, G, G};
    result.net_routes[0].paths[0] = {Point(0, 0), Point(1, 0), Point(2, 0)};
    NetRoute& merged = result.net_routes[1];
    merged.merge_time = 1;
    merged.paths[0] = {Point(0, 2), Point(0, 1)};
    merged.paths[1] = {Point(3, 2), Point(2, 2), Point(2, 1)};
    result.net_routes[2].paths[0] = {Point(3, 1), Point(3, 0)};
  }

  static RouteResult make(Chip& chip) {
    chip.width = 4;
    chip.height = 3;
    chip.time_constraint = 2;
    chip.num_subproblems = 1;
    chip.wat = Point(3, 0);
    Subproblem& p = chip.subproblems[1];
    p.num_blocks = 1;
    p.blocks[0].ll = Point(1, 1);
    p.blocks[0].ur = Point(1, 2);
    p.num_nets = 3;
    p.nets[0].num_pins = 2;
    p.nets[1].num_pins = 3;
    p.nets[2].num_pins = 2;
    return RouteResult(2, 4, 3, &p);
  }
};

const std::string FIGURES =
    "\\def \\W{4}\\def \\H{3}\n" + BEGIN +
    "\\drawhline{0}{1}\n"
    "\\drawhline{2}{2}\n"
    "\\drawvline{1}{2}\n"
    "\\drawvline{3}{1}\n"
    "\\node[pins,fill=green] () at \t\t\t\t\t    (1+\\half,0+\\half) {} ;\n"
    "\\node[pins,fill=green] () at \t\t\t\t\t    (3+\\half,2+\\half) {} ;\n"
    "\\blockage{1}{1}{1}{2}\n"
    "\\node[pins,fill=red] (net_0_0) \t\t\t\t    at (0+\\half,0+\\half) {\\tt 0};\n"
    "\\node[pins,fill=red] (net_1_0) \t\t\t\t\t    at (0+\\half,2+\\half) \t\t\t\t    "
    "{$\\mathtt{1}$\\_$\\mathtt{0}$};\n"
    "\\node[pins,fill=red] (net_1_1) \t\t\t\t\t    at (3+\\half,2+\\half) \t\t\t\t    "
    "{$\\mathtt{1}$\\_$\\mathtt{1}$};\n"
    "\\node[pins,fill=red] (net_2_0) \t\t\t\t    at (3+\\half,1+\\half) {\\tt 2};\n"
    "\\drawgrid{4}{3}]\n"
    "\\drawWAT{3}{0}\n" +
    end_text(0) + BEGIN +
    "\\drawvline{0}{1}\n"
    "\\blockage{1}{1}{1}{2}\n"
    "\\node[pins,fill=red] (net_0_0) \t\t\t\t    at (1+\\half,0+\\half) {\\tt 0};\n"
    "\\node[pins,fill=red] (net_1_0) \t\t\t\t    at (0+\\half,1+\\half) {\\tt 1};\n"
    "\\node[pins,fill=red] (net_1_1) \t\t\t\t    at (2+\\half,2+\\half) {\\tt 1};\n"
    "\\node[pins,fill=red] (net_2_0) \t\t\t\t    at (3+\\half,0+\\half) {\\tt 2};\n"
    "\\drawgrid{4}{3}]\n"
    "\\drawWAT{3}{0}\n" +
    end_text(1) + BEGIN +
    "\\blockage{1}{1}{1}{2}\n"
    "\\node[pins,fill=red] (net_0_0) \t\t\t\t    at (2+\\half,0+\\half) {\\tt 0};\n"
    "\\drawgrid{4}{3}]\n"
    "\\drawWAT{3}{0}\n" +
    end_text(2) + "\\end{document}";

class DrawVoltageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof(old_cwd_)), nullptr);
    char pattern[] = "/tmp/draw_voltage_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old_cwd_), 0);
    const std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }

  char old_cwd_[4096];
  std::string dir_;
};

TEST_F(DrawVoltageTest, GoldenDocumentAfterTheHeader) {
  write_file("result_header.tex", "% header\n\\begin{document}\n");
  write_file("out.tex", "stale contents of an earlier run, longer than nothing\n");
  SolvedFixture solved;
  draw_voltage(solved.result, solved.chip, "out.tex");
  EXPECT_EQ(file_text("out.tex"), "% header\n\\begin{document}\n" + FIGURES);
}

// Figures are numbered from 0 and the last one (k = T) has every line undriven.
TEST_F(DrawVoltageTest, OneFigurePerStepFromZeroToT) {
  write_file("result_header.tex", "");
  SolvedFixture solved;
  draw_voltage(solved.result, solved.chip, "out.tex");
  const std::string text = file_text("out.tex");
  for (int k = 0; k <= 2; ++k) {
    EXPECT_NE(text.find("\\caption{time=" + std::to_string(k) + "}"), std::string::npos) << k;
  }
  EXPECT_EQ(text.find("\\caption{time=3}"), std::string::npos);
  const std::string last = text.substr(text.rfind("\\begin{figure}"));
  EXPECT_EQ(last.find("line{"), std::string::npos) << last;
  EXPECT_EQ(last.find("fill=green"), std::string::npos) << last;
}

// Without a header the document is still created (or emptied) and holds the figures alone.
TEST_F(DrawVoltageTest, MissingHeaderLeavesOnlyTheFigures) {
  write_file("out.tex", "stale\n");
  SolvedFixture solved;
  draw_voltage(solved.result, solved.chip, "out.tex");
  EXPECT_EQ(file_text("out.tex"), FIGURES);
}

// Off the array the reservoir is drawn one cell past the nearest edge in every figure, where the
// header marks it; its own coordinates could be too large for TeX.
TEST_F(DrawVoltageTest, ReservoirOffTheArrayIsDrawnAtTheNearestEdge) {
  const struct {
    Point wat;
    const char* drawn;
  } cases[] = {
      {Point(3, 0), "\\drawWAT{3}{0}"},
      {Point(1000, 0), "\\drawWAT{4}{0}"},
      {Point(-2, 1), "\\drawWAT{-1}{1}"},
      {Point(2, 3), "\\drawWAT{2}{3}"},
      {Point(INT_MIN, INT_MAX), "\\drawWAT{-1}{3}"},
  };
  write_file("result_header.tex", "");
  for (const auto& c : cases) {
    SolvedFixture solved;
    solved.chip.wat = c.wat;
    draw_voltage(solved.result, solved.chip, "out.tex");
    const std::string text = file_text("out.tex");
    const std::string line = std::string("]\n") + c.drawn + "\n\\end{tikzpicture}";
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, 3u) << c.wat.x << "," << c.wat.y << " should give " << c.drawn
                         << " in each of the three figures";
  }
}

TEST_F(DrawVoltageTest, FigureFrameByteForByte) {
  const struct {
    int time;
    std::string expected;
  } cases[] = {{-1, BEGIN}, {0, end_text(0)}, {17, end_text(17)}};
  for (const auto& c : cases) {
    FILE* f = fopen("frame.tex", "wb");
    ASSERT_NE(f, nullptr);
    if (c.time < 0) {
      begin_figure(f);
    } else {
      end_figure(f, c.time);
    }
    fclose(f);
    EXPECT_EQ(file_text("frame.tex"), c.expected)
        << (c.time < 0 ? "begin_figure" : "end_figure") << " " << c.time;
  }
}

TEST_F(DrawVoltageTest, UncreatableDocumentEndsTheRunWithAMessage) {
  ASSERT_EQ(mkdir("out.tex", 0755), 0);
  SolvedFixture solved;
  EXPECT_EXIT(draw_voltage(solved.result, solved.chip, "out.tex"), ::testing::ExitedWithCode(1),
              "^Error: cannot create voltage figure file 'out.tex'\n$");
}

TEST_F(DrawVoltageTest, FailedWriteEndsTheRunWithAMessage) {
  const struct {
    const char* header;  // nullptr: no header file
    const char* what;
  } cases[] = {{nullptr, "figures fail"}, {"% a header\n", "the header copy fails"}};
  for (const auto& c : cases) {
    if (c.header != nullptr) write_file("result_header.tex", c.header);
    SolvedFixture solved;
    EXPECT_EXIT(draw_voltage(solved.result, solved.chip, "/dev/full"), ::testing::ExitedWithCode(1),
                "^Error: writing voltage figure file '/dev/full' failed\n$")
        << c.what;
  }
}

// The stream form takes its header by path, never the working directory's, and a header that
// cannot be read is an error that leaves the stream without figures.
TEST_F(DrawVoltageTest, StreamFormReadsTheHeaderItIsGiven) {
  write_file("result_header.tex", "% the working directory's\n");
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  write_file("elsewhere/header.tex", "% header\n\\begin{document}\n");
  SolvedFixture solved;
  std::ostringstream out;
  std::string err;
  EXPECT_TRUE(write_voltage_document(out, dir_ + "/elsewhere/header.tex", solved.result,
                                     solved.chip, &err))
      << err;
  EXPECT_EQ(out.str(), "% header\n\\begin{document}\n" + FIGURES);

  std::ostringstream missing;
  EXPECT_FALSE(write_voltage_document(missing, "elsewhere/none.tex", solved.result, solved.chip,
                                      &err));
  EXPECT_EQ(err, "cannot read template 'elsewhere/none.tex': No such file or directory");
  EXPECT_EQ(missing.str(), "");
  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_FALSE(write_voltage_document(failed, dir_ + "/elsewhere/header.tex", solved.result,
                                      solved.chip, &err));
}

}  // namespace
