// Construction, per-subproblem reset, reading and the solve loop.
#include "Router.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "parser.h"
#include "report_format.h"
#include "util.h"

Router::Router()
    : input_read(false),
      subprob_id(0),
      tried_time(0),
      pProb(nullptr),
      num_nets(0),
      width(0),
      height(0),
      T(0),
      maxt(-1),
      last_ripup_net(0),
      ripup_count(0),
      MAXCFLT(INITIAL_MAXCFLT),
      MAX_SINGLE_CFLT(INITIAL_MAX_SINGLE_CFLT),
      out_(&std::cout),
      err_(&std::cerr) {
  // visit_map and the search's tables are cleared by init and every search over the part that
  // the subproblem reaches; nothing reads them before.
  memset(cell_use, 0, sizeof(cell_use));
  memset(blocked, 0, sizeof(blocked));
  for (int t = 0; t <= MAX_T; ++t) {
    graph[t] = nullptr;
    roster_[t] = nullptr;
  }
  for (int i = 0; i < MAX_NETS; ++i) net_order[i] = 0;
  seed_random(1);  // rand() before any srand() draws as if seeded with 1
}

Router::~Router() {
  destroy_graph();
}

// ---- Reading and driving ----

namespace {

// atoi's reading (optional sign, leading digits, 0 without any), but a value beyond int, where
// atoi is undefined, becomes an id that no file has instead of wrapping onto a real one.
int parse_id(const char* text) {
  errno = 0;
  const long value = strtol(text, nullptr, 10);
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return 0;
  return static_cast<int>(value);
}

}  // namespace

void Router::set_streams(std::ostream* out, std::ostream* err) {
  out_ = out;
  err_ = err;
}

void Router::seed_random(unsigned int seed) {
  memset(&random_state_, 0, sizeof(random_state_));
  initstate_r(seed, random_buffer_, sizeof(random_buffer_), &random_state_);
  random_draws_ = 0;
  gate_passed_ = false;
}

void Router::skip_random(long n) {
  for (long i = 0; i < n; ++i) next_random();
}

int Router::next_random() {
  if (draw_gate_ && !gate_passed_) {
    gate_passed_ = true;
    skip_random(draw_gate_());
  }
  int32_t value = 0;
  random_r(&random_state_, &value);
  random_draws_ += 1;
  return value;
}

void Router::set_chip(const Chip& problem) {
  chip = problem;
  input_read = true;
}

std::string Router::check_request(int id) const {
  if (!input_read) return "Must read input first!";
  if (id < 1 || id > chip.num_subproblems) return "Subproblem id out of bound!";
  return "";
}

void Router::read_file(int argc, char** argv) {
  read_file(argc, argv, nullptr);
}

void Router::read_file(int argc, char** argv, FILE* input) {
  if (argc <= 1) _report_exit("Router:61", "Usage: \n$ ./router filename [subproblem id]");
  filename = argv[1];
  subprob_id = argc == 3 ? parse_id(argv[2]) : -1;
  FILE* file = input != nullptr ? input : fopen(filename.c_str(), "r");
  if (file == nullptr) {
    std::string msg = "Open file '" + filename + "' error";
    _report_exit("Router:71", msg.c_str());
  }
  input_read = true;
  parse(file, &chip);
  if (input == nullptr) fclose(file);
}

namespace {

// The command line's end of a request that cannot be solved.
void exit_if_refused(const std::string& why) {
  if (!why.empty()) _report_exit("Router:check_request", why.c_str());
}

}  // namespace

std::vector<RouteResult> Router::solve_cmdline() {
  if (subprob_id == -1) {
    solve_all();
  } else {
    exit_if_refused(check_request(subprob_id));
    RouteResult result = solve_subproblem(subprob_id);
    if (!result.solved) _report_exit("Router:146", "Error: route failed!");
    results.push_back(result);
  }
  return results;
}

void Router::solve_all() {
  for (int id = 1; id <= chip.num_subproblems; ++id) {
    exit_if_refused(check_request(id));
    RouteResult result = solve_subproblem(id);
    if (!result.solved) _report_exit("Router:146", "Error: route failed!");
    results.push_back(result);
    // Output that no longer reaches its reader: the caller reports it, nothing more is solved.
    if (out().fail()) return;
  }
}

void Router::init() {
  for (int i = 0; i < MAX_NETS; ++i) net_order[i] = i;
  T = chip.time_constraint;
  width = chip.width;
  height = chip.height;
  maxt = -1;
  last_ripup_net = -1;
  ripup_count = 0;
  node_counter_ = 0;
  // The part of the table that this array and time bound reach; every search clears it again.
  clear_steps(visit_map, Point(0, 0), width + height);
  memset(cell_use, 0, sizeof(cell_use));
  reset_graphs();
}

void Router::allocate_graph() {
  for (int t = 1; t <= T; ++t) {
    graph[t] = new ConstraintGraph(width, height);
    involved_[t] = 0;
  }
}

// Every slot, not only 1..T: a router given another chip may have had a larger time bound.
void Router::destroy_graph() {
  for (int t = 1; t <= MAX_T; ++t) {
    delete graph[t];
    graph[t] = nullptr;
  }
}

