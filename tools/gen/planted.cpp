// The plan is built one step at a time for all droplets together, never net by net: at each
// step the droplets decide one after another (first those whose move adds the fewest crossings
// of driven lines, ties in a drawn order), each taking the first move towards its current
// waypoint that keeps the fluidic rule against every droplet (those that have decided at their
// new cells, the others where they stand) and leaves the step's line values satisfiable. Waiting
// always keeps both rules, so the planning never gets stuck; a droplet that cannot reach its
// goal in time simply ends elsewhere, and where it ends becomes its target.
//
// What makes the plans interact: walls with narrow one-way gaps that every droplet crossing from
// one region to another shares; droplets that park late on the mouth of a gap that the others
// used before; and three-pin nets whose second droplet joins the first one late.
#include "planted.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "report_format.h"

namespace {

const int UNREACHABLE = 1 << 20;
const int PLACE_TRIES = 400;  // draws of one cell before the subproblem is drawn again
const int SPACING = GEN_PIN_SPACING;
const int GAPS_PER_WALL_PART = 2;  // one gap each way in every part of a wall
const int MAX_GAP_WIDTH = 3;
const int STUCK_STEPS = 2;    // steps without progress before a droplet goes around others
const int GAP_CLEARANCE = 3;  // sources, goals and staging cells keep this far from the gaps
const int LOCAL_REACH = 10;   // a three-pin net's droplets start within this of its goal

// The two droplets of a three-pin net: the first parks on the goal, the second (the merger)
// joins it there, from the cell beside the goal, two steps after the first has arrived at the
// earliest, so that the net can be routed with the first droplet searched first.
struct Droplet {
  int net = 0;
  int subnet = 0;
  Point source;
  Point goal;
  Point staging;  // where it waits for its release; its source unless it parks late
  int release = 0;
  bool to_waste = false;
  int partner = -1;     // the other droplet of a three-pin net
  bool merger = false;  // the second droplet of a three-pin net
  Point approach;       // merger: two cells from the goal in a straight line
  Point side;           // merger: the cell between approach and goal
  int phase = 0;        // merger: 0 on the way, 1 beside the goal, 2 merged

  Point pos;
  std::vector<Point> path;
  bool marching = false;  // moves with its platoon, which has not arrived yet
  bool gone = false;      // drained into the reservoir
  bool parked = false;
  int park_step = -1;
  int stuck = 0;

  std::vector<int> field;  // moves to field_goal, around blocks and parked droplets
  Point field_goal = Point(-1, -1);
  int field_version = -1;
};

// A platoon moves its droplets together, one cell a step in the direction of its current leg,
// all of them or none.
struct Leg {
  int dx = 0;
  int dy = 0;
  int steps = 0;
};

struct Platoon {
  std::vector<int> members;
  std::vector<Leg> legs;
  int leg = 0;   // the leg under way
  int done = 0;  // its steps made
  bool arrived = false;
  bool cut = false;  // a leg ended on the reservoir or the edge before its steps
};

struct Planner {
  GenRandom* r = nullptr;
  int width = 0;
  int height = 0;
  int T = 0;
  Point wat;
  bool wat_on_array = false;
  bool blocked[MAX_GRID][MAX_GRID] = {};
  // Gap cells let droplets cross their wall one way only: +1 towards larger x (y), -1 back.
  signed char x_way[MAX_GRID][MAX_GRID] = {};
  signed char y_way[MAX_GRID][MAX_GRID] = {};
  std::vector<Block> regions;
  std::vector<Point> mouths[4];  // per region: cells two cells in front of a gap, on its side
  std::vector<Droplet> droplets;
  std::vector<Platoon> platoons;
  int journey = 0;  // goals lie within this of their sources (Chebyshev)

  int parked_near[MAX_GRID][MAX_GRID] = {};  // parked droplets within one cell
  int parked_version = 0;

  // The step being planned.
  int near[MAX_GRID][MAX_GRID] = {};  // droplets within one cell at t - 1 or t
  bool target[MAX_GRID][MAX_GRID] = {};
  int row_moves[MAX_GRID] = {};
  int col_moves[MAX_GRID] = {};
  std::vector<Point> next;
  std::vector<bool> decided;

