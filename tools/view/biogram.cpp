// BioGram writer: one chip per file, router cells shifted to BioGram's 1-based cells, router
// step t written as BioViz step t + 1, every droplet on the cell it really holds.
#include <algorithm>
#include <string>
#include <vector>

#include "view.h"

namespace {

// Cells count from 0, so a width of 10 admits x from 0 to 9. The checks in biogram_obstacle and
// the sink test in write_biogram both rest on this.
bool in_array(const Chip& chip, const Point& p) {
  return 0 <= p.x && p.x < chip.width && 0 <= p.y && p.y < chip.height;
}

// Adds 1 to each coordinate, so router cell (0,0) is written (1,1). Callers pass router cells
// unshifted; shifting one beforehand would move it twice.
std::string cell_text(const Point& p) {
  return '(' + std::to_string(p.x + 1) + ',' + std::to_string(p.y + 1) + ')';
}

// A comment ends at the line break, so none may reach one.
std::string comment_safe(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    // Where char is signed, a byte of 0x80 or more, as in UTF-8 text, is negative and would pass
    // the test for less than 0x20. The cast keeps such bytes from becoming '?'.
    const unsigned char c = static_cast<unsigned char>(ch);
    out += (c < 0x20 || c == 0x7F) ? '?' : ch;
  }
  return out;
}

// Line values of every step: [t][line] for t = 1..T; step 0 and undriven lines are G.
struct LineTable {
  std::vector<std::string> rows;
  std::vector<std::string> cols;
};

// Spreads the sparse line lists of the steps into one letter per line and step. Steps beyond T are
// dropped, and steps missing from the report stay all G.
LineTable line_table(const Chip& chip, const ReportSubproblem& sp) {
  const int T = chip.time_constraint;
  LineTable table;
  table.rows.assign(T + 1, std::string(chip.height, 'G'));
  table.cols.assign(T + 1, std::string(chip.width, 'G'));
  for (size_t s = 0; s < sp.steps.size() && static_cast<int>(s) < T; s++) {
    // The list starts with router step 1, so steps[0] fills entry 1 and entry 0 keeps its G
    // values.
    const int t = static_cast<int>(s) + 1;
    for (const auto& [y, c] : sp.steps[s].rows) {
      // The range test guards the index into the string. Entries with G are passed over, so a G
      // listed after an H or L for the same row does not undo it.
      if (0 <= y && y < chip.height && c != G) table.rows[t][y] = c == H ? 'H' : 'L';
    }
    for (const auto& [x, c] : sp.steps[s].cols) {
      if (0 <= x && x < chip.width && c != G) table.cols[t][x] = c == H ? 'H' : 'L';
    }
  }
  return table;
}

}  // namespace

// Returns the first reason why the subproblem cannot be written, or "" when there is none.
// write_biograms asks this for each solved subproblem before it writes a file, and write_biogram
// repeats none of these tests.
std::string biogram_obstacle(const Chip& chip, const ReportSubproblem& sp) {
  const std::string where = "subproblem " + std::to_string(sp.id);
  if (chip.width < 1 || chip.height < 1) return "the array has no cell";
  // The id is used directly as an index, so it must already be valid; run has report_mismatch
  // refuse ids outside 1 to num_subproblems first.
  const Subproblem& prob = chip.subproblems[sp.id];
  for (int i = 0; i < prob.num_nets; i++) {
    for (int k = 0; k < prob.nets[i].num_pins; k++) {
      const Point& p = prob.nets[i].pins[k].pt;
      if (!in_array(chip, p)) {
        return where + ", net " + std::to_string(i) + ": pin " + std::to_string(k) + " (" +
               std::to_string(p.x) + "," + std::to_string(p.y) + ") is off the array";
      }
    }
  }
  for (size_t i = 0; i < sp.paths.size(); i++) {
    for (const auto& path : sp.paths[i]) {
      // The index in a path is the router step, entry 0 being the cell at step 0.
      for (size_t t = 0; t < path.size(); t++) {
        if (!in_array(chip, path[t])) {
          return where + ", net " + std::to_string(i) + ": step " + std::to_string(t) + " is on (" +
                 std::to_string(path[t].x) + "," + std::to_string(path[t].y) + "), off the array";
        }
      }
    }
  }
  const Paths& paths = sp.paths;
  for (size_t i = 0; i < paths.size(); i++) {
    for (size_t j = 0; j < paths[i].size(); j++) {
      const std::vector<Point>& path = paths[i][j];
      for (size_t t = 1; t < path.size(); t++) {
        // A distance of 0 is a wait and 1 a move to a side neighbour. A diagonal such as (2,3) to
        // (3,4) has distance 2 and is refused.
        if (manhattan(path[t - 1], path[t]) > 1) {
          return where + ", net " + std::to_string(i) +
                 (paths[i].size() == 2 ? " droplet " + std::to_string(j) : "") + ": step " +
                 std::to_string(t) + " jumps from (" + std::to_string(path[t - 1].x) + "," +
                 std::to_string(path[t - 1].y) + ") to (" + std::to_string(path[t].x) + "," +
                 std::to_string(path[t].y) + "), which BioViz refuses";
        }
      }
    }
  }
  return "";
}

