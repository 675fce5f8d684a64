// The merge record read back as the cell its droplet really held. The router overwrites the
// first droplet's cell at the record's step and prints nothing else about it, so the cell is
// found from what the report does show: the droplet's cells one step before and after, the line
// values of both steps, and where the other droplets stand.
#include <algorithm>
#include <vector>

#include "report.h"

namespace {

// What the choice of one record's cell looks at.
struct Scene {
  const Chip* chip;
  const Subproblem* prob;
  const ReportSubproblem* sub;
  const Paths* paths;  // the paths as far as they are resolved
  bool blocked[MAX_GRID][MAX_GRID];
};

bool in_array(const Chip& chip, const Point& p) {
  return 0 <= p.x && p.x < chip.width && 0 <= p.y && p.y < chip.height;
}

// Whether the line values of step t actuate cell p.
bool actuated(const Scene& s, int t, const Point& p) {
  if (t < 1 || t > static_cast<int>(s.sub->steps.size())) return false;
  const ReportStep& step = s.sub->steps[t - 1];
  COLOR row = G;
  COLOR col = G;
  for (const std::pair<int, COLOR>& e : step.rows) {
    if (e.first == p.y) row = e.second;
  }
  for (const std::pair<int, COLOR>& e : step.cols) {
    if (e.first == p.x) col = e.second;
  }
  return row != G && col != G && row != col;
}

bool on_path(const std::vector<Point>& path, int t) {
  return 0 <= t && t < static_cast<int>(path.size());
}

bool moves_at(const std::vector<Point>& path, int t) {
  return t >= 1 && on_path(path, t) && path[t] != path[t - 1];
}

// Whether electrode e actuated at step t is explained by a droplet other than (net, subnet)
// moving onto it, or by the partner's move on e's row or column (the two droplets of one net do
// not guard against each other's lines).
bool explained(const Scene& s, int net, int subnet, int t, const Point& e) {
  const Paths& paths = *s.paths;
  for (size_t i = 0; i < paths.size(); ++i) {
    for (size_t j = 0; j < paths[i].size(); ++j) {
      if (static_cast<int>(i) == net && static_cast<int>(j) == subnet) continue;
      const std::vector<Point>& path = paths[i][j];
      if (!moves_at(path, t)) continue;
      if (path[t] == e) return true;
      if (static_cast<int>(i) == net && (path[t].x == e.x || path[t].y == e.y)) return true;
    }
  }
  return false;
}

// Actuated electrodes of step t within one cell of a or b that nothing explains; own_target is
// the cell the droplet moves onto at t, if it moves.
int unexplained_near(const Scene& s, int net, int subnet, int t, const Point& a, const Point& b,
                     const Point* own_target) {
  int count = 0;
  for (int x = std::min(a.x, b.x) - 1; x <= std::max(a.x, b.x) + 1; ++x) {
    for (int y = std::min(a.y, b.y) - 1; y <= std::max(a.y, b.y) + 1; ++y) {
      const Point e(x, y);
      if (chebyshev(e, a) > 1 && chebyshev(e, b) > 1) continue;
      if (!in_array(*s.chip, e) || !actuated(s, t, e)) continue;
      if (own_target != nullptr && e == *own_target) continue;
      if (!explained(s, net, subnet, t, e)) count += 1;
    }
  }
  return count;
}

// Rules broken at steps m and m + 1 if droplet (net, subnet) stood on q at step m, coming from
// before and going on to after (when has_after).
int broken_rules(const Scene& s, int net, int subnet, int m, const Point& q, const Point& before,
                 const Point& after, bool has_after) {
  const Paths& paths = *s.paths;
  int broken = 0;
  if (s.blocked[q.x][q.y]) broken += 1;
  if (q == s.chip->wat) broken += 1;  // a net bound elsewhere would drain there
  // The spacing rule of steps m and m + 1 as the checker applies it: at m against the cells that
  // a droplet on the array at m holds at m and m - 1, at m + 1 against its cell at m + 1. A
  // droplet that drained into the reservoir before m is no neighbour, wherever it stood.
  for (size_t i = 0; i < paths.size(); ++i) {
    if (static_cast<int>(i) == net) continue;
    for (const std::vector<Point>& path : paths[i]) {
      if (on_path(path, m) && chebyshev(q, path[m]) <= 1) broken += 1;
      if (on_path(path, m) && on_path(path, m - 1) && chebyshev(q, path[m - 1]) <= 1) broken += 1;
      if (on_path(path, m + 1) && chebyshev(q, path[m + 1]) <= 1) broken += 1;
    }
  }
  if (q != before && !actuated(s, m, q)) broken += 1;
  broken += unexplained_near(s, net, subnet, m, before, q, q != before ? &q : nullptr);
  if (has_after) {
    if (after != q && !actuated(s, m + 1, after)) broken += 1;
    broken += unexplained_near(s, net, subnet, m + 1, q, after, after != q ? &after : nullptr);
  }
  return broken;
}

}  // namespace