void Router::reset_graphs() {
  for (int t = 1; t <= T; ++t) {
    involved_[t] = 0;
    ConstraintGraph*& g = graph[t];
    if (g != nullptr && g->n_vline == width && g->n_hline == height) {
      g->clear();
    } else {
      delete g;
      g = new ConstraintGraph(width, height);
    }
  }
}

// ---- Solve loop ----

void Router::prepare(int id) {
  assert(check_request(id).empty());
  num_nets = chip.subproblems[id].num_nets;
  pProb = &chip.subproblems[id];
  init();
  sort_net(pProb, net_order);
  init_place(pProb);  // before the order: parking order looks at the blocks
  apply_order_strategy();
  if (strategy.rip_blocking) soft_reset();
  net_queue.clear();
  for (int i = 0; i < num_nets; ++i) net_queue.push_back(net_order[i]);
}

RouteResult Router::solve_subproblem(int id) {
  return solve_subproblem(id, Strategy());
}

RouteResult Router::solve_subproblem(int id, const Strategy& strategy_of_solve) {
  assert(check_request(id).empty());
  if (strategy_of_solve.negotiate) {
    return negotiate_subproblem(id, strategy_of_solve, negotiation_config(strategy_of_solve));
  }
  strategy = strategy_of_solve;
  write_solving(out(), id);
  prepare(id);
  output_netorder(net_order, num_nets);
  RouteResult result(T, width, height, pProb);
  result.initial_order.assign(net_order, net_order + num_nets);
  if (route_queue(result)) finish_solved(id, result);
  return result;
}

bool Router::route_queue(RouteResult& result) {
  while (!net_queue.empty()) {
    const int net = net_queue.front();
    if (stopped_before(net, result)) return false;
    net_queue.pop_front();
    if (!route_net(net, result)) {
      tried_time += 1;
      result.failure = last_failure;
      result.final_order.assign(net_order, net_order + num_nets);
      return false;
    }
    result.net_routes[net].routed = true;
  }
  return true;
}

bool Router::stopped_before(int net, RouteResult& result) {
  if (!stop_requested()) return false;
  result.failure = RouteFailure();
  result.failure.net = net;
  result.failure.search = SEARCH_STOPPED;
  result.final_order.assign(net_order, net_order + num_nets);
  return true;
}

void Router::finish_solved(int id, RouteResult& result) {
  write_solved(out(), id);
  if (print_report_) {
    output_result(result);  // records the step tables as it prints them
  } else {
    record_step_tables(result);
  }
  result.solved = true;
  result.final_order.assign(net_order, net_order + num_nets);
}

void Router::apply_order_strategy() {
  int* const order = net_order;
  const int n = num_nets;
  switch (strategy.order) {
    case Strategy::ORDER_DEFAULT:
      return;
    case Strategy::ORDER_REVERSED:
      std::reverse(order, order + n);
      return;
    case Strategy::ORDER_LONGEST_FIRST:
      std::stable_sort(order, order + n, [this](int a, int b) {
        const Net& na = pProb->nets[a];
        const Net& nb = pProb->nets[b];
        return manhattan(na.pins[0].pt, na.pins[1].pt) > manhattan(nb.pins[0].pt, nb.pins[1].pt);
      });
      return;
    case Strategy::ORDER_FIRST_NET: {
      int* const at = std::find(order, order + n, strategy.first_net);
      if (at != order + n) std::rotate(order, at, at + 1);
      return;
    }
    case Strategy::ORDER_PARKING:
      parking_order(order, n);
      return;
    case Strategy::ORDER_CRITICAL:
      critical_order(order, n);
      return;
  }
}

void Router::sort_net(Subproblem* p, int* order) {
  // qsort, not std::sort: cmp_net is not a consistent order, which std::sort does not tolerate.
  // glibc's qsort is qsort_r without the argument, so the order is the same.
  qsort_r(order, p->num_nets, sizeof(int), cmp_net, p);
}

int Router::cmp_net(const void* a, const void* b, void* prob) {
  const Subproblem* p = static_cast<const Subproblem*>(prob);
  const Net& A = p->nets[*static_cast<const int*>(a)];
  const Net& B = p->nets[*static_cast<const int*>(b)];
  const Block box_a = get_bbox(A.pins[0], A.pins[1]);
  const Block box_b = get_bbox(B.pins[0], B.pins[1]);
  if (pt_in_rect(box_b, A.pins[0].pt)) return -1;
  if (pt_in_rect(box_a, B.pins[0].pt)) return 1;
  const int len_a = abs(A.pins[0].pt.x - A.pins[1].pt.x) + abs(A.pins[0].pt.y - A.pins[1].pt.y);
  const int len_b = abs(B.pins[0].pt.x - B.pins[1].pt.x) + abs(B.pins[0].pt.y - B.pins[1].pt.y);
  return len_a - len_b;
}

void Router::init_place(Subproblem* p) {
  assert(p != NULL);
  memset(blocked, 0, sizeof(blocked));
  for (int b = 0; b < p->num_blocks; ++b) {
    const Block& block = p->blocks[b];
    for (int x = block.ll.x; x <= block.ur.x; ++x) {
      for (int y = block.ll.y; y <= block.ur.y; ++y) blocked[x][y] = 1;
    }
  }
}
