// The router: the problem, the routing state of the subproblem being solved, the per-step
// constraint graphs and the results, with every routing operation as a member function.
//
// Threads: one Router per thread. A Router is not safe to use from two threads at once, and two
// Routers share nothing (no global or static state is written while they solve), so that
// routers in parallel threads each give the bytes they give alone; the chip each one solves is
// its own copy.
#ifndef ROUTER_ROUTER_H_
#define ROUTER_ROUTER_H_

#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ConstraintGraph.h"
#include "GridPoint.h"
#include "header.h"

struct SoftPlan;
struct StepDroplet;
struct StepView;

// ---- Result records ----

// The paths of one net. Subnet j carries the droplet from pin j to the net's last pin.
struct NetRoute {
  NetRoute(int net_id_, int num_pins_);

  // The cell where subnet j's droplet was committed at step t. It differs from paths[j][t]
  // only on the merge record of a three-pin net.
  // REQUIRES: t < paths[j].size()
  Point committed_cell(int j, int t) const {
    if (merge_overwritten && j == first_routed && t == merge_time) return merge_cell;
    return paths[j][t];
  }
  // paths[j] with the merge record replaced by the committed cell.
  std::vector<Point> committed_path(int j) const;

  int net_id;                   // index of the net in the subproblem
  int num_pins;                 // 2 or 3
  int merge_time;               // step from which a three-pin net's droplets are one; -1
  std::vector<Point> paths[2];  // paths[j][t]: cell of subnet j at step t
  int arrival[2];               // step at which subnet j reaches its goal; -1 not routed
  std::set<Point> cells[2];     // distinct cells of paths[j]
  bool routed;                  // counts as routed for the rip-up choice
  int first_routed;             // subnet searched first (three-pin nets); 0 otherwise
  bool merge_overwritten;       // paths[first_routed][merge_time] holds the merge record
  Point merge_cell;             // the committed cell that the merge record replaced
};

// How one subnet search ended.
enum SearchEnd {
  SEARCH_FOUND,                     // a path was found and committed
  SEARCH_QUEUE_EMPTY,               // every state was tried
  SEARCH_HEAP_EXCEEDED,             // "heap size exceed"
  SEARCH_TOO_MUCH_CONFLICT,         // "Too much conflict"
  SEARCH_TOO_MUCH_CONFLICT_BY_NET,  // "Too much conflict by net [k]"
  SEARCH_GAVE_UP,                   // "Give up: time left=..., remaining MHT=..."
  SEARCH_STOPPED,                   // the cancel flag stopped it (set_cancel); nothing printed
};

// Why rip-up could not help a net that failed.
enum RipupEnd {
  RIPUP_NOT_TRIED,       // the net routed, or no rip-up was asked for
  RIPUP_FIRST_IN_ORDER,  // no net is routed before it
  RIPUP_NO_VICTIM,       // every routed net is protected
  RIPUP_LIMIT,           // "** Warning: rip-up limit of L reached **"
};

// The net that ended a subproblem's routing, and how.
struct RouteFailure {
  int net = -1;                     // index of the net that could not be routed
  int subnet = -1;                  // its subnet whose search failed last
  SearchEnd search = SEARCH_FOUND;  // how that search ended
  int conflict_net = -1;            // the net named by "Too much conflict by net [k]"
  int time_left = 0;                // the figures of "Give up: ..."
  int remaining = 0;
  RipupEnd ripup = RIPUP_NOT_TRIED;  // why no rip-up helped
};

// The result of one subproblem.
struct RouteResult {
  RouteResult(int T_, int width_, int height_, Subproblem* prob_);

  int T;                                       // time steps run 0..T
  int width;                                   // column lines
  int height;                                  // row lines
  Subproblem* prob;                            // not owned
  std::vector<NetRoute> net_routes;            // by net index
  std::vector<std::vector<COLOR>> row_colors;  // [k][y]: row values of step k + 1; k = T all G
  std::vector<std::vector<COLOR>> col_colors;  // [k][x]: column values of step k + 1
  std::vector<std::vector<Point>> actuated;    // [k]: electrodes those values actuate

  // ---- Outcome ----
  bool solved = false;             // every net was routed; the step tables are filled
  RouteFailure failure;            // when not solved: the net that failed, and how
  std::vector<int> initial_order;  // the routing order after sorting
  std::vector<int> final_order;    // the routing order when the routing ended
  std::vector<int> ripped;         // the nets ripped up, in order
};

// Tally of the routed nets that stood in the way while one net is being routed.
struct ConflictSet {
  explicit ConflictSet(int n_net_) : n_net(n_net_), worst_net(-1), total(0), conflicts(n_net_, 0) {}
  // One conflict against net k; on a tie worst_net keeps the net that reached the count first.
  void record(int k) {
    conflicts[k] += 1;
    total += 1;
    if (worst_net == -1 || conflicts[worst_net] < conflicts[k]) worst_net = k;
  }
  void reset() { *this = ConflictSet(n_net); }

  int n_net;                   // nets of the subproblem
  int worst_net;               // net with the largest count so far; -1 none
  int total;                   // conflicts since creation or the last reset
  std::vector<int> conflicts;  // by net index
};

