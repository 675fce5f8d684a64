// Negotiated routing and the blocking rip-up: the prices and the nets a conflict names on small
// fixtures, the replay that commits a plan (and keeps a conflict the model missed out of the
// report), three-pin nets as one net, the blocking set, the orders, and the same bytes on every
// run.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Router.h"
#include "check.h"
#include "figures.h"
#include "report.h"
#include "router_result.h"
#include "test_support.h"

namespace {

// A router with subproblem 1 of text loaded, the soft plan reset, and the droplet paths placed
// (net i, subnet 0, unless a path is given for subnet 1 too).
std::unique_ptr<Router> plan_of(const std::string& text,
                                const std::vector<std::vector<std::vector<Point>>>& paths) {
  std::unique_ptr<Router> router(new Router());
  load_subproblem(router.get(), text);
  router->soft_reset();
  for (size_t n = 0; n < paths.size(); ++n) {
    for (size_t j = 0; j < paths[n].size(); ++j) {
      if (!paths[n][j].empty()) router->soft_place(static_cast<int>(n), static_cast<int>(j), paths[n][j]);
    }
  }
  return router;
}

// What router-check says of a solved result: its violations, one per line; "" when valid.
std::string violations(const Router& router, const RouteResult& result) {
  const CheckResult check = check_subproblem(router.chip, 1, report_of(result, 1));
  std::string text;
  for (const Violation& v : check.violations) text += v.text + "\n";
  return text;
}

// Solves subproblem 1 of text with candidate-style strategy s; the output in *out.
RouteResult solve(Router* router, const std::string& text, const Strategy& s, std::string* out) {
  std::unique_ptr<Chip> chip = chip_of(text);
  router->set_chip(*chip);
  std::ostringstream o;
  std::ostringstream e;
  router->set_streams(&o, &e);
  RouteResult result = router->solve_subproblem(1, s);
  if (out != nullptr) *out = o.str();
  return result;
}

Strategy negotiated() {
  Strategy s;
  s.negotiate = true;
  s.rip_blocking = true;
  s.subnet_budgets = true;
  s.order = Strategy::ORDER_PARKING;
  return s;
}

// ---- Prices ----

// Two droplets that wait side by side: one conflict for a droplet of another net, none for
// the sibling of a three-pin net (whose rules are the search's hard ones, not a price).
TEST(SoftPrice, AnotherNetsDropletCostsItsSiblingDoesNot) {
  const Board board = {12, 12, 2, Point(11, 11), {},
                       {{Point(5, 5), Point(5, 8)}, {Point(4, 5), Point(1, 1)},
                        {Point(8, 5), Point(5, 3), Point(0, 9)}}};
  const std::vector<Point> still = {Point(5, 5), Point(5, 5), Point(5, 5)};
  std::unique_ptr<Router> r = plan_of(problem_text(board), {{still}});
  EXPECT_EQ(r->TEST_soft_conflicts_of_move(1, 0, Point(4, 5), Point(4, 5), 1), 1);
  // Two cells away: free.
  EXPECT_EQ(r->TEST_soft_conflicts_of_move(1, 0, Point(3, 5), Point(3, 5), 1), 0);
  // Net 2's first droplet waits where net 0's did; its second droplet beside it pays nothing.
  r = plan_of(problem_text(board), {{}, {}, {still}});
  EXPECT_EQ(r->TEST_soft_conflicts_of_move(2, 1, Point(4, 5), Point(4, 5), 1), 0);
  // A droplet that moves away from a cell next to another droplet's new cell still conflicts:
  // the other droplet is within one cell of where it stood a step before.
  const std::vector<Point> arriving = {Point(7, 5), Point(6, 5), Point(6, 5)};
  r = plan_of(problem_text(board), {{arriving}});
  EXPECT_GE(r->TEST_soft_conflicts_of_move(1, 0, Point(5, 6), Point(4, 6), 1), 1);
}

// Three movers whose lines cross next to three parked droplets, each crossing tying two of them
// to opposite values: an odd cycle. The count names the six nets on it, not a bystander; the
// move that closes it costs one conflict, and waiting instead costs none.
TEST(SoftPrice, AnOddCycleOfLineConstraintsNamesItsNets) {
  const std::vector<std::vector<Point>> moves = {
      {Point(2, 2), Point(3, 2)},     // net 0: row 2, column 3
      {Point(10, 10), Point(11, 10)}, // net 1: row 10, column 11
      {Point(16, 5), Point(17, 5)},   // net 2: row 5, column 17
      {Point(11, 3), Point(11, 3)},   // net 3 parked next to (11, 2): row 2 and column 11
      {Point(17, 11), Point(17, 11)}, // net 4 next to (17, 10): row 10 and column 17
      {Point(3, 6), Point(3, 6)},     // net 5 next to (3, 5): row 5 and column 3
      {Point(19, 19), Point(19, 18)}, // net 6, a bystander whose lines cross nobody's
  };
  Board board = {20, 20, 1, Point(0, 19), {}, {}};
  for (const std::vector<Point>& m : moves) board.nets.push_back({m[0], Point(0, 0)});
  std::vector<std::vector<std::vector<Point>>> paths;
  for (const std::vector<Point>& m : moves) paths.push_back({m});
  std::unique_ptr<Router> r = plan_of(problem_text(board), paths);
  std::vector<char> named;
  int electrical = 0;
  EXPECT_EQ(r->soft_conflicts(&named, false, nullptr, &electrical), 1);
  EXPECT_EQ(electrical, 1);
  EXPECT_EQ(named, std::vector<char>({1, 1, 1, 1, 1, 1, 0}));

  r->soft_lift(0, 0);
  EXPECT_EQ(r->soft_conflicts(&named, false), 0);
  EXPECT_EQ(r->TEST_soft_conflicts_of_move(0, 0, Point(2, 2), Point(3, 2), 1), 1);
  EXPECT_EQ(r->TEST_soft_conflicts_of_move(0, 0, Point(2, 2), Point(2, 2), 1), 0);
  // Counted for net 0 only, the same cycle is one conflict, and it names the five others.
  r->soft_place(0, 0, moves[0]);
  std::vector<char> only(7, 0);
  only[0] = 1;
  EXPECT_EQ(r->soft_conflicts(&named, false, &only), 1);
  only[0] = 0;
  only[6] = 1;
  EXPECT_EQ(r->soft_conflicts(&named, false, &only), 0);
}

// A move on that cycle's fixture is tied twice to the others' lines besides its own DIFF (row 2
// to column 11 beside net 3, column 3 to row 5 beside net 5): the tie price twice, and the
// share of the present price twice. Moving to (2, 1) instead, its column 2 still passes beside
// net 5 where row 5 is driven: one tie. A wait there, and the bystander, whose lines cross nobody's
// next to a droplet, add none.
TEST(SoftPrice, AMovePaysForItsTiesToTheOthersLines) {
  const std::vector<std::vector<Point>> moves = {
      {Point(2, 2), Point(3, 2)},     {Point(10, 10), Point(11, 10)}, {Point(16, 5), Point(17, 5)},
      {Point(11, 3), Point(11, 3)},   {Point(17, 11), Point(17, 11)}, {Point(3, 6), Point(3, 6)},
      {Point(19, 19), Point(19, 18)},
  };
  Board board = {20, 20, 1, Point(0, 19), {}, {}};
  for (const std::vector<Point>& m : moves) board.nets.push_back({m[0], Point(0, 0)});
  std::vector<std::vector<std::vector<Point>>> paths = {{}};  // net 0 is searched
  for (size_t i = 1; i < moves.size(); ++i) paths.push_back({moves[i]});
  std::unique_ptr<Router> r = plan_of(problem_text(board), paths);
  r->soft_prices(SOFT_TICKS * 25, 0);
  EXPECT_EQ(r->TEST_soft_ties_price(0, 0, Point(2, 2), Point(3, 2), 1, 3, 0), 6u);
  EXPECT_EQ(r->TEST_soft_ties_price(0, 0, Point(2, 2), Point(3, 2), 1, 3, 10), 6u + 2 * 40u);
  EXPECT_EQ(r->TEST_soft_ties_price(0, 0, Point(2, 2), Point(2, 2), 1, 3, 10), 0u);
  EXPECT_EQ(r->TEST_soft_ties_price(0, 0, Point(2, 2), Point(2, 1), 1, 3, 10), 3u + 40u);
  EXPECT_EQ(r->TEST_soft_ties_price(6, 0, Point(19, 19), Point(19, 18), 1, 3, 10), 0u);
  // A tie is no contradiction: the count stays that of the rules.
  EXPECT_EQ(r->TEST_soft_conflicts_of_move(0, 0, Point(2, 2), Point(2, 1), 1), 0);
}

// Which nets of a conflict reroute. Three droplets wait in a row, each next to the one beside
// it: net 1 is in two fluidic conflicts, nets 0 and 2 in one each. Asked to, only one net of a
// pair yields: the later in the replay order (then the later created), or the one in more
// conflicts. A pair with one net that is not counted names both, as the blocking set needs.
TEST(SoftPrice, OnlyOneNetOfAConflictYieldsWhenAsked) {
  const Board board = {12, 12, 2, Point(11, 11), {},
                       {{Point(5, 5), Point(1, 1)}, {Point(4, 5), Point(1, 3)}, {Point(3, 5), Point(1, 5)}}};
  const std::vector<Point> w0 = {Point(5, 5), Point(5, 5)};
  const std::vector<Point> w1 = {Point(4, 5), Point(4, 5)};
  const std::vector<Point> w2 = {Point(3, 5), Point(3, 5)};
  struct Case {
    int mode;
    std::vector<int> order;  // the replay order; empty: none given
    std::vector<char> named;
  };
  const Case cases[] = {
      {0, {}, {1, 1, 1}},
      {1, {}, {0, 1, 1}},         // net 1 after net 0, net 2 after net 1
      {1, {2, 1, 0}, {1, 1, 0}},  // reversed: net 0 after net 1, net 1 after net 2
      {2, {}, {0, 1, 0}},         // net 1 is in two conflicts, the others in one
      {2, {2, 1, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Router> r = plan_of(problem_text(board), {{w0}, {w1}, {w2}});
    if (!c.order.empty()) r->soft_order(c.order.data(), 3);
    NegotiationConfig config;
    config.yield_fluidic = c.mode;
    r->soft_yielding(config);
    std::vector<char> named;
    EXPECT_EQ(r->soft_conflicts(&named, false), 2) << c.mode;
    EXPECT_EQ(named, c.named) << "mode " << c.mode << ", order given " << !c.order.empty();
    std::vector<char> only = {0, 1, 0};
    EXPECT_EQ(r->soft_conflicts(&named, false, &only), 2);
    EXPECT_EQ(named, std::vector<char>({1, 1, 1}));
  }
  // The odd cycle of the test above names its six nets; with yield_electric only the latest.
  const std::vector<std::vector<Point>> moves = {
      {Point(2, 2), Point(3, 2)},   {Point(10, 10), Point(11, 10)}, {Point(16, 5), Point(17, 5)},
      {Point(11, 3), Point(11, 3)}, {Point(17, 11), Point(17, 11)}, {Point(3, 6), Point(3, 6)},
  };
  Board cycle = {20, 20, 1, Point(0, 19), {}, {}};
  std::vector<std::vector<std::vector<Point>>> paths;
  for (const std::vector<Point>& m : moves) {
    cycle.nets.push_back({m[0], Point(0, 0)});
    paths.push_back({m});
  }
  for (int mode : {1, 2}) {
    std::unique_ptr<Router> r = plan_of(problem_text(cycle), paths);
    NegotiationConfig config;
    config.yield_electric = mode;
    r->soft_yielding(config);
    std::vector<char> named;
    EXPECT_EQ(r->soft_conflicts(&named, false), 1);
    EXPECT_EQ(named, std::vector<char>({0, 0, 0, 0, 0, 1})) << mode;
  }
}

// ---- The soft search ----

// A droplet whose straight way passes next to a parked droplet goes round it when a detour is
// cheaper than a conflict, and straight through when the conflict costs less.
TEST(SoftSearch, GoesRoundWhatCostsMoreThanTheDetour) {
  const Board board = {12, 9, 20, Point(11, 8), {},
                       {{Point(1, 4), Point(10, 4)}, {Point(5, 4), Point(5, 4)}}};
  const std::vector<Point> parked(21, Point(5, 4));
  std::unique_ptr<Router> r = plan_of(problem_text(board), {{}, {parked}});
  auto touches = [](const std::vector<Point>& path) {
    for (size_t t = 1; t < path.size(); ++t) {
      if (chebyshev(path[t], Point(5, 4)) <= 1 || chebyshev(path[t - 1], Point(5, 4)) <= 1) return true;
    }
    return false;
  };
  std::vector<Point> path;
  r->soft_prices(64 * SOFT_TICKS, 0);
  ASSERT_TRUE(r->soft_search(0, 0, &path));
  ASSERT_EQ(path.size(), 21u);
  EXPECT_EQ(path.front(), Point(1, 4));
  EXPECT_EQ(path.back(), Point(10, 4));
  EXPECT_FALSE(touches(path));
  r->soft_prices(1, 0);
  ASSERT_TRUE(r->soft_search(0, 0, &path));
  EXPECT_TRUE(touches(path));
  for (size_t t = 1; t < path.size(); ++t) EXPECT_LE(manhattan(path[t], path[t - 1]), 1);
}

// A known path only leaves out what cannot be cheaper: with the cheapest path itself, a
// detour, a path that waits at the source, or one that is no path of the search (a jump, a
// wrong start, one that stops short of T), the search takes as many states and returns the same
// path as without one, at either price.
TEST(SoftSearch, AKnownPathChangesNeitherThePathNorTheExpansions) {
  const Board board = {12, 9, 20, Point(11, 8), {},
                       {{Point(1, 4), Point(10, 4)}, {Point(5, 4), Point(5, 4)}}};
  const std::vector<Point> parked(21, Point(5, 4));
  std::unique_ptr<Router> r = plan_of(problem_text(board), {{}, {parked}});
  auto line = [](std::vector<Point> cells) {
    cells.resize(21, cells.back());
    return cells;
  };
  std::vector<Point> straight;
  for (int x = 1; x <= 10; ++x) straight.push_back(Point(x, 4));
  std::vector<Point> detour = {Point(1, 4), Point(1, 5), Point(1, 6), Point(1, 7)};
  for (int x = 2; x <= 10; ++x) detour.push_back(Point(x, 7));
  for (int y = 6; y >= 4; --y) detour.push_back(Point(10, y));
  std::vector<Point> late(6, Point(1, 4));
  late.insert(late.end(), straight.begin() + 1, straight.end());
  std::vector<Point> jump = {Point(1, 4), Point(10, 4)};
  const std::vector<std::vector<Point>> known = {
      line(straight), line(detour), line(late), line(jump), line({Point(2, 4), Point(10, 4)}),
      straight};
  for (int present : {1, 64 * SOFT_TICKS}) {
    r->soft_prices(present, 3, 0, 2, 10);
    std::vector<Point> expected;
    long long before = r->soft_expansions();
    ASSERT_TRUE(r->soft_search(0, 0, &expected));
    const long long expansions = r->soft_expansions() - before;
    // The path found is a known path too.
    std::vector<std::vector<Point>> cases = known;
    cases.push_back(expected);
    for (size_t k = 0; k < cases.size(); ++k) {
      std::vector<Point> path;
      before = r->soft_expansions();
      ASSERT_TRUE(r->soft_search(0, 0, &path, &cases[k])) << present << " " << k;
      EXPECT_EQ(path, expected) << present << " " << k;
      EXPECT_EQ(r->soft_expansions() - before, expansions) << present << " " << k;
    }
  }
}

// ---- The replay ----

const Board kCrossing = {12, 12, 30, Point(11, 11), {},
                         {{Point(0, 5), Point(11, 5)},
                          {Point(5, 0), Point(5, 11)},
                          {Point(2, 9), Point(6, 2)},
                          {Point(9, 9), Point(1, 1), Point(9, 3)}}};

// A negotiated subproblem is printed and checked as any solved one; two runs print the same
// bytes, on one router or two.
TEST(Negotiation, SolvesAndPrintsAsTheSolveLoopDoes) {
  const std::string text = problem_text(kCrossing);
  Router router;
  std::string first;
  const RouteResult result = solve(&router, text, negotiated(), &first);
  ASSERT_TRUE(result.solved);
  EXPECT_EQ(violations(router, result), "");
  EXPECT_FALSE(router.negotiation_rounds().empty());
  EXPECT_EQ(router.negotiation_rounds().back().conflicts, 0);
  EXPECT_NE(first.find("*** Subproblem [1] solved! ***\n"), std::string::npos);
  EXPECT_NE(first.find("subnet routing order: <"), std::string::npos);
  std::string again;
  solve(&router, text, negotiated(), &again);
  EXPECT_EQ(again, first);
  Router other;
  std::string fresh;
  solve(&other, text, negotiated(), &fresh);
  EXPECT_EQ(fresh, first);
}

// Two nets that must pass each other in a corridor two cells high: a conflict no round can
// avoid, so every round of the first pass runs, at the prices the rounds record.
const Board kPassing = {10, 2, 20, Point(9, 1), {},
                        {{Point(0, 0), Point(8, 0)}, {Point(8, 1), Point(0, 1)}}};

// What a negotiation under config did on board: its result, its output, its rounds and passes.
struct Negotiated {
  RouteResult result;
  std::string out;
  std::vector<NegotiationRound> rounds;
  std::vector<NegotiationPass> passes;
};
Negotiated negotiate(const Board& board, const NegotiationConfig& config) {
  Router router;
  std::unique_ptr<Chip> chip = chip_of(problem_text(board));
  router.set_chip(*chip);
  std::ostringstream o;
  std::ostringstream e;
  router.set_streams(&o, &e);
  Negotiated n{router.negotiate_subproblem(1, negotiated(), config), "", {}, {}};
  n.out = o.str();
  n.rounds = router.negotiation_rounds();
  n.passes = router.negotiation_passes();
  return n;
}

std::vector<NegotiationRound> rounds_of(const NegotiationConfig& config) {
  std::vector<NegotiationRound> rounds = negotiate(kPassing, config).rounds;
  rounds.resize(std::min<size_t>(rounds.size(), config.max_rounds));
  return rounds;
}

// The present price rises every round from the third on; held, it stops once present_hold rounds
// bring no plan with fewer conflicts, and stepped back it falls every present_hold rounds more,
// never below its first value.
TEST(Negotiation, ThePresentPriceIsHeldOnceConflictsStopFalling) {
  struct Case {
    int hold;
    int back;
  };
  for (const Case& c : {Case{0, 100}, Case{3, 100}, Case{3, 50}, Case{2, 10}}) {
    NegotiationConfig config;
    config.max_rounds = 12;
    config.max_passes = 0;
    config.present_hold = c.hold;
    config.present_back = c.back;
    const std::vector<NegotiationRound> rounds = rounds_of(config);
    ASSERT_EQ(rounds.size(), 12u);
    EXPECT_EQ(rounds[0].present, config.present_first);
    EXPECT_EQ(rounds[1].present, config.present_first);
    int fewest = rounds[0].conflicts;
    int since_best = 0;
    bool stalled = false;
    for (size_t r = 1; r + 1 < rounds.size(); ++r) {
      ASSERT_GT(rounds[r].conflicts, 0);
      since_best = rounds[r].conflicts < fewest ? 0 : since_best + 1;
      fewest = std::min(fewest, rounds[r].conflicts);
      const int now = rounds[r].present;
      const int next = rounds[r + 1].present;
      SCOPED_TRACE("hold " + std::to_string(c.hold) + ", back " + std::to_string(c.back) +
                   ", round " + std::to_string(r + 1));
      if (c.hold == 0 || since_best < c.hold) {
        EXPECT_EQ(next, now * config.present_growth / 100);
      } else if (since_best % c.hold == 0 && c.back < 100) {
        stalled = true;
        EXPECT_EQ(next, std::max(config.present_first, now * c.back / 100));
      } else {
        stalled = true;
        EXPECT_EQ(next, now);
      }
    }
    EXPECT_EQ(stalled, c.hold > 0);  // the corridor's conflict stops falling within 12 rounds
  }
}

// A candidate's strategy reaches the negotiation whole: every setting it names, and the config's
// own values where it names none.
TEST(Negotiation, TheStrategysSettingsReachTheConfig) {
  const NegotiationConfig plain = negotiation_config(Strategy());
  Strategy s;
  s.yield_closing = true;
  s.tie_price = 256;
  s.present_cap = 1024;
  s.negotiation_rounds = 80;
  const NegotiationConfig config = negotiation_config(s);
  EXPECT_TRUE(config.yield_closing);
  EXPECT_EQ(config.tie_price, 256);
  EXPECT_EQ(config.present_cap, 1024);
  EXPECT_EQ(config.max_rounds, 80);
  EXPECT_FALSE(plain.yield_closing);
  EXPECT_EQ(plain.tie_price, 0);
  EXPECT_EQ(plain.present_cap, NegotiationConfig().present_cap);
  EXPECT_EQ(plain.max_rounds, NegotiationConfig().max_rounds);
  EXPECT_EQ(plain.yield_electric, 0);
}

// The give-up rules end a negotiation that keeps a conflict no round can avoid (the corridor):
// the first pass at the round named while its best plan is in more conflicts than allowed, or
// the first later pass whose best plan is; that pass is the last, and the nets left are routed
// one by one as after any last pass. A bound the plan keeps to changes nothing, and a
// negotiation that solves prints the same bytes with every rule on.
TEST(Negotiation, TheGiveUpRulesEndAHopelessNegotiationOnly) {
  NegotiationConfig plain;
  const Negotiated corridor = negotiate(kPassing, plain);
  ASSERT_FALSE(corridor.result.solved);
  ASSERT_GT(corridor.passes.size(), 2u);  // later passes follow the first
  EXPECT_EQ(corridor.passes[0].rounds, plain.max_rounds);
  for (const NegotiationPass& pass : corridor.passes) EXPECT_FALSE(pass.gave_up);
  struct Case {
    int round;
    int share;
    int pass_share;
    size_t passes;  // passes that run, 0: as many as without the rules
    int first_rounds;
  };
  const Case cases[] = {
      {3, 0, 0, 1, 3},             // a conflict at round 3 ends the first pass there
      {20, 100 * 1000, 0, 0, 40},  // a thousand per net, five hundred at round 40: kept to
      {0, 0, 1, 2, 40},            // the first later pass in conflict is the last
      {0, 0, 100 * 1000, 0, 40},   // kept to
      {3, 0, 1, 1, 3},             // the first rule comes first
      {5, 300, 0, 1, 20},          // three conflicts: kept to 6 and to 3, not to 1.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("round " + std::to_string(c.round) + ", share " + std::to_string(c.share) +
                 ", pass share " + std::to_string(c.pass_share));
    NegotiationConfig config;
    config.give_up_round = c.round;
    config.give_up_share = c.share;
    config.give_up_pass_share = c.pass_share;
    const Negotiated n = negotiate(kPassing, config);
    EXPECT_FALSE(n.result.solved);
    EXPECT_EQ(n.passes[0].rounds, c.first_rounds);
    if (c.passes == 0) {
      EXPECT_EQ(n.out, corridor.out);
      EXPECT_EQ(n.rounds.size(), corridor.rounds.size());
      EXPECT_FALSE(n.passes.back().gave_up);
      continue;
    }
    ASSERT_EQ(n.passes.size(), c.passes);
    EXPECT_TRUE(n.passes.back().gave_up);
    EXPECT_TRUE(n.passes.back().last);
    EXPECT_EQ(n.out.find("solved!"), std::string::npos);
  }
  Strategy rules = negotiated();
  rules.give_up = true;
  const NegotiationConfig on = negotiation_config(rules);
  EXPECT_EQ(on.give_up_round, GIVE_UP_ROUND);
  EXPECT_EQ(on.give_up_share, GIVE_UP_SHARE);
  EXPECT_EQ(on.give_up_pass_share, GIVE_UP_PASS_SHARE);
  const Negotiated solved = negotiate(kCrossing, plain);
  ASSERT_TRUE(solved.result.solved);
  EXPECT_EQ(negotiate(kCrossing, on).out, solved.out);
  // The crossing's plans keep conflicts for four rounds (7 after round 2, 2 after round 3): the
  // bounds of 8 after round 2 and 4 after round 4 are checked and kept to.
  NegotiationConfig near;
  near.give_up_round = 2;
  near.give_up_share = 200;
  near.give_up_pass_share = 1;
  const Negotiated checked = negotiate(kCrossing, near);
  EXPECT_GT(checked.rounds.size(), 4u);
  EXPECT_EQ(checked.out, solved.out);
}

// A stop flag that is set (the time limit's) ends a negotiated solve and a blocking one as it
// ends the solve loop: unsolved, the failure saying that it was stopped, nothing committed.
TEST(Negotiation, TheStopFlagEndsTheSolve) {
  Strategy blocking;
  blocking.rip_blocking = true;
  for (const Strategy& s : {negotiated(), blocking}) {
    Router router;
    const std::atomic<bool> stop{true};
    router.set_cancel(&stop);
    std::string out;
    const RouteResult result = solve(&router, problem_text(kCrossing), s, &out);
    EXPECT_FALSE(result.solved);
    EXPECT_EQ(result.failure.search, SEARCH_STOPPED);
    EXPECT_EQ(out.find("solved!"), std::string::npos);
    for (const NetRoute& route : result.net_routes) EXPECT_FALSE(route.routed);
  }
}

// The three-pin net is committed as route_3pin commits one: the subnet nearer the target
// first, and the merge record on the step before the second droplet arrives.
TEST(Negotiation, AThreePinNetGetsTheMergeRecordOfTheSolveLoop) {
  Router router;
  const RouteResult result = solve(&router, problem_text(kCrossing), negotiated(), nullptr);
  ASSERT_TRUE(result.solved);
  const NetRoute& route = result.net_routes[3];
  const int first = first_subnet(router.pProb->nets[3]);
  const int second = 1 - first;
  EXPECT_EQ(route.first_routed, first);
  EXPECT_EQ(route.merge_time, route.arrival[second] - 1);
  ASSERT_TRUE(route.merge_overwritten);
  EXPECT_EQ(route.paths[first][route.merge_time], route.paths[second][route.merge_time]);
  EXPECT_EQ(route.committed_cell(first, route.merge_time), route.merge_cell);
}

// A plan whose paths are swapped for conflicting ones right before the replay (a conflict the
// model never saw): the second of them is refused, negotiated again and committed clear of the
// first. The planted path never reaches the report.
TEST(Negotiation, AConflictTheModelMissedNeverReachesTheReport) {
  const std::string text = problem_text(kCrossing);
  Router router;
  // Straight lines from source to target, as soon as possible: nets 0 and 1 cross at (5, 5).
  auto straight = [](Point from, Point to, int T) {
    std::vector<Point> path = {from};
    while (path.back() != to) {
      Point p = path.back();
      if (p.x != to.x) p.x += p.x < to.x ? 1 : -1;
      else p.y += p.y < to.y ? 1 : -1;
      path.push_back(p);
    }
    while (static_cast<int>(path.size()) < T + 1) path.push_back(to);
    return path;
  };
  const std::vector<Point> planted[2] = {straight(Point(0, 5), Point(11, 5), 30),
                                         straight(Point(5, 0), Point(5, 11), 30)};
  int hooked[2] = {0, 0};
  router.TEST_set_replay_hook([&](int net, int subnet, std::vector<Point>& path) {
    if (net > 1 || subnet != 0 || hooked[net]++ > 0) return;
    path = planted[net];
  });
  const RouteResult result = solve(&router, text, negotiated(), nullptr);
  ASSERT_TRUE(result.solved);
  EXPECT_EQ(violations(router, result), "");
  ASSERT_GE(hooked[0], 1);
  ASSERT_GE(hooked[1], 1);
  // The two planted paths conflict, so at most one of them was committed.
  const bool kept0 = result.net_routes[0].paths[0] == planted[0];
  const bool kept1 = result.net_routes[1].paths[0] == planted[1];
  EXPECT_FALSE(kept0 && kept1);
}

// A three-pin net whose droplets join at step 1 and move as one: they reach the target (6,4)
// at step 6, step off it to (6,5) at step 10 and back at 11, as a priced wait on the target can
// make the soft search do. The merge record (step 10, the first droplet on its partner's cell)
// shows where the joined droplet really is, and the text report read back has the figures of
// the result that the router holds: both droplets arrive at step 11.
TEST(Negotiation, JoinedDropletsReadBackFromTheTextAsCommitted) {
  const Board board = {10, 10, 14, Point(9, 9), {}, {{Point(0, 4), Point(2, 4), Point(6, 4)}}};
  const std::string text = problem_text(board);
  const std::vector<Point> planted[2] = {walk(Point(0, 4), "rrrrrrwwwud", 15),
                                         walk(Point(2, 4), "lrrrrrwwwud", 15)};
  ASSERT_EQ(planted[0][1], planted[1][1]);
  Router router;
  router.TEST_set_replay_hook(
      [&](int, int subnet, std::vector<Point>& path) { path = planted[subnet]; });
  std::string out;
  const RouteResult result = solve(&router, text, negotiated(), &out);
  ASSERT_TRUE(result.solved);
  EXPECT_EQ(violations(router, result), "");
  const NetRoute& route = result.net_routes[0];
  ASSERT_EQ(route.committed_path(0), planted[0]);
  ASSERT_EQ(route.committed_path(1), planted[1]);
  EXPECT_EQ(route.merge_time, 10);

  const std::unique_ptr<Chip> chip = chip_of(text);
  const ResultFigures held = figures_of(*chip, report_of(result, 1));
  EXPECT_EQ(held.latest_arrival, 11);
  EXPECT_EQ(held.average_arrival, 11.0);
  Report report;
  std::string error;
  std::istringstream in(out);
  ASSERT_TRUE(read_report(in, *chip, &report, &error)) << error;
  ASSERT_EQ(report.subproblems.size(), 1u);
  EXPECT_EQ(report.subproblems[0].paths[0][0], planted[0]);
  EXPECT_EQ(report.subproblems[0].paths[0][1], planted[1]);
  EXPECT_EQ(figures_to_json(figures_of(*chip, report.subproblems[0])).dump(),
            figures_to_json(held).dump());
}

// ---- Rip up what blocks ----

// A corridor (rows 0 to 2) over a shaft (x 4 to 6) to a lower room. Net 1 comes up the shaft and
// parks in the corridor, net 2 moves in the lower room, net 0 crosses the corridor.
const Board kCorridor = {11, 9, 24, Point(10, 8),
                         {{0, 3, 3, 5}, {7, 3, 10, 5}},
                         {{Point(0, 1), Point(10, 1)},
                          {Point(5, 7), Point(5, 1)},
                          {Point(0, 8), Point(2, 8)}}};

class BlockingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Strategy s;
    s.rip_blocking = true;
    s.subnet_budgets = true;
    router.reset(new Router());
    router->TEST_set_strategy(s);
    load_subproblem(router.get(), problem_text(kCorridor), 1, {1, 2, 0});
    result.reset(new RouteResult(router->T, router->width, router->height, router->pProb));
  }
  bool route(int net) {
    std::ostringstream out;
    std::ostringstream err;
    router->set_streams(&out, &err);
    const bool ok = router->route_net(net, *result);
    if (ok) result->net_routes[net].routed = true;
    printed += out.str();
    return ok;
  }
  std::unique_ptr<Router> router;
  std::unique_ptr<RouteResult> result;
  std::string printed;
};

