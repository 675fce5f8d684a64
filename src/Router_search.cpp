// Best-first search of one droplet path through the time-expanded grid, and its commit.
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "Router.h"
#include "report_format.h"

namespace {

const int dx[5] = {-1, 1, 0, 0, 0};
const int dy[5] = {0, 0, 1, -1, 0};

}  // namespace

inline int Router::neighbours(const Point& p, Point out[5]) const {
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    const Point q(p.x + dx[i], p.y + dy[i]);
    if (in_grid(q)) out[n++] = q;
  }
  out[n++] = p;
  return n;
}

void Router::clear_steps(uint8_t (*table)[MAX_GRID][MAX_T + 2], const Point& center,
                         int radius) const {
  const int span = T + 2;
  const int rounded = (span + 15) & ~15;
  for (int x = std::max(center.x - radius, 0); x <= std::min(center.x + radius, width - 1); ++x) {
    const int reach = radius - abs(x - center.x);
    const int low = std::max(center.y - reach, 0);
    const int high = std::min(center.y + reach, height - 1);
    if (low > high) continue;
    if (rounded <= MAX_T + 2) {
      // The bytes past span that a piece also clears belong to steps this bound never uses.
      for (int y = low; y <= high; ++y) {
        for (int k = 0; k < rounded; k += 16) memset(&table[x][y][k], 0, 16);
      }
    } else {
      memset(&table[x][low][0], 0, static_cast<size_t>(high - low) * (MAX_T + 2) + span);
    }
  }
}

void Router::clear_states(const Point& center) {
  // Step t's cells of the columns center.x - t .. center.x + t lie together in its plane.
  for (int t = 0; t <= T; ++t) {
    const int low = std::max(center.x - t, 0);
    const int high = std::min(center.x + t, width - 1);
    memset(&state_[t][low * MAX_GRID], 0, static_cast<size_t>(high - low + 1) * MAX_GRID);
  }
}

std::vector<Point> Router::get_neighbour(const Point& p) {
  Point cells[5];
  const int n = neighbours(p, cells);
  return std::vector<Point>(cells, cells + n);
}

template <bool kSearch>
uint8_t Router::stay_verdict(int net, int subnet, const Point& p, int s, RouteResult& result,
                             ConflictSet& conflict_set) {
  // The checks record into a set of their own, so that the one record they may make (each
  // check stops at its first refusal and records at most once) can be named and replayed.
  ConflictSet& seen = verdict_set_;
  const bool stays =
      kSearch ? search_fluidic_check(p, s, seen) != 1 && search_electrode_check(p, p, s, seen)
              : fluidic_check(net, subnet, p, s, result, seen) != 1 &&
                    electrode_check(net, subnet, p, p, s, result, seen, 0);
  if (stays) return VERDICT_PASS;
  if (seen.total == 0) return VERDICT_REFUSED;
  const int k = seen.worst_net;
  seen.conflicts[k] = 0;
  seen.total = 0;
  seen.worst_net = -1;
  conflict_set.record(k);
  note_conflict(p, s);
  return static_cast<uint8_t>(k);
}

template <bool kSearch, class Push>
bool Router::expand(int net, int subnet, const Point& p, int s, const Point& dst,
                    RouteResult& result, ConflictSet& conflict_set, uint8_t* wait, Push push) {
  Point candidates[5];
  const int n = neighbours(p, candidates);
  bool pushed = false;
  for (int i = 0; i < n; ++i) {
    const Point q = candidates[i];
    const bool moved = i + 1 < n;  // the stay is always the last candidate
    if (blocked[q.x][q.y] == 1) {
      if (!moved && wait != nullptr) *wait = VERDICT_REFUSED;
      continue;
    }
    // A droplet that reaches the waste reservoir leaves the array: only its own goal may be there.
    if (moved && q == chip.wat && q != dst) continue;
    // The search's marks are in state_ (VISITED), the literal form's in visit_map: the same
    // mark of the same states, read and set at the same moments.
    if constexpr (kSearch) {
      uint8_t& mark = state_[s][q.x * MAX_GRID + q.y];
      if (moved && (mark & VISITED) != 0) continue;
      mark |= VISITED;  // closed to every later node, even if refused below
    } else {
      if (moved && visit_map[q.x][q.y][s] == 1) continue;
      visit_map[q.x][q.y][s] = 1;
    }
    if (moved) {
      const int before = conflict_set.total;
      const bool refused =
          kSearch ? search_fluidic_check(q, s, conflict_set) == 1 ||
                        !search_electrode_check(q, p, s, conflict_set)
                  : fluidic_check(net, subnet, q, s, result, conflict_set) == 1 ||
                        !electrode_check(net, subnet, q, p, s, result, conflict_set, 0);
      if (refused) {
        if (conflict_set.total != before) note_conflict(q, s);
        continue;
      }
    } else {
      const uint8_t verdict = stay_verdict<kSearch>(net, subnet, q, s, result, conflict_set);
      if (wait != nullptr) *wait = verdict;
      if (verdict != VERDICT_PASS) continue;
    }
    push(q, moved);
    pushed = true;
  }
  return pushed;
}

