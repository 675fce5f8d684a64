// Construction, per-subproblem reset, reading and the solve loop.
#include "Router.h"

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "parser.h"
#include "util.h"

Subproblem* Router::pProb = nullptr;
int tried_time = 0;

Router::Router()
    : input_read(false),
      subprob_id(0),
      maxt(-1),
      last_ripup_net(0),
      num_nets(0),
      width(0),
      height(0),
      T(0),
      ripup_count(0) {
  memset(visit_map, 0, sizeof(visit_map));
  memset(cell_use, 0, sizeof(cell_use));
  memset(blocked, 0, sizeof(blocked));
  for (int t = 0; t <= MAX_T; ++t) graph[t] = nullptr;
  for (int i = 0; i < MAX_NETS; ++i) net_order[i] = 0;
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

void Router::read_file(int argc, char** argv) {
  if (argc <= 1) _report_exit("Router:61", "Usage: \n$ ./router filename [subproblem id]");
  filename = argv[1];
  subprob_id = argc == 3 ? parse_id(argv[2]) : -1;
  FILE* file = fopen(filename.c_str(), "r");
  if (file == nullptr) {
    std::string msg = "Open file '" + filename + "' error";
    _report_exit("Router:71", msg.c_str());
  }
  input_read = true;
  parse(file, &chip);
  fclose(file);
}

std::vector<RouteResult> Router::solve_cmdline() {
  if (subprob_id == -1) {
    solve_all();
  } else {
    results.push_back(solve_subproblem(subprob_id));
  }
  return results;
}

void Router::solve_all() {
  for (int id = 1; id <= chip.num_subproblems; ++id) results.push_back(solve_subproblem(id));
}

void Router::init() {
  for (int i = 0; i < MAX_NETS; ++i) net_order[i] = i;
  T = chip.time_constraint;
  width = chip.width;
  height = chip.height;
  maxt = -1;
  last_ripup_net = -1;
  ripup_count = 0;
  GridPoint::counter = 0;
  memset(visit_map, 0, sizeof(visit_map));
  memset(cell_use, 0, sizeof(cell_use));
  destroy_graph();
  allocate_graph();
}

void Router::allocate_graph() {
  for (int t = 1; t <= T; ++t) graph[t] = new ConstraintGraph(width, height);
}

void Router::destroy_graph() {
  for (int t = 1; t <= T; ++t) {
    delete graph[t];
    graph[t] = nullptr;
  }
}

// ---- Solve loop ----

RouteResult Router::solve_subproblem(int id) {
  if (!input_read) _report_exit("Router:120", "Must read input first!");
  if (id < 1 || id > chip.num_subproblems) {
    _report_exit("Router:122", "Subproblem id out of bound!");
  }
  std::cout << "--- Solving subproblem [" << id << "] ---" << std::endl;
  num_nets = chip.subproblems[id].num_nets;
  pProb = &chip.subproblems[id];
  init();
  sort_net(pProb, net_order);
  output_netorder(net_order, num_nets);
  init_place(pProb);
  RouteResult result(T, width, height, pProb);
  net_queue.clear();
  for (int i = 0; i < num_nets; ++i) net_queue.push_back(net_order[i]);
  while (!net_queue.empty()) {
    const int net = net_queue.front();
    net_queue.pop_front();
    if (!route_net(net, result)) {
      tried_time += 1;
      _report_exit("Router:146", "Error: route failed!");
    }
    result.net_routes[net].routed = true;
  }
  std::cout << "*** Subproblem [" << id << "] solved! ***" << std::endl;
  output_result(result);
  return result;
}

void Router::sort_net(Subproblem* p, int* order) {
  // qsort, not std::sort: cmp_net is not a consistent order, which std::sort does not tolerate.
  qsort(order, p->num_nets, sizeof(int), cmp_net);
}

int Router::cmp_net(const void* a, const void* b) {
  const Net& A = pProb->nets[*static_cast<const int*>(a)];
  const Net& B = pProb->nets[*static_cast<const int*>(b)];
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