// The parked droplet of net 1 walls the corridor: the soft search's cheapest way for net 0 runs
// into net 1 alone, never into net 2, which is routed too but out of the way.
TEST_F(BlockingTest, TheBlockingSetIsTheNetInTheWay) {
  ASSERT_TRUE(route(1));
  ASSERT_TRUE(route(2));
  std::vector<Point> paths[2];
  bool found = false;
  EXPECT_EQ(router->blocking_nets(0, *result, &paths, &found), std::vector<int>({1}));
  EXPECT_TRUE(found);
  EXPECT_EQ(paths[0].front(), Point(0, 1));
  EXPECT_EQ(paths[0].back(), Point(10, 1));
}

// Net 0 fails its search, rips up net 1 only, is committed on its soft path, and net 1 is
// queued right behind it; routed again, net 1 waits in the shaft until net 0 has passed.
TEST_F(BlockingTest, TheFailedNetIsCommittedAndItsBlockersQueuedBehindIt) {
  ASSERT_TRUE(route(1));
  ASSERT_TRUE(route(2));
  ASSERT_TRUE(route(0));
  EXPECT_EQ(result->ripped, std::vector<int>({1}));
  EXPECT_EQ(std::vector<int>(router->net_order, router->net_order + 3), std::vector<int>({2, 0, 1}));
  ASSERT_FALSE(router->net_queue.empty());
  EXPECT_EQ(router->net_queue.front(), 1);
  EXPECT_NE(printed.find("** ripup net [1] **\nnet order: [ 2 0 1 ]\nre-route net [0]\nFind (10,1)"),
            std::string::npos)
      << printed;
  router->net_queue.pop_front();
  ASSERT_TRUE(route(1));
  result->solved = true;
  router->record_step_tables(*result);
  EXPECT_EQ(violations(*router, *result), "");
}

