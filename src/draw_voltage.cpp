// Voltage figures: per time step the driven lines, the actuated electrodes and the droplets, as
// TikZ macro calls after a copy of "result_header.tex".
#include "draw_voltage.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "util.h"

namespace {

// The document is created (or emptied) even when the header cannot be read: the figures are
// then written after nothing and the document lacks its preamble.
enum StartResult { STARTED, NOT_CREATED, COPY_FAILED };

StartResult start_from_header(const char* header, const char* to) {
  FILE* out = fopen(to, "wb");
  if (out == nullptr) return NOT_CREATED;
  FILE* in = fopen(header, "rb");
  if (in != nullptr) {
    char buffer[8192];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), in)) > 0) fwrite(buffer, 1, n, out);
    fclose(in);
  }
  const bool write_failed = ferror(out) != 0;
  return fclose(out) != 0 || write_failed ? COPY_FAILED : STARTED;
}

// The macros take 1 for H and 2 for L; an undriven line draws nothing.
int line_code(COLOR c) {
  return c == H ? 1 : 2;
}

// A reservoir off the array is drawn one cell beyond the nearest edge, where the header marks
// it; its true place would put the picture out of TeX's reach ("Dimension too large").
Point figure_wat(Point wat, int width, int height) {
  return Point(std::min(std::max(wat.x, -1), width), std::min(std::max(wat.y, -1), height));
}

[[noreturn]] void fail(const char* before, const char* file_name, const char* after) {
  const std::string msg = std::string(before) + " voltage figure file '" + file_name + "'" + after;
  _report_exit("draw_voltage", msg.c_str());
}

}  // namespace

void begin_figure(FILE* file) {
  fprintf(file,
          "\\begin{figure} \n \t\t     \\centering \n \t\t     \\begin{tikzpicture}[scale=\\scale, "
          "\n \t\t     inner sep=0, \n \t\t     minimum size=1cm*\\scale, \n \t\t     >=latex, \n "
          "\t\t     pin distance = 1.2cm*\\scale]\n");
}

void end_figure(FILE* file, int time) {
  fprintf(file,
          "\\end{tikzpicture} \n \t\t     \\caption{time=%d} \n \t     \t     \\end{figure} \n "
          "\t\t     \\clearpage\n",
          time);
}

void draw_voltage(const RouteResult& result, const Chip& chip, const char* file_name) {
  const Subproblem* prob = result.prob;
  assert(prob != nullptr);
  assert(0 <= prob->num_blocks && prob->num_blocks <= MAX_BLOCKS);
  assert(result.T >= 0 && result.row_colors.size() == static_cast<size_t>(result.T) + 1 &&
         result.col_colors.size() == static_cast<size_t>(result.T) + 1 &&
         result.actuated.size() == static_cast<size_t>(result.T) + 1);
  assert(result.net_routes.size() == static_cast<size_t>(prob->num_nets));

  const StartResult started = start_from_header("result_header.tex", file_name);
  if (started == NOT_CREATED) fail("Error: cannot create", file_name, "");
  if (started == COPY_FAILED) fail("Error: writing", file_name, " failed");
  FILE* file = fopen(file_name, "a");
  if (file == nullptr) fail("Error: cannot open", file_name, " for appending");

  const Point wat = figure_wat(chip.wat, result.width, result.height);
  fprintf(file, "\\def \\W{%d}", result.width);
  fprintf(file, "\\def \\H{%d}\n", result.height);
  for (int k = 0; k <= result.T; ++k) {
    const std::vector<COLOR>& rows = result.row_colors[k];
    const std::vector<COLOR>& cols = result.col_colors[k];
    assert(rows.size() == static_cast<size_t>(result.height));
    assert(cols.size() == static_cast<size_t>(result.width));
    begin_figure(file);
    for (int y = 0; y < result.height; ++y) {
      if (rows[y] != G) fprintf(file, "\\drawhline{%d}{%d}\n", y, line_code(rows[y]));
    }
    for (int x = 0; x < result.width; ++x) {
      if (cols[x] != G) fprintf(file, "\\drawvline{%d}{%d}\n", x, line_code(cols[x]));
    }
    for (const Point& p : result.actuated[k]) {
      fprintf(file, "\\node[pins,fill=%s] () at \t\t\t\t\t    (%d+\\half,%d+\\half) {} ;\n",
              "green", p.x, p.y);
    }
    for (int b = 0; b < prob->num_blocks; ++b) {
      const Block& block = prob->blocks[b];
      fprintf(file, "\\blockage{%d}{%d}{%d}{%d}\n", block.ll.x, block.ll.y, block.ur.x, block.ur.y);
    }
    for (int i = 0; i < prob->num_nets; ++i) {
      const NetRoute& route = result.net_routes[i];
      for (int j = 0; j <= route.num_pins - 2 && j < 2; ++j) {
        if (static_cast<size_t>(k) >= route.paths[j].size()) break;
        const Point& p = route.paths[j][k];
        if (route.num_pins != 2 && k < route.merge_time) {
          fprintf(file,
                  "\\node[pins,fill=%s] (net_%d_%d) \t\t\t\t\t    at (%d+\\half,%d+\\half) "
                  "\t\t\t\t    {$\\mathtt{%d}$\\_$\\mathtt{%d}$};\n",
                  "red", i, j, p.x, p.y, i, j);
        } else {
          fprintf(file,
                  "\\node[pins,fill=%s] (net_%d_%d) \t\t\t\t    at (%d+\\half,%d+\\half) {\\tt "
                  "%d};\n",
                  "red", i, j, p.x, p.y, i);
        }
      }
    }
    fprintf(file, "\\drawgrid{%d}{%d}]\n", result.width, result.height);
    fprintf(file, "\\drawWAT{%d}{%d}\n", wat.x, wat.y);
    end_figure(file, k);
  }
  fprintf(file, "\\end{document}");
  // A full disk would otherwise leave a truncated document without a word.
  const bool write_failed = ferror(file) != 0;
  if (fclose(file) != 0 || write_failed) fail("Error: writing", file_name, " failed");
}