// How a routing attempt departs from the default run; the default value is the default run
// itself, and only the quality mode sets another.
struct Strategy {
  enum Order {
    ORDER_DEFAULT,      // cmp_net's order
    ORDER_REVERSED,       // cmp_net's order backwards
    ORDER_LONGEST_FIRST,  // by the Manhattan length of the first two pins, longest first
    ORDER_FIRST_NET,      // cmp_net's order with first_net moved to the front
    ORDER_PARKING,        // the nets whose parked droplets wall the others least first
    ORDER_CRITICAL,       // the nets whose time windows leave the least room first
  };
  int budget_scale = 1;        // every search's conflict budgets times this
  bool rip_protected = false;  // last_ripup_net may be ripped when no other net can be
  Order order = ORDER_DEFAULT;
  int first_net = -1;       // the net that ORDER_FIRST_NET routes first
  bool congestion = false;  // searches pay for the cells and steps that learn_congestion marked
  bool rip_blocking = false;    // a failed net rips up the nets its cheapest soft path runs into
  bool subnet_budgets = false;  // each droplet of a three-pin net has conflict budgets of its own
  bool negotiate = false;       // the nets negotiate first (negotiate_subproblem), then the rest
  bool yield_closing = false;   // in negotiation, a line contradiction reroutes only the nets
                                // of the constraint that closed it (NegotiationConfig)
  int tie_price = 0;            // in negotiation, ticks per line constraint a move adds besides
                                // its own (NegotiationConfig)
  int present_cap = 0;          // in negotiation, a conflict's price at most in ticks; 0: the
                                // config's own
  int negotiation_rounds = 0;   // rounds of the first negotiation pass; 0: the config's own
  int ripup_limit_per_net = 20;  // rip-ups per subproblem at most, times its net count
  bool give_up = false;  // in negotiation, a hopeless negotiation ends early (NegotiationConfig,
                         // GIVE_UP_ROUND, GIVE_UP_SHARE, GIVE_UP_PASS_SHARE)
};

// Negotiated routing: what a conflict costs and when the rounds stop. Costs are in ticks: a wait
// costs SOFT_TICKS, a move twice as much. Everything is a count, never a time.
struct NegotiationConfig {
  int max_rounds = 40;        // rounds of the first pass at most
  int present_first = 8;      // ticks per conflict in the first two rounds
  int present_growth = 140;   // percent of the round before, from the third round on
  int present_cap = 1 << 14;  // ticks per conflict at most
  int history_step = 4;       // ticks per earlier round in which a state was contested
  int history_rounds = 4;     // contested rounds of a state that add a conflict's price there
  int pass_rounds = 10;       // rounds of every later pass at most
  int max_passes = 20;        // later passes at most
  int repair_share = 2;       // later passes only while at most 1 / repair_share of the nets wait
  bool replay_order = true;   // conflicts as the replay's order finds them, not in any order
  bool yield_closing = false;  // a line contradiction reroutes only its closing constraint's nets
  // The lines of a step priced as a resource that its moves share (0: not priced): ticks per
  // constraint that a move or wait adds to the lines of the others, besides a move's own DIFF,
  // and as much again as tie_share percent of the present price.
  int tie_price = 0;
  int tie_share = 0;
  // Once present_hold rounds in a row bring no plan with fewer conflicts, the present price
  // stops rising (0: it always rises) and, below 100, falls to present_back percent of itself
  // every present_hold rounds more, never below present_first: the history then does the work.
  int present_hold = 0;
  int present_back = 100;
  // Every restart_best rounds in a row without a plan with fewer conflicts, the pass goes on from
  // its best plan instead of the last one (0: never).
  int restart_best = 0;
  // Two nets too close at a step: 0, both reroute; 1, only the one later in the replay order
  // (then the later created); 2, only the one in more conflicts of the round (then as 1); 3, as
  // 2, but between nets in as many conflicts the one that has yielded fewer times (then as 1).
  int yield_fluidic = 0;
  // A line contradiction: 0, the nets it names reroute; 1 or 2, one of them, chosen as above.
  int yield_electric = 0;
  // A pass after the first reroutes first only the nets in conflict in the plan it starts from,
  // instead of every net it may move.
  bool pass_from_plan = false;
  // Giving up early on a negotiation that is not going to solve (both rules off at 0). A pass
  // that a rule ends is the last one: the nets its replay refuses are routed one by one.
  // After give_up_round rounds of the first pass, a best plan still in more conflicts than
  // give_up_share percent of the net count ends it there; so does one in more than half that
  // after twice as many rounds, more than a quarter after four times as many, and so on.
  int give_up_round = 0;
  int give_up_share = 0;
  // A later pass whose best plan is in more conflicts than give_up_pass_share percent of the nets
  // it negotiated is the last.
  int give_up_pass_share = 0;
};
// The negotiation's settings of a solve under strategy.
NegotiationConfig negotiation_config(const Strategy& strategy);
// The give-up rules of strategy.give_up (bench/RESULTS.md, "Giving up on hopeless negotiations"):
// the first pass ends at its tenth round while its best plan is in more conflicts than twelve per
// net, at its twentieth while in more than six, at its fortieth while in more than three, at its
// eightieth while in more than one and a half; a later pass is the last when its best plan is in
// more than three per net. The solved negotiations measured stayed below two thirds of each
// bound (7.5 of 12 per net at round 10, 2.95 of 6 at round 20, 1.0 of 3 at round 40, 1.55 of 3
// in a later pass); the failing ones that the rules end lie far above.
const int GIVE_UP_ROUND = 10;
const int GIVE_UP_SHARE = 1200;
const int GIVE_UP_PASS_SHARE = 300;
const int SOFT_TICKS = 16;

// One round of a negotiation, for measurement.
struct NegotiationRound {
  int rerouted = 0;          // nets routed in the round
  int conflicts = 0;         // conflicts after it, nets without a path included
  int electrical = 0;        // of them, contradicting line constraints
  long long expansions = 0;  // states the round's soft searches expanded
  int present = 0;           // ticks per conflict that the round's searches paid
};

// One pass of a negotiation and its replay, for measurement.
struct NegotiationPass {
  int rounds = 0;     // rounds it ran
  int fewest = 0;     // conflicts of its best plan, nets without a path included
  int waiting = 0;    // nets it negotiated (not committed before it)
  int refused = 0;    // of them, nets that the replay did not commit
  int blockers = 0;   // committed nets that the refused ones' plans run into
  int ripups = 0;     // rip-ups of the subproblem before the pass
  bool last = false;     // the nets left went on to be routed one by one
  bool gave_up = false;  // a give-up rule made it the last
};

