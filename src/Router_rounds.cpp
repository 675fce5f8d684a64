// Solves in rounds: what a failed round teaches the next one.
#include <cassert>

#include "Router.h"

RouteResult Router::solve_in_rounds(int id, const Strategy& strategy_of_first, const Rounds& rounds,
                                    const std::function<void(int round)>& begin_round) {
  assert(rounds.limit >= 1);
  // A round that fails with nothing to learn from would only be repeated.
  const bool learns = rounds.failed_net_first || strategy_of_first.congestion;
  Strategy strategy_of_round = strategy_of_first;
  clear_congestion();
  for (int round = 0;; ++round) {
    if (begin_round) begin_round(round);
    RouteResult result = solve_subproblem(id, strategy_of_round);
    bool last = result.solved || !learns || round + 1 >= rounds.limit ||
                result.failure.search == SEARCH_STOPPED;
    if (!last && strategy_of_round.congestion && learn_congestion() == 0 &&
        !rounds.failed_net_first) {
      last = true;
    }
    if (last) {
      clear_congestion();
      return result;
    }
    if (rounds.failed_net_first) {
      strategy_of_round.order = Strategy::ORDER_FIRST_NET;
      strategy_of_round.first_net = result.failure.net;
    }
  }
}