void write_biogram(std::ostream& out, const Chip& chip, const ReportSubproblem& sp,
                   const std::string& problem_name) {
  const Subproblem& prob = chip.subproblems[sp.id];
  const int T = chip.time_constraint;
  const int W = chip.width;
  const int Hh = chip.height;
  const LineTable lines = line_table(chip, sp);

  out << "# " << comment_safe(problem_name) << ", subproblem " << sp.id << ", T=" << T << ", WAT "
      << chip.wat.x << ' ' << chip.wat.y << '\n';
  out << "# router cell (x,y) is written (x+1,y+1); router step t is BioViz step t+1\n";
  bool merges = false;
  for (int i = 0; i < prob.num_nets; i++) {
    // Only a net with three pins has pins[2], hence the order of the tests. A target on the WAT
    // cell does not count as a merge.
    merges = merges || (prob.nets[i].num_pins == 3 && prob.nets[i].pins[2].pt != chip.wat);
  }
  if (merges) {
    out << "# routes show the cells droplets really hold: where router's report records the "
           "droplet of a merging net that was routed first on its partner's cell one step before "
           "the partner arrives, the route has the cell that droplet stood on\n";
  }
  out << "# each #! line: the row and column line values (H, L, undriven G) of router step t, "
         "row 0 and column 0 first\n";
  for (int t = 1; t <= T; t++) {
    out << "#! t=" << t << " rows=" << lines.rows[t] << " cols=" << lines.cols[t] << '\n';
  }

  // The upper corner needs no shift: the last of W columns is W - 1 in router cells and W in
  // BioGram's.
  out << "\ngrid\n(1,1) (" << W << ',' << Hh << ")\nend\n";

  std::string blocks;
  for (int b = 0; b < prob.num_blocks; b++) {
    const Block& block = prob.blocks[b];
    // Only cells of the array may be named; a block reaching beyond it is cut to it.
    const Point ll(std::max(block.ll.x, 0), std::max(block.ll.y, 0));
    const Point ur(std::min(block.ur.x, W - 1), std::min(block.ur.y, Hh - 1));
    // A block wholly outside ends up with its corners crossed. With W = 10, a block from x = 12 to
    // 14 gets ll.x = 12 and ur.x = 9 and is skipped.
    if (ll.x > ur.x || ll.y > ur.y) continue;
    blocks += cell_text(ll) + ' ' + cell_text(ur) + '\n';
  }
  if (!blocks.empty()) out << "\nblockages\n" << blocks << "end\n";

  const Point& wat = chip.wat;
  if (in_array(chip, wat)) {
    const char* dir = nullptr;
    // A corner lies on two edges and the tests on x come first, so (0,0) gets W rather than S.
    if (wat.x == 0) {
      dir = "W";
    } else if (wat.x == W - 1) {
      dir = "E";
    } else if (wat.y == 0) {
      dir = "S";
    } else if (wat.y == Hh - 1) {
      dir = "N";
    }
    // A WAT cell inside the array but on no edge has no direction, and the section is left out.
    if (dir != nullptr) out << "\nsinks\n" << cell_text(wat) << ' ' << dir << "\nend\n";
  }

  // Droplet ids: the subnets numbered from 1 in net order.
  std::vector<int> first_id(prob.num_nets, 0);
  int next_id = 1;
  for (int i = 0; i < prob.num_nets; i++) {
    first_id[i] = next_id;
    // A net with two pins takes one id, any other net two. Nets of 2, 3 and 2 pins start at 1, 2
    // and 4.
    next_id += prob.nets[i].num_pins == 2 ? 1 : 2;
  }
  if (prob.num_nets > 0) {
    out << "\nnets\n";
    for (int i = 0; i < prob.num_nets; i++) {
      const Net& net = prob.nets[i];
      if (net.num_pins == 2) {
        out << first_id[i] << ' ' << cell_text(net.pins[0].pt) << " -> "
            << cell_text(net.pins[1].pt) << '\n';
      } else {
        out << first_id[i] << ' ' << cell_text(net.pins[0].pt) << ", " << first_id[i] + 1 << ' '
            << cell_text(net.pins[1].pt) << " -> " << cell_text(net.pins[2].pt) << '\n';
      }
    }
    out << "end\n";
  }

  const Paths& paths = sp.paths;
  std::string routes;
  for (int i = 0; i < prob.num_nets && i < static_cast<int>(paths.size()); i++) {
    for (size_t j = 0; j < paths[i].size(); j++) {
      const std::vector<Point>& path = paths[i][j];
      if (path.empty()) continue;
      // Path j belongs to source pin j, so adding j gives the id used in the nets section: a
      // merging net starting at 2 has routes 2 and 3.
      routes += std::to_string(first_id[i] + static_cast<int>(j));
      for (const Point& p : path) routes += ' ' + cell_text(p);
      routes += '\n';
    }
  }
  if (!routes.empty()) out << "\nroutes\n" << routes << "end\n";

  // Every cell gets a vector: cells without one would show "on under a droplet" instead.
  out << "\ncell actuations\n";
  // Entry 0 is router step 0, which has no line values, and stays X. The loop overwrites entries 1
  // to T for each cell, so one string serves them all. With T = 3, a cell actuated only at step 2
  // reads X010.
  std::string vector(T + 1, 'X');
  for (int y = 0; y < Hh; y++) {
    for (int x = 0; x < W; x++) {
      for (int t = 1; t <= T; t++) {
        const char r = lines.rows[t][y];
        const char c = lines.cols[t][x];
        // A cell is actuated only when its row and column are driven to opposite values. H against
        // H gives 0, and so does G on either line.
        vector[t] = (r != 'G' && c != 'G' && r != c) ? '1' : '0';
      }
      out << cell_text(Point(x, y)) << ": " << vector << '\n';
    }
  }
  out << "end\n";
}
