// Every check below relaxes the rules, never tightens them: it looks at a few droplets and lets
// everything else do whatever suits them best, so a contradiction among the few is one of the
// whole subproblem. Where a rule has an exception that the analysis cannot rule out (a
// three-pin partner that excuses an electrode, a droplet that may move onto one), the
// constraint is dropped.
#include "feasibility.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <numeric>

namespace {

// ---------------------------------------------------------------------------------------------
// Cells, droplets and the cells each droplet can stand on at each step.

struct Droplet {
  int net = 0;
  int subnet = 0;
  bool three_pin = false;
  int partner = -1;  // index of the other droplet of a three-pin net
  Point source;
  Point target;
  bool waste = false;            // bound for the reservoir, where it leaves the array
  std::vector<char> allowed;     // cells it may stand on at steps >= 1
  std::vector<int> from_source;  // fewest moves from the source, -1 unreachable
  std::vector<int> to_target;    // fewest moves to the target, -1 unreachable
  int length = -1;               // from_source at the target
  std::vector<int> path;         // one shortest way, path[0] the source cell
  bool hopeless = false;         // unable to reach its target on its own (proved already)
};

struct Analysis {
  const Chip* chip = nullptr;
  const Subproblem* prob = nullptr;
  FeasibilityOptions options;
  int W = 0;
  int H = 0;
  int N = 0;  // cells; N also names the state "gone" of a drained droplet
  int T = 0;
  int wat = -1;            // cell of the reservoir, -1 off the array
  std::vector<char> free;  // not blocked
  std::vector<Droplet> droplets;
  FeasibilityResult result;

