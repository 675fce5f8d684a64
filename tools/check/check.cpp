// The rules are replayed from the reported paths and line values alone: which droplets exist at
// each step, where they stand, which electrodes the lines actuate. Nothing here asks how the
// router searched; a report is right exactly when the physical rules hold.
#include "check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {

// One droplet as the checker sees it.
struct Droplet {
  int net = 0;
  int subnet = 0;
  bool three_pin = false;
  Point source;
  Point target;
  bool to_waste = false;
  std::vector<Point> path;  // the reported path, with the merge record replaced where known
  // The merge record: the first-routed droplet of a three-pin net is reported on its partner's
  // cell one step before the partner arrives. At that step it is treated as standing both on
  // the recorded cell and, when the neighbouring entries tell, on the cell it really held.
  int record_step = -1;
  Point record_cell;
  bool record_known = false;  // the real cell at record_step is known (and stored in path)
  int partner = -1;           // index of the other droplet of a three-pin net
  int arrival = -1;
};

std::string cell_text(const Point& p) {
  return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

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
  bool blocked[MAX_GRID][MAX_GRID];
  // actuated[t][x][y]: the crossing of row y and column x carries opposite values at step t.
  std::vector<std::vector<std::vector<bool>>> actuated;
  bool move_target[MAX_GRID][MAX_GRID];  // scratch of one step: some droplet moves onto the cell
  std::vector<Droplet> droplets;
  CheckResult result;

  bool in_grid(const Point& p) const { return 0 <= p.x && p.x < width && 0 <= p.y && p.y < height; }
};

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

void add_note(Checker* c, int t, ViolationKind kind, const Droplet* a, const Point* cell,
              const std::string& what) {
  add(c, t, kind, a, nullptr, cell, nullptr, what);
  Violation v = c->result.violations.back();
  c->result.violations.pop_back();
  v.text = "subproblem " + std::to_string(c->id) + " step " + std::to_string(t) + ": note: " + what;
  c->result.notes.push_back(v);
}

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

void collect_droplets(Checker* c) {
  const Point wat = c->chip->wat;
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
      d.path = c->sub->paths[i][j];
      c->droplets.push_back(d);
    }
    if (three) {
      c->droplets[first].partner = first + 1;
      c->droplets[first + 1].partner = first;
    }
  }
}

// Smallest step from which the path stays on its target to its end; -1 if it does not end there.
int arrival_of(const std::vector<Point>& path, const Point& target) {
  int a = static_cast<int>(path.size());
  while (a > 0 && path[a - 1] == target) --a;
  return a == static_cast<int>(path.size()) ? -1 : a;
}

// Whether droplet d standing on q at step t keeps one cell clear of every other net's droplets
// at t - 1, t and t + 1 (the fluidic rule seen from both droplets).
bool spaced_from_other_nets(const Checker* c, const Droplet& d, const Point& q, int t) {
  for (const Droplet& o : c->droplets) {
    if (o.net == d.net) continue;
    for (int s = std::max(t - 1, 0); s <= t + 1; ++s) {
      if (s < static_cast<int>(o.path.size()) && chebyshev(q, o.path[s]) <= 1) return false;
    }
  }
  return true;
}