// Pre: a pop of state (p, t) that was popped before (a "repeat"), with the first pop F of that
// state already fully handled: F ran the destination test if p = dst (and was refused, or the
// search would have ended), and, if (p, t) is expandable, F's expansion closed every move out
// of it in the visit marks (each in-grid, unblocked, non-reservoir neighbour at t + 1) and left the
// verdict of its wait in state_ at (p, t).
// Post: the repeat has done exactly what a full pop of it would: the same records in the same
// order (destination test, then wait), the same push (a wait child of weight + 1, the next
// creation number) or none, the same "Give up" line. Why each holds:
// - The checks read only the routed nets, the committed graphs and the array, none of which
//   change during a search, and record at most once per call; so each replayed verdict is
//   what the check would return and record now.
// - A full expansion would find every move closed, so only the wait is left; its weight is the
//   node's + 1 (t + 1, same steps, cost and mht; integers, exact in a double).
// - Its wait child can never be the first pop of (p, t + 1): F's wait child has the same
//   weight offset and an older id (or a lighter weight), so it or an earlier node of that state
//   is popped first. Repeats and their waits never reach the accepted path, which needs no
//   parent links through them; a bare entry (key and cell) is all they need.
//
// Wait streams. Most pops are repeats whose wait passes and that push the next wait and nothing
// else (a chain of them follows a state from a wait into it until its wait is refused or it runs
// out of time). They leave the queue in streams instead of one entry each:
//
// Pre: entries leave in key order (weight, mht, t descending, id), ids rise with every push, and
// every push weighs at least one more than the entry whose pop made it (a wait adds 1 plus its
// congestion, a move 2 + 10 per fresh cell + its congestion - 1 or + 1 for mht, which a move
// always changes by one).
// Call the entries of equal (weight, mht, t) a group; they leave together, by id. A group
// (W + 1, m, u + 1) is filled by
//   A: pushes made before the group (W, m, u) began to leave (they were made at weights below W),
//   B: the waits of weight + 1 pushed while (W, m, u) was leaving, in that order,
//   C: pushes made after it: those weighing one more than their parent are only moves towards
//      the destination out of (W, m + 1, u), a later group than (W, m, u).
// No other push lands there: at weight W only pushes of weight + 1 reach W + 1, a move changes
// mht, and a wait keeps mht and adds one step. So by id the group is A, then B, then C.
// The search keeps B as one stream, in push order, and queues one token for it with an id taken
// when its first member is pushed, while (W, m, u) leaves: above A's ids and below C's. A and C
// stay queue entries. So the group leaves in the same order: A by id, the stream's members in
// push order (which was their id order), C by id. Only the relative order of ids within a group
// decides anything, and the queue keys still take their ids in push order, so by induction over
// the pops every pop, check, record and push happens as with one entry per state.
// Post, and what the loop keeps for it: queued_ counts what the one-entry queue would hold
// (entries and stream members, not tokens) for the heap limit, the empty test and the "Give up"
// test; node_counter_ counts every push as a creation number, as before. A run of members that
// are bare, passing, expandable repeats off the destination changes nothing but the count of
// creation numbers (each takes one out and puts one in, so queued_ and the conflict set stay,
// and the tests before every pop give what they gave before the first of them): such a run
// moves to the next stream as one block.
bool Router::route_subnet(Point src, Point dst, int net, int subnet, RouteResult& result,
                          ConflictSet& conflict_set) {
  assert(in_grid(src) && in_grid(dst));
  // Only the part of the tables that this search can reach is read: a state (p, t) is popped
  // only when p lies within t moves of src, and the visit map is read only at the steps and
  // cells that such a state's candidates enter, so within T moves of src.
  // The search marks its visits in state_, so visit_map is not read here (nor written).
  clear_states(src);
  MAXCFLT = INITIAL_MAXCFLT * strategy.budget_scale;
  MAX_SINGLE_CFLT = INITIAL_MAX_SINGLE_CFLT * strategy.budget_scale;
  nodes_.clear();
  open_.clear();
  node_counter_ = 0;
  next_key_id_ = 0;
  queued_ = 0;

  // At one step, every subnet of the nets in front of net and net's other one: at most
  // 2 * num_nets - 1 droplets.
  if (roster_store_.size() < static_cast<size_t>(T + 1) * 2 * num_nets) {
    roster_store_.resize(static_cast<size_t>(T + 1) * 2 * num_nets);
  }
  int gathered = 0;
  for (int t = 0; t <= T; ++t) {
    OtherDroplet* list = roster_store_.data() + gathered;
    roster_count_[t] = collect_droplets(net, subnet, t, result, list);
    roster_[t] = list;
    gathered += roster_count_[t];
    uint64_t* mask = crowded_[t];
    memset(mask, 0, sizeof(crowded_[t]));
    auto mark = [&](const Point& c) {
      for (int x = std::max(c.x - 1, 0); x <= std::min(c.x + 1, width - 1); ++x) {
        for (int y = std::max(c.y - 1, 0); y <= std::min(c.y + 1, height - 1); ++y) {
          const int i = x * MAX_GRID + y;
          mask[i >> 6] |= uint64_t{1} << (i & 63);
        }
      }
    };
    for (int i = 0; i < roster_count_[t] && !roster_[t][i].own_net; ++i) {
      mark(roster_[t][i].cur);
      if (t > 0) mark(roster_[t][i].prev);
    }
    // The windows a move reads: each droplet's bit goes to those of the five columns and five
    // rows around its cell, a droplet that stays at t to the three of each. Those a stay
    // reads: only droplets that move, each to the three columns and rows around its cell (see
    // move_constraints).
    uint64_t* band = roster_band_[t];
    uint64_t* rows = band + 2 * MAX_GRID;
    uint64_t* stay_band = rows + 2 * MAX_GRID;
    uint64_t* stay_rows = stay_band + 2 * MAX_GRID;
    memset(band, 0, 2 * width * sizeof(uint64_t));
    memset(rows, 0, 2 * height * sizeof(uint64_t));
    memset(stay_band, 0, 2 * width * sizeof(uint64_t));
    memset(stay_rows, 0, 2 * height * sizeof(uint64_t));
    auto mark_windows = [&](uint64_t* columns, uint64_t* lines, const Point& c, int reach,
                            int word, uint64_t bit) {
      for (int x = std::max(c.x - reach, 0); x <= std::min(c.x + reach, width - 1); ++x) {
        columns[2 * x + word] |= bit;
      }
      for (int y = std::max(c.y - reach, 0); y <= std::min(c.y + reach, height - 1); ++y) {
        lines[2 * y + word] |= bit;
      }
    };
    for (int i = 0; i < roster_count_[t]; ++i) {
      const OtherDroplet& d = roster_[t][i];
      const uint64_t bit = uint64_t{1} << (i & 63);
      const int word = i >> 6;
      const bool moves = d.prev != d.cur;
      mark_windows(band, rows, d.cur, moves ? 2 : 1, word, bit);
      if (moves) mark_windows(stay_band, stay_rows, d.cur, 1, word, bit);
    }
  }
  roster_net_ = net;
  roster_subnet_ = subnet;
  roster_result_ = &result;
  roster_active_ = true;
  const NetRoute& own = result.net_routes[net];
  search_sibling_ = own.num_pins == 3 && own.arrival[1 - subnet] != -1;
  if (search_sibling_) {
    const std::vector<Point>& sibling = own.paths[1 - subnet];
    sibling_path_ = sibling.data();
    sibling_steps_ = static_cast<int>(sibling.size());
    sibling_arrival_ = own.arrival[1 - subnet];
  }

  // The group leaving now, and whether its waits of weight + 1 have their stream yet.
  uint64_t group = ~uint64_t{0};
  int group_weight = 0;
  int group_mht = 0;
  int group_t = 0;
  std::vector<uint32_t>* next_members = nullptr;  // the store its stream is at the end of
  // The stream leaving now: its members [cursor_pos, cursor_end) in cursor_members.
  const std::vector<uint32_t>* cursor_members = nullptr;
  size_t cursor_pos = 0;
  size_t cursor_end = 0;
  for (int k = 0; k < 2; ++k) {
    stream_store_[k].clear();
    stream_begin_[k].clear();
    store_weight_[k] = -1;
  }

  auto enter_group = [&](const QueueEntry& e) {
    if (e.group() == group) return;
    group = e.group();
    group_weight = e.weight();
    group_mht = e.mht();
    group_t = e.t();
    next_members = nullptr;
  };
  auto queue = [&](int weight, int mht, int t, uint32_t ref) {
    open_.push(QueueEntry::pack(weight, mht, t, static_cast<int>(next_key_id_++)), ref);
    ++queued_;
    ++node_counter_;
  };
  // The streams of one weight are filled one after another (each while its group leaves), so
  // they lie one after another in that weight's store; the two stores take turns by the parity
  // of the weight. When the first stream of weight w is made, during weight w - 1, every stream
  // of weight w - 2 has left, so its store can be emptied; a store is read only while its weight
  // leaves, when every stream of that weight is complete and the other store takes the appends.
  auto open_stream = [&]() {
    const int weight = group_weight + 1;
    const int k = weight & 1;
    if (store_weight_[k] != weight) {
      stream_store_[k].clear();
      stream_begin_[k].clear();
      store_weight_[k] = weight;
    }
    const uint32_t index = static_cast<uint32_t>(stream_begin_[k].size());
    stream_begin_[k].push_back(static_cast<uint32_t>(stream_store_[k].size()));
    next_members = &stream_store_[k];
    open_.push(QueueEntry::pack(weight, group_mht, group_t + 1, static_cast<int>(next_key_id_++)),
               QueueEntry::STREAM | static_cast<uint32_t>(k) << 29 | index);
  };
  // Most calls find the stream open: that test alone stays in line, the opening is a call.
  auto stream = [&]() -> std::vector<uint32_t>& {
    if (__builtin_expect(next_members == nullptr, 0)) open_stream();
    return *next_members;
  };
  // A wait out of the group leaving now: into its stream when it weighs one more.
  auto push_wait = [&](int weight, uint32_t ref) {
    if (weight != group_weight + 1) {
      queue(weight, group_mht, group_t + 1, ref);
      return;
    }
    stream().push_back(ref);
    ++queued_;
    ++node_counter_;
  };

  // The source keeps weight 0 although its mht is set.
  nodes_.push() = SearchNode{SearchNode::NO_PARENT, static_cast<uint8_t>(src.x),
                             static_cast<uint8_t>(src.y), 0, 0};
  node_congestion_.clear();
  if (strategy.congestion) node_congestion_.push_back(0);
  queue(0, manhattan(src, dst), 0, 0);

  // How the search ends, for the caller that reports a failed net.
  RouteFailure& end = last_failure;
  end = RouteFailure();
  end.subnet = subnet;
  end.search = SEARCH_QUEUE_EMPTY;
  bool found = false;
  // Only a record changes the set during a search, and every record raises its total: while the
  // total stays where the budgets were last found kept, they still are.
  int within_budgets = -1;
  // A search can run for seconds on its own: a stop is looked for every 4096 turns of this loop
  // (pops, or runs of bare waits). Only the flag is read, so a search that is not stopped is
  // the same.
  uint32_t pops = 0;
  while (true) {
    if (queued_ == 0) break;
    if ((++pops & 4095) == 0 && cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
      end.search = SEARCH_STOPPED;
      break;
    }
    if (queued_ > HEAP_LIMIT) {
      write_heap_exceeded(err());
      end.search = SEARCH_HEAP_EXCEEDED;
      break;
    }
    if (conflict_set.total != within_budgets) {
      if (conflict_set.total > MAXCFLT) {
        write_too_much_conflict(err());
        end.search = SEARCH_TOO_MUCH_CONFLICT;
        break;
      }
      if (conflict_set.worst_net >= 0 &&
          conflict_set.conflicts[conflict_set.worst_net] > MAX_SINGLE_CFLT) {
        write_conflict_by_net(err(), conflict_set.worst_net);
        end.search = SEARCH_TOO_MUCH_CONFLICT_BY_NET;
        end.conflict_net = conflict_set.worst_net;
        break;
      }
      within_budgets = conflict_set.total;
    }
    // The next pop: the leaving stream's next member, or the queue's front.
    uint32_t ref = 0;
    if (cursor_members != nullptr) {
      const std::vector<uint32_t>& members = *cursor_members;
      const int t = group_t;
      if (group_mht > 0 && group_mht <= T - t && t + 1 <= T && !strategy.congestion) {
        // A run of bare members whose waits pass: each pushes its next wait and nothing else.
        size_t i = cursor_pos;
        const size_t n = cursor_end;
        const uint8_t* at_t = state_[t];
        while (i < n) {
          const uint32_t r = members[i];
          if ((r & QueueEntry::BARE) == 0 ||
              (at_t[QueueEntry::bare_offset(r)] & ~VISITED) != (POPPED | VERDICT_PASS)) {
            break;
          }
          ++i;
        }
        if (i > cursor_pos) {
          std::vector<uint32_t>& next = stream();
          next.insert(next.end(), members.begin() + cursor_pos, members.begin() + i);
          node_counter_ += static_cast<int>(i - cursor_pos);
          cursor_pos = i;
        }
      }
      if (cursor_pos == cursor_end) {
        cursor_members = nullptr;
        continue;
      }
      ref = members[cursor_pos++];
    } else {
      const QueueEntry e = open_.pop();
      enter_group(e);
      if (e.stream()) {
        const int k = static_cast<int>((e.ref >> 29) & 1);
        const uint32_t index = e.ref & ((uint32_t{1} << 29) - 1);
        const std::vector<uint32_t>& begins = stream_begin_[k];
        cursor_members = &stream_store_[k];
        cursor_pos = begins[index];
        cursor_end = index + 1 < begins.size() ? begins[index + 1] : cursor_members->size();
        continue;
      }
      ref = e.ref;
    }
    --queued_;

    const bool bare = (ref & QueueEntry::BARE) != 0;
    const int t = group_t;
    const Point p = bare ? QueueEntry::bare_cell(ref) : Point(nodes_[ref].x, nodes_[ref].y);
    uint8_t& state = state_[t][p.x * MAX_GRID + p.y];
    const bool repeat = (state & POPPED) != 0;
    assert(repeat || !bare);
    state |= POPPED;

    if (p == dst) {
      if (repeat) {
        replay(goal_verdict_[t], conflict_set);
      } else {
        uint8_t verdict = VERDICT_PASS;
        if (dst != chip.wat) {
          for (int s = t + 1; s <= T && verdict == VERDICT_PASS; ++s) {
            verdict = stay_verdict<true>(net, subnet, dst, s, result, conflict_set);
          }
        }
        goal_verdict_[t] = verdict;
        if (verdict == VERDICT_PASS) {
          write_find(out(), dst, t);
          if (maxt < t) maxt = t;
          backtrack(net, subnet, ref, result);
          found = true;
          end.search = SEARCH_FOUND;
          break;
        }
      }
    }

    const int left = T - t;
    const int remaining = manhattan(p, dst);
    if (remaining <= left && t + 1 <= T) {
      if (repeat) {
        const uint8_t verdict = state & VERDICT;
        replay(verdict, conflict_set);
        if (verdict == VERDICT_PASS) {
          push_wait(repeat_wait_weight(group_weight, step_cost(p, t + 1, false)),
                    QueueEntry::bare_ref(p));
        }
      } else {
        const uint32_t parent = ref;
        const SearchNode node = nodes_[parent];
        uint8_t wait = VERDICT_REFUSED;
        expand<true>(net, subnet, p, t + 1, dst, result, conflict_set, &wait,
               [&](const Point& q, bool moved) {
                 const StepCost step = step_cost(q, t + 1, moved);
                 const int fresh = node.fresh + step.fresh;
                 const int steps = node.steps + step.moves;
                 const int mht = manhattan(q, dst);
                 int congestion = 0;
                 if (strategy.congestion) {
                   congestion = std::min(node_congestion_[parent] + step.congestion,
                                         CONGESTION_COST_CAP);
                   node_congestion_.push_back(static_cast<uint16_t>(congestion));
                 }
                 const int weight = path_weight(t + 1, steps, fresh, mht, congestion);
                 const uint32_t index = nodes_.size();
                 SearchNode& child = nodes_.push();
                 child.parent = parent;
                 child.x = static_cast<uint8_t>(q.x);
                 child.y = static_cast<uint8_t>(q.y);
                 child.steps = static_cast<uint8_t>(steps);
                 child.fresh = static_cast<uint8_t>(fresh);
                 if (moved) {
                   queue(weight, mht, t + 1, index);
                 } else {
                   push_wait(weight, index);
                 }
               });
        state = (state & VISITED) | POPPED | wait;
      }
    } else if (queued_ == 0) {
      write_give_up(err(), left, remaining);
      end.search = SEARCH_GAVE_UP;
      end.time_left = left;
      end.remaining = remaining;
      break;
    }
  }
  roster_active_ = false;
  // Only where a search failed is there room to learn about.
  if (!found && !search_conflicts_.empty()) {
    CongestionTables& tables = congestion_tables();
    for (uint32_t state : search_conflicts_) {
      tables.conflict_at[state >> 16][(state >> 8) & 255][state & 255] = 1;
    }
  }
  search_conflicts_.clear();
  nodes_in_run += node_counter_;
  nodes_.clear();
  open_.clear();
  return found;
}

