/*
 * Condenses one solved subproblem's droplet paths and electrode line values into summary numbers,
 * and turns those into JSON. The shape test in fits has to pass before anything else is computed,
 * because the later loops index pins, paths and steps without checks of their own. The paths of
 * all nets are then flattened into one droplet list, which is walked twice: once per droplet for
 * cells, transits and arrivals, and once per time step to compare the moves with the electrodes
 * that the row and column values actuate.
 */
#include "figures.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

// One droplet's path with what its figures need of its net.
struct DropletPath {
  // Borrowed from the report, which must outlive the droplet list.
  const std::vector<Point>* path;
  Point target;
  bool to_waste;
};

bool in_array(const Chip& chip, const Point& p) {
  return 0 <= p.x && p.x < chip.width && 0 <= p.y && p.y < chip.height;
}

bool fits(const Chip& chip, const ReportSubproblem& result) {
  const Subproblem& prob = chip.subproblems[result.id];
  if (static_cast<int>(result.paths.size()) != prob.num_nets) return false;
  for (int i = 0; i < prob.num_nets; ++i) {
    const size_t subnets = prob.nets[i].num_pins == 2 ? 1 : 2;
    if (result.paths[i].size() != subnets) return false;
  }
  // A negative time_bound skips this comparison; the number of step blocks must still match.
  if (result.time_bound >= 0 && result.time_bound != chip.time_constraint) return false;
  return static_cast<int>(result.steps.size()) == chip.time_constraint;
}

// The step of arrival, or -1 when the droplet does not end on its target.
int arrival_of(const Chip& chip, const DropletPath& d) {
  const std::vector<Point>& path = *d.path;
  const int n = static_cast<int>(path.size());
  if (n == 0) return -1;
  // Only the last cell matters here, so the arrival is the path's final index.
  if (d.to_waste) return path[n - 1] == chip.wat ? n - 1 : -1;
  if (path[n - 1] != d.target) return -1;
  // Walks back over the final stay on the target. For cells A, B, T, T, a falls from 4 to 2 and
  // step 2 is returned; an earlier visit that was left again does not count.
  int a = n;
  while (a > 0 && path[a - 1] == d.target) --a;
  return a;
}

// The values of one listing of lines: the first listing of each line on the array drives it.
void line_values(const std::vector<std::pair<int, COLOR>>& entries, int count, COLOR* values) {
  // G stands for a line not driven, which is also how the loop below recognises a line's first
  // listing.
  for (int i = 0; i < count; ++i) values[i] = G;
  for (const std::pair<int, COLOR>& e : entries) {
    if (e.first < 0 || e.first >= count || (e.second != H && e.second != L)) continue;
    if (values[e.first] == G) values[e.first] = e.second;
  }
}

// Moves, actuated electrodes and the stray ones of every step.
void add_step_figures(const Chip& chip, const ReportSubproblem& result,
                      const std::vector<DropletPath>& droplets, ResultFigures* f) {
  COLOR rows[MAX_GRID];
  COLOR cols[MAX_GRID];
  bool target[MAX_GRID][MAX_GRID];
  for (int t = 1; t <= chip.time_constraint; ++t) {
    // Step t leads from path[t - 1] to path[t], so its line values are at index t - 1.
    const ReportStep& step = result.steps[t - 1];
    line_values(step.rows, chip.height, rows);
    line_values(step.cols, chip.width, cols);
    for (int x = 0; x < chip.width; ++x) {
      for (int y = 0; y < chip.height; ++y) target[x][y] = false;
    }
    for (const DropletPath& d : droplets) {
      const std::vector<Point>& path = *d.path;
      if (t >= static_cast<int>(path.size())) continue;
      const Point& to = path[t];
      if (path[t - 1] == to || !in_array(chip, to)) continue;
      f->moves += 1;
      // Two droplets moving onto one cell add two moves but mark a single target.
      target[to.x][to.y] = true;
    }
    for (int x = 0; x < chip.width; ++x) {
      for (int y = 0; y < chip.height; ++y) {
        // An electrode is actuated when its row and column are both driven and to opposite values.
        // With row 2 at H, column 3 at L and column 5 at H, only (3, 2) counts.
        if (rows[y] == G || cols[x] == G || rows[y] == cols[x]) continue;
        f->actuated += 1;
        if (target[x][y]) continue;
        f->stray += 1;
        const Point a(x, y);
        bool near_any = false;
        for (const DropletPath& d : droplets) {
          const std::vector<Point>& path = *d.path;
          if (t >= static_cast<int>(path.size())) continue;
          // Both ends of the step count as near, for waiting droplets as well as moving ones.
          if (chebyshev(a, path[t]) <= 1 || chebyshev(a, path[t - 1]) <= 1) {
            near_any = true;
            break;
          }
        }
        if (!near_any) f->stray_isolated += 1;
      }
    }
  }
}

}  // namespace

