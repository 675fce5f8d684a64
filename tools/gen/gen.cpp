// Placement is rejection sampling: each net's pins are drawn until they satisfy the spacing and
// reach rules against the nets placed so far, and a subproblem whose nets do not fit is drawn
// again from scratch. A private generator keeps files identical across platforms and runs.
#include "gen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check.h"
#include "gen_random.h"
#include "planted.h"

namespace {

// Together these bound the work: up to SUBPROBLEM_TRIES layouts, and in each of them up to
// NET_TRIES draws for a net. A net that runs out of tries throws away the nets before it as well,
// since it may be their pins that leave it no room.
const int NET_TRIES = 400;         // placements of one net before the subproblem starts over
const int SUBPROBLEM_TRIES = 200;  // fresh starts of one subproblem before giving up

// Reads just the first num_blocks entries, so a block counts as an obstacle once num_blocks covers
// it. Walls and blocks therefore have to be in place before pins are drawn.
bool blocked(const Subproblem& prob, const Point& p) {
  for (int b = 0; b < prob.num_blocks; ++b) {
    if (pt_in_rect(prob.blocks[b], p)) return true;
  }
  return false;
}

// dst must have room for NAME_LEN chars. A longer name is cut to NAME_LEN - 1 characters and still
// ends in a null.
void set_name(char* dst, const std::string& name) {
  snprintf(dst, NAME_LEN, "%s", name.c_str());
}

bool on_array(const GenOptions& o, const Point& p) {
  return 0 <= p.x && p.x < o.width && 0 <= p.y && p.y < o.height;
}

// Both corners inclusive, the smaller ones first.
Block rect(int x0, int y0, int x1, int y1) {
  Block b;
  b.ll = Point(std::min(x0, x1), std::min(y0, y1));
  b.ur = Point(std::max(x0, x1), std::max(y0, y1));
  return b;
}

Block whole_array(const GenOptions& o) {
  return rect(0, 0, o.width - 1, o.height - 1);
}

// Reports the first rule broken, so the order of the tests decides which message the user sees.
// Range tests come before the sums that use the same values: walled_corners and walls are known to
// be small before they are multiplied into block counts. An empty msg at the end means that no
// rule was broken.
bool check_options(const GenOptions& o, std::string* error) {
  char msg[160];
  msg[0] = '\0';
  if (o.width < 1 || o.width > MAX_GRID || o.height < 1 || o.height > MAX_GRID) {
    snprintf(msg, sizeof(msg), "array size %dx%d out of range (1 to %d each)", o.width, o.height,
             MAX_GRID);
  } else if (o.time_constraint < 2 || o.time_constraint > MAX_T) {
    snprintf(msg, sizeof(msg), "time bound %d out of range (2 to %d)", o.time_constraint, MAX_T);
  } else if (o.subproblems < 0 || o.subproblems > MAX_SUBPROBLEMS) {
    snprintf(msg, sizeof(msg), "number of subproblems %d out of range (0 to %d)", o.subproblems,
             MAX_SUBPROBLEMS);
  } else if (o.min_nets < 0 || o.max_nets > MAX_NETS || o.min_nets > o.max_nets) {
    snprintf(msg, sizeof(msg), "nets per subproblem %d-%d out of range (0 to %d, min <= max)",
             o.min_nets, o.max_nets, MAX_NETS);
  } else if (o.min_blocks < 0 || o.max_blocks > MAX_BLOCKS || o.min_blocks > o.max_blocks) {
    snprintf(msg, sizeof(msg), "blocks per subproblem %d-%d out of range (0 to %d, min <= max)",
             o.min_blocks, o.max_blocks, MAX_BLOCKS);
  } else if (!(o.three_pin_fraction >= 0.0 && o.three_pin_fraction <= 1.0)) {
    // The condition is written as a negated range so that NaN is refused too: each comparison with
    // NaN is false, and the negation turns that into an error.
    snprintf(msg, sizeof(msg), "three-pin fraction must be from 0 to 1");
  } else if (!(o.waste_fraction >= 0.0 && o.waste_fraction <= 1.0)) {
    snprintf(msg, sizeof(msg), "waste fraction must be from 0 to 1");
  } else if (!(o.three_pin_waste_fraction >= 0.0 && o.three_pin_waste_fraction <= 1.0)) {
    snprintf(msg, sizeof(msg), "three-pin waste fraction must be from 0 to 1");
  } else if (!(o.crowd_fraction >= 0.0 && o.crowd_fraction <= 1.0)) {
    snprintf(msg, sizeof(msg), "crowd fraction must be from 0 to 1");
  } else if (o.walled_corners < 0 || o.walled_corners > GEN_MAX_WALLED_CORNERS) {
    snprintf(msg, sizeof(msg), "walled corners %d out of range (0 to %d)", o.walled_corners,
             GEN_MAX_WALLED_CORNERS);
  } else if (o.walled_corners > 0 && std::min(o.width, o.height) < GEN_MIN_WALLED_SIDE) {
    snprintf(msg, sizeof(msg), "walled corners need an array of at least %dx%d, got %dx%d",
             GEN_MIN_WALLED_SIDE, GEN_MIN_WALLED_SIDE, o.width, o.height);
  } else if (o.max_blocks + 2 * o.walled_corners > MAX_BLOCKS) {
    // A walled corner costs two blocks, so 2 corners take 4 entries of the blocks array. This test
    // is what lets place_walls and place_blocks append without checking for a full array.
    snprintf(msg, sizeof(msg),
             "%d walled corners take %d blocks, which leaves room for at most %d more, not %d",
             o.walled_corners, 2 * o.walled_corners, MAX_BLOCKS - 2 * o.walled_corners,
             o.max_blocks);
  } else if (!o.planted && (o.walls != 0 || o.late_fraction != 0)) {
    snprintf(msg, sizeof(msg), "--walls and --late need --planted");
  } else if (o.planted &&
             (o.walled_corners != 0 || o.crowd_fraction != 0 || o.three_pin_waste_fraction != 0)) {
    snprintf(msg, sizeof(msg),
             "--planted does not go with --walled-corners, --crowd or --three-pin-waste");
  } else if (!o.planted && o.platoons != 0) {
    snprintf(msg, sizeof(msg), "--platoons needs --planted");
  } else if (o.platoons < 0 || o.platoons > GEN_MAX_PLATOONS) {
    snprintf(msg, sizeof(msg), "platoons %d out of range (0 to %d)", o.platoons, GEN_MAX_PLATOONS);
  } else if (o.platoon_legs < 1 || o.platoon_legs > GEN_MAX_PLATOON_LEGS) {
    snprintf(msg, sizeof(msg), "platoon legs %d out of range (1 to %d)", o.platoon_legs,
             GEN_MAX_PLATOON_LEGS);
  } else if (o.platoons == 0 && o.platoon_legs != GEN_MAX_PLATOON_LEGS) {
    // This holds for runs without platoons as well: platoon_legs must then equal
    // GEN_MAX_PLATOON_LEGS, or the options are refused. Code that fills in GenOptions by hand has
    // to keep to that.
    snprintf(msg, sizeof(msg), "--platoon-legs needs --platoons");
  } else if (o.platoons > 0 && (o.walls != 0 || o.late_fraction != 0 || o.waste_fraction != 0)) {
    snprintf(msg, sizeof(msg), "--platoons does not go with --walls, --late or --waste");
  } else if (o.platoons > 0 && o.max_blocks + 1 > MAX_BLOCKS) {
    snprintf(msg, sizeof(msg), "the platoons' block leaves room for at most %d more blocks, not %d",
             MAX_BLOCKS - 1, o.max_blocks);
  } else if (o.walls < 0 || o.walls > GEN_MAX_PLANTED_WALLS) {
    snprintf(msg, sizeof(msg), "walls %d out of range (0 to %d)", o.walls, GEN_MAX_PLANTED_WALLS);
  } else if (!(o.late_fraction >= 0.0 && o.late_fraction <= 1.0)) {
    snprintf(msg, sizeof(msg), "late fraction must be from 0 to 1");
  } else if (o.walls > 0 && std::min(o.width, o.height) < GEN_MIN_PLANTED_WALL_SIDE) {
    snprintf(msg, sizeof(msg), "walls need an array of at least %dx%d, got %dx%d",
             GEN_MIN_PLANTED_WALL_SIDE, GEN_MIN_PLANTED_WALL_SIDE, o.width, o.height);
  } else if (o.max_blocks + GEN_PLANTED_WALL_BLOCKS * o.walls > MAX_BLOCKS) {
    snprintf(msg, sizeof(msg),
             "%d walls take %d blocks, which leaves room for at most %d more, not %d", o.walls,
             GEN_PLANTED_WALL_BLOCKS * o.walls, MAX_BLOCKS - GEN_PLANTED_WALL_BLOCKS * o.walls,
             o.max_blocks);
  } else if (o.wat_given && !on_array(o, o.wat) &&
             (o.waste_fraction > 0.0 || o.three_pin_waste_fraction > 0.0)) {
    // shortest_path_length gives -1 for a cell off the array, so a net ending on such a reservoir
    // would fail each of its tries.
    snprintf(msg, sizeof(msg),
             "no net can end on the waste reservoir (%d,%d) off the array: the waste fractions "
             "must be 0",
             o.wat.x, o.wat.y);
  }
  // On success error is left as it was.
  if (msg[0] == '\0') return true;
  *error = msg;
  return false;
}

// A walled corner is a square of side cells in the corner, closed by a wall of two blocks (one
// along a column, one along a row) but for one cell where the wall meets the array's edge.
int walled_side(const GenOptions& o) {
  // A fifth of the shorter side, but at least 4: a 30x40 array gives 6, a 12x12 array gives 4
  // rather than 2.
  return std::max(4, std::min(o.width, o.height) / 5);
}

// The cells from (u0,v0) to (u1,v1) counted from the given corner of the array inwards.
Block corner_rect(const GenOptions& o, int corner, int u0, int v0, int u1, int v1) {
  // Corner 0 is at (0,0), 1 is diagonally opposite, 2 has small x and large y, and 3 has large x
  // and small y. On a 20 wide array, u = 4 is x = 4 for corners 0 and 2 and x = 15 for corners 1
  // and 3. Mirroring swaps the order of the coordinates, which rect puts right.
  const bool right = corner == 1 || corner == 3;
  const bool top = corner == 1 || corner == 2;
  const int x0 = right ? o.width - 1 - u0 : u0;
  const int x1 = right ? o.width - 1 - u1 : u1;
  const int y0 = top ? o.height - 1 - v0 : v0;
  const int y1 = top ? o.height - 1 - v1 : v1;
  return rect(x0, y0, x1, y1);
}

// Walls in the requested corners and returns how many were walled, their insides in regions.
// A corner whose wall would cover the reservoir is left open.
int place_walls(GenRandom* r, const GenOptions& o, const Point& wat, Subproblem* prob,
                Block* regions) {
  // regions needs room for walled_corners entries.
  const int side = walled_side(o);
  int walled = 0;
  for (int corner = 0; corner < o.walled_corners; ++corner) {
    const bool gap_in_column = chance(r, 0.5);
    // With side 4 at corner 0 and the gap in the column, the column covers (4,1) to (4,4) and the
    // row (0,4) to (3,4), so (4,0) is the way in. Otherwise the column starts at (4,0), the row at
    // (1,4), and (0,4) is open. The row stops at side - 1 because the column already holds the
    // cell where they meet.
    Block column = corner_rect(o, corner, side, gap_in_column ? 1 : 0, side, side);
    Block row = corner_rect(o, corner, gap_in_column ? 0 : 1, side, side - 1, side);
    // A skipped corner leaves no hole in regions: if corner 0 is skipped, corner 1 fills
    // regions[0]. The block names still carry the corner's own number.
    if (pt_in_rect(column, wat) || pt_in_rect(row, wat)) continue;
    set_name(column.name, "wall" + std::to_string(corner) + "_col");
    set_name(row.name, "wall" + std::to_string(corner) + "_row");
    prob->blocks[prob->num_blocks++] = column;
    prob->blocks[prob->num_blocks++] = row;
    regions[walled++] = corner_rect(o, corner, 0, 0, side - 1, side - 1);
  }
  return walled;
}

// The cells near the reservoir (or, off the array, near its nearest cell) where a crowded net
// draws its pins.
Block crowd_area(const GenOptions& o, const Point& wat) {
  // On a 30x30 array a third of the side is 10, which applies unless GEN_PIN_SPACING + 3 is
  // larger. With the reservoir at (29,0) a reach of 10 gives the cells (19,0) to (29,10) after
  // clipping to the array.
  const int reach = std::max(GEN_PIN_SPACING + 3, std::min(o.width, o.height) / 3);
  const int x = std::min(std::max(wat.x, 0), o.width - 1);
  const int y = std::min(std::max(wat.y, 0), o.height - 1);
  return rect(std::max(x - reach, 0), std::max(y - reach, 0), std::min(x + reach, o.width - 1),
              std::min(y + reach, o.height - 1));
}

// Blocks of about a sixth of the array per side, never on the reservoir, after those already
// placed.
void place_blocks(GenRandom* r, const GenOptions& o, const Point& wat, Subproblem* prob) {
  // The cap on tries ends the loop even where the reservoir leaves little room, as on a 1x1 array.
  // Fewer than count blocks may then be placed, and this is not reported, so min_blocks is a goal
  // and not a guarantee. Blocks may overlap one another and the walls.
  const int count = uniform(r, o.min_blocks, o.max_blocks);
  const int max_w = std::max(1, o.width / 6);
  const int max_h = std::max(1, o.height / 6);
  int placed = 0;
  for (int tries = 0; placed < count && tries < 100 * (count + 1); ++tries) {
    Block b;
    const int w = uniform(r, 1, max_w);
    const int h = uniform(r, 1, max_h);
    // Subtracting the size keeps the far edge on the array: with width 30 and w = 5 the left edge
    // is at most 25 and the right edge at most 29.
    b.ll = Point(uniform(r, 0, o.width - w), uniform(r, 0, o.height - h));
    b.ur = Point(b.ll.x + w - 1, b.ll.y + h - 1);
    if (pt_in_rect(b, wat)) continue;
    set_name(b.name, "block" + std::to_string(placed));
    prob->blocks[prob->num_blocks++] = b;
    ++placed;
  }
}

// REQUIRES: area holds a cell outside every block.
Point random_free_cell(GenRandom* r, const Block& area, const Subproblem& prob) {
  // Without a free cell this loop would never end, which is why place_net calls has_free_cell on
  // an area before drawing from it.
  for (;;) {
    const Point p(uniform(r, area.ll.x, area.ur.x), uniform(r, area.ll.y, area.ur.y));
    if (!blocked(prob, p)) return p;
  }
}

// Scans the whole area, both corners included, so a false result is certain and not a matter of
// unlucky draws.
bool has_free_cell(const Block& area, const Subproblem& prob) {
  for (int x = area.ll.x; x <= area.ur.x; ++x) {
    for (int y = area.ll.y; y <= area.ur.y; ++y) {
      if (!blocked(prob, Point(x, y))) return true;
    }
  }
  return false;
}

// Tries to place net index k of prob with the given pin count and target kind. A crowded net
// draws its pins from crowd; a walled-in net draws one of them from walled_in.
bool place_net(GenRandom* r, const GenOptions& o, const Chip& chip, Subproblem* prob, int k,
               int num_pins, bool to_waste, const Block* crowd, const Block* walled_in) {
  // The last pin is the target and those before it are sources. Nets 0 to k - 1 must already be
  // placed, because the spacing rules read their pins.
  const Point wat = chip.wat;
  Net& net = prob->nets[k];
  const Block anywhere = crowd != nullptr ? *crowd : whole_array(o);
  const int target_index = num_pins - 1;
  int inside = -1;  // the pin drawn inside the walled corner
  if (walled_in != nullptr) {
    // A waste net's target is fixed on the reservoir, so its walled-in pin has to be source 0. For
    // other nets a coin decides between source 0 and the target, so paths may lead out of the
    // corner or into it.
    inside = to_waste || chance(r, 0.5) ? 0 : target_index;
    // Blocks are placed after the walls and may fill the corner completely. Giving up here makes
    // the caller draw a new layout.
    if (!has_free_cell(*walled_in, *prob)) return false;
  }
  if (!has_free_cell(anywhere, *prob)) return false;
  for (int tries = 0; tries < NET_TRIES; ++tries) {
    Point pins[3];
    for (int i = 0; i < num_pins; ++i) {
      // The walled corner takes precedence over the crowd area for the one pin at index inside;
      // the other pins still come from anywhere.
      pins[i] = random_free_cell(r, i == inside ? *walled_in : anywhere, *prob);
    }
    if (to_waste) pins[target_index] = wat;
    bool ok = true;
    for (int i = 0; i < num_pins && ok; ++i) {
      const bool is_target = i == target_index;
      if (is_target && to_waste) continue;
      // Pins other than a waste target keep their distance from the reservoir, whether they are
      // sources or targets.
      ok = chebyshev(pins[i], wat) >= GEN_PIN_SPACING;
      // Sources keep apart from every other source, targets from every other net's target.
      for (int j = 0; j < k && ok; ++j) {
        const Net& other = prob->nets[j];
        const int other_target = other.num_pins - 1;
        for (int q = 0; q < other.num_pins && ok; ++q) {
          // Compares like with like: a source is measured against sources and a target against
          // targets, so a source may lie right beside another net's target.
          if ((q == other_target) != is_target) continue;
          // The distance to the reservoir was tested above, so skipping a target that lies on it
          // loses nothing.
          if (is_target && other.pins[q].pt == wat) continue;
          ok = chebyshev(pins[i], other.pins[q].pt) >= GEN_PIN_SPACING;
        }
      }
    }
    if (ok && num_pins == 3) {
      // The loop above looks at earlier nets only, so pins of the same net are compared here. The
      // two sources need full spacing, while the target just has to be a different cell from both.
      ok = chebyshev(pins[0], pins[1]) >= GEN_PIN_SPACING && pins[0] != pins[2] &&
           pins[1] != pins[2];
    }
    for (int i = 0; i < target_index && ok; ++i) {
      // Each source is measured to the target on its own, around blocks but ignoring other nets. A
      // result of -1 (no path) or 0 (same cell) fails the lower bound. With a time bound of 20,
      // lengths 1 to 18 pass; with a bound of 2 nothing does, so only subproblems without nets can
      // be generated.
      const int length = shortest_path_length(chip, *prob, pins[i], pins[target_index]);
      ok = length >= 1 && length <= o.time_constraint - 2;
    }
    if (!ok) continue;
    // The net is written only once all tests have passed, so a failed call leaves prob unchanged.
    net.num_pins = num_pins;
    set_name(net.name, "net" + std::to_string(k));
    for (int i = 0; i < num_pins; ++i) {
      net.pins[i].pt = pins[i];
      const bool is_target = i == target_index;
      // A three-pin net 4 gets the pin names net4_src0, net4_src1 and net4_dst.
      set_name(net.pins[i].name,
               "net" + std::to_string(k) + (is_target ? "_dst" : "_src" + std::to_string(i)));
    }
    return true;
  }
  return false;
}

bool generate_subproblem(GenRandom* r, const GenOptions& o, const Chip& chip, Subproblem* prob) {
  // Drawn once, outside the retry loop. Drawing it again on each attempt would favour small
  // counts, since layouts with few nets succeed more often.
  const int num_nets = uniform(r, o.min_nets, o.max_nets);
  const Block crowd = crowd_area(o, chip.wat);
  for (int attempt = 0; attempt < SUBPROBLEM_TRIES; ++attempt) {
    *prob = Subproblem();
    // Clearing prob first drops the walls, blocks and nets of a failed attempt; otherwise the new
    // blocks would be appended after the old ones.
    Block walled[GEN_MAX_WALLED_CORNERS];
    const int num_walled = place_walls(r, o, chip.wat, prob, walled);
    place_blocks(r, o, chip.wat, prob);
    if (num_nets > 0 && !has_free_cell(whole_array(o), *prob)) continue;
    bool placed = true;
    for (int k = 0; k < num_nets && placed; ++k) {
      const bool three = chance(r, o.three_pin_fraction);
      // Two-pin and three-pin nets have separate waste fractions. The chance for three-pin nets
      // and the one for crowding are drawn only when their fraction is above 0, so a feature that
      // is off takes nothing from the random sequence.
      bool to_waste = !three && chance(r, o.waste_fraction);
      if (three && o.three_pin_waste_fraction > 0) to_waste = chance(r, o.three_pin_waste_fraction);
      const bool crowded = o.crowd_fraction > 0 && chance(r, o.crowd_fraction);
      // Net k gets walled corner k, so the first num_walled nets have one pin each in a different
      // corner. With fewer nets than corners, the remaining corners get no such net.
      placed = place_net(r, o, chip, prob, k, three ? 3 : 2, to_waste, crowded ? &crowd : nullptr,
                         k < num_walled ? &walled[k] : nullptr);
      prob->num_nets = k + 1;
    }
    if (placed) {
      prob->num_nets = num_nets;
      return true;
    }
  }
  return false;
}

// Each subproblem's plan is checked with the route checker before it is kept: a plan that broke
// a rule would promise a solution that is not there. The planner keeps the rules by
// construction; a plan refused all the same is drawn again.
bool plant_chip(GenRandom* r, const GenOptions& o, Chip* chip, std::string* error,
                std::vector<ReportSubproblem>* plans) {
  const int PLAN_TRIES = 20;
  // Subproblems count from 1 and entry 0 is not filled, so the array must reach index
  // chip->num_subproblems. The plans are appended in order, which puts the plan of subproblem k at
  // plans[k - 1] when the vector starts empty.
  for (int k = 1; k <= o.subproblems; ++k) {
    ReportSubproblem plan;
    bool kept = false;
    for (int attempt = 0; attempt < PLAN_TRIES && !kept; ++attempt) {
      // A failure of the planner itself ends the whole run with the planner's message; only a plan
      // refused by the checker is drawn again.
      if (!plant_subproblem(r, o, *chip, k, &chip->subproblems[k], &plan, error)) return false;
      const CheckResult check = check_subproblem(*chip, k, plan);
      kept = check.checked && check.violations.empty();
      // Keeps the first violation for the final message. The text stays in error even if a later
      // attempt is kept, so error means something only when the function returns false.
      if (!kept && !check.violations.empty()) *error = check.violations[0].text;
    }
    if (!kept) {
      *error = "internal error: no plan of subproblem " + std::to_string(k) +
               " kept the rules: " + *error;
      return false;
    }
    if (plans != nullptr) plans->push_back(plan);
  }
  return true;
}

}  // namespace

