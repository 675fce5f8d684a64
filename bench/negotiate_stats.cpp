// negotiate_stats problem.txt candidate [name=value ...] [-o report]: solves every subproblem of
// a problem file as the candidate does (ROUTER_SEED=1), with the negotiation's settings changed
// as named (max_rounds, present_first, present_growth, present_cap, history_step, history_rounds,
// pass_rounds, max_passes, repair_share, replay_order, yield_closing, tie_price, tie_share,
// present_hold, present_back, restart_best, yield_fluidic, yield_electric, pass_from_plan,
// give_up_round, give_up_share, give_up_pass_share, budget_scale; give_up=1 sets the three as
// Strategy::give_up does), and prints
// per subproblem whether it was solved, its rip-ups, the rounds of a negotiation (nets routed,
// conflicts after, states expanded) and the CPU seconds. -o writes what router would print.
// plan=FILE (a report that solves the file, such as router-gen --plan writes) prints instead
// the conflicts that the soft model counts on its paths, fluidic and electrical, and the nets in
// them: a legal plan that the model counts conflicts on is one negotiation cannot reach.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Router.h"
#include "parser.h"
#include "candidates.h"
#include "report.h"

namespace {

double cpu_seconds() {
  return static_cast<double>(clock()) / CLOCKS_PER_SEC;
}

// Keeps what is written to it, as an ostringstream does, and calls on_line at every line's
// end, so that the progress lines can be stamped with the CPU time they were written at. It has
// no put area, so that every character comes through put.
class LineStamps : public std::streambuf {
 public:
  std::function<void(const std::string& line)> on_line;
  std::string str() const { return text_; }
  void clear() { text_.clear(); }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) put(s[i]);
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) put(static_cast<char>(c));
    return traits_type::not_eof(c);
  }

 private:
  void put(char c) {
    text_ += c;
    line_ += c;
    if (c == '\n') {
      if (on_line) on_line(line_);
      line_.clear();
    }
  }
  std::string text_;
  std::string line_;
};

