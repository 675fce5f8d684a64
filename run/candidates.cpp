#include "candidates.h"

#include <cassert>

namespace {

// A row of the table: one candidate, or a family of numbered variants of one.
struct CandidateRow {
  int count;          // numbers the row stands for: 1, or the family's size
  Strategy strategy;  // of its first round
  Rounds rounds;      // how it learns from a failed round
  bool own_seed;      // draws from a seed of its own
  // A family's member `number`, made from the row's candidate; null for a single candidate.
  void (*vary)(int number, Candidate* c);
  const char* name;         // the quality line's name; a family's members name themselves
  const char* description;  // one line for --help, README and the man page
};

// Seeds of their own over the three orders: member `number` takes the order number % 3 gives
// and names itself with both.
void seed_variant(int number, Candidate* c) {
  static const Strategy::Order orders[3] = {Strategy::ORDER_DEFAULT, Strategy::ORDER_REVERSED,
                                            Strategy::ORDER_LONGEST_FIRST};
  static const char* const order_names[3] = {"cmp_net", "reversed", "longest first"};
  c->strategy.order = orders[number % 3];
  c->name = "seed " + std::to_string(number) + ", " + order_names[number % 3] +
            " order, failed net first, budgets x4";
}

const Strategy::Order CMP_NET = Strategy::ORDER_DEFAULT;
const Strategy::Order REVERSED = Strategy::ORDER_REVERSED;
const Strategy::Order LONGEST = Strategy::ORDER_LONGEST_FIRST;
const Strategy::Order PARKING = Strategy::ORDER_PARKING;
const Strategy::Order CRITICAL = Strategy::ORDER_CRITICAL;
const Rounds ONE = {1, false};
const Rounds FAILED_FIRST = {4, true};  // the failed net first, over four rounds
const Rounds CONGESTION = {8, false};   // learnt congestion gains over more rounds
const Rounds CONGESTION_FAILED_FIRST = {8, true};

// The candidates by number. A number keeps its meaning: new rows go at the end.
// Strategy: {budget scale, last ripped net may be ripped, order, first net, learnt congestion,
// rip up what blocks, budgets of its own per droplet of a three-pin net, negotiate}.
// clang-format off
const CandidateRow ROWS[] = {
  // count, strategy, rounds, own seed, family,
  //     name,
  //     description
  {1, {1, false, CMP_NET, -1, false}, ONE, false, nullptr,
      "the default run",
      "the default run: cmp_net's order, the default budgets and draws"},
  {1, {4, false, CMP_NET, -1, false}, ONE, true, nullptr,
      "conflict budgets x4",
      "the conflict budgets times 4"},
  {1, {4, true, CMP_NET, -1, false}, ONE, true, nullptr,
      "budgets x4, last ripped net may be ripped",
      "budgets x4; the last ripped net may be ripped when no other net can be"},
  {1, {4, true, CMP_NET, -1, false}, FAILED_FIRST, true, nullptr,
      "failed net first, budgets x4",
      "as 2, in up to 4 rounds, each routing first the net that failed before"},
  {1, {4, true, CMP_NET, -1, true}, CONGESTION, true, nullptr,
      "learnt congestion, budgets x4",
      "as 2, in up to 8 rounds making the cells and steps near failed searches' conflicts dearer"},
  {1, {4, true, CMP_NET, -1, true}, CONGESTION_FAILED_FIRST, true, nullptr,
      "learnt congestion, failed net first, budgets x4",
      "as 4, each round also routing first the net that failed before"},
  {1, {4, true, REVERSED, -1, false}, ONE, true, nullptr,
      "reversed net order, budgets x4",
      "as 2, the nets in the reverse of cmp_net's order"},
  {1, {4, true, LONGEST, -1, false}, ONE, true, nullptr,
      "longest net first, budgets x4",
      "as 2, the nets by the Manhattan length of their first two pins, longest first"},
  {1, {16, true, CMP_NET, -1, false}, FAILED_FIRST, true, nullptr,
      "failed net first, budgets x16",
      "as 3, with the conflict budgets times 16"},
  {55, {4, true, CMP_NET, -1, false}, FAILED_FIRST, true, seed_variant,
      "seed N, <order> order, failed net first, budgets x4",
      "as 3 in cmp_net's order when N mod 3 is 0, reversed when 1, longest first when 2"},
  {1, {1, false, PARKING, -1, false, true, true, true}, ONE, true, nullptr,
      "negotiated, parking order",
      "the nets negotiate cells, steps and line values in rounds, the first in parking order, "
      "giving up early on a negotiation that stays far from agreement; then as 66"},
  {1, {1, false, CRITICAL, -1, false, true, true, true}, ONE, true, nullptr,
      "negotiated, critical order",
      "as 64, first in critical order"},
  {1, {1, false, CMP_NET, -1, false, true, true, false}, ONE, true, nullptr,
      "rip up what blocks",
      "a failed net rips up the nets on its cheapest soft path; each droplet has budgets of its "
      "own"},
  {1, {1, false, PARKING, -1, false, true, true, false}, ONE, true, nullptr,
      "rip up what blocks, parking order",
      "as 66, the nets whose parked droplets wall the others least first"},
  {1, {4, true, PARKING, -1, false, false, true, false}, ONE, true, nullptr,
      "parking order, budgets x4",
      "as 2, in parking order, each droplet of a three-pin net with budgets of its own"},
  {1, {4, true, CRITICAL, -1, false, false, true, false}, ONE, true, nullptr,
      "critical order, budgets x4",
      "as 68, the nets whose time windows leave the least room first"},
  {1, {1, false, PARKING, -1, false, true, true, true, true}, ONE, true, nullptr,
      "negotiated, parking order, the closing constraint's nets yield",
      "as 64, a contradiction of line values rerouting only the nets of the constraint that "
      "closed it"},
  {1, {1, false, PARKING, -1, false, true, true, true, true, SOFT_TICKS}, ONE, true, nullptr,
      "negotiated, parking order, the closing constraint's nets yield, line ties priced",
      "as 70, a move or wait paying the price of a wait for each line constraint it adds to its "
      "step beyond a move's own"},
  {1, {1, false, PARKING, -1, false, true, true, true, true, 4 * SOFT_TICKS, 64 * SOFT_TICKS}, ONE,
      true, nullptr,
      "negotiated, parking order, the closing constraint's nets yield, line ties priced high",
      "as 71, a line constraint costing four waits and a conflict at most 64 times as much"},
  {1, {1, false, PARKING, -1, false, true, true, true, true, 16 * SOFT_TICKS, 64 * SOFT_TICKS, 80},
      ONE, true, nullptr,
      "negotiated, parking order, the closing constraint's nets yield, line ties priced higher",
      "as 72, a line constraint costing sixteen waits, the first pass up to 80 rounds"},
};
// clang-format on

// The order in which --quality takes candidates, as ranges of numbers. Negotiation comes second:
// on dense subproblems it solves most of what the budgets and orders of 1 to 63 give up on, and
// on sparse ones it costs little more than candidate 0 (bench/RESULTS.md), so even --quality 2
// has it; 70, the other way of choosing which nets yield, solves other dense files than 64; 71,
// which also prices the ties between lines, solves what either solves and more; 73, which prices
// them sixteen times higher over twice the rounds, solves the 40-net hard files that 71 does not,
// so --quality 8 has both. 65, 64 in critical order, comes next: on the classic files it
// arrives earlier than the others in eight subproblems, where candidate 3 improved one, and on
// the dense files that no candidate solves it gives up as soon as the other negotiations do,
// while 3 routes on for its four rounds. 72 solves no dense file that 73 does not and comes
// last. The others follow by number; the quality mode keeps the best by its ranking, ties going
// to the earlier place in this order.
struct NumberRange {
  int first;
  int last;
};
const NumberRange QUALITY_ORDER[] = {{0, 0},   {64, 64}, {70, 70}, {71, 71}, {73, 73},
                                     {65, 65}, {1, 63},  {66, 69}, {72, 72}};

}  // namespace