ResultFigures figures_of(const Chip& chip, const ReportSubproblem& result) {
  ResultFigures f;
  f.ripups = result.ripups;
  if (!result.solved || !fits(chip, result)) return f;
  const Subproblem& prob = chip.subproblems[result.id];
  std::vector<DropletPath> droplets;
  for (int i = 0; i < prob.num_nets; ++i) {
    const Net& net = prob.nets[i];
    // The last pin is the target, so both droplets of a three-pin net share it.
    const Point target = net.pins[net.num_pins == 2 ? 1 : 2].pt;
    for (const std::vector<Point>& path : result.paths[i]) {
      droplets.push_back(DropletPath{&path, target, target == chip.wat});
    }
  }
  f.nets = prob.num_nets;
  f.droplets = static_cast<int>(droplets.size());
  std::set<std::pair<int, int>> cells;
  int arrived = 0;
  long long arrival_sum = 0;
  for (const DropletPath& d : droplets) {
    const std::vector<Point>& path = *d.path;
    for (size_t t = 0; t < path.size(); ++t) {
      const Point& p = path[t];
      if (!in_array(chip, p)) continue;
      cells.insert({p.x, p.y});
      // Only a step onto the reservoir in passing counts: a source pin on it is the problem's.
      if (!d.to_waste && p == chip.wat && t >= 1 && t + 1 < path.size() && path[t - 1] != p) {
        // Counted on entry only: a droplet that waits on the reservoir for several steps before
        // leaving adds one.
        f.waste_transits += 1;
      }
    }
    const int arrival = arrival_of(chip, d);
    // Step 0 is a valid arrival, for a droplet that stays on its target from the start; -1 keeps
    // the others out of the average.
    if (arrival >= 0) {
      f.latest_arrival = std::max(f.latest_arrival, arrival);
      arrival_sum += arrival;
      arrived += 1;
    }
  }
  f.cells_used = static_cast<int>(cells.size());
  f.average_arrival = arrived == 0 ? 0.0 : static_cast<double>(arrival_sum) / arrived;
  add_step_figures(chip, result, droplets, &f);
  return f;
}

nlohmann::ordered_json figures_to_json(const ResultFigures& f) {
  // The ordered type keeps insertion order, so the assignments below fix the order of the keys in
  // the output.
  nlohmann::ordered_json o;
  o["nets"] = f.nets;
  o["droplets"] = f.droplets;
  o["ripups"] = f.ripups;
  o["latest_arrival"] = f.latest_arrival;
  // Three decimals, as a number: the mean of whole steps needs no more.
  o["average_arrival"] = std::round(f.average_arrival * 1000.0) / 1000.0;
  o["cells_used"] = f.cells_used;
  o["moves"] = f.moves;
  o["actuated"] = f.actuated;
  o["stray"] = f.stray;
  o["stray_isolated"] = f.stray_isolated;
  o["waste_transits"] = f.waste_transits;
  return o;
}