bool Router::propagate_nbrs(int net, int subnet, GridPoint* node, Point& dst, RouteResult& result,
                            GridHeap& queue, ConflictSet& conflict_set) {
  const Point p = node->pt;
  const int s = node->t + 1;
  return expand<false>(net, subnet, p, s, dst, result, conflict_set, nullptr,
                [&](const Point& q, bool moved) {
                  const StepCost step = step_cost(q, s, moved);
                  const double cell = FRESH_CELL_COST * static_cast<double>(step.fresh);
                  // clang-format off
                  assert(cell>=0);
                  // clang-format on
                  queue.push(new GridPoint(q, node, s, node->steps + step.moves,
                                           node->cost + cell, manhattan(q, dst), node_counter_++));
                });
}

void Router::backtrack(int net, int subnet, uint32_t node, RouteResult& result) {
  NetRoute& route = result.net_routes[net];
  const Point goal(nodes_[node].x, nodes_[node].y);
  std::vector<Point>& path = route.paths[subnet];
  path.clear();
  for (uint32_t n = node; n != SearchNode::NO_PARENT; n = nodes_[n].parent) {
    const Point p(nodes_[n].x, nodes_[n].y);
    path.push_back(p);
    if (route.cells[subnet].insert(p).second) cell_use[p.x][p.y] += 1;
  }
  // Each node's step is its parent's plus one and the source's is 0: one node per step.
  route.arrival[subnet] = static_cast<int>(path.size()) - 1;
  std::reverse(path.begin(), path.end());
  if (goal != chip.wat) {
    while (static_cast<int>(path.size()) < T + 1) path.push_back(goal);
  }
  update_graph(net, subnet, path, result);
}

void Router::update_graph(int net, int subnet, const std::vector<Point>& path,
                          RouteResult& result) {
  ConflictSet scratch(num_nets);
  for (int t = 1; t < static_cast<int>(path.size()); ++t) {
    const bool success = electrode_check(net, subnet, path[t], path[t - 1], t, result, scratch, 1);
    assert(success == true);
    (void)success;
  }
}

void Router::output_heap(const GridHeap& queue) {
  for (size_t i = 0; i < queue.c.size(); ++i) out() << i << ":" << *queue.c[i] << std::endl;
}