int candidate_count() {
  int count = 0;
  for (const CandidateRow& row : ROWS) count += row.count;
  return count;
}

Candidate candidate(int number) {
  assert(0 <= number && number < candidate_count());
  int first = 0;
  for (const CandidateRow& row : ROWS) {
    if (number >= first + row.count) {
      first += row.count;
      continue;
    }
    Candidate c;
    c.name = row.name;
    c.strategy = row.strategy;
    c.rounds = row.rounds;
    c.own_seed = row.own_seed;
    // Every negotiated candidate ends a negotiation that stays far from agreement early
    // (GIVE_UP_ROUND and the shares beside it, counts only). On every subproblem measured that
    // one of them solves, no rule fires, so a solved result is the same; a hopeless one fails
    // in a tenth of the rounds (bench/RESULTS.md, "Giving up on hopeless negotiations").
    c.strategy.give_up = c.strategy.negotiate;
    if (row.vary != nullptr) row.vary(number, &c);
    return c;
  }
  return Candidate();
}

std::vector<CandidateListing> candidate_listing() {
  std::vector<CandidateListing> listing;
  int first = 0;
  for (const CandidateRow& row : ROWS) {
    const int last = first + row.count - 1;
    CandidateListing entry;
    entry.numbers = std::to_string(first);
    if (last > first) entry.numbers += "-" + std::to_string(last);
    entry.description = row.description;
    listing.push_back(entry);
    first = last + 1;
  }
  return listing;
}

std::vector<int> quality_candidates(int k) {
  assert(1 <= k && k <= candidate_count());
  std::vector<int> numbers;
  for (const NumberRange& range : QUALITY_ORDER) {
    for (int n = range.first; n <= range.last && static_cast<int>(numbers.size()) < k; ++n) {
      numbers.push_back(n);
    }
  }
  return numbers;
}

std::string quality_order_text() {
  std::string text;
  for (const NumberRange& range : QUALITY_ORDER) {
    if (!text.empty()) text += ", ";
    text += std::to_string(range.first);
    if (range.last > range.first) text += "-" + std::to_string(range.last);
  }
  return text;
}