// The nearer source is routed first; its path carries the merge record.
void find_merge_record(const Checker* c, Droplet* first, const Droplet& second) {
  const int a = arrival_of(second.path, second.target);
  const int m = a - 1;
  if (a < 1 || m >= static_cast<int>(first->path.size())) return;
  if (first->path[m] != second.path[m]) return;
  first->record_step = m;
  first->record_cell = first->path[m];
  const int last = static_cast<int>(first->path.size()) - 1;
  if (m == 0) {
    first->path[0] = first->source;
    first->record_known = true;
    return;
  }
  if (m == last || m + 1 > c->T || !c->in_grid(first->path[m - 1])) return;
  const Point before = first->path[m - 1];
  const Point after = first->path[m + 1];
  if (before == after) {
    // Usually it waited there, having arrived before its partner. A droplet that could not wait
    // (another net passed close by) stepped out and back instead: onto a side neighbour whose
    // electrode was actuated, returning on an actuated electrode, and clear of every other net.
    Point out;
    int ways_out = 0;
    if (!spaced_from_other_nets(c, *first, before, m)) {
      for (int i = 0; i < 4; ++i) {
        const Point q(before.x + (i == 0) - (i == 1), before.y + (i == 2) - (i == 3));
        if (!c->in_grid(q) || c->blocked[q.x][q.y] || !c->actuated[m][q.x][q.y]) continue;
        if (!c->actuated[m + 1][before.x][before.y] || !spaced_from_other_nets(c, *first, q, m)) {
          continue;
        }
        out = q;
        ways_out += 1;
      }
    }
    first->path[m] = ways_out == 1 ? out : before;
    first->record_known = true;
    return;
  }
  // Otherwise the real cell lies next to both neighbours; the electrodes tell which one was
  // used. With no single answer the step stays unknown and its moves are not checked.
  Point found;
  int candidates = 0;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      const Point q(before.x + dx, before.y + dy);
      if (!c->in_grid(q) || manhattan(before, q) > 1 || manhattan(q, after) > 1) continue;
      if (c->blocked[q.x][q.y]) continue;
      if (q != before && !c->actuated[m][q.x][q.y]) continue;
      if (after != q && c->in_grid(after) && !c->actuated[m + 1][after.x][after.y]) continue;
      found = q;
      candidates += 1;
    }
  }
  if (candidates == 1) {
    first->path[m] = found;
    first->record_known = true;
  }
}

void find_merge_records(Checker* c) {
  for (size_t k = 0; k < c->droplets.size(); ++k) {
    Droplet& d = c->droplets[k];
    if (!d.three_pin || d.subnet != 0) continue;
    const Net& net = c->prob->nets[d.net];
    const int d0 = manhattan(net.pins[0].pt, net.pins[2].pt);
    const int d1 = manhattan(net.pins[1].pt, net.pins[2].pt);
    const int first = d0 > d1 ? 1 : 0;
    find_merge_record(c, &c->droplets[k + first], c->droplets[k + 1 - first]);
  }
}

// Whether the step into t of droplet d is exempt from the move rules (unknown real cell).
bool unknown_move(const Droplet& d, int t) {
  return d.record_step >= 0 && !d.record_known && (t == d.record_step || t == d.record_step + 1);
}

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
      continue;
    }
    if (t >= 1 && c->blocked[p.x][p.y]) {
      add(c, t, V_BLOCKED, d, nullptr, &p, nullptr,
          name + " enters the blocked cell " + cell_text(p));
    }
    if (t >= 1 && !unknown_move(*d, t) && manhattan(d->path[t - 1], p) > 1) {
      add(c, t, V_JUMP, d, nullptr, &d->path[t - 1], &p,
          name + " jumps from " + cell_text(d->path[t - 1]) + " to " + cell_text(p));
    }
    if (t >= 1 && unknown_move(*d, t) && t == d->record_step + 1 &&
        manhattan(d->path[t - 2], p) > 2) {
      add(c, t, V_JUMP, d, nullptr, &d->path[t - 2], &p,
          name + " cannot get from " + cell_text(d->path[t - 2]) + " at step " +
              std::to_string(t - 2) + " to " + cell_text(p) + " around its merge record");
    }
    // Only a step onto the reservoir counts: a source pin on it is the problem's doing.
    if (p == wat && t < n - 1 && t >= 1 && d->path[t - 1] != wat) {
      if (d->to_waste) {
        add(c, t, V_WASTE, d, nullptr, &p, nullptr,
            name + " reaches the waste reservoir " + cell_text(p) + " and its path goes on");
      } else {
        c->result.stats.waste_transits += 1;
        const std::string what = name + " passes over the waste reservoir " + cell_text(p);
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
      d->arrival = n - 1;
    }
    if (n > c->T + 1) {
      add(c, -1, V_LENGTH, d, nullptr, nullptr, nullptr,
          name + " has " + std::to_string(n) + " path entries, at most " +
              std::to_string(c->T + 1) + " expected");
    }
    return;
  }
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