  bool on_array(const Point& p) const {
    return 0 <= p.x && p.x < width && 0 <= p.y && p.y < height;
  }
  bool gap(const Point& p) const { return x_way[p.x][p.y] != 0 || y_way[p.x][p.y] != 0; }
};

int index_of(const Planner& p, const Point& c) {
  return c.x * p.height + c.y;
}

int sign(int v) {
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// A cell a droplet may stand on: never a block, and the reservoir only on the way into it.
bool open_cell(const Planner& p, const Droplet& d, const Point& c) {
  return p.on_array(c) && !p.blocked[c.x][c.y] && (c != p.wat || d.to_waste);
}

// A step through a gap goes its way only.
bool way_allowed(const Planner& p, const Point& a, const Point& b) {
  const int sx = sign(b.x - a.x);
  const int sy = sign(b.y - a.y);
  if (sx != 0 && ((p.x_way[a.x][a.y] != 0 && p.x_way[a.x][a.y] != sx) ||
                  (p.x_way[b.x][b.y] != 0 && p.x_way[b.x][b.y] != sx))) {
    return false;
  }
  if (sy != 0 && ((p.y_way[a.x][a.y] != 0 && p.y_way[a.x][a.y] != sy) ||
                  (p.y_way[b.x][b.y] != 0 && p.y_way[b.x][b.y] != sy))) {
    return false;
  }
  return true;
}

const int DX[4] = {-1, 1, 0, 0};
const int DY[4] = {0, 0, 1, -1};

// Moves from every cell to goal into *field, going backwards from the goal; the cells next to
// parked droplets are closed for good, and those where closed is set as well.
void distance_field(const Planner& p, const Droplet& d, const Point& goal,
                    const std::vector<bool>* closed, std::vector<int>* field) {
  field->assign(p.width * p.height, UNREACHABLE);
  const auto shut = [&](const Point& c) {
    return !open_cell(p, d, c) || p.parked_near[c.x][c.y] > 0 ||
           (closed != nullptr && (*closed)[index_of(p, c)]);
  };
  if (shut(goal)) return;
  std::vector<Point> queue;
  queue.reserve(p.width * p.height);
  (*field)[index_of(p, goal)] = 0;
  queue.push_back(goal);
  for (size_t head = 0; head < queue.size(); ++head) {
    const Point b = queue[head];
    const int db = (*field)[index_of(p, b)];
    for (int k = 0; k < 4; ++k) {
      const Point a(b.x + DX[k], b.y + DY[k]);
      if (!p.on_array(a) || (*field)[index_of(p, a)] != UNREACHABLE) continue;
      if (shut(a) && a != d.pos) continue;
      if (!way_allowed(p, a, b)) continue;
      (*field)[index_of(p, a)] = db + 1;
      queue.push_back(a);
    }
  }
}

void compute_field(Planner* p, Droplet* d, const Point& goal) {
  d->field_goal = goal;
  d->field_version = p->parked_version;
  distance_field(*p, *d, goal, nullptr, &d->field);
}

// The field around the droplets that stand in the way now: for a droplet that has waited.
void detour_field(const Planner& p, int i, const Point& goal, std::vector<int>* field) {
  const Droplet& d = p.droplets[i];
  std::vector<bool> closed(p.width * p.height, false);
  for (int j = 0; j < static_cast<int>(p.droplets.size()); ++j) {
    const Droplet& o = p.droplets[j];
    if (j == i || o.gone || o.parked) continue;
    for (int x = std::max(o.pos.x - 1, 0); x <= std::min(o.pos.x + 1, p.width - 1); ++x) {
      for (int y = std::max(o.pos.y - 1, 0); y <= std::min(o.pos.y + 1, p.height - 1); ++y) {
        closed[index_of(p, Point(x, y))] = true;
      }
    }
  }
  distance_field(p, d, goal, &closed, field);
}

void add_near(Planner* p, const Point& c, int delta) {
  for (int x = std::max(c.x - 1, 0); x <= std::min(c.x + 1, p->width - 1); ++x) {
    for (int y = std::max(c.y - 1, 0); y <= std::min(c.y + 1, p->height - 1); ++y) {
      p->near[x][y] += delta;
    }
  }
}

void add_parked(Planner* p, const Point& c) {
  for (int x = std::max(c.x - 1, 0); x <= std::min(c.x + 1, p->width - 1); ++x) {
    for (int y = std::max(c.y - 1, 0); y <= std::min(c.y + 1, p->height - 1); ++y) {
      p->parked_near[x][y] += 1;
    }
  }
  p->parked_version += 1;
}

// Union-find with parity over the lines: rows 0..height-1, columns height..height+width-1.
struct LineParity {
  std::vector<int> parent;
  std::vector<int> parity;  // to the parent: 0 the same value, 1 the opposite
  explicit LineParity(int n) : parent(n), parity(n, 0) {
    for (int i = 0; i < n; ++i) parent[i] = i;
  }
  int find(int v, int* par) {
    int acc = 0;
    int u = v;
    while (parent[u] != u) {
      acc ^= parity[u];
      u = parent[u];
    }
    *par = acc;
    return u;
  }
  // False when the relation contradicts those joined before.
  bool join(int a, int b, int differ) {
    int pa = 0;
    int pb = 0;
    const int ra = find(a, &pa);
    const int rb = find(b, &pb);
    if (ra == rb) return (pa ^ pb) == differ;
    parent[ra] = rb;
    parity[ra] = pa ^ pb ^ differ;
    return true;
  }
};

// Whether the step's moves so far can be given line values: every move's target actuated
// (its row and column opposite), and every other crossing of two driven lines that lies within
// one cell of a droplet (at t - 1 or at t) left off (its row and column equal). Crossings next
// to nobody may go either way. When values is given, it receives them: rows first, then
// columns, G for the lines that no move drives.
bool lines_satisfiable(const Planner& p, std::vector<COLOR>* values) {
  LineParity lines(p.height + p.width);
  for (int x = 0; x < p.width; ++x) {
    if (p.col_moves[x] == 0) continue;
    for (int y = 0; y < p.height; ++y) {
      if (p.row_moves[y] == 0) continue;
      if (p.target[x][y]) {
        if (!lines.join(p.height + x, y, 1)) return false;
      } else if (p.near[x][y] > 0) {
        if (!lines.join(p.height + x, y, 0)) return false;
      }
    }
  }
  if (values != nullptr) {
    values->assign(p.height + p.width, G);
    for (int v = 0; v < p.height + p.width; ++v) {
      const bool driven = v < p.height ? p.row_moves[v] > 0 : p.col_moves[v - p.height] > 0;
      if (!driven) continue;
      int par = 0;
      lines.find(v, &par);
      (*values)[v] = par == 0 ? H : L;
    }
  }
  return true;
}

// The three-pin partner rule once the first droplet is parked on the goal before step t: the
// merger may stand beside the goal or on it, never corner to corner with it.
bool partner_parked_before(const Planner& p, const Droplet& d, int t) {
  if (d.partner < 0 || !d.merger) return false;
  const Droplet& first = p.droplets[d.partner];
  return first.parked && first.park_step < t;
}

// The fluidic rule for droplet i standing on c at step t, against every other droplet: those
// that decided at their cells of t and t - 1, the others where they stand.
bool fluidic_ok(const Planner& p, int i, const Point& c, int t) {
  const Droplet& d = p.droplets[i];
  for (int j = 0; j < static_cast<int>(p.droplets.size()); ++j) {
    if (j == i) continue;
    const Droplet& o = p.droplets[j];
    if (o.gone) continue;
    if (j == d.partner && partner_parked_before(p, d, t)) {
      // Beside the goal only straight from the approach cell with a step left to join; on the
      // goal only from beside it.
      if (chebyshev(c, o.pos) >= 2) continue;
      const bool to_side = c == d.side && d.pos == d.approach && t < p.T;
      const bool to_goal = c == o.pos && d.phase == 1;
      if (!to_side && !to_goal) return false;
      continue;
    }
    if (chebyshev(c, o.pos) < 2) return false;
    if (p.decided[j] && (chebyshev(c, p.next[j]) < 2 || chebyshev(d.pos, p.next[j]) < 2)) {
      return false;
    }
  }
  return true;
}

bool merger_ready(const Planner& p, const Droplet& d, int t) {
  return d.merger && d.phase == 0 && t >= d.release && d.pos == d.approach && t < p.T &&
         partner_parked_before(p, d, t);
}

// Tries to move droplet i onto c at step t; on success the move stays in the step's lines.
bool try_move(Planner* p, int i, const Point& c, int t) {
  const Droplet& d = p->droplets[i];
  if (d.merger && d.phase == 0 && c == d.side && !merger_ready(*p, d, t)) return false;
  if (!open_cell(*p, d, c) || !fluidic_ok(*p, i, c, t)) return false;
  p->target[c.x][c.y] = true;
  p->row_moves[c.y] += 1;
  p->col_moves[c.x] += 1;
  add_near(p, c, 1);
  if (lines_satisfiable(*p, nullptr)) {
    p->next[i] = c;
    Droplet& moved = p->droplets[i];
    if (moved.merger && c == moved.side) moved.phase = 1;
    return true;
  }
  p->target[c.x][c.y] = false;
  p->row_moves[c.y] -= 1;
  p->col_moves[c.x] -= 1;
  add_near(p, c, -1);
  return false;
}

Point waypoint(const Planner& p, const Droplet& d, int t) {
  if (t < d.release) return d.staging;
  if (d.merger) {
    return p.droplets[d.partner].parked ? d.approach : d.staging;
  }
  return d.goal;
}

// The cells droplet i will try at step t, best first: towards its waypoint (around the
// droplets that stand in the way once it has waited), now and then a cell as far from it, and
// after a longer wait a side step. Empty: it waits. The counts of the first two kinds go to
// *progress and *level.
std::vector<Point> choices(Planner* p, int i, int t, int* progress, int* level) {
  Droplet& d = p->droplets[i];
  std::vector<Point> cells;
  *progress = 0;
  *level = 0;
  if (d.parked) return cells;
  if (d.merger && d.phase == 1) return {d.goal};
  if (merger_ready(*p, d, t)) return {d.side};
  const Point w = waypoint(*p, d, t);
  if (d.pos == w) return cells;
  if (d.field_goal != w || d.field_version != p->parked_version) compute_field(p, &d, w);
  std::vector<int> detour;
  if (d.stuck >= STUCK_STEPS) detour_field(*p, i, w, &detour);
  const std::vector<int>& field =
      d.stuck >= STUCK_STEPS && detour[index_of(*p, d.pos)] < UNREACHABLE ? detour : d.field;
  const int here = field[index_of(*p, d.pos)];
  struct Option {
    Point cell;
    int distance;
    uint64_t tie;
  };
  std::vector<Option> options;
  for (int k = 0; k < 4; ++k) {
    const Point c(d.pos.x + DX[k], d.pos.y + DY[k]);
    if (!open_cell(*p, d, c) || !way_allowed(*p, d.pos, c)) continue;
    options.push_back({c, field[index_of(*p, c)], next_u64(p->r)});
  }
  std::sort(options.begin(), options.end(), [](const Option& a, const Option& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.tie < b.tie;
  });
  for (const Option& o : options) {
    if (o.distance < here) cells.push_back(o.cell);
  }
  *progress = static_cast<int>(cells.size());
  for (const Option& o : options) {
    if (o.distance == here && o.tie % 3 == 0) cells.push_back(o.cell);
  }
  *level = static_cast<int>(cells.size()) - *progress;
  if (d.stuck + 1 > 2 * STUCK_STEPS && chance(p->r, 0.5)) {
    std::sort(options.begin(), options.end(),
              [](const Option& a, const Option& b) { return a.tie < b.tie; });
    for (const Option& o : options) cells.push_back(o.cell);
  }
  return cells;
}

// Droplet i takes the first of its cells that keeps the rules at step t, or waits.
void decide(Planner* p, int i, int t, const std::vector<Point>& cells, int progress, int level) {
  Droplet& d = p->droplets[i];
  p->next[i] = d.pos;
  if (d.parked) return;
  for (int k = 0; k < static_cast<int>(cells.size()); ++k) {
    if (!try_move(p, i, cells[k], t)) continue;
    if (d.merger && d.phase == 1 && cells[k] == d.goal) d.phase = 2;
    if (k < progress) d.stuck = 0;
    if (k >= progress + level) d.stuck += 1;
    return;
  }
  if (d.pos == waypoint(*p, d, t)) {
    d.stuck = 0;
  } else {
    d.stuck += 1;
  }
}

// How many crossings of driven lines a move onto c adds to the step: moves that share a row
// or a column with moves already taken add few, and so seldom make the lines unsatisfiable.
int new_crossings(const Planner& p, const Point& c, int driven_rows, int driven_cols) {
  return 1 + (p.row_moves[c.y] == 0 ? driven_cols : 0) + (p.col_moves[c.x] == 0 ? driven_rows : 0);
}

// Forgets the moves and neighbourhoods of the step last planned or replayed.
void clear_step(Planner* p) {
  for (int x = 0; x < p->width; ++x) {
    for (int y = 0; y < p->height; ++y) {
      p->near[x][y] = 0;
      p->target[x][y] = false;
    }
  }
  for (int x = 0; x < p->width; ++x) p->col_moves[x] = 0;
  for (int y = 0; y < p->height; ++y) p->row_moves[y] = 0;
}

// Starts planning a step: every droplet still on the array stands where it is, no move decided.
void begin_step(Planner* p) {
  clear_step(p);
  for (const Droplet& d : p->droplets) {
    if (!d.gone) add_near(p, d.pos, 1);
  }
  p->next.assign(p->droplets.size(), Point());
  p->decided.assign(p->droplets.size(), false);
}

void plan_step(Planner* p, int t) {
  const int n = static_cast<int>(p->droplets.size());
  begin_step(p);
  // Mergers on their last two steps go first: alone in the step, their moves always fit. Then,
  // again and again, the droplet whose move adds the fewest crossings of driven lines, the
  // other mergers first on a tie, then by a drawn order.
  struct Pending {
    int droplet;
    std::vector<Point> cells;
    int progress;
    int level;
    uint64_t tie;
  };
  std::vector<Pending> first;
  std::vector<Pending> pending;
  std::vector<int> order;
  for (int i = 0; i < n; ++i) {
    const Droplet& d = p->droplets[i];
    if (d.gone) continue;
    Pending e;
    e.droplet = i;
    e.cells = choices(p, i, t, &e.progress, &e.level);
    e.tie = next_u64(p->r);
    const bool scripted = d.merger && (d.phase == 1 || merger_ready(*p, d, t));
    (scripted ? first : pending).push_back(e);
  }
  const auto take = [&](const Pending& e) {
    decide(p, e.droplet, t, e.cells, e.progress, e.level);
    p->decided[e.droplet] = true;
    order.push_back(e.droplet);
  };
  for (const Pending& e : first) take(e);
  int driven_rows = 0;
  int driven_cols = 0;
  while (!pending.empty()) {
    size_t best = 0;
    long best_key = 0;
    for (size_t k = 0; k < pending.size(); ++k) {
      const Pending& e = pending[k];
      const long cost =
          e.cells.empty() ? -1 : new_crossings(*p, e.cells[0], driven_rows, driven_cols);
      const long key = 2 * cost + (p->droplets[e.droplet].merger ? 0 : 1);
      if (k == 0 || key < best_key || (key == best_key && e.tie < pending[best].tie)) {
        best = k;
        best_key = key;
      }
    }
    const Pending e = pending[best];
    pending.erase(pending.begin() + static_cast<long>(best));
    take(e);
    driven_rows = 0;
    driven_cols = 0;
    for (int y = 0; y < p->height; ++y) driven_rows += p->row_moves[y] > 0 ? 1 : 0;
    for (int x = 0; x < p->width; ++x) driven_cols += p->col_moves[x] > 0 ? 1 : 0;
  }
  for (int i : order) {
    Droplet& d = p->droplets[i];
    d.pos = p->next[i];
    d.path.push_back(d.pos);
    if (d.to_waste && d.pos == p->wat) {
      d.gone = true;
    } else if (d.merger ? d.phase == 2 : (!d.parked && t >= d.release && d.pos == d.goal)) {
      d.parked = true;
      d.park_step = t;
      if (!d.merger) add_parked(p, d.pos);
    }
  }
}

// Takes back a move that try_move admitted.
void undo_move(Planner* p, int i, Point c) {
  p->target[c.x][c.y] = false;
  p->row_moves[c.y] -= 1;
  p->col_moves[c.x] -= 1;
  add_near(p, c, -1);
  p->next[i] = p->droplets[i].pos;
}

// A platoon that has made its last leg parks its droplets, but for the mergers of its three-pin
// nets: each goes on alone to join its partner, which stands PLATOON_SPACING cells away in a
// straight line, through the cells two and one cell from it.
void arrive(Planner* p, Platoon* pl, int t) {
  pl->arrived = true;
  for (int m : pl->members) {
    Droplet& d = p->droplets[m];
    d.marching = false;
    if (!d.merger) {
      d.parked = true;
      d.park_step = t;
      add_parked(p, d.pos);
      continue;
    }
    const Point& goal = p->droplets[d.partner].pos;
    const Point u(sign(d.pos.x - goal.x), sign(d.pos.y - goal.y));
    d.goal = goal;
    d.side = Point(goal.x + u.x, goal.y + u.y);
    d.approach = Point(goal.x + 2 * u.x, goal.y + 2 * u.y);
    d.staging = d.pos;
    d.release = 0;
    // Not in a straight line, or the cells on the way closed: the merger stays and is left out.
    if ((u.x != 0) == (u.y != 0) || !open_cell(*p, d, d.side) || !open_cell(*p, d, d.approach)) {
      d.approach = d.staging;
      d.side = Point(-1, -1);
    }
  }
}

// One step of platoons. The mergers of platoons that have arrived decide first, as the
// droplets of plan_step do; then, in a drawn order, each platoon under way moves all its
// droplets one cell along its leg, the leading ones first, or none of them when one cannot.
// REQUIRES: every platoon that has not arrived has a leg under way (arrive() follows the last).
void plan_platoon_step(Planner* p, int t) {
  const int n = static_cast<int>(p->droplets.size());
  begin_step(p);
  for (int i = 0; i < n; ++i) p->next[i] = p->droplets[i].pos;
  for (int i = 0; i < n; ++i) {
    const Droplet& d = p->droplets[i];
    if (d.gone || d.marching) continue;
    int progress = 0;
    int level = 0;
    const std::vector<Point> cells = choices(p, i, t, &progress, &level);
    decide(p, i, t, cells, progress, level);
    p->decided[i] = true;
  }
  std::vector<int> order(p->platoons.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  for (size_t k = order.size(); k > 1; --k) {
    std::swap(order[k - 1], order[uniform(p->r, 0, static_cast<int>(k) - 1)]);
  }
  for (int k : order) {
    Platoon& pl = p->platoons[k];
    if (!pl.arrived) {
      const Leg& leg = pl.legs[pl.leg];
      std::vector<int> members = pl.members;
      std::sort(members.begin(), members.end(), [&](int a, int b) {
        const Point& pa = p->droplets[a].pos;
        const Point& pb = p->droplets[b].pos;
        const int ka = leg.dx * pa.x + leg.dy * pa.y;
        const int kb = leg.dx * pb.x + leg.dy * pb.y;
        return ka != kb ? ka > kb : a < b;
      });
      // The lines are checked once all moves are in: a droplet of the platoon that has not
      // moved yet may stand beside a crossing that its own move will actuate.
      std::vector<int> moved;
      bool all = true;
      bool leg_ends = false;
      for (int m : members) {
        const Point& pos = p->droplets[m].pos;
        const Point c(pos.x + leg.dx, pos.y + leg.dy);
        if (!open_cell(*p, p->droplets[m], c)) {
          leg_ends = true;  // a block, the reservoir or the edge
          all = false;
          break;
        }
        if (!fluidic_ok(*p, m, c, t)) {
          all = false;
          break;
        }
        p->target[c.x][c.y] = true;
        p->row_moves[c.y] += 1;
        p->col_moves[c.x] += 1;
        add_near(p, c, 1);
        p->next[m] = c;
        p->decided[m] = true;
        moved.push_back(m);
      }
      all = all && lines_satisfiable(*p, nullptr);
      if (!all) {
        for (int m : moved) undo_move(p, m, p->next[m]);
      } else {
        pl.done += 1;
      }
      pl.cut = pl.cut || leg_ends;
      if (leg_ends || pl.done == leg.steps) {
        pl.leg += 1;
        pl.done = 0;
      }
    }
    for (int m : pl.members) p->decided[m] = true;
  }
  for (int i = 0; i < n; ++i) {
    Droplet& d = p->droplets[i];
    if (d.gone) continue;
    d.pos = p->next[i];
    d.path.push_back(d.pos);
    if (d.merger && !d.marching && !d.parked && d.phase == 2) {
      d.parked = true;
      d.park_step = t;
    }
  }
  for (Platoon& pl : p->platoons) {
    if (!pl.arrived && pl.leg >= static_cast<int>(pl.legs.size())) arrive(p, &pl, t);
  }
}

// ---------------------------------------------------------------------------------------------
// Walls, blocks and the droplets' cells.

void set_name(char* dst, const std::string& name) {
  snprintf(dst, NAME_LEN, "%s", name.c_str());
}

Block rect(int x0, int y0, int x1, int y1) {
  Block b;
  b.ll = Point(std::min(x0, x1), std::min(y0, y1));
  b.ur = Point(std::max(x0, x1), std::max(y0, y1));
  return b;
}

void add_block(Planner* p, Subproblem* prob, Block b, const std::string& name) {
  set_name(b.name, name);
  prob->blocks[prob->num_blocks++] = b;
  for (int x = b.ll.x; x <= b.ur.x; ++x) {
    for (int y = b.ll.y; y <= b.ur.y; ++y) p->blocked[x][y] = true;
  }
}

// One part of a wall two cells thick, at columns (vertical) or rows at and at + 1, covering
// lo..hi of the other axis, with GAPS_PER_WALL_PART gaps inside gap_hi (and lo), which go
// opposite ways, and GAPS_PER_WALL_PART + 1 blocks. Records the mouth of every gap in the
// regions on either side.
void build_wall(Planner* p, Subproblem* prob, bool vertical, int at, int lo, int hi, int gap_hi,
                int low_region, int high_region, int* wall_blocks) {
  const int part_lo = lo;
  const int part_hi = hi;
  std::vector<std::pair<int, int>> gaps;
  const int slots = GAPS_PER_WALL_PART;
  const int slot_len = (gap_hi - part_lo + 1) / slots;
  const int first_way = chance(p->r, 0.5) ? 1 : -1;
  for (int s = 0; s < slots; ++s) {
    const int a = part_lo + s * slot_len + 1;
    const int b = part_lo + (s + 1) * slot_len - 2;
    const int w =
        uniform(p->r, std::min(2, b - a + 1), std::max(1, std::min(MAX_GAP_WIDTH, b - a + 1)));
    const int start = uniform(p->r, a, std::max(a, b - w + 1));
    gaps.push_back({start, start + w - 1});
    const int way = s % 2 == 0 ? first_way : -first_way;
    for (int u = start; u <= start + w - 1; ++u) {
      for (int k = 0; k < 2; ++k) {
        if (vertical) {
          p->x_way[at + k][u] = static_cast<signed char>(way);
        } else {
          p->y_way[u][at + k] = static_cast<signed char>(way);
        }
      }
    }
    const int middle = start + (w - 1) / 2;
    const Point low_mouth = vertical ? Point(at - 2, middle) : Point(middle, at - 2);
    const Point high_mouth = vertical ? Point(at + 3, middle) : Point(middle, at + 3);
    if (p->on_array(low_mouth)) p->mouths[low_region].push_back(low_mouth);
    if (p->on_array(high_mouth)) p->mouths[high_region].push_back(high_mouth);
  }
  int from = part_lo;
  for (const std::pair<int, int>& g : gaps) {
    if (g.first > from) {
      const Block b =
          vertical ? rect(at, from, at + 1, g.first - 1) : rect(from, at, g.first - 1, at + 1);
      add_block(p, prob, b, "wall" + std::to_string(*wall_blocks));
      *wall_blocks += 1;
    }
    from = g.second + 1;
  }
  if (from <= part_hi) {
    const Block b = vertical ? rect(at, from, at + 1, part_hi) : rect(from, at, part_hi, at + 1);
    add_block(p, prob, b, "wall" + std::to_string(*wall_blocks));
    *wall_blocks += 1;
  }
}

// The vertical wall splits the array into left and right; the horizontal one, in two parts on
// either side of the vertical wall, splits each half again. Regions: 0 lower left (or left),
// 1 lower right (or right), 2 upper left, 3 upper right.
void build_walls(Planner* p, const GenOptions& o, Subproblem* prob) {
  const int cx = p->width / 2 - 1;
  const int cy = p->height / 2 - 1;
  int wall_blocks = 0;
  if (o.walls == 0) {
    p->regions.push_back(rect(0, 0, p->width - 1, p->height - 1));
    return;
  }
  if (o.walls == 1) {
    p->regions.push_back(rect(0, 0, cx - 1, p->height - 1));
    p->regions.push_back(rect(cx + 2, 0, p->width - 1, p->height - 1));
    build_wall(p, prob, true, cx, 0, cy + 1, cy + 1, 0, 1, &wall_blocks);
    build_wall(p, prob, true, cx, cy + 2, p->height - 1, p->height - 1, 0, 1, &wall_blocks);
    return;
  }
  p->regions.push_back(rect(0, 0, cx - 1, cy - 1));
  p->regions.push_back(rect(cx + 2, 0, p->width - 1, cy - 1));
  p->regions.push_back(rect(0, cy + 2, cx - 1, p->height - 1));
  p->regions.push_back(rect(cx + 2, cy + 2, p->width - 1, p->height - 1));
  // The lower part of the vertical wall also covers the crossing of the two walls.
  build_wall(p, prob, true, cx, 0, cy + 1, cy - 1, 0, 1, &wall_blocks);
  build_wall(p, prob, true, cx, cy + 2, p->height - 1, p->height - 1, 2, 3, &wall_blocks);
  build_wall(p, prob, false, cy, 0, cx - 1, cx - 1, 0, 2, &wall_blocks);
  build_wall(p, prob, false, cy, cx + 2, p->width - 1, p->width - 1, 1, 3, &wall_blocks);
}

// Draws o.min_blocks to o.max_blocks small blocks off the reservoir, each kept where every cell
// within margin of it passes cell_ok; a block that does not is drawn again, up to a bound.
template <typename CellOk>
void draw_blocks(Planner* p, const GenOptions& o, Subproblem* prob, int margin, CellOk cell_ok) {
  const int count = uniform(p->r, o.min_blocks, o.max_blocks);
  const int max_w = std::max(1, p->width / 8);
  const int max_h = std::max(1, p->height / 8);
  int placed = 0;
  for (int tries = 0; placed < count && tries < 100 * (count + 1); ++tries) {
    const int w = uniform(p->r, 1, max_w);
    const int h = uniform(p->r, 1, max_h);
    const Point ll(uniform(p->r, 0, p->width - w), uniform(p->r, 0, p->height - h));
    const Block b = rect(ll.x, ll.y, ll.x + w - 1, ll.y + h - 1);
    bool ok = !pt_in_rect(b, p->wat);
    const int x_end = std::min(b.ur.x + margin, p->width - 1);
    const int y_end = std::min(b.ur.y + margin, p->height - 1);
    for (int x = std::max(b.ll.x - margin, 0); ok && x <= x_end; ++x) {
      for (int y = std::max(b.ll.y - margin, 0); ok && y <= y_end; ++y) ok = cell_ok(Point(x, y));
    }
    if (!ok) continue;
    add_block(p, prob, b, "block" + std::to_string(placed));
    ++placed;
  }
}

// Small blocks in the open, kept off the reservoir and out of the gaps' way.
void place_blocks(Planner* p, const GenOptions& o, Subproblem* prob) {
  draw_blocks(p, o, prob, 3, [p](Point c) { return !p->gap(c) && !(c == p->wat); });
}

bool far_from_all(const Point& c, const std::vector<Point>& cells, int spacing) {
  for (const Point& q : cells) {
    if (chebyshev(c, q) < spacing) return false;
  }
  return true;
}

bool near_gap(const Planner& p, const Point& c, int reach) {
  for (int x = std::max(c.x - reach, 0); x <= std::min(c.x + reach, p.width - 1); ++x) {
    for (int y = std::max(c.y - reach, 0); y <= std::min(c.y + reach, p.height - 1); ++y) {
      if (p.gap(Point(x, y))) return true;
    }
  }
  return false;
}

// A free cell of area, away from the reservoir, the gaps and the given cells.
bool draw_cell(Planner* p, const Block& area, const std::vector<Point>& away, Point* out) {
  for (int tries = 0; tries < PLACE_TRIES; ++tries) {
    const Point c(uniform(p->r, area.ll.x, area.ur.x), uniform(p->r, area.ll.y, area.ur.y));
    if (p->blocked[c.x][c.y] || near_gap(*p, c, GAP_CLEARANCE)) continue;
    if (p->wat_on_array && chebyshev(c, p->wat) < SPACING) continue;
    if (!far_from_all(c, away, SPACING)) continue;
    *out = c;
    return true;
  }
  return false;
}

Block around(const Block& area, const Point& c, int reach) {
  Block b = area;
  b.ll = Point(std::max(area.ll.x, c.x - reach), std::max(area.ll.y, c.y - reach));
  b.ur = Point(std::min(area.ur.x, c.x + reach), std::min(area.ur.y, c.y + reach));
  return b;
}

// A cell within reach of c in the region 'to' if there is room, else in c's own region.
bool draw_near(Planner* p, int to, int own, const Point& c, int reach,
               const std::vector<Point>& away, Point* out) {
  const Block there = around(p->regions[to], c, reach);
  if (there.ll.x <= there.ur.x && there.ll.y <= there.ur.y && draw_cell(p, there, away, out)) {
    return true;
  }
  const Block here = around(p->regions[own], c, reach);
  return here.ll.x <= here.ur.x && here.ll.y <= here.ur.y && draw_cell(p, here, away, out);
}

int region_of(const Planner& p, const Point& c) {
  for (int k = 0; k < static_cast<int>(p.regions.size()); ++k) {
    if (pt_in_rect(p.regions[k], c)) return k;
  }
  return 0;
}

// Another region than from, the one across both walls more often than not.
int other_region(Planner* p, int from) {
  const int n = static_cast<int>(p->regions.size());
  if (n == 1) return 0;
  if (n == 4 && chance(p->r, 0.5)) return 3 - from;
  int to = uniform(p->r, 0, n - 2);
  return to >= from ? to + 1 : to;
}

// The cells beside and two cells from the goal in one straight line, both open, the one where
// the merger waits as far from the other goals as goals are from each other.
bool approach_cells(Planner* p, const Droplet& d, const std::vector<Point>& goals, Point* approach,
                    Point* side) {
  const int start = uniform(p->r, 0, 3);
  for (int k = 0; k < 4; ++k) {
    const int dir = (start + k) % 4;
    const Point s(d.goal.x + DX[dir], d.goal.y + DY[dir]);
    const Point a(d.goal.x + 2 * DX[dir], d.goal.y + 2 * DY[dir]);
    if (!p->on_array(s) || !p->on_array(a)) continue;
    if (p->blocked[s.x][s.y] || p->blocked[a.x][a.y] || p->gap(s) || p->gap(a)) continue;
    if (s == p->wat || a == p->wat) continue;
    if (p->wat_on_array && chebyshev(a, p->wat) < SPACING) continue;
    bool apart = true;
    for (const Point& g : goals) apart = apart && (g == d.goal || chebyshev(a, g) >= SPACING);
    if (!apart) continue;
    *approach = a;
    *side = s;
    return true;
  }
  return false;
}

// Draws every net's droplets: sources, goals, staging cells and release steps.
bool place_droplets(Planner* p, const GenOptions& o, int num_nets) {
  std::vector<Point> sources;
  std::vector<Point> goals;  // goals and staging cells
  for (int k = 0; k < num_nets; ++k) {
    const bool three = chance(p->r, o.three_pin_fraction);
    const bool to_waste = !three && p->wat_on_array && chance(p->r, o.waste_fraction);
    const bool late = !three && chance(p->r, o.late_fraction);
    Droplet first;
    first.net = k;
    int from = uniform(p->r, 0, static_cast<int>(p->regions.size()) - 1);
    Point mouth(-1, -1);
    if (late && !to_waste && !p->mouths[from].empty()) {
      // A short net that parks late in front of a gap, which the others cross before.
      const std::vector<Point>& mouths = p->mouths[from];
      const Point m = mouths[uniform(p->r, 0, static_cast<int>(mouths.size()) - 1)];
      if (!p->blocked[m.x][m.y] && !p->gap(m) && far_from_all(m, goals, SPACING) &&
          (!p->wat_on_array || chebyshev(m, p->wat) >= SPACING)) {
        mouth = m;
      }
    }
    Block source_area = p->regions[from];
    if (mouth.x >= 0) {
      source_area.ll = Point(std::max(source_area.ll.x, mouth.x - LOCAL_REACH),
                             std::max(source_area.ll.y, mouth.y - LOCAL_REACH));
      source_area.ur = Point(std::min(source_area.ur.x, mouth.x + LOCAL_REACH),
                             std::min(source_area.ur.y, mouth.y + LOCAL_REACH));
    }
    if (!draw_cell(p, source_area, sources, &first.source)) return false;
    sources.push_back(first.source);
    first.staging = first.source;
    const int to = to_waste ? region_of(*p, p->wat) : three ? from : other_region(p, from);
    if (to_waste) {
      first.goal = p->wat;
      first.to_waste = true;
    } else {
      const bool placed = mouth.x >= 0;
      if (placed) first.goal = mouth;
      // A three-pin net's first droplet parks early not far from its source; the second one
      // comes from farther.
      const int reach = three ? LOCAL_REACH : p->journey;
      if (!placed && !draw_near(p, to, from, first.source, reach, goals, &first.goal)) {
        return false;
      }
      goals.push_back(first.goal);
      if (late) first.release = uniform(p->r, p->T / 2, p->T * 3 / 4);
    }
    const int index = static_cast<int>(p->droplets.size());
    p->droplets.push_back(first);
    if (!three) continue;
    Droplet second;
    second.net = k;
    second.subnet = 1;
    second.merger = true;
    second.goal = first.goal;
    second.partner = index;
    if (!approach_cells(p, second, goals, &second.approach, &second.side)) continue;
    goals.push_back(second.approach);
    // The first droplet is the one searched first: its source is not farther from the goal.
    bool placed = false;
    for (int tries = 0; tries < 8 && !placed; ++tries) {
      placed = draw_near(p, from, from, first.goal, LOCAL_REACH, sources, &second.source) &&
               manhattan(second.source, second.goal) >= manhattan(first.source, first.goal) &&
               second.source != second.goal;
    }
    if (!placed) continue;
    sources.push_back(second.source);
    if (!draw_cell(p, p->regions[region_of(*p, first.goal)], goals, &second.staging)) {
      second.staging = second.source;
    } else {
      goals.push_back(second.staging);
    }
    second.release = uniform(p->r, p->T / 5, p->T / 2);
    p->droplets[index].partner = index + 1;
    p->droplets.push_back(second);
  }
  return true;
}

// The line values of step t of the finished plan, from the droplets that are on the array.
bool step_values(Planner* p, int t, ReportStep* step) {
  clear_step(p);
  for (const Droplet& d : p->droplets) {
    if (t >= static_cast<int>(d.path.size())) continue;
    const Point& from = d.path[t - 1];
    const Point& to = d.path[t];
    add_near(p, from, 1);
    add_near(p, to, 1);
    if (from != to) {
      p->target[to.x][to.y] = true;
      p->row_moves[to.y] += 1;
      p->col_moves[to.x] += 1;
    }
  }
  std::vector<COLOR> values;
  if (!lines_satisfiable(*p, &values)) return false;
  step->t = t;
  for (int y = 0; y < p->height; ++y) {
    if (values[y] != G) step->rows.push_back({y, values[y]});
  }
  for (int x = 0; x < p->width; ++x) {
    if (values[p->height + x] != G) step->cols.push_back({x, values[p->height + x]});
  }
  for (int y = 0; y < p->height; ++y) {
    for (int x = 0; x < p->width; ++x) {
      const COLOR row = values[y];
      const COLOR col = values[p->height + x];
      if (row != G && col != G && row != col) step->act.push_back(Point(x, y));
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Platoons around a central block.
//
// In the layout's own frame (turned or mirrored onto the array as drawn) there are four corner
// platoons: A lower left, B upper right, C upper left, D lower right. A and C go right along the
// bottom and the top band, then up and down the right band; D and B go left, then up and down
// the left band. Each band is shared by two platoons going opposite ways: A and D on rows two
// apart, C and B likewise, and in the side bands A and C, D and B on columns two apart. The
// columns of A and D (of C and B) differ by an odd number, and so do the rows of A and C (D and
// B) in the side bands: two platoons that pass each other then never drive the same line, and
// almost every step moves every platoon.

const int PLATOON_SPACING = 4;  // between the droplets of a platoon, both ways
const int PLATOON_LANE = 2;     // between the lattices of two platoons that share a band
const int PLATOON_MARGIN = 1;   // free rows and columns between the bands and the block

enum Corner { LOWER_LEFT, UPPER_RIGHT, UPPER_LEFT, LOWER_RIGHT };

// Turns or mirrors the layout's frame onto the array: bit 0 exchanges x and y, bit 1 mirrors
// x, bit 2 mirrors y (the mirrors in the frame, before the exchange).
struct Frame {
  int transform = 0;
  int width = 0;  // of the frame
  int height = 0;

  Point cell(const Point& c) const {
    const int u = (transform & 2) != 0 ? width - 1 - c.x : c.x;
    const int v = (transform & 4) != 0 ? height - 1 - c.y : c.y;
    return (transform & 1) != 0 ? Point(v, u) : Point(u, v);
  }
  Leg leg(int dx, int dy, int steps) const {
    const int u = (transform & 2) != 0 ? -dx : dx;
    const int v = (transform & 4) != 0 ? -dy : dy;
    Leg l;
    l.dx = (transform & 1) != 0 ? v : u;
    l.dy = (transform & 1) != 0 ? u : v;
    l.steps = steps;
    return l;
  }
};

// The sides of a platoon's lattice: columns along its first leg, rows across it.
struct Lattice {
  int columns = 0;
  int rows = 0;
};

int band_of(int count) {
  return PLATOON_SPACING * (count - 1) + PLATOON_LANE + 1;
}

// The most droplets on a side of a lattice whose two bands and the block (one cell at least)
// fit in side cells of the array.
int lattice_side(int side) {
  int n = 0;
  while (2 * band_of(n + 1) + 2 * PLATOON_MARGIN + 1 <= side) ++n;
  return n;
}

// The lattice slot of each net of a platoon, column by column: a two-pin net takes the next
// slot, a three-pin net two slots of one column (the first its merger's, the one behind along
// the second leg), and a three-pin net that does not fit in what is left of a column starts the
// next. Returns the columns used.
int fill_slots(const std::vector<bool>& three, int rows, std::vector<int>* slots) {
  int slot = 0;
  if (slots != nullptr) slots->clear();
  for (bool t : three) {
    if (t && slot % rows == rows - 1) ++slot;
    if (slots != nullptr) slots->push_back(slot);
    slot += t ? 2 : 1;
  }
  return (slot + rows - 1) / rows;
}

// The smallest number of rows, two at least when a platoon has four droplets or a three-pin
// net, with which every platoon's lattice fits a frame of width x height. False when none does.
bool lattice_for(const std::vector<std::vector<bool>>& kinds, int width, int height, Lattice* l) {
  const int most = lattice_side(width);
  const int most_rows = lattice_side(height);
  int least_rows = 1;
  for (const std::vector<bool>& three : kinds) {
    int droplets = 0;
    for (bool t : three) {
      droplets += t ? 2 : 1;
      if (t) least_rows = 2;
    }
    if (droplets >= 4) least_rows = 2;
  }
  for (int rows = least_rows; rows <= most_rows; ++rows) {
    int columns = 1;
    for (const std::vector<bool>& three : kinds) {
      columns = std::max(columns, fill_slots(three, rows, nullptr));
    }
    if (columns <= most) {
      *l = Lattice{columns, rows};
      return true;
    }
  }
  return false;
}

// The droplets of one platoon, its nets numbered from first_net on: the slot (i, j) lies at
// origin + (column_step * i, row_step * j) of the frame. A three-pin net's first droplet, the
// one nearer the goal, comes first and its merger, one slot back across the first leg, after it.
void add_platoon(Planner* p, const Frame& f, Point origin, int column_step, int row_step,
                 const Lattice& l, const std::vector<bool>& three, int first_net,
                 const std::vector<Leg>& legs, int leg_count) {
  Platoon pl;
  pl.legs.assign(legs.begin(), legs.begin() + leg_count);
  std::vector<int> slots;
  fill_slots(three, l.rows, &slots);
  const auto cell = [&](int slot) {
    const int i = slot / l.rows;
    const int j = slot % l.rows;
    return f.cell(Point(origin.x + column_step * i, origin.y + row_step * j));
  };
  for (size_t k = 0; k < three.size(); ++k) {
    Droplet d;
    d.net = first_net + static_cast<int>(k);
    d.marching = true;
    d.source = cell(three[k] ? slots[k] + 1 : slots[k]);
    d.staging = d.source;
    d.goal = d.source;
    const int index = static_cast<int>(p->droplets.size());
    pl.members.push_back(index);
    p->droplets.push_back(d);
    if (!three[k]) continue;
    Droplet merger = d;
    merger.subnet = 1;
    merger.merger = true;
    merger.partner = index;
    merger.source = cell(slots[k]);
    merger.staging = merger.source;
    p->droplets[index].partner = index + 1;
    pl.members.push_back(index + 1);
    p->droplets.push_back(merger);
  }
  p->platoons.push_back(pl);
}

// The block in the middle and the platoons of o.platoons corners, drawn, with num_nets nets
// in all, numbered in a drawn order. False when the lattices do not fit the array.
bool build_platoons(Planner* p, const GenOptions& o, int num_nets, Subproblem* prob) {
  const int count = o.platoons;
  std::vector<std::vector<bool>> kinds(count);
  for (int k = 0; k < count; ++k) {
    const int nets = num_nets / count + (k < num_nets % count ? 1 : 0);
    for (int n = 0; n < nets; ++n) kinds[k].push_back(chance(p->r, o.three_pin_fraction));
  }
  // The turns and mirrors that fit, one of them drawn.
  std::vector<int> fitting;
  for (int transform = 0; transform < 8; ++transform) {
    const bool exchanged = (transform & 1) != 0;
    Lattice l;
    if (lattice_for(kinds, exchanged ? p->height : p->width, exchanged ? p->width : p->height,
                    &l)) {
      fitting.push_back(transform);
    }
  }
  if (fitting.empty()) return false;
  Frame f;
  f.transform = fitting[uniform(p->r, 0, static_cast<int>(fitting.size()) - 1)];
  const bool exchanged = (f.transform & 1) != 0;
  f.width = exchanged ? p->height : p->width;
  f.height = exchanged ? p->width : p->height;
  Lattice l;
  lattice_for(kinds, f.width, f.height, &l);
  const int W = f.width;
  const int H = f.height;
  const int side_band = band_of(l.columns);
  const int end_band = band_of(l.rows);
  // A's columns start at 0 and D's at d0, an odd number apart, d0 as far right as fits; the
  // top rows of C and B an odd number above the bottom rows of A and D.
  const int d0 = (W - side_band) % 2 == 1 ? W - side_band : W - side_band - 1;
  const int top = H % 2 == 0 ? H - 1 : H - 2;
  const int across = d0;
  const int up = top - PLATOON_SPACING * (l.rows - 1);
  const Block centre = rect(side_band + PLATOON_MARGIN, end_band + PLATOON_MARGIN,
                            d0 - 1 - PLATOON_MARGIN, top - end_band - PLATOON_MARGIN);
  const Point a = f.cell(centre.ll);
  const Point b = f.cell(centre.ur);
  add_block(p, prob, rect(a.x, a.y, b.x, b.y), "centre");

  int corners[4] = {LOWER_LEFT, UPPER_RIGHT, UPPER_LEFT, LOWER_RIGHT};
  for (int k = 3; k > 0; --k) std::swap(corners[k], corners[uniform(p->r, 0, k)]);
  int first_net = 0;
  const int s = PLATOON_SPACING;
  for (int k = 0; k < count; ++k) {
    const std::vector<bool>& three = kinds[k];
    switch (corners[k]) {
      case LOWER_LEFT:
        add_platoon(p, f, Point(0, 0), s, s, l, three, first_net,
                    {f.leg(1, 0, across), f.leg(0, 1, up)}, o.platoon_legs);
        break;
      case UPPER_LEFT:
        add_platoon(p, f, Point(PLATOON_LANE, top), s, -s, l, three, first_net,
                    {f.leg(1, 0, across), f.leg(0, -1, up)}, o.platoon_legs);
        break;
      case LOWER_RIGHT:
        add_platoon(p, f, Point(d0, PLATOON_LANE), s, s, l, three, first_net,
                    {f.leg(-1, 0, across), f.leg(0, 1, up - PLATOON_LANE)}, o.platoon_legs);
        break;
      default:
        add_platoon(p, f, Point(d0 + PLATOON_LANE, top - PLATOON_LANE), s, -s, l, three, first_net,
                    {f.leg(-1, 0, across), f.leg(0, -1, up - PLATOON_LANE)}, o.platoon_legs);
        break;
    }
    first_net += static_cast<int>(three.size());
  }
  // Nets in a drawn order, so that their numbers say nothing of the platoons; the droplets of
  // one net stay next to each other.
  std::vector<int> numbers(num_nets);
  for (int k = 0; k < num_nets; ++k) numbers[k] = k;
  for (int k = num_nets; k > 1; --k) std::swap(numbers[k - 1], numbers[uniform(p->r, 0, k - 1)]);
  for (Droplet& d : p->droplets) d.net = numbers[d.net];
  return true;
}

// Blocks drawn after the plan, on cells that no droplet enters, so that the plan stays a
// solution; they close the lanes that the plan leaves free.
void place_blocks_off_paths(Planner* p, const GenOptions& o, Subproblem* prob) {
  std::vector<bool> used(p->width * p->height, false);
  for (const Droplet& d : p->droplets) {
    for (const Point& c : d.path) used[index_of(*p, c)] = true;
  }
  draw_blocks(p, o, prob, 0,
              [p, &used](Point c) { return !used[index_of(*p, c)] && !p->blocked[c.x][c.y]; });
}

}  // namespace

bool plant_subproblem(GenRandom* r, const GenOptions& o, const Chip& chip, int id, Subproblem* prob,
                      ReportSubproblem* plan, std::string* error) {
  const int num_nets = uniform(r, o.min_nets, o.max_nets);
  const int tries = 50;
  for (int attempt = 0; attempt < tries; ++attempt) {
    std::unique_ptr<Planner> p(new Planner());
    p->r = r;
    p->width = chip.width;
    p->height = chip.height;
    p->T = chip.time_constraint;
    p->wat = chip.wat;
    p->wat_on_array = p->on_array(chip.wat);
    p->journey = std::max(chip.width, chip.height);
    *prob = Subproblem();
    if (o.platoons > 0) {
      // The three-pin nets are drawn again too: fewer of them may fit.
      if (!build_platoons(p.get(), o, num_nets, prob)) continue;
    } else {
      build_walls(p.get(), o, prob);
      place_blocks(p.get(), o, prob);
      if (!place_droplets(p.get(), o, num_nets)) continue;
    }

    for (Droplet& d : p->droplets) {
      d.pos = d.source;
      d.path.assign(1, d.source);
    }
    for (int t = 1; t <= p->T; ++t) {
      if (p->platoons.empty()) {
        plan_step(p.get(), t);
      } else {
        plan_platoon_step(p.get(), t);
      }
    }
    if (o.platoons > 0) {
      // The reservoir in a platoon's way ends its leg early, and the platoons that share the
      // next band no longer pass each other: such a layout is drawn again.
      bool cut = false;
      for (const Platoon& pl : p->platoons) cut = cut || pl.cut;
      if (cut) continue;
      place_blocks_off_paths(p.get(), o, prob);
    }

    // A merger that has not joined its partner never came near it: leaving it out keeps the
    // plan within the rules, and its net becomes a two-pin net.
    std::vector<Droplet> kept;
    for (const Droplet& d : p->droplets) {
      if (d.merger && d.phase != 2) continue;
      kept.push_back(d);
    }
    p->droplets = kept;
    for (int k = 0; k < static_cast<int>(p->droplets.size()); ++k) {
      Droplet& d = p->droplets[k];
      d.partner = -1;
      if (k > 0 && p->droplets[k - 1].net == d.net) {
        d.partner = k - 1;
        p->droplets[k - 1].partner = k;
      }
      if (d.to_waste && !d.gone) d.to_waste = false;
    }

    *plan = ReportSubproblem();
    plan->id = id;
    plan->solved = true;
    plan->time_bound = p->T;
    prob->num_nets = num_nets;
    plan->paths.assign(num_nets, {});
    for (int k = 0; k < static_cast<int>(p->droplets.size()); ++k) {
      const Droplet& d = p->droplets[k];
      Net& net = prob->nets[d.net];
      plan->paths[d.net].push_back(d.path);
      net.pins[d.subnet].pt = d.source;
      set_name(net.pins[d.subnet].name,
               "net" + std::to_string(d.net) + "_src" + std::to_string(d.subnet));
      const bool three = d.partner >= 0;
      net.num_pins = three ? 3 : 2;
      set_name(net.name, "net" + std::to_string(d.net));
      Pin& target = net.pins[three ? 2 : 1];
      target.pt = d.path.back();
      set_name(target.name, "net" + std::to_string(d.net) + "_dst");
    }
    bool lines_ok = true;
    for (int t = 1; t <= p->T && lines_ok; ++t) {
      plan->steps.push_back(ReportStep());
      lines_ok = step_values(p.get(), t, &plan->steps.back());
    }
    if (!lines_ok) {
      *error = "internal error: the plan of subproblem " + std::to_string(id) +
               " has a step without line values";
      return false;
    }
    return true;
  }
  char msg[200];
  if (o.platoons > 0) {
    snprintf(msg, sizeof(msg),
             "cannot place %d net%s in %d platoon%s on a %dx%d array (subproblem %d); use fewer "
             "nets or three-pin nets, more platoons or a larger array",
             num_nets, num_nets == 1 ? "" : "s", o.platoons, o.platoons == 1 ? "" : "s", chip.width,
             chip.height, id);
  } else {
    snprintf(msg, sizeof(msg),
             "cannot place the droplets of %d net%s on a %dx%d array (subproblem %d); use fewer "
             "nets, fewer blocks or a larger array",
             num_nets, num_nets == 1 ? "" : "s", chip.width, chip.height, id);
  }
  *error = msg;
  return false;
}

std::string plans_to_report(const std::vector<ReportSubproblem>& plans) {
  std::ostringstream os;
  for (const ReportSubproblem& plan : plans) {
    write_solving(os, plan.id);
    std::vector<int> order(plan.paths.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    write_net_order(os, order.data(), static_cast<int>(order.size()));
    write_solved(os, plan.id);
    for (size_t k = 0; k < plan.paths.size(); ++k) {
      for (const std::vector<Point>& path : plan.paths[k]) {
        write_net_header(os, static_cast<int>(k), plan.time_bound);
        for (size_t t = 0; t < path.size(); ++t) {
          write_path_entry(os, static_cast<int>(t), path[t]);
        }
      }
    }
    for (const ReportStep& step : plan.steps) {
      write_step(os, step.t);
      write_line_values(os, HLINE, step.rows);
      write_line_values(os, VLINE, step.cols);
      write_actuated(os, step.act);
    }
  }
  return os.str();
}