// One stamped progress line of the net-by-net routing after the negotiation.
struct FallbackStamp {
  double cpu;
  int queued;  // nets still queued behind the one being routed
  int ripups;  // rip-ups of the subproblem so far
  bool ripup;  // a rip-up line, else a net's first line
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: negotiate_stats problem.txt candidate [name=value ...] [-o report]\n");
    return 2;
  }
  std::unique_ptr<Chip> chip(new Chip());
  std::string err;
  if (!read_problem_file(argv[1], chip.get(), &err)) {
    fprintf(stderr, "negotiate_stats: %s\n", err.c_str());
    return 1;
  }
  const int number = atoi(argv[2]);
  Candidate cand = candidate(number);
  NegotiationConfig config = negotiation_config(cand.strategy);
  std::string report;
  std::string plan_file;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      report = argv[++i];
      continue;
    }
    if (arg.compare(0, 5, "plan=") == 0) {
      plan_file = arg.substr(5);
      continue;
    }
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const int value = eq == std::string::npos ? 0 : atoi(arg.c_str() + eq + 1);
    NegotiationConfig& c = config;
    if (name == "max_rounds") c.max_rounds = value;
    else if (name == "present_first") c.present_first = value;
    else if (name == "present_growth") c.present_growth = value;
    else if (name == "present_cap") c.present_cap = value;
    else if (name == "history_step") c.history_step = value;
    else if (name == "pass_rounds") c.pass_rounds = value;
    else if (name == "history_rounds") c.history_rounds = value;
    else if (name == "repair_share") c.repair_share = value;
    else if (name == "max_passes") c.max_passes = value;
    else if (name == "replay_order") c.replay_order = value != 0;
    else if (name == "yield_closing") c.yield_closing = value != 0;
    else if (name == "tie_price") c.tie_price = value;
    else if (name == "tie_share") c.tie_share = value;
    else if (name == "present_hold") c.present_hold = value;
    else if (name == "present_back") c.present_back = value;
    else if (name == "restart_best") c.restart_best = value;
    else if (name == "yield_fluidic") c.yield_fluidic = value;
    else if (name == "yield_electric") c.yield_electric = value;
    else if (name == "pass_from_plan") c.pass_from_plan = value != 0;
    else if (name == "give_up_round") c.give_up_round = value;
    else if (name == "give_up_share") c.give_up_share = value;
    else if (name == "give_up_pass_share") c.give_up_pass_share = value;
    else if (name == "give_up") {  // the strategy's rules, as a candidate would turn them on
      cand.strategy.give_up = value != 0;
      const NegotiationConfig rules = negotiation_config(cand.strategy);
      c.give_up_round = rules.give_up_round;
      c.give_up_share = rules.give_up_share;
      c.give_up_pass_share = rules.give_up_pass_share;
    } else if (name == "budget_scale") cand.strategy.budget_scale = value;
    else {
      fprintf(stderr, "negotiate_stats: unknown setting '%s'\n", arg.c_str());
      return 2;
    }
  }
  std::unique_ptr<Router> router(new Router());
  LineStamps out_buf;
  std::ostream out(&out_buf);
  std::ostringstream errs;
  router->set_streams(&out, &errs);
  // The CPU time at which the rounds of each pass ended (its replay's first line) and the
  // lines of the net-by-net routing after the last pass.
  std::vector<double> pass_ends;
  std::vector<FallbackStamp> fallback;
  Router* r = router.get();
  out_buf.on_line = [&](const std::string& line) {
    const std::vector<NegotiationPass>& passes = r->negotiation_passes();
    if (!passes.empty() && passes.back().last) {
      const bool routing = line.compare(0, 15, "** Routing net[") == 0;
      const bool ripup = line.compare(0, 13, "** ripup net ") == 0;
      if (routing || ripup) {
        fallback.push_back({cpu_seconds(), static_cast<int>(r->net_queue.size()), r->ripup_count,
                            ripup});
      }
      return;
    }
    size_t rounds = 0;
    for (const NegotiationPass& p : passes) rounds += static_cast<size_t>(p.rounds);
    if (r->negotiation_rounds().size() > rounds && pass_ends.size() == passes.size()) {
      pass_ends.push_back(cpu_seconds());
    }
  };
  router->set_chip(*chip);
  if (!plan_file.empty()) {
    std::ifstream in(plan_file);
    Report plan;
    if (!read_report(in, *chip, &plan, &err)) {
      fprintf(stderr, "negotiate_stats: %s\n", err.c_str());
      return 1;
    }
    for (const ReportSubproblem& sub : plan.subproblems) {
      if (!sub.solved) continue;
      router->prepare(sub.id);
      router->soft_reset();
      for (size_t net = 0; net < sub.paths.size(); ++net) {
        for (size_t j = 0; j < sub.paths[net].size(); ++j) {
          if (!sub.paths[net][j].empty()) {
            router->soft_place(static_cast<int>(net), static_cast<int>(j), sub.paths[net][j]);
          }
        }
      }
      std::vector<char> named;
      int electrical = 0;
      const int conflicts = router->soft_conflicts(&named, false, nullptr, &electrical);
      int nets = 0;
      for (char c : named) nets += c;
      printf("subproblem %d: plan conflicts %d (electrical %d), nets in them %d\n", sub.id,
             conflicts, electrical, nets);
      if (sub.final_order.size() == static_cast<size_t>(chip->subproblems[sub.id].num_nets)) {
        router->soft_order(sub.final_order.data(), static_cast<int>(sub.final_order.size()));
        const int ordered = router->soft_conflicts(&named, false, nullptr, &electrical);
        printf("  in the plan's order: conflicts %d (electrical %d)\n", ordered, electrical);
      }
    }
    return 0;
  }
  std::string text;
  for (int id = 1; id <= chip->num_subproblems; ++id) {
    router->seed_random(1);
    pass_ends.clear();
    fallback.clear();
    const double start = cpu_seconds();
    const long long expansions = router->soft_expansions();
    const RouteResult result =
        cand.strategy.negotiate ? router->negotiate_subproblem(id, cand.strategy, config)
                                : router->solve_in_rounds(id, cand.strategy, cand.rounds, nullptr);
    const double seconds = cpu_seconds() - start;
    printf("subproblem %d: %s, rip-ups %zu, cpu %.2f s, soft states %lld\n", id,
           result.solved ? "solved" : "failed", result.ripped.size(), seconds,
           router->soft_expansions() - expansions);
    if (cand.strategy.negotiate) {
      int r = 0;
      for (const NegotiationRound& round : router->negotiation_rounds()) {
        printf("  round %d: routed %d, conflicts %d (electrical %d), states %lld\n", ++r,
               round.rerouted, round.conflicts, round.electrical, round.expansions);
      }
      int p = 0;
      for (const NegotiationPass& pass : router->negotiation_passes()) {
        const double end = static_cast<size_t>(p) < pass_ends.size() ? pass_ends[p] - start : -1;
        printf("  pass %d: rounds %d, fewest %d, waiting %d, refused %d, blockers %d, "
               "rip-ups before %d, rounds end at cpu %.2f s%s\n",
               ++p, pass.rounds, pass.fewest, pass.waiting, pass.refused, pass.blockers,
               pass.ripups, end,
               pass.gave_up ? ", gave up, then net by net" : pass.last ? ", then net by net" : "");
      }
      if (!fallback.empty()) {
        int nets = 0;
        int ripups = 0;
        for (const FallbackStamp& f : fallback) (f.ripup ? ripups : nets) += 1;
        printf("  net by net: from cpu %.2f s, %d nets routed, %d rip-ups, ends at cpu %.2f s\n",
               fallback.front().cpu - start, nets, ripups, seconds);
        // Every tenth net's start: how many nets were left and how many rip-ups done.
        int k = 0;
        for (const FallbackStamp& f : fallback) {
          if (f.ripup || k++ % 10 != 0) continue;
          printf("    net %d at cpu %.2f s: queued %d, rip-ups %d\n", k, f.cpu - start, f.queued,
                 f.ripups);
        }
      }
    }
    text += out_buf.str();
    if (!result.solved) text += errs.str();
    out_buf.clear();
    errs.str("");
    fflush(stdout);
  }
  if (!report.empty()) std::ofstream(report) << text;
  return 0;
}