// Breadth-first search over the four neighbours of a cell. It returns 0 when a and b are the same
// cell, and -1 when either is off the array or no path exists. The start is not tested against the
// blocks, but a blocked b is never reached from another cell.
int shortest_path_length(const Chip& chip, const Subproblem& prob, Point a, Point b) {
  const int w = chip.width;
  const int h = chip.height;
  // Both points index dist or are compared with cells on the array, so this must come before the
  // search. Width and height must not exceed MAX_GRID, which check_options ensures for generated
  // chips.
  if (a.x < 0 || a.x >= w || a.y < 0 || a.y >= h || b.x < 0 || b.x >= w || b.y < 0 || b.y >= h) {
    return -1;
  }
  int dist[MAX_GRID][MAX_GRID];
  Point queue[MAX_GRID * MAX_GRID];
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) dist[x][y] = -1;
  }
  int head = 0;
  int tail = 0;
  dist[a.x][a.y] = 0;
  queue[tail++] = a;
  const int dx[4] = {-1, 1, 0, 0};
  const int dy[4] = {0, 0, 1, -1};
  while (head < tail) {
    const Point p = queue[head++];
    // Cells leave the queue in order of distance, so the value found when b comes up is the
    // shortest.
    if (p == b) return dist[p.x][p.y];
    for (int i = 0; i < 4; ++i) {
      const Point q(p.x + dx[i], p.y + dy[i]);
      if (q.x < 0 || q.x >= w || q.y < 0 || q.y >= h || dist[q.x][q.y] >= 0) continue;
      if (blocked(prob, q)) continue;
      // The distance is set when a cell is queued, not when it is taken out. Each cell thus enters
      // the queue at most once, and MAX_GRID * MAX_GRID entries are enough.
      dist[q.x][q.y] = dist[p.x][p.y] + 1;
      queue[tail++] = q;
    }
  }
  return -1;
}