// Cells a droplet occupies at step t: its cell, and at the merge record also the recorded one.
int cells_at(const Droplet& d, int t, Point out[2]) {
  if (t < 0 || t >= static_cast<int>(d.path.size())) return 0;
  out[0] = d.path[t];
  if (t == d.record_step && d.record_cell != d.path[t]) {
    out[1] = d.record_cell;
    return 2;
  }
  return 1;
}

bool present(const Droplet& d, int t) {
  return t < static_cast<int>(d.path.size());
}

bool siblings(const Checker& c, int a, int b) {
  return c.droplets[a].partner == b;
}

void check_fluidic(Checker* c) {
  const int n = static_cast<int>(c->droplets.size());
  for (int t = 1; t <= c->T; ++t) {
    for (int a = 0; a < n; ++a) {
      const Droplet& da = c->droplets[a];
      if (!present(da, t)) continue;
      for (int b = a + 1; b < n; ++b) {
        const Droplet& db = c->droplets[b];
        if (!present(db, t) || da.net == db.net || siblings(*c, a, b)) continue;
        Point now_a[2], now_b[2], before_a[2], before_b[2];
        const int na = cells_at(da, t, now_a);
        const int nb = cells_at(db, t, now_b);
        const int pa = cells_at(da, t - 1, before_a);
        const int pb = cells_at(db, t - 1, before_b);
        bool found = false;
        for (int i = 0; i < na && !found; ++i) {
          for (int j = 0; j < nb && !found; ++j) {
            if (chebyshev(now_a[i], now_b[j]) <= 1) {
              add(c, t, V_FLUIDIC, &da, &db, &now_a[i], &now_b[j],
                  droplet_name(da) + " at " + cell_text(now_a[i]) + " is within one cell of " +
                      droplet_name(db) + " at " + cell_text(now_b[j]));
              found = true;
            }
          }
          for (int j = 0; j < pb && !found; ++j) {
            if (chebyshev(now_a[i], before_b[j]) <= 1) {
              add(c, t, V_FLUIDIC, &da, &db, &now_a[i], &before_b[j],
                  droplet_name(da) + " at " + cell_text(now_a[i]) + " is within one cell of " +
                      droplet_name(db) + " at " + cell_text(before_b[j]) + " of step " +
                      std::to_string(t - 1));
              found = true;
            }
          }
        }
        for (int j = 0; j < nb && !found; ++j) {
          for (int i = 0; i < pa && !found; ++i) {
            if (chebyshev(now_b[j], before_a[i]) <= 1) {
              add(c, t, V_FLUIDIC, &db, &da, &now_b[j], &before_a[i],
                  droplet_name(db) + " at " + cell_text(now_b[j]) + " is within one cell of " +
                      droplet_name(da) + " at " + cell_text(before_a[i]) + " of step " +
                      std::to_string(t - 1));
              found = true;
            }
          }
        }
      }
    }
  }
}

const char* value_name(COLOR v) {
  return v == H ? "H" : v == L ? "L" : "G";
}

// Reads one ROW: or COL: list into values[]; false entries are reported.
void read_line_values(Checker* c, int t, const std::vector<std::pair<int, COLOR>>& entries,
                      int count, const char* kind, COLOR* values) {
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
      values[e.first] = e.second;
    }
  }
}

// Whether the actuated cell a near droplet d is excused by d's three-pin partner: the two
// droplets of one net do not guard against each other's lines while they touch or merge.
bool partner_excuses(const Checker& c, const Droplet& d, int t, const Point& a) {
  if (d.partner < 0) return false;
  const Droplet& s = c.droplets[d.partner];
  if (!present(s, t)) return false;
  Point cd[2], cs[2];
  const int nd = cells_at(d, t, cd);
  const int ns = cells_at(s, t, cs);
  bool touching = false;
  for (int i = 0; i < nd; ++i) {
    for (int j = 0; j < ns; ++j) touching = touching || manhattan(cd[i], cs[j]) <= 1;
  }
  if (!touching) return false;
  if (unknown_move(s, t)) return true;
  const Point to = s.path[t];
  return s.path[t - 1] != to && (a.x == to.x || a.y == to.y);
}