// How a solve in rounds learns from a failed round before the next one; congestion is learnt
// when the strategy has it. The default value is one round, the default solve.
struct Rounds {
  int limit = 1;                  // rounds at most
  bool failed_net_first = false;  // every later round routes first the net that failed before
};

const int HEAP_LIMIT = 2097152;      // a search fails once its queue holds more nodes
const int RIPUP_LIMIT_PER_NET = 20;  // successful rip-ups per subproblem, times its net count
static_assert(RIPUP_LIMIT_PER_NET == Strategy().ripup_limit_per_net, "the default rip-up bound");
const int INITIAL_MAXCFLT = 10000;  // every search starts with these conflict budgets
const int INITIAL_MAX_SINGLE_CFLT = 1000;
// The cost terms of a step, named here and applied in Router::step_cost only. A node's weight is
// t + steps + FRESH_CELL_COST * (moves into cells that no routed subnet uses) + mht + congestion:
// each step adds one through t, a move to another cell one more through steps.
const int FRESH_CELL_COST = 10;
// Learnt congestion: weight per learnt round of a state that a search enters, the rounds a state
// learns at most, and the cap on a path's sum. With them every weight stays below 8192: at most
// 1400 by default, 2000 learnt, and T * (1 + 3 * 12) more along a chain of repeated waits.
const int CONGESTION_COST = 3;
const int CONGESTION_MAX_ROUNDS = 12;
const int CONGESTION_COST_CAP = 2000;

class Router {
 public:
  Router();
  ~Router();
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;

  // ---- Command-line entry points: they end the process on a fatal condition ----
  void read_file(int argc, char** argv);  // file name and optional subproblem id
  // The same with the problem read from input, which argv[1] names ("-": standard input).
  void read_file(int argc, char** argv, FILE* input);
  std::vector<RouteResult> solve_cmdline();  // the id asked for, or all
  void solve_all();                          // subproblems 1..num_subproblems in order

  // ---- Set-up for callers that handle errors themselves ----
  // The streams that progress and the report (out) and diagnostics (err) go to; standard
  // output and error by default. Every line is flushed. REQUIRES: both outlive the router.
  void set_streams(std::ostream* out, std::ostream* err);
  // Has every line written to err mark where out stood, so that two captured streams can be
  // replayed in the order they were written (out must then be a stream that tells its
  // position, such as a std::ostringstream). nullptr stops it.
  void set_err_marks(std::vector<long>* marks) { err_marks_ = marks; }
  // A flag that, once set, stops solve_subproblem unsolved, before its next net or within a
  // running search (read every few thousand pops), printing nothing more; the result's failure
  // is then SEARCH_STOPPED. For attempts whose result is no longer wanted, or whose time is up.
  // Reading it changes nothing else: a solve that is never stopped is the same. nullptr: never.
  void set_cancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  // Seeds the rip-up choice's generator; the draws are those of srand(seed) and rand().
  void seed_random(unsigned int seed);
  // Draws n values and drops them: the state that n draws after the seed leave.
  void skip_random(long n);
  // Draws since the generator was last seeded.
  long random_draws() const { return random_draws_; }
  // A gate for the first draw after seed_random: it returns how many draws to skip before that
  // draw, a number that may become known only while the router works (the draws of the
  // subproblems before this one). Nothing before the first draw depends on it. nullptr: none.
  void set_draw_gate(std::function<long()> gate) { draw_gate_ = std::move(gate); }
  // Whether a solved subproblem's report is printed (the default) or only recorded in its
  // result, for callers that write the result in another form.
  void set_report(bool print) { print_report_ = print; }
  // Takes a problem read elsewhere (read_problem) as the router's input.
  void set_chip(const Chip& problem);
  // Why subproblem id cannot be solved ("Must read input first!", "Subproblem id out of
  // bound!"), or "" when it can.
  std::string check_request(int id) const;