// Lets a caller test options without a chip to fill; generate_chip runs the same test itself.
bool check_gen_options(const GenOptions& options, std::string* error) {
  return check_options(options, error);
}

bool generate_chip(const GenOptions& options, Chip* chip, std::string* error,
                   std::vector<ReportSubproblem>* plans) {
  // Refused options leave chip and plans untouched. A failure further on leaves chip partly
  // filled, so it should not be used after a false result.
  if (!check_options(options, error)) return false;
  *chip = Chip();
  // The size, time bound and reservoir must be set before any subproblem is drawn, since placement
  // and path search read them from chip. Without a given reservoir it goes to the corner (width -
  // 1, 0).
  chip->width = options.width;
  chip->height = options.height;
  chip->time_constraint = options.time_constraint;
  chip->time = options.time;
  chip->num_subproblems = options.subproblems;
  chip->wat = options.wat_given ? options.wat : Point(options.width - 1, 0);
  // One generator serves all subproblems in turn, so an option that changes the draws of one
  // subproblem also changes those after it.
  GenRandom r{options.seed};
  // Cleared for both kinds of run, but only planted runs add to it; otherwise the vector comes
  // back empty.
  if (plans != nullptr) plans->clear();
  if (options.planted) return plant_chip(&r, options, chip, error, plans);
  for (int k = 1; k <= options.subproblems; ++k) {
    if (!generate_subproblem(&r, options, *chip, &chip->subproblems[k])) {
      char msg[200];
      snprintf(msg, sizeof(msg),
               "cannot place %d to %d nets per subproblem on a %dx%d array with T = %d "
               "(subproblem %d); use fewer nets, fewer blocks or a larger array",
               options.min_nets, options.max_nets, options.width, options.height,
               options.time_constraint, k);
      *error = msg;
      return false;
    }
  }
  return true;
}