// Line values of every step, the electrodes they actuate, and the Act: lines against them.
void read_steps(Checker* c) {
  COLOR rows[MAX_GRID];
  COLOR cols[MAX_GRID];
  c->actuated.assign(c->T + 1,
                     std::vector<std::vector<bool>>(c->width, std::vector<bool>(c->height, false)));
  for (int t = 1; t <= c->T; ++t) {
    const ReportStep& step = c->sub->steps[t - 1];
    std::vector<std::vector<bool>>& actuated = c->actuated[t];
    read_line_values(c, t, step.rows, c->height, "row", rows);
    read_line_values(c, t, step.cols, c->width, "column", cols);
    for (int x = 0; x < c->width; ++x) {
      for (int y = 0; y < c->height; ++y) {
        actuated[x][y] = rows[y] != G && cols[x] != G && rows[y] != cols[x];
        c->result.stats.actuated += actuated[x][y] ? 1 : 0;
      }
    }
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
      if (!present(d, t) || unknown_move(d, t)) continue;
      const Point& from = d.path[t - 1];
      const Point& to = d.path[t];
      if (from == to || !c->in_grid(to)) continue;
      c->result.stats.moves += 1;
      target[to.x][to.y] = true;
      if (!actuated[to.x][to.y]) {
        add(c, t, V_NOT_ACTUATED, &d, nullptr, &to, nullptr,
            droplet_name(d) + " moves from " + cell_text(from) + " to " + cell_text(to) +
                ", which is not actuated");
      }
    }
    // The recorded cell of a merge is its partner's: a move there is the partner's.
    for (int k = 0; k < n; ++k) {
      const Droplet& d = c->droplets[k];
      if (unknown_move(d, t) && t == d.record_step + 1) {
        c->result.stats.moves += manhattan(d.path[t - 2], d.path[t]);
      }
    }

    // Actuated electrodes other than move targets must keep clear of every droplet.
    for (int x = 0; x < c->width; ++x) {
      for (int y = 0; y < c->height; ++y) {
        if (!actuated[x][y] || target[x][y]) continue;
        c->result.stats.stray += 1;
        const Point a(x, y);
        bool near_any = false;
        for (int k = 0; k < n; ++k) {
          const Droplet& d = c->droplets[k];
          if (!present(d, t)) continue;
          Point cells[4];
          const int now = cells_at(d, t, cells);
          const int before = cells_at(d, t - 1, cells + now);
          const Point* near = nullptr;
          for (int i = 0; i < now + before && near == nullptr; ++i) {
            if (chebyshev(a, cells[i]) <= 1) near = &cells[i];
          }
          if (near == nullptr) continue;
          near_any = true;
          if (partner_excuses(*c, d, t, a)) continue;
          add(c, t, V_STRAY, &d, nullptr, &a, near,
              cell_text(a) + " is actuated within one cell of " + droplet_name(d) + " at " +
                  cell_text(*near) +
                  (near - cells < now ? "" : " of step " + std::to_string(t - 1)));
        }
        if (!near_any) c->result.stats.stray_isolated += 1;
      }
    }
  }
}

void gather_stats(Checker* c) {
  CheckStats& s = c->result.stats;
  s.nets = c->prob->num_nets;
  s.droplets = static_cast<int>(c->droplets.size());
  std::set<std::pair<int, int>> cells;
  int arrived = 0;
  long long arrival_sum = 0;
  for (const Droplet& d : c->droplets) {
    for (const Point& p : d.path) {
      if (c->in_grid(p)) cells.insert({p.x, p.y});
    }
    if (d.arrival >= 0) {
      s.latest_arrival = std::max(s.latest_arrival, d.arrival);
      arrival_sum += d.arrival;
      arrived += 1;
    }
  }
  s.cells_used = static_cast<int>(cells.size());
  s.average_arrival = arrived == 0 ? 0.0 : static_cast<double>(arrival_sum) / arrived;
}

