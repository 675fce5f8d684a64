// Subproblem figure: the array, its blockages, its nets' pins and the waste reservoir, as TikZ
// macro calls after a template.
#include "draw_subproblem.h"

#include <cassert>
#include <cstdio>
#include <fstream>
#include <string>

#include "figure_common.h"
#include "parser.h"
#include "util.h"

namespace {

const int NUM_COLORS = 9;
const char* const COLOR_NAMES[NUM_COLORS] = {"blue", "green",  "orange", "purple", "yellow",
                                             "pink", "violet", "red",    "cyan"};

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

// A name as the figure writes it: hyphenated, as LaTeX text.
std::string drawn_name(const char* name) {
  std::string hyphenated = name;
  replace_hyphen(&hyphenated[0]);
  return latex_text(hyphenated.c_str());
}

std::string cell_arguments(const Pin& pin) {
  return "{" + drawn_name(pin.name) + "}{" + std::to_string(pin.pt.x) + "}{" +
         std::to_string(pin.pt.y) + "}";
}

// The plain file copy: a missing template leaves an existing figure file untouched
// (the body is appended to it), so the destination is opened only once the template is known
// to be readable.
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

// Never reset: the figures of one run continue the cycle.
ColorCycle& run_colors() {
  static ColorCycle colors;
  return colors;
}

}  // namespace

const char* ColorCycle::next() {
  const char* name = COLOR_NAMES[next_];
  next_ = (next_ + 1) % NUM_COLORS;
  return name;
}

void write_subproblem_body(std::ostream& out, const Subproblem& prob, int width, int height,
                           Point wat, int id, const std::string& prefix, ColorCycle* colors) {
  assert(0 <= prob.num_blocks && prob.num_blocks <= MAX_BLOCKS);
  assert(0 <= prob.num_nets && prob.num_nets <= MAX_NETS);
  out << "% define the row and column number\n";
  out << "\\def \\W{" << width << "}  ";
  out << "\\def \\H{" << height << "}\n";
  out << "% blockages\n";
  for (int b = 0; b < prob.num_blocks; ++b) {
    const Block& block = prob.blocks[b];
    out << "\\blockage{" << block.ll.x << "}{" << block.ll.y << "}{" << block.ur.x << "}{"
        << block.ur.y << "}{" << drawn_name(block.name) << "}\n";
  }
  out << "% nets\n";
  for (int n = 0; n < prob.num_nets; ++n) {
    const Net& net = prob.nets[n];
    if (net.num_pins == 2) {
      out << "\\drawtwopin" << cell_arguments(net.pins[0]) << cell_arguments(net.pins[1]) << "{"
          << colors->next() << "!70}\n";
    } else {
      out << "\\drawthreepin" << cell_arguments(net.pins[0]) << cell_arguments(net.pins[1])
          << cell_arguments(net.pins[2]) << "\n";
    }
  }
  out << "\\drawgrid{\\W}{\\H}\n";
  const Point drawn_wat = figure_wat(wat, width, height);
  out << "\\drawWAT{" << drawn_wat.x << "}{" << drawn_wat.y << "}\n";
  out << "\\end{tikzpicture}\n";
  std::string caption = prefix + "-subproblem-" + std::to_string(id);
  replace_hyphen(&caption[0]);
  out << "\\caption{" << latex_text(caption.c_str()) << "}\n";
  out << "\\end{figure}\n\\clearpage\n";
}

bool write_subproblem_figure(std::ostream& out, const std::string& template_path,
                             const Subproblem& prob, int width, int height, Point wat, int id,
                             const std::string& prefix, ColorCycle* colors, std::string* err) {
  if (!write_template(out, template_path, err)) return false;
  write_subproblem_body(out, prob, width, height, wat, id, prefix, colors);
  if (!out) {
    *err = "write error";
    return false;
  }
  return true;
}

const char* getColor() {
  return run_colors().next();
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
  // The names the figure shows are the subproblem's own from now on.
  for (int b = 0; b < prob->num_blocks; ++b) replace_hyphen(prob->blocks[b].name);
  for (int n = 0; n < prob->num_nets; ++n) {
    Net& net = prob->nets[n];
    const int drawn_pins = net.num_pins == 2 ? 2 : 3;  // as the body draws them
    for (int p = 0; p < drawn_pins; ++p) replace_hyphen(net.pins[p].name);
  }

  std::ofstream file(file_name, std::ios::binary | std::ios::app);
  if (!file) {
    const std::string msg = "Error: cannot open figure file '" + file_name + "' for appending";
    _report_exit("parser:drawSubproblem", msg.c_str());
  }
  write_subproblem_body(file, *prob, width, height, wat, id, prefix, &run_colors());
  // A full disk or a lost device would otherwise leave a truncated figure without a word.
  file.close();
  if (!file) {
    const std::string msg = "Error: writing figure file '" + file_name + "' failed";
    _report_exit("parser:drawSubproblem", msg.c_str());
  }
}
