// Subproblem figure: the array, its blockages, its nets' pins and the waste reservoir, as TikZ
// macro calls appended to a copy of "template.tex".
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <string>

#include "parser.h"
#include "util.h"

namespace {

const int NUM_COLORS = 9;
const char* const colors[NUM_COLORS] = {"blue", "green",  "orange", "purple", "yellow",
                                        "pink", "violet", "red",    "cyan"};

// Never reset: consecutive figures of one run continue the cycle.
int color_counter = 0;

std::string format_name(const char* format, const char* prefix, int id) {
  const int length = snprintf(nullptr, 0, format, prefix, id);
  std::string text(length > 0 ? length : 0, '\0');
  snprintf(&text[0], text.size() + 1, format, prefix, id);
  return text;
}

// The ASCII characters that are special to LaTeX or that its default fonts print as other
// glyphs, with the text that prints them.
const struct {
  char c;
  const char* text;
} LATEX_SPECIALS[] = {
    {'#', "\\#"},
    {'$', "{\\upshape\\char36}"},
    {'%', "\\%"},
    {'&', "\\&"},
    {'{', "\\{"},
    {'}', "\\}"},
    {'_', "\\_"},
    {'~', "\\textasciitilde{}"},
    {'^', "\\textasciicircum{}"},
    {'\\', "\\textbackslash{}"},
    {'<', "\\textless{}"},
    {'>', "\\textgreater{}"},
    {'|', "\\textbar{}"},
    {'"', "{\\ttfamily\\char34}"},
};

// A name as LaTeX text that pdflatex typesets whatever its bytes. Letters, digits and the
// punctuation that prints as itself pass unchanged, so plain names read as they are written.
// A control byte or a byte past ASCII (which would need an input encoding and fonts that the
// document cannot be assumed to have) is shown as its hex code in typewriter type.
std::string latex_text(const char* name) {
  std::string text;
  for (const char* c = name; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    const char* special = nullptr;
    for (const auto& s : LATEX_SPECIALS) {
      if (s.c == *c) special = s.text;
    }
    if (special != nullptr) {
      text += special;
    } else if (byte < 0x20 || byte >= 0x7f) {
      char code[24];
      snprintf(code, sizeof(code), "{\\ttfamily<%02x>}", byte);
      text += code;
    } else {
      text += *c;
    }
  }
  return text;
}

// A reservoir off the array is drawn one cell beyond the nearest edge, where the template marks
// it; its true place would put the picture out of TeX's reach ("Dimension too large").
Point figure_wat(Point wat, int width, int height) {
  return Point(std::min(std::max(wat.x, -1), width), std::min(std::max(wat.y, -1), height));
}

// The pin's name hyphenated in place, as LaTeX text.
std::string pin_text(Pin& pin) {
  return latex_text(replace_hyphen(pin.name));
}

// A missing template leaves an existing figure file untouched (the body is appended to it), so
// the destination is opened only once the template is known to be readable.
void copy_template(const char* from, const char* to) {
  FILE* in = fopen(from, "rb");
  if (in == nullptr) return;
  FILE* out = fopen(to, "wb");
  if (out != nullptr) {
    char buffer[8192];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), in)) > 0) fwrite(buffer, 1, n, out);
    fclose(out);
  }
  fclose(in);
}

}  // namespace

const char* getColor() {
  const char* name = colors[color_counter];
  color_counter = (color_counter + 1) % NUM_COLORS;
  return name;
}

char* replace_hyphen(char* s) {
  for (char* c = s; *c != '\0'; ++c) {
    if (*c == '_') *c = '-';
  }
  return s;
}

void drawSubproblem(Subproblem* prob, int width, int height, Point wat, int id, char* prefix) {
  assert(prob != nullptr && prefix != nullptr);
  assert(0 <= prob->num_blocks && prob->num_blocks <= MAX_BLOCKS);
  assert(0 <= prob->num_nets && prob->num_nets <= MAX_NETS);
  const std::string file_name = format_name("%s_p%d.tex", prefix, id);
  copy_template("template.tex", file_name.c_str());
  std::string caption = format_name("%s-subproblem-%d", prefix, id);
  replace_hyphen(&caption[0]);

  FILE* file = fopen(file_name.c_str(), "a");
  if (file == nullptr) {
    const std::string msg = "Error: cannot open figure file '" + file_name + "' for appending";
    _report_exit("parser:drawSubproblem", msg.c_str());
  }
  fprintf(file, "%% define the row and column number\n");
  fprintf(file, "\\def \\W{%d}  ", width);
  fprintf(file, "\\def \\H{%d}\n", height);
  fprintf(file, "%% blockages\n");
  for (int b = 0; b < prob->num_blocks; ++b) {
    Block& block = prob->blocks[b];
    fprintf(file, "\\blockage{%d}{%d}{%d}{%d}{%s}\n", block.ll.x, block.ll.y, block.ur.x,
            block.ur.y, latex_text(replace_hyphen(block.name)).c_str());
  }
  fprintf(file, "%% nets\n");
  for (int n = 0; n < prob->num_nets; ++n) {
    Net& net = prob->nets[n];
    Pin* pins = net.pins;
    if (net.num_pins == 2) {
      fprintf(file, "\\drawtwopin{%s}{%d}{%d}{%s}{%d}{%d}{%s!70}\n", pin_text(pins[0]).c_str(),
              pins[0].pt.x, pins[0].pt.y, pin_text(pins[1]).c_str(), pins[1].pt.x, pins[1].pt.y,
              getColor());
    } else {
      fprintf(file, "\\drawthreepin{%s}{%d}{%d}{%s}{%d}{%d}{%s}{%d}{%d}\n",
              pin_text(pins[0]).c_str(), pins[0].pt.x, pins[0].pt.y, pin_text(pins[1]).c_str(),
              pins[1].pt.x, pins[1].pt.y, pin_text(pins[2]).c_str(), pins[2].pt.x, pins[2].pt.y);
    }
  }
  fprintf(file, "\\drawgrid{\\W}{\\H}\n");
  const Point drawn_wat = figure_wat(wat, width, height);
  fprintf(file, "\\drawWAT{%d}{%d}\n", drawn_wat.x, drawn_wat.y);
  fprintf(file, "\\end{tikzpicture}\n");
  fprintf(file, "\\caption{%s}\n", latex_text(caption.c_str()).c_str());
  fprintf(file, "\\end{figure}\n\\clearpage\n");
  // A full disk or a lost device would otherwise leave a truncated figure without a word.
  const bool write_failed = ferror(file) != 0;
  if (fclose(file) != 0 || write_failed) {
    const std::string msg = "Error: writing figure file '" + file_name + "' failed";
    _report_exit("parser:drawSubproblem", msg.c_str());
  }
}