void infer_merge_records(const Chip& chip, ReportSubproblem* sub) {
  Paths& paths = sub->paths;
  const Subproblem& prob = chip.subproblems[sub->id];
  Scene* s = new Scene();
  s->chip = &chip;
  s->prob = &prob;
  s->sub = sub;
  s->paths = &paths;
  for (int b = 0; b < prob.num_blocks; ++b) {
    const Block& r = prob.blocks[b];
    for (int x = std::max(r.ll.x, 0); x <= std::min(r.ur.x, chip.width - 1); ++x) {
      for (int y = std::max(r.ll.y, 0); y <= std::min(r.ur.y, chip.height - 1); ++y) {
        s->blocked[x][y] = true;
      }
    }
  }
  for (int i = 0; i < prob.num_nets && i < static_cast<int>(paths.size()); ++i) {
    const Net& net = prob.nets[i];
    if (net.num_pins != 3 || paths[i].size() != 2) continue;
    const Point target = net.pins[2].pt;
    // Nothing joins on the reservoir: both droplets leave the array there.
    if (target == chip.wat) continue;
    const int f = first_subnet(net);
    std::vector<Point>& first = paths[i][f];
    const std::vector<Point>& second = paths[i][1 - f];
    int arrival = static_cast<int>(second.size());
    while (arrival > 0 && second[arrival - 1] == target) --arrival;
    const int m = arrival - 1;
    if (arrival == static_cast<int>(second.size()) || m < 0 ||
        m >= static_cast<int>(first.size()) || first[m] != second[m]) {
      continue;
    }
    MergeRecord record;
    record.net = i;
    record.subnet = f;
    record.step = m;
    record.recorded = first[m];
    if (m == 0) {
      first[0] = net.pins[f].pt;
    } else if (m + 1 < static_cast<int>(first.size()) && first[m - 1] == second[m - 1] &&
               first[m + 1] == second[m + 1]) {
      // The droplets shared a cell before the record and share one after it: they joined
      // there and move as one droplet, so the record shows the cell the droplet held. The
      // electrodes cannot tell this apart from waiting where it was when the joined droplet
      // steps off the target and back (the negotiated routes make such steps).
    } else if (in_array(chip, first[m - 1])) {
      const Point before = first[m - 1];
      const bool has_after = m + 1 < static_cast<int>(first.size());
      const Point after = has_after ? first[m + 1] : before;
      // Waiting first, then moving on early, then a step aside.
      const Point candidates[6] = {before,
                                   after,
                                   Point(before.x - 1, before.y),
                                   Point(before.x + 1, before.y),
                                   Point(before.x, before.y + 1),
                                   Point(before.x, before.y - 1)};
      int best = -1;
      int fewest = 0;
      for (int k = 0; k < 6; ++k) {
        const Point& q = candidates[k];
        if (!in_array(chip, q) || manhattan(q, before) > 1 || manhattan(q, after) > 1) continue;
        const int broken = broken_rules(*s, i, f, m, q, before, after, has_after);
        if (best < 0 || broken < fewest) {
          best = k;
          fewest = broken;
        }
      }
      if (best >= 0) first[m] = candidates[best];
    }
    record.real = first[m];
    sub->merge_records.push_back(record);
  }
  delete s;
}