  // ---- Solving ----
  // Solves subproblem id, printing its progress and, once every net is routed, the report.
  // result.solved tells whether it was; when not, result.failure says which net failed and
  // how, the lines printed so far stay, and no report is printed.
  // REQUIRES: check_request(id) is empty.
  RouteResult solve_subproblem(int id);
  // The same solve departing from the default one as strategy says (Strategy() is the
  // default solve).
  RouteResult solve_subproblem(int id, const Strategy& strategy);
  // What solve_subproblem does before its routing loop: subproblem id becomes the current one,
  // the per-subproblem state is reset, the nets are ordered and queued, the blocks marked.
  // REQUIRES: check_request(id) is empty.
  void prepare(int id);
  // The solve loop after prepare: routes the nets of net_queue from its front until it is
  // empty (true), a net fails (result.failure says how) or the solve is cancelled.
  bool route_queue(RouteResult& result);
  // Prints the solved banner and the report (or records the step tables alone) and marks
  // result solved.
  void finish_solved(int id, RouteResult& result);
  // Whether the run's stop flag (set_cancel) is set: the solve is to end.
  bool stop_requested() const {
    return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed);
  }
  // When the stop flag is set: result's failure says that the solve was stopped before net,
  // and true.
  bool stopped_before(int net, RouteResult& result);
  void init();                  // per-subproblem reset
  void apply_order_strategy();  // rearranges the sorted net_order as the solve's strategy asks
  void allocate_graph();        // graph[1..T]; REQUIRES: slots are null
  void destroy_graph();         // frees graph[1..T]
  // graph[1..T] empty graphs of the array's size: those already there are cleared over what
  // they hold, the others made (the literal rebuild's destroy_graph and allocate_graph).
  void reset_graphs();
  int get_maxt() const { return maxt; }
  void init_place(Subproblem* p);            // rebuilds blocked from p's blocks
  void sort_net(Subproblem* p, int* order);  // qsort_r with cmp_net
  // Containment first, then length; prob is the subproblem the indices belong to.
  static int cmp_net(const void* a, const void* b, void* prob);

  // ---- Rounds: a solve that learns from its failed rounds ----
  // Solves subproblem id in up to rounds.limit rounds, as a restart loop drives a budgeted
  // search: round 0 solves with strategy, and a round that fails teaches the next one, which
  // solves afresh (the failed net first with rounds.failed_net_first; with strategy.congestion
  // the states near the conflicts of its failed searches cost more). A round that solves, one
  // that was stopped or has nothing to teach, and the last round end the loop; its result is
  // returned. begin_round(round), when given, runs before every round: there the caller seeds
  // the generator and hands the round fresh streams, so that only the last round's draws and
  // output count. Learnt congestion is forgotten before the first round and after the last.
  // REQUIRES: check_request(id) is empty; rounds.limit >= 1.
  RouteResult solve_in_rounds(int id, const Strategy& strategy, const Rounds& rounds,
                              const std::function<void(int round)>& begin_round);

  // ---- Congestion: what a strategy with congestion learns between solves ----
  // Forgets everything learnt.
  void clear_congestion();
  // Every state (cell, step) within one cell and one step of a state where a search that failed
  // since the last call had a check record a conflict costs CONGESTION_COST more to enter from
  // now on. Returns how many states had a record. Learns only when the strategy of the latest
  // solve has congestion.
  int learn_congestion();
  // The strategy that searches run with outside a solve, for tests that drive them directly.
  void TEST_set_strategy(const Strategy& s) { strategy = s; }

  // ---- Net routing ----
  bool route_net(int net, RouteResult& result);  // with rip-up and retry
  // One attempt at the net's droplets; a failure is recorded as the net's (last_failure.net).
  bool route_attempt(int net, RouteResult& result, ConflictSet& conflict_set);
  bool route_2pin(int net, RouteResult& result, ConflictSet& conflict_set);
  bool route_3pin(int net, RouteResult& result, ConflictSet& conflict_set);
  void output_netorder(int* order, int n);
  void output_netinfo(Net* net);

  // ---- Search ----
  bool route_subnet(Point src, Point dst, int net, int subnet, RouteResult& result,
                    ConflictSet& conflict_set);
  bool propagate_nbrs(int net, int subnet, GridPoint* node, Point& dst, RouteResult& result,
                      GridHeap& queue, ConflictSet& conflict_set);
  bool in_grid(const Point& p) const { return 0 <= p.x && p.x < width && 0 <= p.y && p.y < height; }
  // Writes the path that ends in the search's node `node` and commits it.
  void backtrack(int net, int subnet, uint32_t node, RouteResult& result);
  void update_graph(int net, int subnet, const std::vector<Point>& path, RouteResult& result);
  // Nodes the last search created: its node numbering, including the waits that got no node.
  int nodes_created() const { return node_counter_; }

  // ---- Fluidic check ----
  // 1: the droplet may not stand on p at step t; 0 free; 3 side by side with its arrived
  // sibling (allowed). REQUIRES: 0 <= t <= T
  int fluidic_check(int net, int subnet, Point const& p, int t, RouteResult const& result,
                    ConflictSet& conflict_set);

  // ---- Electrode check ----
  // Whether the move prev -> cur fits step t; commit != 0 writes it into graph[t].
  bool electrode_check(int net, int subnet, const Point& cur, const Point& prev, int t,
                       RouteResult& result, ConflictSet& conflict_set, int commit);
  bool check_droplet_conflict(const Point& from, const Point& to, const Point& other_from,
                              const Point& other_to, ConstraintGraph* graph, int t, int mode);
  bool try_add_edge(NType kind, int line, const Point& other_from, const Point& other_to, int t,
                    ConstraintGraph* graph);

  // ---- Rip-up ----
  int choose_ripped(int net, RouteResult& result, ConflictSet const& conflict_set);
  bool ripup_reroute(int net, RouteResult& result, ConflictSet& conflict_set);

  // ---- Negotiated routing ----
  // Solves subproblem id by negotiation: the nets are routed round after round, each against
  // the current paths of all the others as prices (the first round in the order that
  // strategy.order gives), until a round ends without conflicts or config.max_rounds have run.
  // The plan is then replayed net by net in the first round's order through the fluidic and
  // electrode checks and committed; a net that the replay refuses is searched as the solve
  // loop searches it under strategy, and one that fails rips up what blocks it. Prints and
  // returns as solve_subproblem does; solve_subproblem comes here when strategy.negotiate.
  // REQUIRES: check_request(id) is empty.
  RouteResult negotiate_subproblem(int id, const Strategy& strategy,
                                   const NegotiationConfig& config);
  // The rounds of the last negotiation, for measurement.
  const std::vector<NegotiationRound>& negotiation_rounds() const { return negotiation_rounds_; }
  // The passes of the last negotiation, for measurement.
  const std::vector<NegotiationPass>& negotiation_passes() const { return negotiation_passes_; }
  // States that soft searches expanded since the router was made, for measurement.
  long long soft_expansions() const;

  // ---- Rip up what blocks ----
  // route_net with strategy.rip_blocking: a net whose search fails is given the cheapest path
  // of a soft search against the routed nets; the nets it runs into are ripped up and queued
  // behind it, and it is committed on that path (or searched again when the checks refuse it).
  bool route_net_blocking(int net, RouteResult& result);
  // The routed nets that the cheapest soft path of net runs into, in increasing order, and that
  // path per subnet in *paths (the droplets' cells from step 0). Empty with *found false when
  // no path exists even through other nets.
  std::vector<int> blocking_nets(int net, const RouteResult& result,
                                 std::vector<Point> (*paths)[2], bool* found);
  // route_subnet with conflict budgets of its own; its records are added to tally afterwards.
  bool route_subnet_own_budgets(Point src, Point dst, int net, int subnet, RouteResult& result,
                                ConflictSet& tally);

  // ---- Soft model: the plan, its prices and its search ----
  // Clears the plan and the history for the current subproblem (after prepare).
  void soft_reset();
  // Places a droplet's path in the plan, where every other search sees it. REQUIRES: the
  // droplet is not placed.
  void soft_place(int net, int subnet, const std::vector<Point>& path);
  // Takes a droplet's path out of the plan; nothing when it is not placed.
  void soft_lift(int net, int subnet);
  // The cheapest path of droplet (net, subnet) against every placed droplet, from its source at
  // step 0 to its target, waiting there to T unless the target is the waste reservoir. Hard:
  // blocks, the time bound, the reservoir, and the rules towards its placed sibling (which then
  // costs nothing). Soft, at the current prices: every other placed droplet it comes within
  // one cell of, every step whose line constraints it makes contradictory, and the history.
  // False when no path exists. known_path, when given, is a path of the droplet that the search
  // may use to leave out what cannot be cheaper (the result is the same). REQUIRES: the droplet
  // is not placed.
  bool soft_search(int net, int subnet, std::vector<Point>* path,
                   const std::vector<Point>* known_path = nullptr);
  // Conflicts of the plan: pairs of droplets of two nets too close at a step, and steps whose
  // constraints contradict (counted once per contradicting constraint). Every net in one is
  // marked in *in_conflict (by net index) when given; with learn, every state of a droplet in a
  // conflict gains one contested round. With counted given, only the conflicts that involve a
  // net it marks count (by net index), a contradiction closed by their constraints where it
  // can be. *electrical, when given, gets the number of contradicting constraints among them.
  int soft_conflicts(std::vector<char>* in_conflict, bool learn,
                     const std::vector<char>* counted = nullptr, int* electrical = nullptr);
  // Prices of the soft search: ticks per conflict and per contested round of a state, the
  // contested rounds of a state that make a conflict there cost one more (0: never), and the
  // price of the ties a move adds to the others' lines (NegotiationConfig; 0: not priced).
  void soft_prices(int present, int history, int history_rounds = 0, int tie_price = 0,
                   int tie_share = 0);
  // Tells the model the order in which the replay commits the nets (order[0..count-1]), whose
  // electrode check it then counts exactly; soft_reset forgets it (every pair sees every
  // driven line, a superset of any order).
  void soft_order(const int* order, int count);
  // Which nets of a conflict soft_conflicts marks: those of config's yield_closing,
  // yield_fluidic and yield_electric (soft_reset: every net of every conflict).
  void soft_yielding(const NegotiationConfig& config);


  // ---- Step tables and report ----
  // Fills result's step tables from graph[1..T]: for k = 0..T-1 the row and column values of
  // step k + 1 and the electrodes they actuate (row by row, then by column); every line G at
  // k = T. Every solved subproblem's result gets them, whether its report is printed or not.
  void record_step_tables(RouteResult& result) const;
  void output_result(RouteResult& result);   // the paths, then output_voltage
  void output_voltage(RouteResult& result);  // records the step tables, then prints them

  // ---- Diagnostics and the table forms of the search's helpers; the router itself uses the
  // array forms below, and tests use these ----
  void output_heap(const GridHeap& queue);
  std::vector<Point> get_neighbour(
      const Point& p);  // smaller x, larger x, larger y, smaller y, stay
  std::vector<Point> geometry_check(NType kind, int line, const Point& other_from,
                                    const Point& other_to);
  std::vector<Point> geometry_check_H(int hline, const Point& other_from, const Point& other_to);
  std::vector<Point> geometry_check_V(int vline, const Point& other_from, const Point& other_to);

  // The step graphs 1..T as the literal rebuild would make them now, from fresh graphs and the
  // nets in front of failed in net_order (all of them when failed is -1), each replayed as it
  // was committed; for tests. The router's own graphs are left as they are.
  std::vector<ConstraintGraph> TEST_literal_graphs(int failed, RouteResult& result);
  // The next draw of the rip-up generator, for tests.
  int TEST_next_random() { return next_random(); }
  // The learnt rounds of a state, read and set, for tests.
  int TEST_congestion(const Point& p, int t) const { return learnt_rounds(p, t); }
  void TEST_set_congestion(const Point& p, int t, int rounds) {
    congestion_tables().rounds[p.x][p.y][t] = static_cast<uint8_t>(rounds);
  }
  // Called with every planned path right before negotiate_subproblem replays it, so that a
  // test can plant a conflict that the soft model never saw. nullptr: none.
  void TEST_set_replay_hook(std::function<void(int net, int subnet, std::vector<Point>& path)> h) {
    replay_hook_ = std::move(h);
  }
  // The soft search's price of droplet (net, subnet) moving p -> q at step t against the placed
  // droplets: conflicts (fluidic and electrical), before prices.
  int TEST_soft_conflicts_of_move(int net, int subnet, const Point& p, const Point& q, int t);
  // The ticks that the tie prices (set here) add to that move.
  uint32_t TEST_soft_ties_price(int net, int subnet, const Point& p, const Point& q, int t,
                                int tie_price, int tie_share);

  // ==== State ====

  // ---- The input: set by read_file (or set_chip), constant afterwards ----
  bool input_read;       // the problem file has been read
  Chip chip;             // the whole problem
  int subprob_id;        // requested subproblem; -1 all
  std::string filename;  // the problem file

  // ---- Per run ----
  std::vector<RouteResult> results;  // one per solved subproblem, in solve order
  int tried_time;                    // failed net routings over the run
  long long nodes_in_run = 0;        // nodes every search of the run created, for benchmarks

  // ---- Per subproblem: set by prepare and init, changed by routing and rip-up ----
  Subproblem* pProb;                           // the subproblem being solved; null before the first
  int num_nets;                                // nets of the subproblem
  int width;                                   // columns
  int height;                                  // rows
  int T;                                       // time bound
  int net_order[MAX_NETS];                     // routing order; first num_nets entries used
  std::deque<int> net_queue;                   // nets still to route, front first
  unsigned char cell_use[MAX_GRID][MAX_GRID];  // routed subnets whose cells hold [x][y]
  unsigned char blocked[MAX_GRID][MAX_GRID];   // 1 inside a block of the subproblem
  ConstraintGraph* graph[MAX_T + 1];           // graph[t], t = 1..T; slot 0 unused
  int maxt;                                    // latest arrival in the subproblem; -1 none
  int last_ripup_net;                          // never chosen for rip-up; -1 none
  int ripup_count;                             // successful rip-ups in the subproblem
  RouteFailure last_failure;                   // how the latest failed route_net ended

  // ---- Per search: reset at the start of every subnet search ----
  unsigned char visit_map[MAX_GRID][MAX_GRID][MAX_T + 2];  // [x][y][t] reached by this search
  int MAXCFLT;                                             // budget on the conflict total
  int MAX_SINGLE_CFLT;                                     // budget on the worst net's count

 private:
  // A droplet that the checks of one subnet compare against at one step.
  struct OtherDroplet {
    Point prev;      // its committed cell at t - 1 (at t = 0, the cell at 0)
    Point cur;       // its committed cell at t
    int net;         // its net
    bool three_pin;  // its net has three pins
    bool own_net;    // the sibling of the subnet being checked
  };

  std::ostream& out() { return *out_; }
  // Every use writes one whole line.
  std::ostream& err() {
    if (err_marks_ != nullptr) err_marks_->push_back(static_cast<long>(out_->tellp()));
    return *err_;
  }
  // The next draw of the rip-up generator, as rand() would give it.
  int next_random();

  // The droplets on the array at step t that the checks of (net, subnet) compare against, in
  // routing order: every subnet of the nets in front of net, then net's other subnet. The list
  // is the search's precomputed one while a search of (net, subnet) runs, else it is gathered
  // anew. Returns how many; *list points at them until the next call.
  // *band, when not null, indexes the list (a search's): its 2 * MAX_GRID words by column x
  // (two per x) and then 2 * MAX_GRID words by row y hold the bits of the droplets whose cell
  // at t lies within two columns of x or two rows of y, and two more words those of the
  // droplets that move at t.
  int droplets_at(int net, int subnet, int t, const RouteResult& result, const OtherDroplet** list,
                  const uint64_t** band = nullptr);
  int collect_droplets(int net, int subnet, int t, const RouteResult& result,
                       OtherDroplet out[2 * MAX_NETS]) const;

  // Zeroes table[x][y][t] for the steps 0..T + 1 of the array's cells within Manhattan distance
  // radius of center, with few and wide stores: 16 bytes at a time while they stay within a
  // cell's row of steps, else a column's rows whole.
  void clear_steps(uint8_t (*table)[MAX_GRID][MAX_T + 2], const Point& center, int radius) const;
  // Clears state_ at steps 0..T over the columns within t of center at step t.
  void clear_states(const Point& center);
  // The candidate cells of one step into out; returns how many (2 to 5), in get_neighbour order.
  int neighbours(const Point& p, Point out[5]) const;
  // The cells of geometry_cells as a mask: bit k for the cell at position p - 2 + k along the
  // line, p the other droplet's position along it at t. REQUIRES: other_from is other_to or one
  // of its neighbours.
  uint32_t geometry_window(NType kind, int line, const Point& other_from,
                           const Point& other_to) const;
  // The cells of a line next to the other droplet into out; returns how many (at most 4).
  int geometry_cells(NType kind, int line, const Point& other_from, const Point& other_to,
                     Point out[4]) const;
  // The victim when nothing else can be ripped: last_ripup_net if the strategy allows it and it
  // is routed, else -1.
  int protected_victim(int net, const RouteResult& result) const;
  // The verdict on one wait (or the destination test) of a state, kept so that a later pop of
  // the same state replays it: PASS, REFUSED (nothing recorded), or the net recorded against.
  // VISITED: the search's visit mark of the state (see state_); VERDICT the bits of a verdict.
  enum : uint8_t {
    VERDICT_REFUSED = 0x3e,
    VERDICT_PASS = 0x3f,
    VERDICT = 0x3f,
    VISITED = 0x40,
    POPPED = 0x80
  };
  // Runs the checks of standing on p at step s, recording as they do, and says what happened.
  // kSearch: the checks of the running search, on its tables (the subnet must be its own).
  template <bool kSearch>
  uint8_t stay_verdict(int net, int subnet, const Point& p, int s, RouteResult& result,
                       ConflictSet& conflict_set);
  static void replay(uint8_t verdict, ConflictSet& conflict_set) {
    if (verdict < VERDICT_REFUSED) conflict_set.record(verdict);
  }
  // The candidate moves of one expansion out of p at step s - 1, in get_neighbour order: each
  // one that passes the visit map and both checks is handed to push(cell, moved). The stay is
  // the last; its verdict goes to *wait when wait is not null.
  template <bool kSearch, class Push>
  bool expand(int net, int subnet, const Point& p, int s, const Point& dst, RouteResult& result,
              ConflictSet& conflict_set, uint8_t* wait, Push push);
  // The electrode check's constraints of one move on the step's lines: the graph itself (commit
  // mode) or a probe of it (check mode); both offer driven and add_edge_color.
  template <class Lines>
  bool move_constraints(Lines& g, const ConstraintGraph& stored, int net, const Point& cur,
                        const Point& prev, int t, const OtherDroplet* others, int count,
                        const uint64_t* band, ConflictSet& conflict_set);
  // The two checks of the running search (net roster_net_, subnet roster_subnet_, on its roster):
  // what fluidic_check and electrode_check (check mode) answer for it, from the search's tables.
  int search_fluidic_check(const Point& p, int t, ConflictSet& conflict_set);
  bool search_electrode_check(const Point& cur, const Point& prev, int t,
                              ConflictSet& conflict_set);
  // Whether an earlier net's droplet of others stands within one cell of p at t or t - 1; if so
  // its net is recorded (unless that net's goal is the waste reservoir).
  bool earlier_droplet_near(const OtherDroplet* others, int count, const Point& p, int t,
                            ConflictSet& conflict_set);
  // The fluidic check's verdict against the other droplet of own, a three-pin net.
  int sibling_spacing(const NetRoute& own, int subnet, const Point& p, int t) const;
  template <class Lines>
  bool droplet_constraints(Lines& g, const Point& from, const Point& to, const Point& other_from,
                           const Point& other_to);
  template <class Lines>
  bool line_constraints(Lines& g, NType kind, int line, const Point& other_from,
                        const Point& other_to);
  ConstraintProbe probe_;  // the check mode's trials
  // [t]: bit k set when a droplet of net k took part in a commit's addition of an edge to
  // graph[t] (its own move's constraint, or one between it and another droplet) since the graph
  // was last cleared. Rip-up rebuilds only the steps where the nets it takes away took part.
  uint64_t involved_[MAX_T + 1] = {};
  static_assert(MAX_NETS <= 64, "a step's involved nets fit one word");
  // Rebuilds the step graphs after victim was ripped up for failed (see the block above it).
  void rebuild_graphs(int failed, int victim, RouteResult& result);
  // Replays a kept net's committed moves, subnets in the order they were committed.
  void recommit_net(int net, RouteResult& result);
  // Hands commit(subnet, path) each subnet of net as it was committed, in that order.
  template <class Commit>
  void replay_as_committed(int net, RouteResult& result, Commit commit);
  // Writes a three-pin net's merge record once both subnets are committed, first being the
  // subnet committed first.
  void join_three_pin(int net, int first, RouteResult& result);

  // ---- Orders of their own ----
  void parking_order(int* order, int n) const;
  void critical_order(int* order, int n) const;

  // ---- Negotiated routing and the blocking rip-up ----
  // Routes both droplets of net in the plan anew, the first routed subnet first; false (the
  // net's old paths kept) when a droplet has no path.
  bool soft_route_net(int net);
  // The conflicts (fluidic, electrical) of droplet (net, subnet) moving p -> q at step t against
  // the step's view, which must have been built for it.
  int soft_fluidic(int net, int subnet, const Point& p, const Point& q, int t) const;
  // *ties_price, when given, gets the ticks of the move's ties to the others' lines (tie_price
  // and tie_share of the plan).
  int soft_electric(const StepView& view, int net, const Point& p, const Point& q,
                    uint32_t* ties_price = nullptr) const;
  // Builds view[1..T] of every placed droplet but (net, subnet).
  void soft_views(int net, int subnet);
  // The placed droplets on the array at step t >= 1 into out, but the one with id left_out
  // (2 * net + subnet; -1: none), by net and subnet; returns how many.
  int plan_droplets(int t, int left_out, StepDroplet* out) const;
  // Whether (net, subnet) may stand on q at t next to its placed sibling (the fluidic rule the
  // sibling search keeps).
  bool sibling_allows(int net, int subnet, const Point& q, int t) const;
  // Checks the planned paths of net in front of the routed nets as the search would have, and
  // commits them when every step passes; prints as a found net, after the net's progress
  // header when header is set. False, nothing changed, else.
  bool commit_planned(int net, const std::vector<Point> (&paths)[2], RouteResult& result,
                      bool header = false);
  // Rounds of negotiation of the nets that are not frozen, against the frozen ones, until one
  // ends without conflicts or `rounds` have run; the plan of the round with the fewest
  // conflicts is left in the soft model and in *plan and *planned (whether a net has one), by
  // net. The price of a conflict grows in *present. Returns those fewest conflicts.
  // *hopeless is set when a give_up rule of config ended the pass.
  int negotiation_pass(const NegotiationConfig& config, const std::vector<char>& frozen,
                       int rounds, int* present, std::vector<std::vector<Point>>* plan,
                       std::vector<char>* planned, bool* hopeless);
  // Puts the movable nets of the soft model back on plan (by 2 * net + subnet; empty: lifted).
  void restore_plan(const std::vector<char>& movable, const std::vector<std::vector<Point>>& plan);
  // The net-by-net loop's routing of one net after its progress lines: the search, and when it
  // fails the rip-up of what blocks it, until it is committed or cannot be.
  bool route_or_rip_blocking(int net, RouteResult& result);
  // Takes a net's committed or partly committed route off the array and out of cell_use.
  void release_route(int net, RouteResult& result);
  // Rebuilds every step graph from the nets in front of net in net_order (the literal rebuild).
  void rebuild_all_graphs(int net, RouteResult& result);

  // ---- Per solve ----
  Strategy strategy;  // how the solve departs from the default one; set by solve_subproblem

  // ---- Per run: output and the rip-up generator ----
  std::ostream* out_;                          // progress and the report
  bool print_report_ = true;                   // a solved subproblem's report is printed
  std::ostream* err_;                          // warnings and why searches gave up
  std::vector<long>* err_marks_ = nullptr;     // where out stood at each err line; null: unkept
  const std::atomic<bool>* cancel_ = nullptr;  // set: stop solving
  struct random_data random_state_;            // glibc's generator state, as rand() keeps its own
  char random_buffer_[128];                    // its table: the size of rand()'s default state
  long random_draws_ = 0;                      // draws since the last seed_random
  std::function<long()> draw_gate_;            // asked at the first draw after seed_random
  bool gate_passed_ = false;                   // the draw gate was asked since seed_random

  // ---- Search context ----
  // The other droplets of every step, gathered once when a search starts: nothing they are
  // read from changes until it ends.
  bool roster_active_ = false;                    // a search is running
  int roster_net_ = -1;                           // the net it routes
  int roster_subnet_ = -1;                        // and the subnet
  const RouteResult* roster_result_ = nullptr;    // into this result
  bool search_sibling_ = false;                   // its net's other subnet has arrived
  // That sibling's path, its length and arrival, as sibling_spacing reads them.
  const Point* sibling_path_ = nullptr;
  int sibling_steps_ = 0;
  int sibling_arrival_ = -1;
  int roster_count_[MAX_T + 1];                   // droplets at each step
  // The droplets of each step, the steps one after another in one store that holds what the
  // subproblem's droplets need (a table for the largest would be 194 KB).
  const OtherDroplet* roster_[MAX_T + 1];
  std::vector<OtherDroplet> roster_store_;
  // Their index by column and row (droplets_at): for a move, then for a stay (the droplets
  // that move only), two words per column, then per row.
  uint64_t roster_band_[MAX_T + 1][8 * MAX_GRID];
  static_assert(2 * MAX_NETS <= 128, "a step's droplets fit two 64-bit words");
  // [t]: bit x * MAX_GRID + y is set when (x, y) lies within one cell of an earlier net's
  // droplet at t or t - 1, the cells where the fluidic check can find a conflict at t.
  uint64_t crowded_[MAX_T + 1][MAX_GRID * MAX_GRID / 64];
  static bool bit(const uint64_t* mask, const Point& p) {
    const int i = p.x * MAX_GRID + p.y;
    return (mask[i >> 6] >> (i & 63)) & 1;
  }
  OtherDroplet gathered_[2 * MAX_NETS];  // droplets_at's list outside a search

  // ---- Search space ----
  // The pool and numbering of the running search. A pop of a (cell, step) already popped can
  // only wait (its moves are closed by the visit marks), and it can never end on the accepted path,
  // so it gets no node: it is a bare queue entry, and its checks are replayed from verdicts.
  NodeArena nodes_;                // every node of the search; emptied as one block at its end
  std::vector<uint16_t> node_congestion_;  // [node]: its path's learnt congestion, when learnt
  SearchQueue open_;               // queued states, and a token for each wait stream
  int node_counter_ = 0;           // creation number of the next state
  uint32_t next_key_id_ = 0;       // the id of the next queue key: queue entries and tokens count
  int queued_ = 0;                 // states queued: queue entries and stream members, no tokens
  // Wait streams (see route_subnet): the members of the streams of one weight, SearchNode
  // indices or bare cells, one stream after another in push order, in the store of the weight's
  // parity; where each stream begins; and the weight each store holds (-1: none).
  std::vector<uint32_t> stream_store_[2];
  std::vector<uint32_t> stream_begin_[2];
  int store_weight_[2] = {-1, -1};
  // [t][x * MAX_GRID + y]: POPPED once a node of the state was popped, with the verdict of its
  // wait; VISITED where visit_map would hold 1 (the search keeps its marks here, not there).
  // A step's cells lie together: the pops of one group and the members of a stream are states
  // of one step, and an expansion enters the cells around one cell at the next step.
  uint8_t state_[MAX_T + 2][MAX_GRID * MAX_GRID];
  uint8_t goal_verdict_[MAX_T + 2];    // [t]: the destination test of a pop at (dst, t)
  ConflictSet verdict_set_{MAX_NETS};  // takes the one record of a verdict's checks

  // ---- Congestion: kept from solve to solve, changed by learn_congestion only ----
  // Made at the first record or learnt round: a run that never learns never touches them.
  struct CongestionTables {
    uint8_t rounds[MAX_GRID][MAX_GRID][MAX_T + 2];       // learnt rounds of demand near [x][y][t]
    uint8_t conflict_at[MAX_GRID][MAX_GRID][MAX_T + 2];  // 1: a failed search recorded there
  };
  std::unique_ptr<CongestionTables> congestion_;  // null: nothing learnt or recorded
  CongestionTables& congestion_tables() {
    if (congestion_ == nullptr) congestion_.reset(new CongestionTables());  // zero-filled
    return *congestion_;
  }
  int learnt_rounds(const Point& p, int t) const {
    return congestion_ == nullptr ? 0 : congestion_->rounds[p.x][p.y][t];
  }
  std::vector<uint32_t> search_conflicts_;  // states where the running search recorded, packed
  // A check of the running search recorded a conflict at (p, t): kept while the strategy learns.
  void note_conflict(const Point& p, int t) {
    if (!strategy.congestion) return;
    search_conflicts_.push_back(static_cast<uint32_t>(p.x) << 16 | static_cast<uint32_t>(p.y) << 8 |
                                static_cast<uint32_t>(t));
  }
  // ---- Soft model: allocated on first use, so the default run never pays for it ----
  struct SoftPlanDeleter {
    void operator()(SoftPlan* plan) const;
  };
  std::unique_ptr<SoftPlan, SoftPlanDeleter> soft_;
  std::vector<NegotiationRound> negotiation_rounds_;
  std::vector<NegotiationPass> negotiation_passes_;
  std::function<void(int, int, std::vector<Point>&)> replay_hook_;

  // ---- The cost of a step: every push of a search takes its weight from here ----
  // What a step into q at step s adds to a path: a move (to another cell), a move into a cell
  // that no routed subnet uses, and the learnt congestion of the state (0 unless the strategy
  // learns congestion).
  struct StepCost {
    int moves;
    int fresh;
    int congestion;
  };
  StepCost step_cost(const Point& q, int s, bool moved) const {
    StepCost c;
    c.moves = moved ? 1 : 0;
    c.fresh = moved && cell_use[q.x][q.y] <= 0 ? 1 : 0;
    c.congestion = strategy.congestion ? CONGESTION_COST * learnt_rounds(q, s) : 0;
    return c;
  }
  // The weight of a node from its terms.
  static int path_weight(int t, int steps, int fresh, int mht, int congestion) {
    return t + steps + FRESH_CELL_COST * fresh + mht + congestion;
  }
  // The weight of a repeat's wait: its own plus the step and the state's congestion (uncapped:
  // a repeat keeps no sum, and a wait child of the first pop never pays more, so it still comes
  // first).
  static int repeat_wait_weight(int weight, const StepCost& c) { return weight + 1 + c.congestion; }
};

#endif  // ROUTER_ROUTER_H_
