// Voltage figures: per time step the driven lines, the actuated electrodes and the droplets, as
// TikZ macro calls after a copy of "result_header.tex".
#include "draw_voltage.h"

#include <cassert>
#include <fstream>
#include <string>

#include "figure_common.h"
#include "util.h"

namespace {

// The document is created (or emptied) even when the header cannot be read: the figures are
// then written after nothing and the document lacks its preamble.
enum StartResult { STARTED, NOT_CREATED, COPY_FAILED };

// Opens the destination before the header, so a missing header still empties an old document and
// gives STARTED; only a failed write or close gives COPY_FAILED.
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
  // Read before fclose, after which out may not be used; fclose flushes the last buffered bytes,
  // so its own failure counts as a failed copy too.
  const bool write_failed = ferror(out) != 0;
  return fclose(out) != 0 || write_failed ? COPY_FAILED : STARTED;
}

// The macros take 1 for H and 2 for L; an undriven line draws nothing.
int line_code(COLOR c) {
  // Callers leave out G first, since any value but H comes out as 2.
  return c == H ? 1 : 2;
}

// draw_voltage goes straight on after each call, so it depends on _report_exit ending the program.
[[noreturn]] void fail(const char* before, const char* file_name, const char* after) {
  const std::string msg = std::string(before) + " voltage figure file '" + file_name + "'" + after;
  _report_exit("draw_voltage", msg.c_str());
}

const char* const FIGURE_OPENING =
    "\\begin{figure} \n \t\t     \\centering \n \t\t     \\begin{tikzpicture}[scale=\\scale, \n "
    "\t\t     inner sep=0, \n \t\t     minimum size=1cm*\\scale, \n \t\t     >=latex, \n \t\t     "
    "pin distance = 1.2cm*\\scale]\n";

std::string figure_closing(int time) {
  return "\\end{tikzpicture} \n \t\t     \\caption{time=" + std::to_string(time) +
         "} \n \t     \t     \\end{figure} \n \t\t     \\clearpage\n";
}

}  // namespace

void begin_figure(std::ostream& out) {
  out << FIGURE_OPENING;
}

void end_figure(std::ostream& out, int time) {
  out << figure_closing(time);
}

void begin_figure(FILE* file) {
  fputs(FIGURE_OPENING, file);
}

void end_figure(FILE* file, int time) {
  fputs(figure_closing(time).c_str(), file);
}

void write_voltage_figures(std::ostream& out, const RouteResult& result, const Chip& chip) {
  const Subproblem* prob = result.prob;
  assert(prob != nullptr);
  assert(0 <= prob->num_blocks && prob->num_blocks <= MAX_BLOCKS);
  // One entry per step, both ends included: T = 20 needs 21 entries, and T = 0 still gives one
  // figure.
  assert(result.T >= 0 && result.row_colors.size() == static_cast<size_t>(result.T) + 1 &&
         result.col_colors.size() == static_cast<size_t>(result.T) + 1 &&
         result.actuated.size() == static_cast<size_t>(result.T) + 1);
  assert(result.net_routes.size() == static_cast<size_t>(prob->num_nets));

  const Point wat = figure_wat(chip.wat, result.width, result.height);
  out << "\\def \\W{" << result.width << "}";
  out << "\\def \\H{" << result.height << "}\n";
  for (int k = 0; k <= result.T; ++k) {
    const std::vector<COLOR>& rows = result.row_colors[k];
    const std::vector<COLOR>& cols = result.col_colors[k];
    assert(rows.size() == static_cast<size_t>(result.height));
    assert(cols.size() == static_cast<size_t>(result.width));
    begin_figure(out);
    for (int y = 0; y < result.height; ++y) {
      if (rows[y] != G) out << "\\drawhline{" << y << "}{" << line_code(rows[y]) << "}\n";
    }
    for (int x = 0; x < result.width; ++x) {
      if (cols[x] != G) out << "\\drawvline{" << x << "}{" << line_code(cols[x]) << "}\n";
    }
    for (const Point& p : result.actuated[k]) {
      out << "\\node[pins,fill=green] () at \t\t\t\t\t    (" << p.x << "+\\half," << p.y
          << "+\\half) {} ;\n";
    }
    for (int b = 0; b < prob->num_blocks; ++b) {
      const Block& block = prob->blocks[b];
      out << "\\blockage{" << block.ll.x << "}{" << block.ll.y << "}{" << block.ur.x << "}{"
          << block.ur.y << "}\n";
    }
    // Droplets come after the electrodes because TikZ paints later nodes over earlier ones: a red
    // droplet stays visible on its green electrode.
    for (int i = 0; i < prob->num_nets; ++i) {
      const NetRoute& route = result.net_routes[i];
      // A two-pin net has one path (j = 0), a three-pin net two (j = 0 and 1), one per source pin.
      for (int j = 0; j <= route.num_pins - 2 && j < 2; ++j) {
        // A path of 5 cells has steps 0..4; from k = 5 on the loop ends here instead of reading
        // past it.
        if (static_cast<size_t>(k) >= route.paths[j].size()) break;
        const Point& p = route.paths[j][k];
        out << "\\node[pins,fill=red] (net_" << i << "_" << j;
        // Until the merge the two droplets of net 4 are labelled 4_0 and 4_1; with merge_time 6
        // that holds for k = 0..5, and from k = 6 on a node reads just 4.
        if (route.num_pins != 2 && k < route.merge_time) {
          out << ") \t\t\t\t\t    at (" << p.x << "+\\half," << p.y
              << "+\\half) \t\t\t\t    {$\\mathtt{" << i << "}$\\_$\\mathtt{" << j << "}$};\n";
        } else {
          out << ") \t\t\t\t    at (" << p.x << "+\\half," << p.y << "+\\half) {\\tt " << i
              << "};\n";
        }
      }
    }
    out << "\\drawgrid{" << result.width << "}{" << result.height << "}]\n";
    out << "\\drawWAT{" << wat.x << "}{" << wat.y << "}\n";
    end_figure(out, k);
  }
  // The matching \begin{document} is not written here and has to come from the header.
  out << "\\end{document}";
}

bool write_voltage_document(std::ostream& out, const std::string& header_path,
                            const RouteResult& result, const Chip& chip, std::string* err) {
  if (!write_template(out, header_path, err)) return false;
  write_voltage_figures(out, result, chip);
  // Tested once at the end: a failed stream stays failed, so an error in an earlier write still
  // shows.
  if (!out) {
    *err = "write error";
    return false;
  }
  return true;
}

void draw_voltage(const RouteResult& result, const Chip& chip, const char* file_name) {
  const StartResult started = start_from_header("result_header.tex", file_name);
  if (started == NOT_CREATED) fail("Error: cannot create", file_name, "");
  if (started == COPY_FAILED) fail("Error: writing", file_name, " failed");
  // Append mode keeps the header that start_from_header has just written and closed; a plain open
  // for writing would empty the file.
  std::ofstream file(file_name, std::ios::binary | std::ios::app);
  if (!file) fail("Error: cannot open", file_name, " for appending");
  write_voltage_figures(file, result, chip);
  // A full disk would otherwise leave a truncated document without a word.
  file.close();
  // close flushes what is still buffered and sets the stream's fail state on error, so the test
  // has to follow it.
  if (!file) fail("Error: writing", file_name, " failed");
}