  int cell(const Point& p) const { return p.y * W + p.x; }
  Point point(int c) const { return Point(c % W, c / W); }
  bool on_array(const Point& p) const { return 0 <= p.x && p.x < W && 0 <= p.y && p.y < H; }
};

std::string cell_text(const Point& p) {
  return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

std::string droplet_name(const Droplet& d) {
  std::string name = "net " + std::to_string(d.net);
  if (d.three_pin) name += " droplet " + std::to_string(d.subnet);
  return name;
}

// Up to four side neighbours of c on the array.
int neighbours(const Analysis& a, int c, int out[4]) {
  const int x = c % a.W;
  const int y = c / a.W;
  int n = 0;
  if (x > 0) out[n++] = c - 1;
  if (x + 1 < a.W) out[n++] = c + 1;
  if (y > 0) out[n++] = c - a.W;
  if (y + 1 < a.H) out[n++] = c + a.W;
  return n;
}

int chebyshev_cells(const Analysis& a, int c, int d) {
  return chebyshev(a.point(c), a.point(d));
}

// Fewest moves from start over the cells of ok (start itself need not be ok: a droplet may
// leave a blocked source); parent[] receives the way back when given.
std::vector<int> distances(const Analysis& a, int start, const std::vector<char>& ok,
                           std::vector<int>* parent = nullptr) {
  std::vector<int> dist(a.N, -1);
  if (parent != nullptr) parent->assign(a.N, -1);
  std::deque<int> queue;
  dist[start] = 0;
  queue.push_back(start);
  int nb[4];
  while (!queue.empty()) {
    const int c = queue.front();
    queue.pop_front();
    const int n = neighbours(a, c, nb);
    for (int i = 0; i < n; ++i) {
      const int d = nb[i];
      if (dist[d] >= 0 || !ok[d]) continue;
      dist[d] = dist[c] + 1;
      if (parent != nullptr) (*parent)[d] = c;
      queue.push_back(d);
    }
  }
  return dist;
}

// The cells of the way from start to goal through parent[], start first; empty when none.
std::vector<int> way(int start, int goal, const std::vector<int>& parent) {
  std::vector<int> path;
  for (int c = goal; c >= 0; c = c == start ? -1 : parent[c]) path.push_back(c);
  if (path.back() != start) return {};
  std::reverse(path.begin(), path.end());
  return path;
}

// Whether droplet d can stand on cell c at step t, as far as its own way allows: it must have
// reached c by t and still reach its target by T.
bool in_tube(const Analysis& a, const Droplet& d, int c, int t) {
  if (t == 0) return c == a.cell(d.source);
  if (!d.allowed[c]) return false;
  const int from = d.from_source[c];
  const int to = d.to_target[c];
  return from >= 0 && to >= 0 && from <= t && to <= a.T - t;
}

// Whether d is surely still on the array at step t (a droplet bound for the reservoir may have
// drained from its shortest length on).
bool surely_present(const Droplet& d, int t) {
  return !d.waste || t <= d.length;
}

void add_proof(Analysis* a, ProofKind kind, int step, std::vector<int> nets,
               std::vector<Point> cells, const std::string& text) {
  Proof p;
  p.kind = kind;
  p.step = step;
  p.nets = std::move(nets);
  p.cells = std::move(cells);
  p.text = std::string(proof_kind_name(kind)) + ": " + text;
  a->result.proofs.push_back(p);
}

void collect_droplets(Analysis* a) {
  for (int i = 0; i < a->prob->num_nets; ++i) {
    const Net& net = a->prob->nets[i];
    const bool three = net.num_pins != 2;
    const int first = static_cast<int>(a->droplets.size());
    for (int j = 0; j < (three ? 2 : 1); ++j) {
      Droplet d;
      d.net = i;
      d.subnet = j;
      d.three_pin = three;
      d.source = net.pins[j].pt;
      d.target = three ? net.pins[2].pt : net.pins[1].pt;
      d.waste = a->wat >= 0 && a->cell(d.target) == a->wat;
      a->droplets.push_back(d);
    }
    if (three) {
      a->droplets[first].partner = first + 1;
      a->droplets[first + 1].partner = first;
    }
  }
  a->result.droplets = static_cast<int>(a->droplets.size());
}

// ---------------------------------------------------------------------------------------------
// Single droplets: a target on a block, no way round the blocks, a way longer than T.

std::string block_name_at(const Analysis& a, const Point& p) {
  for (int b = 0; b < a.prob->num_blocks; ++b) {
    if (pt_in_rect(a.prob->blocks[b], p)) return a.prob->blocks[b].name;
  }
  return "";
}

void check_single(Analysis* a, Droplet* d) {
  // A droplet bound elsewhere may not step onto the reservoir (it would fall in); one that
  // starts on it may stay, which is allowed here on every step (a relaxation).
  d->allowed = a->free;
  if (a->wat >= 0 && !d->waste && a->cell(d->source) != a->wat) d->allowed[a->wat] = 0;
  const int s = a->cell(d->source);
  const int g = a->cell(d->target);
  const std::string name = droplet_name(*d);
  if (!a->free[g] && a->T >= 1 && s != g) {
    add_proof(a, PROOF_TARGET_BLOCKED, -1, {d->net}, {d->target},
              name + " must end on " + cell_text(d->target) + ", which block '" +
                  block_name_at(*a, d->target) + "' covers");
    d->hopeless = true;
  } else if (!a->free[g] && a->T >= 1 && !d->waste) {
    add_proof(a, PROOF_TARGET_BLOCKED, -1, {d->net}, {d->target},
              name + " starts on its target " + cell_text(d->target) + ", which block '" +
                  block_name_at(*a, d->target) + "' covers, and cannot wait there to step T");
    d->hopeless = true;
  }
  std::vector<int> parent;
  d->from_source = distances(*a, s, d->allowed, &parent);
  d->to_target = distances(*a, g, d->allowed);
  if (!d->allowed[s]) {
    // A blocked source: the first move leaves it, and nothing comes back.
    int nb[4];
    const int n = neighbours(*a, s, nb);
    int best = -1;
    for (int i = 0; i < n; ++i) {
      const int v = d->to_target[nb[i]];
      if (v >= 0 && (best < 0 || v + 1 < best)) best = v + 1;
    }
    d->to_target[s] = s == g ? 0 : best;
  }
  d->length = d->from_source[g];
  if (d->hopeless) return;
  if (d->length < 0) {
    add_proof(a, PROOF_NO_WAY, -1, {d->net}, {d->source, d->target},
              name + " has no way from " + cell_text(d->source) + " to " + cell_text(d->target) +
                  " around the blocks" + (d->waste ? "" : " and the waste reservoir"));
    d->hopeless = true;
  } else if (d->length > a->T) {
    add_proof(a, PROOF_TOO_FAR, -1, {d->net}, {d->source, d->target},
              name + " needs " + std::to_string(d->length) + " moves from " + cell_text(d->source) +
                  " to " + cell_text(d->target) +
                  " around the blocks, more than T = " + std::to_string(a->T));
    d->hopeless = true;
  } else {
    d->path = way(s, g, parent);
    const int slack = a->T - d->length;
    if (a->result.least_slack < 0 || slack < a->result.least_slack) {
      a->result.least_slack = slack;
      a->result.least_slack_net = d->net;
      a->result.least_slack_subnet = d->three_pin ? d->subnet : -1;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Targets: every droplet not bound for the reservoir stands on its target at step T.

void check_targets(Analysis* a) {
  if (a->T < 1) return;
  const int n = static_cast<int>(a->droplets.size());
  for (int i = 0; i < n; ++i) {
    const Droplet& p = a->droplets[i];
    if (p.waste || p.subnet != 0) continue;  // one droplet per net names the target
    for (int j = i + 1; j < n; ++j) {
      const Droplet& q = a->droplets[j];
      if (q.waste || q.subnet != 0 || q.net == p.net) continue;
      if (chebyshev(p.target, q.target) > 1) continue;
      add_proof(a, PROOF_TARGETS_TOUCH, a->T, {p.net, q.net}, {p.target, q.target},
                "net " + std::to_string(p.net) + " and net " + std::to_string(q.net) +
                    " stand on their targets " + cell_text(p.target) + " and " +
                    cell_text(q.target) + " at step T = " + std::to_string(a->T) +
                    ", within one cell of each other");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Line values of one step. Moves drive the rows and columns of their targets with opposite
// values; a crossing of two driven lines that is no move's target and lies next to a droplet
// must carry equal values. Lines that no known move drives are left undriven: driving more
// lines only adds crossings, so a contradiction among these lines is one of every solution.

struct Parity {
  std::vector<int> up;
  std::vector<int> odd;  // parity to up
  explicit Parity(int n) : up(n), odd(n, 0) { std::iota(up.begin(), up.end(), 0); }
  int find(int v, int* parity) {
    int p = 0;
    while (up[v] != v) {
      p ^= odd[v];
      v = up[v];
    }
    *parity = p;
    return v;
  }
  // Joins u and v with the given parity (1: opposite values); false on a contradiction.
  bool join(int u, int v, int parity) {
    int pu, pv;
    const int ru = find(u, &pu);
    const int rv = find(v, &pv);
    if (ru == rv) return (pu ^ pv) == parity;
    up[ru] = rv;
    odd[ru] = pu ^ pv ^ parity;
    return true;
  }
};

struct Move {
  int droplet;
  int from;
  int to;
};

// A droplet whose cells at t - 1 and t are known, for the neighbourhood of the electrodes.
struct Standing {
  int droplet;
  int before;          // cell at t - 1, -1 unknown
  int now;             // cell at t, -1 unknown
  bool mover = false;  // one of the moves checked: its move is fixed
};

// Whether droplet o may move onto cell c at step t (so that an electrode there is a move's
// target and excused).
bool may_move_onto(const Analysis& a, const Droplet& o, int c, int before, int t) {
  return in_tube(a, o, c, t) && before != c;
}

// Whether the moves of one step leave line values that actuate every target and no electrode
// next to a droplet of standing. REQUIRES: moves of different droplets.
bool lines_fit(const Analysis& a, int t, const std::vector<Move>& moves,
               const std::vector<Standing>& standing) {
  if (moves.size() < 3) return true;  // two moves always fit: give their lines crossed values
  std::vector<char> row_driven(a.H, 0);
  std::vector<char> col_driven(a.W, 0);
  std::vector<char> target(a.N, 0);
  Parity lines(a.H + a.W);  // rows 0..H-1, columns H..H+W-1
  for (const Move& m : moves) {
    const Point p = a.point(m.to);
    row_driven[p.y] = 1;
    col_driven[p.x] = 1;
    target[m.to] = 1;
    if (!lines.join(p.y, a.H + p.x, 1)) return false;
  }
  // Known cells of each standing droplet, and the cells an electrode next to it would take.
  for (const Standing& s : standing) {
    const Droplet& d = a.droplets[s.droplet];
    const int cells[2] = {s.before, s.now};
    for (int k = 0; k < 2; ++k) {
      if (cells[k] < 0) continue;
      const Point c = a.point(cells[k]);
      for (int y = std::max(c.y - 1, 0); y <= std::min(c.y + 1, a.H - 1); ++y) {
        if (!row_driven[y]) continue;
        for (int x = std::max(c.x - 1, 0); x <= std::min(c.x + 1, a.W - 1); ++x) {
          if (!col_driven[x]) continue;
          const int e = y * a.W + x;
          if (target[e]) continue;
          if (!s.mover && may_move_onto(a, d, e, s.before, t)) continue;
          if (d.partner >= 0 && may_move_onto(a, a.droplets[d.partner], e, -1, t)) continue;
          if (!lines.join(y, a.H + x, 0)) return false;
        }
      }
    }
  }
  return true;
}

// Whether a three-pin droplet's partner may stand beside it at t (then the partner's lines are
// excused next to it, and its neighbourhood is left out).
bool partner_may_touch(const Analysis& a, const Droplet& d, int cell_now, int t) {
  if (d.partner < 0) return false;
  const Droplet& s = a.droplets[d.partner];
  if (cell_now < 0) return true;
  const Point p = a.point(cell_now);
  for (int y = std::max(p.y - 1, 0); y <= std::min(p.y + 1, a.H - 1); ++y) {
    for (int x = std::max(p.x - 1, 0); x <= std::min(p.x + 1, a.W - 1); ++x) {
      if (manhattan(Point(x, y), p) <= 1 && in_tube(a, s, y * a.W + x, t)) return true;
    }
  }
  return false;
}

struct KnownCells {
  std::vector<std::vector<int>> at;  // at[t][droplet]: only cell, -1 unknown
};

KnownCells known_cells(const Analysis& a) {
  KnownCells k;
  k.at.assign(a.T + 1, std::vector<int>(a.droplets.size(), -1));
  for (size_t i = 0; i < a.droplets.size(); ++i) {
    const Droplet& d = a.droplets[i];
    if (d.hopeless) continue;
    // Tube sizes per step from each cell's range of steps.
    std::vector<int> count(a.T + 2, 0);
    for (int c = 0; c < a.N; ++c) {
      if (!d.allowed[c] || d.from_source[c] < 0 || d.to_target[c] < 0) continue;
      const int lo = std::max(d.from_source[c], 1);
      const int hi = a.T - d.to_target[c];
      if (lo > hi) continue;
      count[lo] += 1;
      count[hi + 1] -= 1;
    }
    int running = 0;
    k.at[0][i] = a.cell(d.source);
    for (int t = 1; t <= a.T; ++t) {
      running += count[t];
      if (running != 1 || !surely_present(d, t)) continue;
      const int on_way = d.path[std::min<size_t>(t, d.path.size() - 1)];
      if (in_tube(a, d, on_way, t)) k.at[t][i] = on_way;
    }
  }
  return k;
}

std::vector<Standing> standing_at(const Analysis& a, const KnownCells& known, int t,
                                  const std::vector<char>& moving) {
  std::vector<Standing> out;
  for (size_t i = 0; i < a.droplets.size(); ++i) {
    const Droplet& d = a.droplets[i];
    if (moving[i] || d.hopeless || !surely_present(d, t)) continue;
    const int before = known.at[t - 1][i];
    const int now = known.at[t][i];
    if (before < 0 && now < 0) continue;
    if (partner_may_touch(a, d, now, t)) continue;
    out.push_back({static_cast<int>(i), before, now});
  }
  return out;
}

std::string moves_text(const Analysis& a, const std::vector<Move>& moves) {
  std::string s;
  for (size_t i = 0; i < moves.size(); ++i) {
    const Droplet& d = a.droplets[moves[i].droplet];
    s += (i == 0 ? "" : ", ") + droplet_name(d) + " " + cell_text(a.point(moves[i].from)) + "->" +
         cell_text(a.point(moves[i].to));
  }
  return s;
}

// Steps whose moves the time bound forces (droplets with one cell at t - 1 and another at t).
void check_forced_moves(Analysis* a, const KnownCells& known) {
  for (int t = 1; t <= a->T; ++t) {
    std::vector<Move> moves;
    std::vector<char> moving(a->droplets.size(), 0);
    for (size_t i = 0; i < a->droplets.size(); ++i) {
      const int before = known.at[t - 1][i];
      const int now = known.at[t][i];
      if (before >= 0 && now >= 0 && before != now) {
        moves.push_back({static_cast<int>(i), before, now});
        moving[i] = 1;
      }
    }
    if (moves.size() < 3) continue;
    a->result.forced_steps += 1;
    std::vector<Standing> standing = standing_at(*a, known, t, moving);
    for (const Move& m : moves) {
      const Droplet& d = a->droplets[m.droplet];
      if (!partner_may_touch(*a, d, m.to, t)) standing.push_back({m.droplet, m.from, m.to, true});
    }
    if (lines_fit(*a, t, moves, standing)) continue;
    std::vector<int> nets;
    std::vector<Point> cells;
    for (const Move& m : moves) {
      nets.push_back(a->droplets[m.droplet].net);
      cells.push_back(a->point(m.to));
    }
    add_proof(a, PROOF_FORCED_MOVES, t, nets, cells,
              "at step " + std::to_string(t) + " the time bound forces the moves " +
                  moves_text(*a, moves) +
                  ", and no line values actuate their targets without an electrode next to a "
                  "droplet");
  }
}

// Step 1: droplets whose sources lie within one cell of another net's source must all move
// away at once. Their moves are enumerated per group of such sources.
void check_start(Analysis* a, const KnownCells& known) {
  if (a->T < 1) return;
  const int n = static_cast<int>(a->droplets.size());
  std::vector<int> group(n, -1);
  int groups = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const Droplet& p = a->droplets[i];
      const Droplet& q = a->droplets[j];
      if (p.net == q.net || chebyshev(p.source, q.source) > 1) continue;
      if (group[i] < 0 && group[j] < 0) {
        group[i] = group[j] = groups++;
      } else if (group[i] < 0) {
        group[i] = group[j];
      } else if (group[j] < 0) {
        group[j] = group[i];
      } else if (group[i] != group[j]) {
        const int old = group[j];
        for (int k = 0; k < n; ++k) {
          if (group[k] == old) group[k] = group[i];
        }
      }
    }
  }
  for (int g = 0; g < groups; ++g) {
    std::vector<int> members;
    for (int i = 0; i < n; ++i) {
      if (group[i] == g) members.push_back(i);
    }
    if (members.empty()) continue;
    bool hopeless = false;
    for (int i : members) hopeless = hopeless || a->droplets[i].hopeless;
    if (hopeless) continue;
    if (static_cast<int>(members.size()) > a->options.max_start_group) {
      a->result.start_groups_skipped += 1;
      continue;
    }
    // Each member's step-1 cells: a move within its tube, a cell away from every other net's
    // source and from every other net's known step-1 cell.
    std::vector<std::vector<int>> options(members.size());
    for (size_t m = 0; m < members.size(); ++m) {
      const Droplet& d = a->droplets[members[m]];
      int nb[4];
      const int cnt = neighbours(*a, a->cell(d.source), nb);
      for (int k = 0; k < cnt; ++k) {
        const int c = nb[k];
        if (!in_tube(*a, d, c, 1)) continue;
        bool ok = true;
        for (int o = 0; o < n && ok; ++o) {
          const Droplet& other = a->droplets[o];
          if (other.net == d.net) continue;
          if (chebyshev(a->point(c), other.source) <= 1) ok = false;
          const int k1 = known.at[1][o];
          if (group[o] != g && k1 >= 0 && chebyshev_cells(*a, c, k1) <= 1) ok = false;
        }
        if (ok) options[m].push_back(c);
      }
    }
    // Enumerate the combinations: apart from each other, then the lines of the step.
    std::vector<int> choice(members.size(), 0);
    bool fluidic_ok = false;
    bool any_fits = false;
    bool empty = false;
    for (const std::vector<int>& o : options) empty = empty || o.empty();
    std::vector<char> moving(n, 0);
    for (int i : members) moving[i] = 1;
    for (size_t i = 0; i < a->droplets.size(); ++i) {
      const int before = known.at[0][i];
      const int now = known.at[1][i];
      if (!moving[i] && before >= 0 && now >= 0 && before != now) moving[i] = 2;
    }
    const std::vector<Standing> others = standing_at(*a, known, 1, moving);
    while (!empty && !any_fits) {
      bool apart = true;
      for (size_t p = 0; p < members.size() && apart; ++p) {
        for (size_t q = p + 1; q < members.size() && apart; ++q) {
          const Droplet& dp = a->droplets[members[p]];
          const Droplet& dq = a->droplets[members[q]];
          if (dp.net == dq.net) continue;
          apart = chebyshev_cells(*a, options[p][choice[p]], options[q][choice[q]]) >= 2;
        }
      }
      if (apart) {
        fluidic_ok = true;
        std::vector<Move> moves;
        std::vector<Standing> standing = others;
        for (size_t m = 0; m < members.size(); ++m) {
          moves.push_back(
              {members[m], a->cell(a->droplets[members[m]].source), options[m][choice[m]]});
        }
        for (size_t i = 0; i < a->droplets.size(); ++i) {
          if (moving[i] == 2)
            moves.push_back({static_cast<int>(i), known.at[0][i], known.at[1][i]});
        }
        for (const Move& mv : moves) {
          if (!partner_may_touch(*a, a->droplets[mv.droplet], mv.to, 1)) {
            standing.push_back({mv.droplet, mv.from, mv.to, true});
          }
        }
        any_fits = lines_fit(*a, 1, moves, standing);
      }
      size_t m = 0;
      while (m < members.size() && ++choice[m] == static_cast<int>(options[m].size())) {
        choice[m++] = 0;
      }
      if (m == members.size()) break;
    }
    if (any_fits) continue;
    std::vector<int> nets;
    std::vector<Point> cells;
    std::string sources;
    for (size_t m = 0; m < members.size(); ++m) {
      const Droplet& d = a->droplets[members[m]];
      nets.push_back(d.net);
      cells.push_back(d.source);
      sources += (m == 0                    ? ""
                  : m + 1 == members.size() ? " and "
                                            : ", ") +
                 droplet_name(d) + " on " + cell_text(d.source);
    }
    const std::string why =
        !fluidic_ok ? "no choice of moves takes them a cell apart from each other and from the "
                      "other sources"
                    : "every choice of moves that keeps them apart needs line values that "
                      "actuate an electrode next to a droplet";
    add_proof(a, PROOF_START, 1, nets, cells,
              sources +
                  " start within one cell of another net, so each must move away at "
                  "step 1, and " +
                  why);
  }
}

// ---------------------------------------------------------------------------------------------
// Pairs: two droplets of different nets alone, every other droplet taken off the array. With
// two droplets the lines always fit (their rows and columns can be given crossed values), so
// only the spacing rule and each droplet's own way remain. States are (cell of A, cell of B)
// per step, B's cells a bit set; cell N stands for a drained droplet.

struct Bits {
  std::vector<uint64_t> w;
  Bits() = default;
  explicit Bits(int words) : w(words, 0) {}
  void set(int i) { w[i >> 6] |= uint64_t(1) << (i & 63); }
  void reset(int i) { w[i >> 6] &= ~(uint64_t(1) << (i & 63)); }
  bool test(int i) const { return (w[i >> 6] >> (i & 63)) & 1; }
  bool none() const {
    for (uint64_t x : w) {
      if (x != 0) return false;
    }
    return true;
  }
};

struct PairTables {
  int words = 0;
  std::vector<Bits> apart;  // apart[c]: cells two or more from c, and "gone"; apart[N]: all
  Bits not_left;            // cells with a left neighbour (x > 0)
  Bits not_right;           // cells with a right neighbour
  Bits cells;               // every cell, without "gone"
};

PairTables pair_tables(const Analysis& a) {
  PairTables p;
  p.words = (a.N + 1 + 63) / 64;
  p.apart.assign(a.N + 1, Bits(p.words));
  p.cells = Bits(p.words);
  p.not_left = Bits(p.words);
  p.not_right = Bits(p.words);
  for (int c = 0; c < a.N; ++c) {
    p.cells.set(c);
    if (c % a.W > 0) p.not_left.set(c);
    if (c % a.W + 1 < a.W) p.not_right.set(c);
  }
  for (int c = 0; c <= a.N; ++c) {
    for (int d = 0; d < a.N; ++d) {
      if (c == a.N || chebyshev_cells(a, c, d) >= 2) p.apart[c].set(d);
    }
    p.apart[c].set(a.N);
  }
  return p;
}

// The cells that droplet d may hold at each step (plus "gone" once it may have drained).
std::vector<Bits> tube_bits(const Analysis& a, const PairTables& p, const Droplet& d) {
  std::vector<Bits> tube(a.T + 1, Bits(p.words));
  for (int t = 0; t <= a.T; ++t) {
    for (int c = 0; c < a.N; ++c) {
      if (in_tube(a, d, c, t)) tube[t].set(c);
    }
    if (d.waste && t >= d.length + 1) tube[t].set(a.N);
  }
  return tube;
}

// The cells one step after the cells of from (a stay or a side move), into out. The caller
// keeps the reservoir of a droplet bound for it and "gone" out of from.
void spread(const Analysis& a, const PairTables& p, const Bits& from, Bits* out) {
  const int words = p.words;
  const std::vector<uint64_t>& f = from.w;
  std::vector<uint64_t>& o = out->w;
  for (int i = 0; i < words; ++i) o[i] = f[i];
  for (int i = 0; i < words; ++i) {
    const uint64_t right = f[i] & p.not_right.w[i];  // to x + 1: the next bit
    const uint64_t left = f[i] & p.not_left.w[i];    // to x - 1: the bit before
    o[i] |= right << 1;
    if (i + 1 < words) o[i + 1] |= right >> 63;
    o[i] |= left >> 1;
    if (i > 0) o[i - 1] |= left << 63;
  }
  // To y + 1 and y - 1: W bits up and down.
  const int q = a.W / 64;
  const int r = a.W % 64;
  for (int i = 0; i < words; ++i) {
    const int j = i - q;
    uint64_t up = 0;
    if (j >= 0) up |= r == 0 ? f[j] : f[j] << r;
    if (r != 0 && j >= 1) up |= f[j - 1] >> (64 - r);
    const int k = i + q;
    uint64_t down = 0;
    if (k < words) down |= r == 0 ? f[k] : f[k] >> r;
    if (r != 0 && k + 1 < words) down |= f[k + 1] << (64 - r);
    o[i] |= up | down;
  }
  for (int i = 0; i < words; ++i) o[i] &= p.cells.w[i];
}

struct PairOutcome {
  bool feasible = false;
  int dead_step = -1;  // first step without a state left
};

// Both droplets under the spacing rule. With fixed_a, droplet A follows it (one cell, or
// "gone", per step) and only B searches. At step t, with A moving pa -> sa and B b' -> b, both
// on the array at t: sa apart from b and from b', b apart from pa. A droplet that has drained
// is compared with nothing.
PairOutcome pair_search(const Analysis& a, const PairTables& p, const Droplet& A, const Droplet& B,
                        const std::vector<Bits>& tube_b, const std::vector<int>* fixed_a) {
  const int gone = a.N;
  const int words = p.words;
  const int b_wat = B.waste ? a.wat : -1;  // B's cell that only drains
  std::vector<Bits> cur(a.N + 1);
  std::vector<Bits> next(a.N + 1);
  std::vector<char> in_cur(a.N + 1, 0);
  const int s = a.cell(A.source);
  cur[s] = Bits(words);
  cur[s].set(a.cell(B.source));
  in_cur[s] = 1;
  std::vector<int> cur_states = {s};
  Bits masked(words);
  Bits moved(words);
  PairOutcome out;
  for (int t = 1; t <= a.T; ++t) {
    std::vector<int> states;  // A's states at t
    if (fixed_a != nullptr) {
      states.push_back((*fixed_a)[t]);
    } else {
      for (int c = 0; c < a.N; ++c) {
        if (in_tube(a, A, c, t)) states.push_back(c);
      }
      if (A.waste && t >= A.length + 1) states.push_back(gone);
    }
    std::vector<int> next_states;
    for (int sa : states) {
      int preds[6];
      int np = 0;
      if (sa == gone) {
        preds[np++] = gone;
        if (a.wat >= 0) preds[np++] = a.wat;
      } else {
        int nb[4];
        const int n = neighbours(a, sa, nb);
        if (!(A.waste && sa == a.wat)) preds[np++] = sa;  // the reservoir is not waited on
        for (int i = 0; i < n; ++i) {
          if (!(A.waste && nb[i] == a.wat)) preds[np++] = nb[i];  // it only drains
        }
      }
      Bits acc(words);
      bool any = false;
      for (int i = 0; i < np; ++i) {
        const int pa = preds[i];
        if (!in_cur[pa] || (fixed_a != nullptr && pa != (*fixed_a)[t - 1])) continue;
        const Bits& from = cur[pa];
        const bool b_drains = from.test(gone) || (b_wat >= 0 && from.test(b_wat));
        for (int k = 0; k < words; ++k) {
          masked.w[k] = from.w[k] & p.cells.w[k] & (sa == gone ? ~uint64_t(0) : p.apart[sa].w[k]);
        }
        if (b_wat >= 0) masked.reset(b_wat);
        spread(a, p, masked, &moved);
        if (sa != gone) {
          for (int k = 0; k < words; ++k) moved.w[k] &= p.apart[sa].w[k] & p.apart[pa].w[k];
        }
        if (b_drains) moved.set(gone);
        for (int k = 0; k < words; ++k) acc.w[k] |= moved.w[k];
        any = true;
      }
      if (!any) continue;
      for (int k = 0; k < words; ++k) acc.w[k] &= tube_b[t].w[k];
      if (acc.none()) continue;
      next[sa] = std::move(acc);
      next_states.push_back(sa);
    }
    for (int c : cur_states) in_cur[c] = 0;
    if (next_states.empty()) {
      out.dead_step = t;
      return out;
    }
    for (int c : next_states) {
      cur[c] = std::move(next[c]);
      in_cur[c] = 1;
    }
    cur_states = next_states;
  }
  out.feasible = true;
  return out;
}

// Droplet d's cells at each step along a way (then waiting on the target, or gone).
std::vector<int> trajectory(const Analysis& a, const Droplet& d, const std::vector<int>& path) {
  std::vector<int> t(a.T + 1);
  for (int s = 0; s <= a.T; ++s) {
    if (s < static_cast<int>(path.size())) {
      t[s] = path[s];
    } else {
      t[s] = d.waste ? a.N : path.back();
    }
  }
  return t;
}

// A shortest way of d that keeps a cell away from cell c (so that a droplet waiting on c is
// left alone); empty when there is none within T.
std::vector<int> way_around(const Analysis& a, const Droplet& d, int c) {
  std::vector<char> ok = d.allowed;
  const Point p = a.point(c);
  for (int y = std::max(p.y - 1, 0); y <= std::min(p.y + 1, a.H - 1); ++y) {
    for (int x = std::max(p.x - 1, 0); x <= std::min(p.x + 1, a.W - 1); ++x) ok[y * a.W + x] = 0;
  }
  const int s = a.cell(d.source);
  const int g = a.cell(d.target);
  if (!ok[g]) return {};
  std::vector<int> parent;
  const std::vector<int> dist = distances(a, s, ok, &parent);
  if (dist[g] < 0 || dist[g] > a.T) return {};
  return way(s, g, parent);
}

// Whether two fixed trajectories keep the spacing rule at every step.
bool trajectories_apart(const Analysis& a, const std::vector<int>& ta, const std::vector<int>& tb) {
  for (int t = 1; t <= a.T; ++t) {
    if (ta[t] == a.N || tb[t] == a.N) continue;
    if (chebyshev_cells(a, ta[t], tb[t]) <= 1) return false;
    if (tb[t - 1] != a.N && chebyshev_cells(a, ta[t], tb[t - 1]) <= 1) return false;
    if (ta[t - 1] != a.N && chebyshev_cells(a, tb[t], ta[t - 1]) <= 1) return false;
  }
  return true;
}

void check_pairs(Analysis* a) {
  const int n = static_cast<int>(a->droplets.size());
  std::vector<int> usable;
  for (int i = 0; i < n; ++i) {
    const Droplet& d = a->droplets[i];
    if (!d.hopeless && !(d.waste && d.length == 0)) usable.push_back(i);
  }
  if (usable.size() < 2) return;
  const PairTables tables = pair_tables(*a);
  std::vector<std::vector<Bits>> tubes(n);
  std::vector<std::vector<int>> plain(n);
  for (int i : usable) plain[i] = trajectory(*a, a->droplets[i], a->droplets[i].path);
  // Pairs already proved by an earlier check need no search.
  std::vector<std::vector<char>> proved(n, std::vector<char>(n, 0));
  for (const Proof& pr : a->result.proofs) {
    if (pr.kind != PROOF_TARGETS_TOUCH && pr.kind != PROOF_START && pr.kind != PROOF_CUT) {
      continue;
    }
    for (int i : usable) {
      for (int j : usable) {
        const int di = a->droplets[i].net;
        const int dj = a->droplets[j].net;
        if (std::find(pr.nets.begin(), pr.nets.end(), di) != pr.nets.end() &&
            std::find(pr.nets.begin(), pr.nets.end(), dj) != pr.nets.end()) {
          proved[i][j] = 1;
        }
      }
    }
  }
  auto tube_of = [&](int i) -> const std::vector<Bits>& {
    if (tubes[i].empty()) tubes[i] = tube_bits(*a, tables, a->droplets[i]);
    return tubes[i];
  };
  for (size_t x = 0; x < usable.size(); ++x) {
    for (size_t y = x + 1; y < usable.size(); ++y) {
      const int i = usable[x];
      const int j = usable[y];
      const Droplet& A = a->droplets[i];
      const Droplet& B = a->droplets[j];
      if (A.net == B.net || proved[i][j]) continue;
      a->result.pairs += 1;
      if (trajectories_apart(*a, plain[i], plain[j])) {
        a->result.pairs_apart += 1;
        continue;
      }
      // One goes its way (plain, or round the other's source), the other searches round it.
      bool witness = false;
      for (int variant = 0; variant < 4 && !witness; ++variant) {
        const bool a_fixed = variant % 2 == 0;
        const Droplet& fixed = a_fixed ? A : B;
        const Droplet& other = a_fixed ? B : A;
        const int fi = a_fixed ? i : j;
        const int oi = a_fixed ? j : i;
        std::vector<int> traj;
        if (variant < 2) {
          traj = plain[fi];
        } else {
          const std::vector<int> w = way_around(*a, fixed, a->cell(other.source));
          if (w.empty()) continue;
          traj = trajectory(*a, fixed, w);
        }
        witness = pair_search(*a, tables, fixed, other, tube_of(oi), &traj).feasible;
      }
      if (witness) {
        a->result.pairs_one_waits += 1;
        continue;
      }
      a->result.pairs_searched += 1;
      const PairOutcome o = pair_search(*a, tables, A, B, tube_of(j), nullptr);
      if (o.feasible) continue;
      add_proof(a, PROOF_PAIR, o.dead_step, {A.net, B.net},
                {A.source, A.target, B.source, B.target},
                droplet_name(A) + " (" + cell_text(A.source) + " to " + cell_text(A.target) +
                    ") and " + droplet_name(B) + " (" + cell_text(B.source) + " to " +
                    cell_text(B.target) + ") cannot keep a cell apart on their own: by step " +
                    std::to_string(o.dead_step) + " every pair of their ways within T has met");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Cut cells: a free cell whose removal separates a droplet's source from its target is on every
// way of it. Droplets of different nets stand on one cell at steps at least 3 apart (at the next
// step the second would meet the first's cell of the step before, at the one after its
// neighbourhood), so a cell takes at most one net in any 3 steps. Each net must be on the cell
// at some step between its earliest arrival there and the latest step that still reaches its
// target; more nets whose windows lie within [r, d] than (d - r) / 3 + 1 cannot all pass.

void check_cuts(Analysis* a) {
  const int n = static_cast<int>(a->droplets.size());
  std::vector<int> comp(a->N);
  int nb[4];
  for (int g = 0; g < a->N; ++g) {
    if (!a->free[g] || g == a->wat) continue;
    int free_nbrs = 0;
    const int cnt = neighbours(*a, g, nb);
    for (int i = 0; i < cnt; ++i) free_nbrs += a->free[nb[i]];
    if (free_nbrs < 2) continue;
    // Components of the free cells without g.
    std::fill(comp.begin(), comp.end(), -1);
    int comps = 0;
    for (int i = 0; i < cnt; ++i) {
      const int start = nb[i];
      if (!a->free[start] || comp[start] >= 0) continue;
      std::deque<int> queue = {start};
      comp[start] = comps;
      while (!queue.empty()) {
        const int c = queue.front();
        queue.pop_front();
        int nn[4];
        const int m = neighbours(*a, c, nn);
        for (int k = 0; k < m; ++k) {
          const int d = nn[k];
          if (d == g || !a->free[d] || comp[d] >= 0) continue;
          comp[d] = comps;
          queue.push_back(d);
        }
      }
      ++comps;
    }
    if (comps < 2) continue;
    // The nets that must pass g, each with its window of steps on it.
    struct Window {
      int net;
      int from;
      int to;
    };
    std::vector<Window> windows;
    for (int i = 0; i < n; ++i) {
      const Droplet& d = a->droplets[i];
      if (d.hopeless) continue;
      const int s = a->cell(d.source);
      const int t = a->cell(d.target);
      if (s == g || t == g || !a->free[s] || comp[s] < 0 || comp[t] < 0 || comp[s] == comp[t]) {
        continue;
      }
      const int from = d.from_source[g];
      const int to = a->T - d.to_target[g];
      bool merged = false;
      for (Window& w : windows) {
        if (w.net == d.net) {
          // One step of the net on g is all that is counted: its earliest to its latest.
          w.from = std::min(w.from, from);
          w.to = std::max(w.to, to);
          merged = true;
        }
      }
      if (!merged) windows.push_back({d.net, from, to});
    }
    if (windows.size() < 2) continue;
    a->result.cut_cells += 1;
    {
      // For the summary: the cut cell that the most nets must pass, over all their windows.
      int r = a->T;
      int e = 0;
      for (const Window& w : windows) {
        r = std::min(r, w.from);
        e = std::max(e, w.to);
      }
      FeasibilityResult& res = a->result;
      if (static_cast<int>(windows.size()) > res.busiest_nets) {
        res.busiest_cut = a->point(g);
        res.busiest_nets = static_cast<int>(windows.size());
        res.busiest_room = e >= r ? (e - r) / 3 + 1 : 0;
      }
    }
    bool found = false;
    for (const Window& lo : windows) {
      for (const Window& hi : windows) {
        if (found || hi.to < lo.from) continue;
        const int r = lo.from;
        const int e = hi.to;
        std::vector<int> nets;
        for (const Window& w : windows) {
          if (w.from >= r && w.to <= e) nets.push_back(w.net);
        }
        const int room = (e - r) / 3 + 1;
        if (static_cast<int>(nets.size()) <= room) continue;
        found = true;
        std::sort(nets.begin(), nets.end());
        std::string names;
        for (size_t k = 0; k < nets.size(); ++k) {
          names += (k == 0 ? "" : k + 1 == nets.size() ? " and " : ", ") + std::to_string(nets[k]);
        }
        add_proof(a, PROOF_CUT, r, nets, {a->point(g)},
                  "every way of nets " + names + " passes " + cell_text(a->point(g)) +
                      " between steps " + std::to_string(r) + " and " + std::to_string(e) +
                      ", where droplets of different nets stand at least 3 steps apart: " +
                      std::to_string(room) + " of the " + std::to_string(nets.size()) + " fit");
      }
    }
  }
}

}  // namespace

const char* proof_kind_name(ProofKind kind) {
  static const char* const names[NUM_PROOF_KINDS] = {"target blocked", "no way", "too far",
                                                     "targets touch",  "start",  "forced moves",
                                                     "pair",           "cut"};
  return kind >= 0 && kind < NUM_PROOF_KINDS ? names[kind] : "?";
}

FeasibilityResult analyse_feasibility(const Chip& chip, int id, const FeasibilityOptions& options) {
  Analysis a;
  a.chip = &chip;
  a.prob = &chip.subproblems[id];
  a.options = options;
  a.W = chip.width;
  a.H = chip.height;
  a.N = a.W * a.H;
  a.T = chip.time_constraint;
  a.result.subproblem = id;
  a.wat = a.on_array(chip.wat) ? a.cell(chip.wat) : -1;
  a.free.assign(a.N, 1);
  for (int b = 0; b < a.prob->num_blocks; ++b) {
    const Block& r = a.prob->blocks[b];
    for (int x = std::max(r.ll.x, 0); x <= std::min(r.ur.x, a.W - 1); ++x) {
      for (int y = std::max(r.ll.y, 0); y <= std::min(r.ur.y, a.H - 1); ++y)
        a.free[y * a.W + x] = 0;
    }
  }
  collect_droplets(&a);
  for (Droplet& d : a.droplets) check_single(&a, &d);
  check_targets(&a);
  const KnownCells known = known_cells(a);
  check_start(&a, known);
  check_forced_moves(&a, known);
  check_cuts(&a);
  if (options.pairs) check_pairs(&a);
  return a.result;
}

std::string feasibility_text(const std::string& name, const FeasibilityResult& r) {
  std::string head = name + " subproblem " + std::to_string(r.subproblem) + ": ";
  std::string out;
  if (r.proofs.empty()) {
    out = head + "no proof (" + std::to_string(r.droplets) + " droplets; " +
          std::to_string(r.pairs) + " droplet pairs: " + std::to_string(r.pairs_apart) +
          " apart on their shortest ways, " + std::to_string(r.pairs_one_waits) +
          " with one going round the other, " + std::to_string(r.pairs_searched) +
          " by the full search; " + std::to_string(r.forced_steps) +
          " steps of forced moves checked; " + std::to_string(r.cut_cells) +
          " cells that two or more nets must pass";
    if (r.busiest_nets > 0) {
      out += " (the fullest: " + std::to_string(r.busiest_nets) + " nets through " +
             cell_text(r.busiest_cut) + " with room for " + std::to_string(r.busiest_room) + ")";
    }
    if (r.least_slack >= 0) {
      out += "; least slack " + std::to_string(r.least_slack) + " steps, net " +
             std::to_string(r.least_slack_net) +
             (r.least_slack_subnet >= 0 ? " droplet " + std::to_string(r.least_slack_subnet) : "");
    }
    if (r.start_groups_skipped > 0) {
      out += "; " + std::to_string(r.start_groups_skipped) + " step-1 groups too large to try";
    }
    return out + ")\n";
  }
  out = head + "proved infeasible (" + std::to_string(r.proofs.size()) +
        (r.proofs.size() == 1 ? " reason" : " reasons") + ")\n";
  for (const Proof& p : r.proofs) out += "  " + p.text + "\n";
  return out;
}
