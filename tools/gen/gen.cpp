// Placement is rejection sampling: each net's pins are drawn until they satisfy the spacing and
// reach rules against the nets placed so far, and a subproblem whose nets do not fit is drawn
// again from scratch. A private generator keeps files identical across platforms and runs.
#include "gen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

const int NET_TRIES = 400;         // placements of one net before the subproblem starts over
const int SUBPROBLEM_TRIES = 200;  // fresh starts of one subproblem before giving up

// splitmix64: small, fast, and the same on every platform.
struct Random {
  uint64_t state;
};

uint64_t next_u64(Random* r) {
  uint64_t z = (r->state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Uniform in lo..hi, both included.
int uniform(Random* r, int lo, int hi) {
  if (hi <= lo) return lo;
  return lo + static_cast<int>(next_u64(r) % static_cast<uint64_t>(hi - lo + 1));
}

bool chance(Random* r, double p) {
  return static_cast<double>(next_u64(r) >> 11) * (1.0 / 9007199254740992.0) < p;
}

bool blocked(const Subproblem& prob, const Point& p) {
  for (int b = 0; b < prob.num_blocks; ++b) {
    if (pt_in_rect(prob.blocks[b], p)) return true;
  }
  return false;
}

void set_name(char* dst, const std::string& name) {
  snprintf(dst, NAME_LEN, "%s", name.c_str());
}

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
    snprintf(msg, sizeof(msg), "three-pin fraction must be from 0 to 1");
  } else if (!(o.waste_fraction >= 0.0 && o.waste_fraction <= 1.0)) {
    snprintf(msg, sizeof(msg), "waste fraction must be from 0 to 1");
  } else if (o.wat_given &&
             (o.wat.x < 0 || o.wat.x >= o.width || o.wat.y < 0 || o.wat.y >= o.height)) {
    snprintf(msg, sizeof(msg), "waste reservoir (%d,%d) is outside the array", o.wat.x, o.wat.y);
  }
  if (msg[0] == '\0') return true;
  *error = msg;
  return false;
}

// Blocks of about a sixth of the array per side, never on the reservoir.
void place_blocks(Random* r, const GenOptions& o, const Point& wat, Subproblem* prob) {
  const int count = uniform(r, o.min_blocks, o.max_blocks);
  const int max_w = std::max(1, o.width / 6);
  const int max_h = std::max(1, o.height / 6);
  prob->num_blocks = 0;
  for (int tries = 0; prob->num_blocks < count && tries < 100 * (count + 1); ++tries) {
    Block b;
    const int w = uniform(r, 1, max_w);
    const int h = uniform(r, 1, max_h);
    b.ll = Point(uniform(r, 0, o.width - w), uniform(r, 0, o.height - h));
    b.ur = Point(b.ll.x + w - 1, b.ll.y + h - 1);
    if (pt_in_rect(b, wat)) continue;
    set_name(b.name, "block" + std::to_string(prob->num_blocks));
    prob->blocks[prob->num_blocks++] = b;
  }
}

Point random_free_cell(Random* r, const GenOptions& o, const Subproblem& prob) {
  for (;;) {
    const Point p(uniform(r, 0, o.width - 1), uniform(r, 0, o.height - 1));
    if (!blocked(prob, p)) return p;
  }
}

bool has_free_cell(const GenOptions& o, const Subproblem& prob) {
  for (int x = 0; x < o.width; ++x) {
    for (int y = 0; y < o.height; ++y) {
      if (!blocked(prob, Point(x, y))) return true;
    }
  }
  return false;
}

// Tries to place net index k of prob with the given pin count and target kind.
bool place_net(Random* r, const GenOptions& o, const Chip& chip, Subproblem* prob, int k,
               int num_pins, bool to_waste) {
  const Point wat = chip.wat;
  Net& net = prob->nets[k];
  for (int tries = 0; tries < NET_TRIES; ++tries) {
    Point pins[3];
    const int target_index = num_pins - 1;
    for (int i = 0; i < num_pins; ++i) pins[i] = random_free_cell(r, o, *prob);
    if (to_waste) pins[target_index] = wat;
    bool ok = true;
    for (int i = 0; i < num_pins && ok; ++i) {
      const bool is_target = i == target_index;
      if (is_target && to_waste) continue;
      ok = chebyshev(pins[i], wat) >= GEN_PIN_SPACING;
      // Sources keep apart from every other source, targets from every other net's target.
      for (int j = 0; j < k && ok; ++j) {
        const Net& other = prob->nets[j];
        const int other_target = other.num_pins - 1;
        for (int q = 0; q < other.num_pins && ok; ++q) {
          if ((q == other_target) != is_target) continue;
          if (is_target && other.pins[q].pt == wat) continue;
          ok = chebyshev(pins[i], other.pins[q].pt) >= GEN_PIN_SPACING;
        }
      }
    }
    if (ok && num_pins == 3) {
      ok = chebyshev(pins[0], pins[1]) >= GEN_PIN_SPACING && pins[0] != pins[2] &&
           pins[1] != pins[2];
    }
    for (int i = 0; i < target_index && ok; ++i) {
      const int length = shortest_path_length(chip, *prob, pins[i], pins[target_index]);
      ok = length >= 1 && length <= o.time_constraint - 2;
    }
    if (!ok) continue;
    net.num_pins = num_pins;
    set_name(net.name, "net" + std::to_string(k));
    for (int i = 0; i < num_pins; ++i) {
      net.pins[i].pt = pins[i];
      const bool is_target = i == target_index;
      set_name(net.pins[i].name,
               "net" + std::to_string(k) + (is_target ? "_dst" : "_src" + std::to_string(i)));
    }
    return true;
  }
  return false;
}