std::string json_escape(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      char buf[8];
      snprintf(buf, sizeof(buf), "\\u%04x", ch);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string stats_json(const CheckStats& s) {
  char average[32];
  snprintf(average, sizeof(average), "%.3f", s.average_arrival);
  std::ostringstream o;
  o << "{\"nets\":" << s.nets << ",\"droplets\":" << s.droplets << ",\"ripups\":" << s.ripups
    << ",\"latest_arrival\":" << s.latest_arrival << ",\"average_arrival\":" << average
    << ",\"cells_used\":" << s.cells_used << ",\"moves\":" << s.moves
    << ",\"actuated\":" << s.actuated << ",\"stray\":" << s.stray
    << ",\"stray_isolated\":" << s.stray_isolated << ",\"waste_transits\":" << s.waste_transits
    << "}";
  return o.str();
}

std::string violation_json(const Violation& v) {
  std::ostringstream o;
  o << "{\"step\":" << v.t << ",\"kind\":\"" << violation_kind_name(v.kind) << "\",\"nets\":[";
  bool first = true;
  for (int j = 0; j < 2; ++j) {
    if (v.net[j] < 0) continue;
    o << (first ? "" : ",") << "{\"net\":" << v.net[j] << ",\"subnet\":" << v.subnet[j] << "}";
    first = false;
  }
  o << "],\"cells\":[";
  for (int j = 0; j < v.num_cells; ++j) {
    o << (j > 0 ? "," : "") << "[" << v.cell[j].x << "," << v.cell[j].y << "]";
  }
  o << "],\"text\":\"" << json_escape(v.text) << "\"}";
  return o.str();
}

}  // namespace

const char* violation_kind_name(ViolationKind kind) {
  static const char* const names[NUM_VIOLATION_KINDS] = {
      "shape",  "start",   "outside", "jump",       "blocked",      "waste", "target",
      "length", "fluidic", "act",     "line value", "not actuated", "stray"};
  return kind >= 0 && kind < NUM_VIOLATION_KINDS ? names[kind] : "?";
}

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
  c->result.stats.ripups = sub.ripups;
  if (sub.solved) {
    c->result.checked = true;
    mark_blocks(c);
    if (check_shape(c)) {
      read_steps(c);
      collect_droplets(c);
      find_merge_records(c);
      for (Droplet& d : c->droplets) check_path(c, &d);
      check_fluidic(c);
      check_electrodes(c);
      gather_stats(c);
    }
  }
  CheckResult result = c->result;
  delete c;
  return result;
}

CheckStats total_stats(const std::vector<CheckResult>& results) {
  CheckStats total;
  double arrival_sum = 0.0;
  int arrived = 0;
  for (const CheckResult& r : results) {
    const CheckStats& s = r.stats;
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

std::string results_to_json(const std::vector<CheckResult>& results, bool route_failed,
                            int failed_id) {
  std::ostringstream o;
  int violations = 0;
  o << "{\"subproblems\":[";
  for (size_t i = 0; i < results.size(); ++i) {
    const CheckResult& r = results[i];
    if (i > 0) o << ",";
    o << "{\"id\":" << r.subproblem << ",\"checked\":" << (r.checked ? "true" : "false")
      << ",\"violations\":[";
    for (size_t k = 0; k < r.violations.size(); ++k) {
      o << (k > 0 ? "," : "") << violation_json(r.violations[k]);
    }
    o << "],\"notes\":[";
    for (size_t k = 0; k < r.notes.size(); ++k) {
      o << (k > 0 ? "," : "") << violation_json(r.notes[k]);
    }
    violations += static_cast<int>(r.violations.size());
    o << "],\"stats\":" << stats_json(r.stats) << "}";
  }
  o << "],\"total\":" << stats_json(total_stats(results)) << ",\"violations\":" << violations
    << ",\"route_failed\":" << (route_failed ? "true" : "false") << ",\"failed_subproblem\":";
  if (failed_id >= 0) {
    o << failed_id;
  } else {
    o << "null";
  }
  o << ",\"ok\":" << (violations == 0 ? "true" : "false") << "}";
  return o.str();
}