// Each droplet of a three-pin net searches with budgets of its own: a tally already over the
// per-net budget stops a search that shares it at once, not one with its own budgets, and the
// records before it are kept for the rip-up choice.
TEST(SubnetBudgets, TheSecondSearchStartsFromNothingAndTheRecordsAreKept) {
  Router router;
  load_subproblem(&router, problem_text({10, 10, 20, Point(9, 9), {},
                                         {{Point(0, 0), Point(9, 0)}, {Point(0, 9), Point(9, 9)}}}));
  RouteResult result(router.T, router.width, router.height, router.pProb);
  ConflictSet tally(router.num_nets);
  for (int i = 0; i <= INITIAL_MAX_SINGLE_CFLT; ++i) tally.record(1);
  std::ostringstream sink;
  router.set_streams(&sink, &sink);
  EXPECT_FALSE(router.route_subnet(Point(0, 0), Point(9, 0), 0, 0, result, tally));
  ASSERT_TRUE(router.route_subnet_own_budgets(Point(0, 0), Point(9, 0), 0, 0, result, tally));
  EXPECT_EQ(tally.total, INITIAL_MAX_SINGLE_CFLT + 1);
  EXPECT_EQ(tally.worst_net, 1);
}

// ---- Orders ----

TEST(Orders, ParkingAndCriticalOrder) {
  // Net 0 parks in the middle of net 1's corridor; net 2 drains into the reservoir.
  const Board board = {20, 20, 40, Point(19, 19), {},
                       {{Point(10, 2), Point(10, 10)},
                        {Point(2, 10), Point(18, 10)},
                        {Point(15, 15), Point(19, 19)}}};
  Router router;
  Strategy parking;
  parking.order = Strategy::ORDER_PARKING;
  EXPECT_EQ(solve(&router, problem_text(board), parking, nullptr).initial_order.back(), 0);

  // Net 1 has the least slack (36 of 40 steps to go), net 2 the most.
  const Board slack = {40, 40, 40, Point(39, 39), {},
                       {{Point(0, 0), Point(10, 0)},
                        {Point(0, 2), Point(30, 8)},
                        {Point(20, 20), Point(22, 20)}}};
  Strategy critical;
  critical.order = Strategy::ORDER_CRITICAL;
  EXPECT_EQ(solve(&router, problem_text(slack), critical, nullptr).initial_order,
            std::vector<int>({1, 0, 2}));
}

}  // namespace