bool generate_subproblem(Random* r, const GenOptions& o, const Chip& chip, Subproblem* prob) {
  const int num_nets = uniform(r, o.min_nets, o.max_nets);
  for (int attempt = 0; attempt < SUBPROBLEM_TRIES; ++attempt) {
    *prob = Subproblem();
    place_blocks(r, o, chip.wat, prob);
    if (num_nets > 0 && !has_free_cell(o, *prob)) continue;
    bool placed = true;
    for (int k = 0; k < num_nets && placed; ++k) {
      const bool three = chance(r, o.three_pin_fraction);
      const bool to_waste = !three && chance(r, o.waste_fraction);
      placed = place_net(r, o, chip, prob, k, three ? 3 : 2, to_waste);
      prob->num_nets = k + 1;
    }
    if (placed) {
      prob->num_nets = num_nets;
      return true;
    }
  }
  return false;
}

}  // namespace

int shortest_path_length(const Chip& chip, const Subproblem& prob, Point a, Point b) {
  const int w = chip.width;
  const int h = chip.height;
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
    if (p == b) return dist[p.x][p.y];
    for (int i = 0; i < 4; ++i) {
      const Point q(p.x + dx[i], p.y + dy[i]);
      if (q.x < 0 || q.x >= w || q.y < 0 || q.y >= h || dist[q.x][q.y] >= 0) continue;
      if (blocked(prob, q)) continue;
      dist[q.x][q.y] = dist[p.x][p.y] + 1;
      queue[tail++] = q;
    }
  }
  return -1;
}

bool generate_chip(const GenOptions& options, Chip* chip, std::string* error) {
  if (!check_options(options, error)) return false;
  *chip = Chip();
  chip->width = options.width;
  chip->height = options.height;
  chip->time_constraint = options.time_constraint;
  chip->time = options.time;
  chip->num_subproblems = options.subproblems;
  chip->wat = options.wat_given ? options.wat : Point(options.width - 1, 0);
  Random r{options.seed};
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

std::string chip_to_text(const Chip& chip) {
  std::ostringstream o;
  o << "ARRAY: " << chip.width << " " << chip.height << "\n";
  o << "TIME: " << chip.time << "\n";
  o << "TIMECONSTRAINT: " << chip.time_constraint << "\n";
  o << "WAT: " << chip.wat.x << " " << chip.wat.y << "\n";
  o << "NUMSUBPROBLEMS: " << chip.num_subproblems << "\n";
  for (int k = 1; k <= chip.num_subproblems; ++k) {
    const Subproblem& p = chip.subproblems[k];
    o << "BEGIN SUBPROBLEM " << k << "\n";
    o << "NUMBLOCKS: " << p.num_blocks << "\n";
    for (int b = 0; b < p.num_blocks; ++b) {
      const Block& r = p.blocks[b];
      o << "BLOCK " << r.name << "\n";
      o << r.ll.x << " " << r.ll.y << " " << r.ur.x << " " << r.ur.y << "\n";
    }
    o << "NUMNETS: " << p.num_nets << "\n";
    for (int n = 0; n < p.num_nets; ++n) {
      const Net& net = p.nets[n];
      o << "NET " << net.name << "\n";
      o << "NUMPINS: " << net.num_pins << "\n";
      for (int i = 0; i < net.num_pins; ++i) {
        o << "PIN " << net.pins[i].name << "\n";
        o << net.pins[i].pt.x << " " << net.pins[i].pt.y << "\n";
      }
    }
    o << "END SUBPROBLEM " << k << "\n";
  }
  return o.str();
}
