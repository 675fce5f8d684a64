// The rules are replayed from the reported paths and line values alone: which droplets exist at
// each step, where they stand, which electrodes the lines actuate. Nothing here asks how the
// router searched; a report is right exactly when the physical rules hold.
#include "check.h"

#include <cstdio>
#include <set>

namespace {

// One droplet as the checker sees it.
struct Droplet {
  // Index into the subproblem's nets, counted from 0. The subnet tells the two droplets of a
  // three-pin net apart as 0 or 1 and is 0 for the single droplet of a two-pin net.
  int net = 0;
  int subnet = 0;
  bool three_pin = false;
  Point source;
  Point target;
  bool to_waste = false;
  std::vector<Point> path;  // the droplet's cells: a text report's merge record read as the
                            // real cell, a JSON result's cells as the document gives them
  int partner = -1;         // index of the other droplet of a three-pin net
  // Filled in by check_path and left at -1 when the path does not end on its target. The merge
  // record check and the drain notes read it, so they must run after every path has been checked.
  int arrival = -1;
};

std::string cell_text(const Point& p) {
  return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// The droplet number is added for three-pin nets only, since a two-pin net has a single droplet
// and its net number already identifies it.
std::string droplet_name(const Droplet& d) {
  std::string name = "net " + std::to_string(d.net);
  if (d.three_pin) name += " droplet " + std::to_string(d.subnet);
  return name;
}

// The subproblem's rules and tables, fixed for one check.
struct Checker {
  const Chip* chip;
  int id;
  const Subproblem* prob;
  const ReportSubproblem* sub;
  int width;
  int height;
  int T;
  CheckOptions options;
  // Indexed [x][y] like the other cell tables here, column first. Cells must pass in_grid before
  // they are used as an index.
  bool blocked[MAX_GRID][MAX_GRID];
  // actuated[t][x][y]: the crossing of row y and column x carries opposite values at step t.
  std::vector<std::vector<std::vector<bool>>> actuated;
  bool move_target[MAX_GRID][MAX_GRID];  // scratch of one step: some droplet moves onto the cell
  std::vector<Droplet> droplets;
  CheckResult result;

  bool in_grid(const Point& p) const { return 0 <= p.x && p.x < width && 0 <= p.y && p.y < height; }
};

// Appends one violation to the result, and the other checks report through here so that the texts
// share one form. A null droplet leaves its net slot at the default, and a null cell takes up no
// slot. A negative t marks a finding about the whole report or path: the step is then left out of
// the text but still stored in the record.
void add(Checker* c, int t, ViolationKind kind, const Droplet* a, const Droplet* b,
         const Point* cell_a, const Point* cell_b, const std::string& what) {
  Violation v;
  v.subproblem = c->id;
  v.t = t;
  v.kind = kind;
  if (a != nullptr) {
    v.net[0] = a->net;
    v.subnet[0] = a->subnet;
  }
  if (b != nullptr) {
    v.net[1] = b->net;
    v.subnet[1] = b->subnet;
  }
  if (cell_a != nullptr) v.cell[v.num_cells++] = *cell_a;
  if (cell_b != nullptr) v.cell[v.num_cells++] = *cell_b;
  v.text = "subproblem " + std::to_string(c->id);
  if (t >= 0) v.text += " step " + std::to_string(t);
  v.text += ": " + std::string(violation_kind_name(kind)) + ": " + what;
  c->result.violations.push_back(v);
}

// Lets add fill in the record, then takes it off the violations again, replaces the text and files
// it under notes. Since verdict_of looks at violations alone, a note never changes the verdict.
// The step is written without a test for -1, so t has to be a real step.
void add_note(Checker* c, int t, ViolationKind kind, const Droplet* a, const Point* cell,
              const std::string& what) {
  add(c, t, kind, a, nullptr, cell, nullptr, what);
  Violation v = c->result.violations.back();
  c->result.violations.pop_back();
  v.text = "subproblem " + std::to_string(c->id) + " step " + std::to_string(t) + ": note: " + what;
  c->result.notes.push_back(v);
}

// Block corners are inclusive and are clipped to the array before they serve as indices: on an
// array 10 wide, a block from x = -2 to x = 3 marks columns 0 to 3. A block wholly outside marks
// nothing, because its loop bounds cross.
void mark_blocks(Checker* c) {
  for (int x = 0; x < MAX_GRID; ++x) {
    for (int y = 0; y < MAX_GRID; ++y) c->blocked[x][y] = false;
  }
  for (int b = 0; b < c->prob->num_blocks; ++b) {
    const Block& r = c->prob->blocks[b];
    for (int x = std::max(r.ll.x, 0); x <= std::min(r.ur.x, c->width - 1); ++x) {
      for (int y = std::max(r.ll.y, 0); y <= std::min(r.ur.y, c->height - 1); ++y) {
        c->blocked[x][y] = true;
      }
    }
  }
}

// The report must hold one path per droplet and one step block per step before anything else
// can be checked.
bool check_shape(Checker* c) {
  // Each mismatch returns at once, and check_subproblem then skips all the other checks. They rely
  // on what is established here: collect_droplets reads paths[i][j] and read_steps reads steps[t -
  // 1] without testing sizes. The number of entries in a single path is not covered and is left to
  // check_path.
  const int nets = c->prob->num_nets;
  if (static_cast<int>(c->sub->paths.size()) != nets) {
    add(c, -1, V_SHAPE, nullptr, nullptr, nullptr, nullptr,
        "the report holds paths of " + std::to_string(c->sub->paths.size()) +
            " nets, the subproblem has " + std::to_string(nets));
    return false;
  }
  for (int i = 0; i < nets; ++i) {
    const int subnets = c->prob->nets[i].num_pins == 2 ? 1 : 2;
    if (static_cast<int>(c->sub->paths[i].size()) != subnets) {
      add(c, -1, V_SHAPE, nullptr, nullptr, nullptr, nullptr,
          "net " + std::to_string(i) + " has " + std::to_string(c->sub->paths[i].size()) +
              " paths in the report, expected " + std::to_string(subnets));
      return false;
    }
  }
  // A negative time bound means that the report gave none, so there is nothing to compare with the
  // problem file.
  if (c->sub->time_bound >= 0 && c->sub->time_bound != c->T) {
    add(c, -1, V_SHAPE, nullptr, nullptr, nullptr, nullptr,
        "the report's time bound is " + std::to_string(c->sub->time_bound) + ", the file's " +
            std::to_string(c->T));
    return false;
  }
  if (static_cast<int>(c->sub->steps.size()) != c->T) {
    add(c, -1, V_SHAPE, nullptr, nullptr, nullptr, nullptr,
        "the report holds " + std::to_string(c->sub->steps.size()) + " step blocks, expected " +
            std::to_string(c->T));
    return false;
  }
  return true;
}

// Builds one droplet for a two-pin net, from pin 0 to pin 1, and two for any other net, from pins
// 0 and 1 to the shared target pin 2. The paths are copied into the droplets. A net whose target
// is the reservoir is marked to_waste, which changes the rules for how its paths may end.
void collect_droplets(Checker* c) {
  const Point wat = c->chip->wat;
  const Paths& paths = c->sub->paths;
  for (int i = 0; i < c->prob->num_nets; ++i) {
    const Net& net = c->prob->nets[i];
    const bool three = net.num_pins != 2;
    const Point target = three ? net.pins[2].pt : net.pins[1].pt;
    const int first = static_cast<int>(c->droplets.size());
    for (int j = 0; j < (three ? 2 : 1); ++j) {
      Droplet d;
      d.net = i;
      d.subnet = j;
      d.three_pin = three;
      d.source = net.pins[j].pt;
      d.target = target;
      d.to_waste = target == wat;
      d.path = paths[i][j];
      c->droplets.push_back(d);
    }
    // The two droplets of a net lie next to each other in the list: with three droplets collected
    // before, they get indices 3 and 4 and name each other as partner. Indices stay valid when the
    // vector grows, which pointers into it would not.
    if (three) {
      c->droplets[first].partner = first + 1;
      c->droplets[first + 1].partner = first;
    }
  }
}

// Smallest step from which the path stays on its target to its end; -1 if it does not end there.
int arrival_of(const std::vector<Point>& path, const Point& target) {
  // Walks back from the end over entries equal to the target, so an earlier visit that was left
  // again does not count. With 7 entries and the target at 2, 5 and 6 the result is 5. A path that
  // never leaves its target gives 0, and one whose last entry is elsewhere leaves a at the size,
  // which becomes -1.
  int a = static_cast<int>(path.size());
  while (a > 0 && path[a - 1] == target) --a;
  return a == static_cast<int>(path.size()) ? -1 : a;
}

// Checks one droplet on its own: its start, each cell and step, and how the path ends. Findings
// accumulate rather than stopping the check, except for an empty path, which has no first or last
// entry to look at. As a result it sets arrival for the checks between droplets.
void check_path(Checker* c, Droplet* d) {
  const int n = static_cast<int>(d->path.size());
  const Point wat = c->chip->wat;
  const std::string name = droplet_name(*d);
  if (n == 0) {
    add(c, -1, V_LENGTH, d, nullptr, nullptr, nullptr, name + " has an empty path");
    return;
  }
  if (d->path[0] != d->source) {
    add(c, 0, V_START, d, nullptr, &d->path[0], &d->source,
        name + " starts on " + cell_text(d->path[0]) + ", its source pin is " +
            cell_text(d->source));
  }
  for (int t = 0; t < n; ++t) {
    const Point& p = d->path[t];
    if (!c->in_grid(p)) {
      add(c, t, V_OUTSIDE, d, nullptr, &p, nullptr,
          name + " at " + cell_text(p) + " is outside the array");
      // Skipping the rest of the loop keeps an outside cell from being used as an index into
      // blocked. The next step is still measured against this cell, so a return from far outside
      // is reported as a jump.
      continue;
    }
    // Step 0 is exempt: a source pin inside a block is given by the problem, not chosen by the
    // route. Staying on a blocked cell is reported again at each later step.
    if (t >= 1 && c->blocked[p.x][p.y]) {
      add(c, t, V_BLOCKED, d, nullptr, &p, nullptr,
          name + " enters the blocked cell " + cell_text(p));
    }
    // A distance of 0 is a wait and 1 a move to an edge neighbour. A diagonal step from (2,2) to
    // (3,3) has distance 2 and is a jump.
    if (t >= 1 && manhattan(d->path[t - 1], p) > 1) {
      add(c, t, V_JUMP, d, nullptr, &d->path[t - 1], &p,
          name + " jumps from " + cell_text(d->path[t - 1]) + " to " + cell_text(p));
    }
    // Only a step onto the reservoir counts: a source pin on it is the problem's doing.
    if (p == wat && t < n - 1 && t >= 1 && d->path[t - 1] != wat) {
      if (d->to_waste) {
        add(c, t, V_WASTE, d, nullptr, &p, nullptr,
            name + " reaches the waste reservoir " + cell_text(p) + " and its path goes on");
      } else {
        const std::string what = name + " passes over the waste reservoir " + cell_text(p);
        // The same finding counts against the report or is only noted, depending on the caller's
        // options. It concerns droplets whose target is some other cell.
        if (c->options.waste_transit_is_violation) {
          add(c, t, V_WASTE, d, nullptr, &p, nullptr, what);
        } else {
          add_note(c, t, V_WASTE, d, &p, what);
        }
      }
    }
  }
  const Point last = d->path[n - 1];
  if (d->to_waste) {
    if (last != wat) {
      add(c, n - 1, V_TARGET, d, nullptr, &last, &d->target,
          name + " ends on " + cell_text(last) + " without reaching the waste reservoir " +
              cell_text(wat));
    } else {
      // A drained droplet leaves the array, so its path may stop early and the last entry is the
      // arrival. If the path had gone on after first reaching the reservoir, the loop above has
      // already reported that.
      d->arrival = n - 1;
    }
    // Entries run from step 0 to step T, so T = 20 allows at most 21 of them. A shorter path is
    // fine here because the droplet is gone after its last entry.
    if (n > c->T + 1) {
      add(c, -1, V_LENGTH, d, nullptr, nullptr, nullptr,
          name + " has " + std::to_string(n) + " path entries, at most " +
              std::to_string(c->T + 1) + " expected");
    }
    return;
  }
  // A droplet that is not drained stays on the array to the end, so its path needs an entry for
  // each step from 0 to T, the waits on the target included.
  if (n != c->T + 1) {
    add(c, -1, V_LENGTH, d, nullptr, nullptr, nullptr,
        name + " has " + std::to_string(n) + " path entries, " + std::to_string(c->T + 1) +
            " expected (it must wait on its target until step " + std::to_string(c->T) + ")");
  }
  if (last != d->target) {
    add(c, n - 1, V_TARGET, d, nullptr, &last, &d->target,
        name + " ends on " + cell_text(last) + ", its target is " + cell_text(d->target));
  } else {
    d->arrival = arrival_of(d->path, d->target);
  }
}

// The droplet of (net, subnet), or nullptr.
const Droplet* find_droplet(const Checker& c, int net, int subnet) {
  for (const Droplet& d : c.droplets) {
    if (d.net == net && d.subnet == subnet) return &d;
  }
  return nullptr;
}

// A JSON result's merge records stand beside the droplets' own cells, which are checked as they
// are; a record must then say what the text report writes: the droplet routed first, shown on
// its partner's cell one step before the partner arrives, and nothing on a net that drains into
// the reservoir.
void check_merge_records(Checker* c) {
  // Each record is tested in a fixed order and the first contradiction found becomes the text, so
  // one record yields at most one violation. Records that match no droplet, or a droplet without a
  // partner, are passed over.
  for (const MergeRecord& m : c->sub->merge_records) {
    const Droplet* d = find_droplet(*c, m.net, m.subnet);
    if (d == nullptr || d->partner < 0) continue;
    const Droplet& partner = c->droplets[d->partner];
    const std::string name = droplet_name(*d) + "'s merge record at step " +
                             std::to_string(m.step) + " shows " + cell_text(m.recorded);
    const int first = first_subnet(c->prob->nets[m.net]);
    std::string what;
    if (d->to_waste) {
      what = ", but the net drains into the waste reservoir, where nothing joins";
    } else if (m.subnet != first) {
      what = ", but the droplet routed first is droplet " + std::to_string(first);
    } else if (partner.arrival < 0) {
      continue;  // the partner's path is wrong already
    } else if (m.step != partner.arrival - 1) {
      // If the partner arrives at step 9, the record has to carry step 8 and show the partner's
      // cell at step 8. The cell is compared only once the step agrees, since the step serves as
      // the index into the partner's path.
      what = ", but " + droplet_name(partner) + " arrives at step " +
             std::to_string(partner.arrival) + ", so the record belongs to step " +
             std::to_string(partner.arrival - 1);
    } else if (m.recorded != partner.path[m.step]) {
      what =
          ", but " + droplet_name(partner) + " is on " + cell_text(partner.path[m.step]) + " there";
    }
    if (!what.empty()) {
      add(c, m.step, V_MERGE_RECORD, d, &partner, &m.recorded, nullptr, name + what);
    }
  }
}

// A droplet exists at step t as long as its path has an entry for it: a path of 8 entries covers
// steps 0 to 7. This is how drained droplets drop out of the later checks. For t of at least 1 it
// also guarantees the entry at t - 1.
bool present(const Droplet& d, int t) {
  return t < static_cast<int>(d.path.size());
}

bool siblings(const Checker& c, int a, int b) {
  return c.droplets[a].partner == b;
}

// The cell of a is taken at step t and that of b at b_step, which is t or t - 1. The caller
// therefore passes the droplet seen at the later step first, and the text names the other step
// only when the two differ.
void add_fluidic(Checker* c, int t, const Droplet& a, const Droplet& b, int b_step) {
  const Point& p = a.path[t];
  const Point& q = b.path[b_step];
  add(c, t, V_FLUIDIC, &a, &b, &p, &q,
      droplet_name(a) + " at " + cell_text(p) + " is within one cell of " + droplet_name(b) +
          " at " + cell_text(q) + (b_step == t ? "" : " of step " + std::to_string(b_step)));
}

// Two droplets of different nets must keep more than one cell apart, diagonals included, both at
// the same step and between one's cell at t and the other's at t - 1. With a on (3,5) at t while b
// moves from (4,5) to (5,5), the pair is two cells apart at t, but a is next to the cell b has
// just left, so it is reported.
void check_fluidic(Checker* c) {
  const int n = static_cast<int>(c->droplets.size());
  for (int t = 1; t <= c->T; ++t) {
    for (int a = 0; a < n; ++a) {
      const Droplet& da = c->droplets[a];
      if (!present(da, t)) continue;
      for (int b = a + 1; b < n; ++b) {
        const Droplet& db = c->droplets[b];
        if (!present(db, t) || da.net == db.net || siblings(*c, a, b)) continue;
        // The chain reports a pair at most once per step and prefers the conflict within the same
        // step. Starting cells are never compared with each other, only with the cells of step 1,
        // because t begins at 1.
        if (chebyshev(da.path[t], db.path[t]) <= 1) {
          add_fluidic(c, t, da, db, t);
        } else if (chebyshev(da.path[t], db.path[t - 1]) <= 1) {
          add_fluidic(c, t, da, db, t - 1);
        } else if (chebyshev(db.path[t], da.path[t - 1]) <= 1) {
          add_fluidic(c, t, db, da, t - 1);
        }
      }
    }
  }
}

// BioViz compares each droplet's cell at step t with every other droplet's at t + 1, its last
// cell too: a droplet that drains into the reservoir at t and another that stands next to the
// reservoir at t + 1 are too close for it, though the drained one is gone from t + 1 on and no
// rule is broken. Each such pair is named in a note, so that the exports BioViz flags are known.
void note_drain_neighbours(Checker* c) {
  const int n = static_cast<int>(c->droplets.size());
  for (int a = 0; a < n; ++a) {
    const Droplet& drained = c->droplets[a];
    // Without a confirmed arrival there is no drain step to compare with. For a droplet bound for
    // the reservoir, arrival is the index of its last path entry, so path[t] is the reservoir
    // cell.
    if (!drained.to_waste || drained.arrival < 0) continue;
    const int t = drained.arrival;
    const Point& reservoir = drained.path[t];
    for (int b = 0; b < n; ++b) {
      const Droplet& other = c->droplets[b];
      // BioViz leaves the droplets of one net alone, as the rules do.
      if (b == a || other.net == drained.net || !present(other, t + 1)) continue;
      const Point& near = other.path[t + 1];
      if (chebyshev(near, reservoir) > 1) continue;
      // The note is filed under the droplet that remains and under step t + 1. If one droplet
      // drains on (0,0) at step 7 and another stands on (1,1) at step 8, the note belongs to the
      // second droplet at step 8.
      add_note(c, t + 1, V_BESIDE_DRAIN, &other, &near,
               droplet_name(drained) + " drains into the waste reservoir " + cell_text(reservoir) +
                   " at step " + std::to_string(t) + " and " + droplet_name(other) + " stands on " +
                   cell_text(near) + " next to it at step " + std::to_string(t + 1) +
                   ": no rule is broken, but BioViz flags the pair as too close");
    }
  }
}

const char* value_name(COLOR v) {
  return v == H ? "H" : v == L ? "L" : "G";
}

// Reads one ROW: or COL: list into values[]; false entries are reported.
void read_line_values(Checker* c, int t, const std::vector<std::pair<int, COLOR>>& entries,
                      int count, const char* kind, COLOR* values) {
  // The caller reuses its arrays from step to step, so lines not listed must be set back to G
  // here, or they would keep the previous step's value.
  for (int i = 0; i < count; ++i) values[i] = G;
  for (const std::pair<int, COLOR>& e : entries) {
    const std::string what = std::string(kind) + " " + std::to_string(e.first);
    if (e.first < 0 || e.first >= count) {
      add(c, t, V_LINE_VALUE, nullptr, nullptr, nullptr, nullptr, what + " is outside the array");
    } else if (e.second != H && e.second != L) {
      add(c, t, V_LINE_VALUE, nullptr, nullptr, nullptr, nullptr,
          what + " is listed as driven with the value " + value_name(e.second));
    } else if (values[e.first] != G) {
      add(c, t, V_LINE_VALUE, nullptr, nullptr, nullptr, nullptr, what + " is listed twice");
    } else {
      // Only the first valid entry for a line is stored. A repeated, undriven or outside entry is
      // reported and leaves the table as it was, so the actuated cells are still computed from the
      // remaining values.
      values[e.first] = e.second;
    }
  }
}

// Whether the actuated cell a near droplet d is excused by d's three-pin partner: the two
// droplets of one net do not guard against each other's lines while they touch or merge.
bool partner_excuses(const Checker& c, const Droplet& d, int t, const Point& a) {
  // The excuse holds only while the partner shares d's cell or an edge with it, and only for
  // electrodes on the row or column of the cell the partner moves to in this step. With d on (4,4)
  // and the partner moving from (4,2) to (4,3), an actuated (5,3) is excused because it lies in
  // row 3, while (5,5) is not.
  if (d.partner < 0) return false;
  const Droplet& s = c.droplets[d.partner];
  if (!present(s, t) || manhattan(d.path[t], s.path[t]) > 1) return false;
  const Point& to = s.path[t];
  return s.path[t - 1] != to && (a.x == to.x || a.y == to.y);
}

// Line values of every step, the electrodes they actuate, and the Act: lines against them.
void read_steps(Checker* c) {
  COLOR rows[MAX_GRID];
  COLOR cols[MAX_GRID];
  // There are T + 1 layers so that step t is also the index t. Layer 0 stays all false, since no
  // lines are driven before step 1, whereas the step blocks count from 0 and step t is read from
  // steps[t - 1].
  c->actuated.assign(c->T + 1,
                     std::vector<std::vector<bool>>(c->width, std::vector<bool>(c->height, false)));
  for (int t = 1; t <= c->T; ++t) {
    const ReportStep& step = c->sub->steps[t - 1];
    std::vector<std::vector<bool>>& actuated = c->actuated[t];
    read_line_values(c, t, step.rows, c->height, "row", rows);
    read_line_values(c, t, step.cols, c->width, "column", cols);
    for (int x = 0; x < c->width; ++x) {
      for (int y = 0; y < c->height; ++y) {
        // A cell is actuated only when both of its lines are driven and to opposite values. Row 3
        // = H with column 5 = L actuates (5,3); two equal values, or a G on either line, do not.
        actuated[x][y] = rows[y] != G && cols[x] != G && rows[y] != cols[x];
      }
    }
    // Holds the cells inside the array that Act names, to catch repeats and for the reverse
    // comparison below. A listed cell that is not actuated goes in as well, so naming it again is
    // reported as a repeat.
    std::set<std::pair<int, int>> listed;
    for (const Point& p : step.act) {
      if (!c->in_grid(p)) {
        add(c, t, V_ACT_MISMATCH, nullptr, nullptr, &p, nullptr,
            "Act lists " + cell_text(p) + ", outside the array");
      } else if (!listed.insert({p.x, p.y}).second) {
        add(c, t, V_ACT_MISMATCH, nullptr, nullptr, &p, nullptr,
            "Act lists " + cell_text(p) + " twice");
      } else if (!actuated[p.x][p.y]) {
        add(c, t, V_ACT_MISMATCH, nullptr, nullptr, &p, nullptr,
            "Act lists " + cell_text(p) + ", but row " + std::to_string(p.y) + " is " +
                value_name(rows[p.y]) + " and column " + std::to_string(p.x) + " is " +
                value_name(cols[p.x]));
      }
    }
    // The other direction: each cell the lines actuate must appear in Act. The table computed from
    // the line values, not the Act list, is what check_electrodes later uses, so a wrong Act line
    // does not alter its findings.
    for (int y = 0; y < c->height; ++y) {
      for (int x = 0; x < c->width; ++x) {
        if (actuated[x][y] && listed.count({x, y}) == 0) {
          const Point p(x, y);
          add(c, t, V_ACT_MISMATCH, nullptr, nullptr, &p, nullptr,
              "row " + std::to_string(y) + "=" + value_name(rows[y]) + " and column " +
                  std::to_string(x) + "=" + value_name(cols[x]) + " actuate " + cell_text(p) +
                  ", missing from Act");
        }
      }
    }
  }
}

// Works in two passes for each step. The first collects the cells droplets move onto and requires
// them to be actuated; the second looks at the remaining actuated cells. The first must finish for
// all droplets before the second starts, or a later droplet's move target would be taken for a
// stray electrode.
void check_electrodes(Checker* c) {
  const int n = static_cast<int>(c->droplets.size());
  bool(&target)[MAX_GRID][MAX_GRID] = c->move_target;
  for (int t = 1; t <= c->T; ++t) {
    const std::vector<std::vector<bool>>& actuated = c->actuated[t];
    for (int x = 0; x < c->width; ++x) {
      for (int y = 0; y < c->height; ++y) target[x][y] = false;
    }

    // Every move needs its target actuated.
    for (int k = 0; k < n; ++k) {
      const Droplet& d = c->droplets[k];
      if (!present(d, t)) continue;
      const Point& from = d.path[t - 1];
      const Point& to = d.path[t];
      // A wait needs no electrode. A target outside the array was already reported by check_path
      // and must not be used as an index here.
      if (from == to || !c->in_grid(to)) continue;
      target[to.x][to.y] = true;
      if (!actuated[to.x][to.y]) {
        add(c, t, V_NOT_ACTUATED, &d, nullptr, &to, nullptr,
            droplet_name(d) + " moves from " + cell_text(from) + " to " + cell_text(to) +
                ", which is not actuated");
      }
    }
    // Actuated electrodes other than move targets must keep clear of every droplet.
    for (int x = 0; x < c->width; ++x) {
      for (int y = 0; y < c->height; ++y) {
        // Move targets are exempt with respect to every droplet, not just the one moving, since
        // check_fluidic judges how close droplets come to each other. The cell under a waiting
        // droplet is not a target, so actuating it counts as stray.
        if (!actuated[x][y] || target[x][y]) continue;
        const Point a(x, y);
        for (int k = 0; k < n; ++k) {
          const Droplet& d = c->droplets[k];
          if (!present(d, t)) continue;
          const bool near_now = chebyshev(a, d.path[t]) <= 1;
          // Both the new and the previous cell are guarded. For a droplet going from (2,2) to
          // (3,2), an actuated (1,2) is two cells from the new position but one from the old, so
          // it is reported with a reference to the previous step. One electrode can be reported
          // for several droplets.
          if (!near_now && chebyshev(a, d.path[t - 1]) > 1) continue;
          if (partner_excuses(*c, d, t, a)) continue;
          const Point& near = near_now ? d.path[t] : d.path[t - 1];
          add(c, t, V_STRAY, &d, nullptr, &a, &near,
              cell_text(a) + " is actuated within one cell of " + droplet_name(d) + " at " +
                  cell_text(near) + (near_now ? "" : " of step " + std::to_string(t - 1)));
        }
      }
    }
  }
}

std::string stats_text(const ResultFigures& s) {
  char average[32];
  snprintf(average, sizeof(average), "%.2f", s.average_arrival);
  return "nets " + std::to_string(s.nets) + ", droplets " + std::to_string(s.droplets) +
         ", rip-ups " + std::to_string(s.ripups) + ", latest arrival " +
         std::to_string(s.latest_arrival) + ", average arrival " + average + ", cells used " +
         std::to_string(s.cells_used) + ", moves " + std::to_string(s.moves) + ", actuated " +
         std::to_string(s.actuated) + ", stray " + std::to_string(s.stray) +
         ", stray next to nobody " + std::to_string(s.stray_isolated) + ", waste transits " +
         std::to_string(s.waste_transits);
}

// A solved banner that the report ends right behind: the router prints a subproblem without
// nets and with T = 0 so, any other one only when it was stopped there.
bool ends_at_banner(const Chip& chip, const ReportSubproblem& sub) {
  // A subproblem without nets is complete once it has a step block for each step: with T = 20, no
  // blocks mean a cut, 20 blocks do not, and with T = 0 no blocks are needed. With nets, missing
  // paths and time bound are enough to show the cut.
  const int nets = chip.subproblems[sub.id].num_nets;
  return sub.solved && sub.paths.empty() && sub.time_bound < 0 &&
         (nets > 0 || static_cast<int>(sub.steps.size()) < chip.time_constraint);
}

const char* coverage_name(Coverage coverage) {
  switch (coverage) {
    case COVERED:
      return "checked";
    case ROUTE_FAILED:
      return "route failed";
    case CUT_OFF:
      return "cut off";
    case MISSING:
      return "missing";
  }
  return "?";
}

// Why the verdict is not "valid" although no rule is broken, for the closing line.
std::string incomplete_reason(const std::vector<CheckResult>& results, const Report& report) {
  // Meant for an incomplete verdict, so at least one result is cut off or missing unless the
  // report is empty. The first cut-off result decides the text, even if missing subproblems came
  // before it; the missing ones are listed only when nothing was cut off.
  if (report.subproblems.empty()) return "the report is empty";
  std::vector<int> missing;
  for (const CheckResult& r : results) {
    if (r.coverage == CUT_OFF) {
      if (find_subproblem(report, r.subproblem) != nullptr) {
        return "the report is cut off in subproblem " + std::to_string(r.subproblem);
      }
      if (report.cut_off) {
        return "the report is cut off in subproblem " + std::to_string(report.failed_id);
      }
      return "the report is cut off before subproblem " + std::to_string(r.subproblem);
    }
    if (r.coverage == MISSING) missing.push_back(r.subproblem);
  }
  std::string ids;
  for (size_t i = 0; i < missing.size(); ++i) {
    // Joins the numbers as a sentence would: 2, 3 and 5 give "2, 3 and 5", and a single number
    // gets no separator.
    ids += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + std::to_string(missing[i]);
  }
  return (missing.size() == 1 ? "subproblem " : "subproblems ") + ids +
         (missing.size() == 1 ? " is" : " are") + " not in the report";
}

}  // namespace

const char* violation_kind_name(ViolationKind kind) {
  // Indexed by the enum value, so the names must stay in the order of ViolationKind. A kind added
  // there without a name here would leave a null pointer in the table. Both the text and the JSON
  // output use these names.
  static const char* const names[NUM_VIOLATION_KINDS] = {
      "shape",      "start",        "outside", "jump",         "blocked",
      "waste",      "target",       "length",  "fluidic",      "act",
      "line value", "not actuated", "stray",   "merge record", "drain neighbour"};
  return kind >= 0 && kind < NUM_VIOLATION_KINDS ? names[kind] : "?";
}

// The order of the calls matters. Shape comes first because the others index by it, read_steps
// fills the table check_electrodes needs, and all paths are checked before the merge records and
// drain notes, which read the arrivals. An unsolved subproblem gets figures only and stays
// unchecked.
CheckResult check_subproblem(const Chip& chip, int id, const ReportSubproblem& sub,
                             const CheckOptions& options) {
  Checker* c = new Checker();
  c->chip = &chip;
  c->id = id;
  c->prob = &chip.subproblems[id];
  c->sub = &sub;
  c->width = chip.width;
  c->height = chip.height;
  c->T = chip.time_constraint;
  c->options = options;
  c->result.subproblem = id;
  if (sub.solved) {
    c->result.checked = true;
    mark_blocks(c);
    if (check_shape(c)) {
      read_steps(c);
      collect_droplets(c);
      for (Droplet& d : c->droplets) check_path(c, &d);
      check_merge_records(c);
      check_fluidic(c);
      note_drain_neighbours(c);
      check_electrodes(c);
    }
  }
  c->result.stats = figures_of(chip, sub);
  // The result lives inside the checker, so it is copied out before the checker is deleted.
  CheckResult result = c->result;
  delete c;
  return result;
}

// Counts are summed and the latest arrival is the maximum. The average is weighted by droplets: 2
// droplets averaging 6 and 4 averaging 9 give (12 + 36) / 6 = 8, not 7.5. A subproblem in which
// nothing arrived adds no weight, and if none has any the average is 0.
ResultFigures total_stats(const std::vector<CheckResult>& results) {
  ResultFigures total;
  double arrival_sum = 0.0;
  int arrived = 0;
  for (const CheckResult& r : results) {
    const ResultFigures& s = r.stats;
    total.nets += s.nets;
    total.droplets += s.droplets;
    total.ripups += s.ripups;
    total.latest_arrival = std::max(total.latest_arrival, s.latest_arrival);
    total.cells_used += s.cells_used;
    total.moves += s.moves;
    total.actuated += s.actuated;
    total.stray += s.stray;
    total.stray_isolated += s.stray_isolated;
    total.waste_transits += s.waste_transits;
    if (s.droplets > 0 && s.latest_arrival >= 0) {
      // Droplets that never arrived are left out of the per-subproblem mean as well.
      arrival_sum += s.average_arrival * s.droplets;
      arrived += s.droplets;
    }
  }
  total.average_arrival = arrived == 0 ? 0.0 : arrival_sum / arrived;
  return total;
}

std::vector<CheckResult> check_report(const Chip& chip, const Report& report,
                                      const std::vector<int>& ids, const CheckOptions& options) {
  std::vector<int> wanted = ids;
  // An empty ids list asks for all subproblems, numbered from 1; otherwise the condition fails at
  // once and the caller's list is used as it is, in its order and with any repeats.
  for (int id = 1; ids.empty() && id <= chip.num_subproblems; ++id) wanted.push_back(id);
  std::vector<CheckResult> results;
  for (int id : wanted) {
    const ReportSubproblem* sub = find_subproblem(report, id);
    CheckResult r;
    r.subproblem = id;
    if (sub == nullptr) {
      // A run that stopped early leaves the subproblems after it out: "Error: route failed!"
      // ends it, a stop cuts it off. Under --keep-going a failure never ends it, so without
      // the summary what follows a failed subproblem is cut off.
      r.coverage = report.failure_reported                                     ? ROUTE_FAILED
                   : report.cut_off || (report.kept_going && !report.complete) ? CUT_OFF
                                                                               : MISSING;
    } else if (!sub->solved) {
      // A subproblem that is present but unsolved counts as failed if it or the report says so,
      // and otherwise as cut off. Only its rip-ups are carried over, because results_to_text
      // prints them for such a subproblem.
      r.coverage = sub->failed || report.failure_reported ? ROUTE_FAILED : CUT_OFF;
      r.stats.ripups = sub->ripups;
    } else if (sub == &report.subproblems.back() && ends_at_banner(chip, *sub)) {
      r.coverage = CUT_OFF;
      r.stats.ripups = sub->ripups;
    } else {
      r = check_subproblem(chip, id, *sub, options);
    }
    results.push_back(r);
  }
  return results;
}

// One violation outweighs everything else, so the loop returns as soon as it finds one. After that
// an incomplete report ranks above a failed route, because what was not seen cannot be judged. An
// empty list of results comes out as valid.
Verdict verdict_of(const std::vector<CheckResult>& results) {
  bool failed = false;
  bool incomplete = false;
  for (const CheckResult& r : results) {
    if (!r.violations.empty()) return VERDICT_BROKEN;
    failed = failed || r.coverage == ROUTE_FAILED;
    incomplete = incomplete || r.coverage == CUT_OFF || r.coverage == MISSING;
  }
  if (incomplete) return VERDICT_INCOMPLETE;
  return failed ? VERDICT_ROUTE_FAILED : VERDICT_VALID;
}

const char* verdict_name(Verdict verdict) {
  switch (verdict) {
    case VERDICT_VALID:
      return "valid";
    case VERDICT_BROKEN:
      return "broken";
    case VERDICT_ROUTE_FAILED:
      return "route failed";
    case VERDICT_INCOMPLETE:
      return "incomplete";
  }
  return "?";
}

// Keys appear in the order they are assigned here, as ordered_json keeps it. The nets and cells
// start as explicit arrays so that they print as empty lists rather than null when a violation
// names none. A step of -1 marks a finding not tied to a step.
nlohmann::ordered_json violation_to_json(const Violation& v) {
  nlohmann::ordered_json o;
  o["step"] = v.t;
  o["kind"] = violation_kind_name(v.kind);
  o["nets"] = nlohmann::ordered_json::array();
  for (int j = 0; j < 2; ++j) {
    // A negative net is a slot that add left unfilled.
    if (v.net[j] < 0) continue;
    nlohmann::ordered_json droplet;
    droplet["net"] = v.net[j];
    droplet["subnet"] = v.subnet[j];
    o["nets"].push_back(droplet);
  }
  o["cells"] = nlohmann::ordered_json::array();
  for (int j = 0; j < v.num_cells; ++j) o["cells"].push_back({v.cell[j].x, v.cell[j].y});
  o["text"] = v.text;
  return o;
}

// Prints the violations and notes of all subproblems first, then one status line for each
// subproblem, the total, and a closing line with the counts and, where it applies, the reason for
// the verdict. Notes are printed but not counted as violations.
std::string results_to_text(const std::vector<CheckResult>& results, const Report& report) {
  std::string out;
  int checked = 0;
  int violations = 0;
  for (const CheckResult& r : results) {
    for (const Violation& v : r.violations) out += v.text + "\n";
    for (const Violation& v : r.notes) out += v.text + "\n";
    violations += static_cast<int>(r.violations.size());
  }
  for (const CheckResult& r : results) {
    const std::string head = "subproblem " + std::to_string(r.subproblem) + ": ";
    const std::string ripups = ", rip-ups " + std::to_string(r.stats.ripups) + "\n";
    // Tells a subproblem that the report holds in part from one that it never reached. Only the
    // former has rip-ups to show.
    const bool printed = find_subproblem(report, r.subproblem) != nullptr;
    if (r.coverage == COVERED) {
      checked += 1;
      out += head + stats_text(r.stats) + "\n";
    } else if (r.coverage == ROUTE_FAILED) {
      out += printed ? head + "not solved (the route failed)" + ripups
                     : head + "not routed (the run failed before it)\n";
    } else if (r.coverage == CUT_OFF) {
      out += printed ? head + "not solved (the report is cut off)" + ripups
                     : head + "not in the report (it is cut off before)\n";
    } else {
      out += head + "not in the report\n";
    }
  }
  out += "total: " + stats_text(total_stats(results)) + "\n";
  out += "router-check: " + std::to_string(checked) +
         (checked == 1 ? " subproblem" : " subproblems") + " checked, " +
         std::to_string(violations) + (violations == 1 ? " violation" : " violations");
  const Verdict verdict = verdict_of(results);
  if (verdict == VERDICT_ROUTE_FAILED) {
    std::vector<int> failed;
    // Goes through the report rather than the results, so a failed subproblem is named even if the
    // caller did not ask for it. If none is marked as failed, the report's own failed_id is used.
    for (const ReportSubproblem& sub : report.subproblems) {
      if (sub.failed) failed.push_back(sub.id);
    }
    if (failed.empty()) failed.push_back(report.failed_id);
    out += ", the route failed in subproblem" + std::string(failed.size() == 1 ? " " : "s ");
    for (size_t i = 0; i < failed.size(); ++i) {
      out += (i == 0 ? "" : i + 1 == failed.size() ? " and " : ", ") + std::to_string(failed[i]);
    }
  } else if (verdict == VERDICT_INCOMPLETE) {
    out += ", " + incomplete_reason(results, report);
  }
  return out + "\n";
}

// Carries the same findings as results_to_text, with the verdict both as a name and as its enum
// number. Renumbering Verdict therefore changes the status field that readers of the JSON see.
nlohmann::ordered_json results_to_json(const std::vector<CheckResult>& results,
                                       const Report& report) {
  nlohmann::ordered_json o;
  o["subproblems"] = nlohmann::ordered_json::array();
  int violations = 0;
  for (const CheckResult& r : results) {
    nlohmann::ordered_json sub;
    sub["id"] = r.subproblem;
    sub["checked"] = r.checked;
    sub["coverage"] = coverage_name(r.coverage);
    sub["violations"] = nlohmann::ordered_json::array();
    for (const Violation& v : r.violations) sub["violations"].push_back(violation_to_json(v));
    sub["notes"] = nlohmann::ordered_json::array();
    for (const Violation& v : r.notes) sub["notes"].push_back(violation_to_json(v));
    sub["statistics"] = figures_to_json(r.stats);
    o["subproblems"].push_back(sub);
    violations += static_cast<int>(r.violations.size());
  }
  const Verdict verdict = verdict_of(results);
  o["total"] = figures_to_json(total_stats(results));
  o["violations"] = violations;
  bool cut_off = false;
  // Derived from the results, so it covers only the subproblems that were asked for, whereas
  // route_failed is taken from the report's flags whatever the ids were.
  for (const CheckResult& r : results) cut_off = cut_off || r.coverage == CUT_OFF;
  o["route_failed"] = report.failure_reported || report.kept_going;
  o["cut_off"] = cut_off;
  // Written as null first so that the key is present, and in the same place, whether or not a
  // route failed.
  o["failed_subproblem"] = nullptr;
  if (report.route_failed) o["failed_subproblem"] = report.failed_id;
  o["verdict"] = verdict_name(verdict);
  o["status"] = static_cast<int>(verdict);
  o["ok"] = verdict == VERDICT_VALID;
  return o;
}
