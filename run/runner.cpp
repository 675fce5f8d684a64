#include "runner.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "report_format.h"
#include "result_json.h"
#include "router_result.h"

namespace {

// One attempt at one subproblem: what it printed, in the order it printed it, and its result.
struct Attempt {
  std::unique_ptr<RouteResult> result;
  std::string out;
  std::string err;
  std::vector<long> err_marks;  // where out stood when each line of err began
  long draws_before = 0;        // draws of the run's generator before it (candidate 0);
                                // DREW_NOTHING: it made none, so it is right for any
  long draws = 0;               // draws it made itself
  CandidateOutcome outcome;
  bool stopped = false;  // the time limit cut it short
  bool skipped = false;  // not tried: a solved candidate before it cannot be beaten (floor)
  bool done = false;
};

// The attempt of a candidate that is not tried: unsolved, it is never kept (first_unbeatable).
Attempt skipped_attempt() {
  Attempt a;
  a.skipped = true;
  a.done = true;
  return a;
}

const long DREW_NOTHING = -1;

const char* const QUALITY_HINT = "try --quality 8";

// A seed of its own for candidate c of subproblem id: a fixed mix of the run's seed, so that a
// candidate's draws depend on nothing that runs before it. Candidate 0 draws from the run's
// sequence; its seed here begins the sequence anew after a subproblem that was cut short, and
// with --own-draws it is every subproblem's own.
unsigned int candidate_seed(unsigned int seed, int id, int c) {
  uint64_t z = (static_cast<uint64_t>(seed) << 32) ^ (static_cast<uint64_t>(id) << 8) ^
               static_cast<uint64_t>(c);
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return static_cast<unsigned int>((z ^ (z >> 31)) & 0xffffffffu);
}

// Solves subproblem id on router as candidate c of request, in the candidate's rounds;
// candidate 0 starts draws_before draws into the run's sequence, which sequence_seed began, or,
// with a gate, into the sequence of the request's seed as many draws as the gate returns when
// its first draw comes. Every round starts from the same draws; only the last round's output is
// kept.
void run_attempt(Router* router, int id, int c, const RunRequest& request,
                 unsigned int sequence_seed, long draws_before, Attempt* attempt,
                 const std::function<long()>& gate = nullptr) {
  const unsigned int seed = request.seed;
  Candidate cand = candidate(c);
  if (request.effort > 0) cand.strategy.ripup_limit_per_net = request.effort;
  std::unique_ptr<std::ostringstream> out;
  std::unique_ptr<std::ostringstream> err;
  std::vector<long> marks;
  long skipped = draws_before;
  auto begin_round = [&](int) {
    out.reset(new std::ostringstream());
    err.reset(new std::ostringstream());
    marks.clear();
    router->set_streams(out.get(), err.get());
    router->set_err_marks(&marks);
    skipped = draws_before;
    if (cand.own_seed || (c == 0 && request.own_draws)) {
      router->seed_random(candidate_seed(seed, id, c));
      skipped = 0;
    } else if (gate) {
      router->seed_random(seed);
      skipped = DREW_NOTHING;
      router->set_draw_gate([&] { return skipped = gate(); });
    } else {
      router->seed_random(sequence_seed);
      router->skip_random(draws_before);
    }
  };
  RouteResult result = router->solve_in_rounds(id, cand.strategy, cand.rounds, begin_round);
  router->set_draw_gate(nullptr);
  router->set_err_marks(nullptr);
  router->set_streams(&std::cout, &std::cerr);
  attempt->outcome.solved = result.solved;
  if (result.solved) attempt->outcome.figures = figures_of(router->chip, report_of(result, id));
  attempt->stopped = !result.solved && result.failure.search == SEARCH_STOPPED;
  attempt->result.reset(new RouteResult(std::move(result)));
  attempt->out = out->str();
  attempt->err = err->str();
  attempt->err_marks = marks;
  attempt->draws_before = skipped;
  attempt->draws = router->random_draws() - (skipped > 0 ? skipped : 0);
  attempt->done = true;
}

// Writes an attempt's two streams line by line in the order they were written, each line
// flushed, as the attempt would have printed them itself. A stream that is null is left out.
void replay(const Attempt& a, std::ostream* out_stream, std::ostream* err_stream) {
  std::ostringstream dropped;
  std::ostringstream dropped_err;
  std::ostream& out = out_stream != nullptr ? *out_stream : dropped;
  std::ostream& err = err_stream != nullptr ? *err_stream : dropped_err;
  size_t at_out = 0;
  size_t at_err = 0;
  auto lines_of_out_until = [&](size_t end) {
    while (at_out < end) {
      const size_t eol = a.out.find('\n', at_out);
      const size_t stop = eol == std::string::npos ? a.out.size() : eol + 1;
      out.write(a.out.data() + at_out, static_cast<std::streamsize>(stop - at_out));
      out.flush();
      at_out = stop;
    }
  };
  for (long mark : a.err_marks) {
    lines_of_out_until(static_cast<size_t>(mark));
    const size_t eol = a.err.find('\n', at_err);
    const size_t stop = eol == std::string::npos ? a.err.size() : eol + 1;
    err.write(a.err.data() + at_err, static_cast<std::streamsize>(stop - at_err));
    err.flush();
    at_err = stop;
  }
  lines_of_out_until(a.out.size());
  if (at_err < a.err.size()) {
    err.write(a.err.data() + at_err, static_cast<std::streamsize>(a.err.size() - at_err));
    err.flush();
  }
}

int choose_winner(const std::vector<Attempt>& attempts, bool plain_ranking) {
  std::vector<CandidateOutcome> outcomes;
  for (const Attempt& a : attempts) outcomes.push_back(a.outcome);
  return kept_candidate(outcomes, plain_ranking);
}

std::string quality_text(const std::vector<Attempt>& attempts, int winner,
                         const std::vector<int>& numbers) {
  const int k = static_cast<int>(attempts.size());
  const ResultFigures& f = attempts[winner].outcome.figures;
  if (!attempts[winner].outcome.solved) {
    return "no candidate of " + std::to_string(k) + " solved it; candidate " +
           std::to_string(numbers[0]) + " kept";
  }
  const int number = numbers[winner];
  char average[32];
  snprintf(average, sizeof(average), "%.2f", f.average_arrival);
  return "candidate " + std::to_string(number) + " of " + std::to_string(k) + " (" +
         candidate(number).name + ") kept: latest arrival " + std::to_string(f.latest_arrival) +
         ", average arrival " + average + ", cells used " + std::to_string(f.cells_used);
}

// The stop flag of each attempt, and the clock that sets a subproblem's once its time is up:
// time_limit seconds after its turn came (start_clock). Work done ahead of the turn, in other
// threads, is not counted. stop_above stops the candidates after one (first_unbeatable), and
// stop_all sets every flag, for the end of the run.
class StopFlags {
 public:
  using Clock = std::chrono::steady_clock;

  StopFlags(size_t subproblems, int candidates, double seconds)
      : flags_(new std::atomic<bool>[subproblems * candidates]),
        candidates_(candidates),
        deadlines_(subproblems, Clock::time_point::max()),
        limit_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))),
        limited_(seconds > 0) {
    for (size_t f = 0; f < subproblems * candidates; ++f) flags_[f].store(false);
    if (limited_) clock_ = std::thread([this] { watch(); });
  }
  ~StopFlags() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    if (clock_.joinable()) clock_.join();
  }
  StopFlags(const StopFlags&) = delete;
  StopFlags& operator=(const StopFlags&) = delete;

  const std::atomic<bool>* flag(size_t i, int c) const { return &flags_[i * candidates_ + c]; }

  // The flag of candidate c of subproblem i as the clock alone has it (candidate 0's).
  void resume(size_t i, int c) {
    flags_[i * candidates_ + c].store(flags_[i * candidates_].load());
  }

  void stop_above(size_t i, size_t c) {
    for (size_t d = c + 1; d < candidates_; ++d) flags_[i * candidates_ + d].store(true);
  }

  void start_clock(size_t i) {
    if (!limited_) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      deadlines_[i] = Clock::now() + limit_;
    }
    changed_.notify_all();
  }

  void stop_all() {
    for (size_t f = 0; f < deadlines_.size() * candidates_; ++f) flags_[f].store(true);
  }

 private:
  // Sets each flag when its deadline passes.
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ending_) {
      Clock::time_point next = Clock::time_point::max();
      for (size_t i = 0; i < deadlines_.size(); ++i) {
        if (!flags_[i * candidates_].load() && deadlines_[i] < next) next = deadlines_[i];
      }
      if (next == Clock::time_point::max()) {
        changed_.wait(lock);
      } else {
        changed_.wait_until(lock, next);
      }
      const Clock::time_point now = Clock::now();
      for (size_t i = 0; i < deadlines_.size(); ++i) {
        if (deadlines_[i] > now) continue;
        for (size_t c = 0; c < candidates_; ++c) flags_[i * candidates_ + c].store(true);
      }
    }
  }

  std::unique_ptr<std::atomic<bool>[]> flags_;  // [subproblem * candidates_ + candidate]
  const size_t candidates_;
  std::mutex mutex_;                          // guards deadlines_ and ending_
  std::condition_variable changed_;           // a deadline was set, or the run ends
  std::vector<Clock::time_point> deadlines_;  // max: the turn has not come
  const Clock::duration limit_;
  const bool limited_;
  bool ending_ = false;
  std::thread clock_;
};

// The run's status, called by one thread at a time; does nothing without one.
class StatusGate {
 public:
  explicit StatusGate(RunStatus* status) : status_(status) {}
  void run_started(const std::vector<int>& ids, int candidates) {
    if (status_ == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    status_->run_started(ids, candidates);
  }
  void candidate_finished(size_t index, const Attempt& attempt) {
    if (status_ == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    status_->candidate_finished(index, attempt.outcome, attempt.stopped);
  }
  void subproblem_finished(size_t index, int id, bool solved, bool cut_short) {
    if (status_ == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    status_->subproblem_finished(index, id, solved, cut_short);
  }
  void run_finished(int status) {
    if (status_ == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    status_->run_finished(status);
  }

 private:
  RunStatus* const status_;
  std::mutex mutex_;
};

// "0.5 s", "10 s": a time limit as the messages give it.
std::string seconds_text(double seconds) {
  char text[32];
  snprintf(text, sizeof(text), "%g s", seconds);
  return text;
}

// The line of a subproblem that the time limit cut short: which of its attempts stopped, and
// that what is kept depends on time.
std::string time_limit_text(const std::vector<Attempt>& attempts, int winner, double seconds) {
  int stopped = 0;
  for (const Attempt& a : attempts) stopped += a.stopped ? 1 : 0;
  const int k = static_cast<int>(attempts.size());
  if (!attempts[winner].outcome.solved) {
    return (k == 1 ? std::string("stopped") : "every candidate stopped or failed") + " after " +
           seconds_text(seconds) + ", unsolved; the result depends on time";
  }
  return std::to_string(stopped) + " of " + std::to_string(k) + " candidates stopped after " +
         seconds_text(seconds) + "; which result is kept depends on time";
}

// Why the candidates after the one returned can be left untried, the kept one unchanged.
// kept_candidate's order (better_result) is a strict total order: averages are sums of whole
// steps over at most a few hundred droplets, so two that differ differ by far more than its
// 1e-9. Let b be a candidate at the floor that kept_candidate may keep: the plain ranking, or
// candidate 0 itself, or nowhere worse than a solved candidate 0, or candidate 0 unsolved. A
// later candidate c is never better than b: its latest arrival is at least the floor's, which
// b's reaches; so is its average; if the average is b's too, every droplet of c arrives at its
// floor (the sums are whole numbers), so c uses at least the floor's cells, b's at most; and
// the equal figures are decided by the number, b's being lower. So b is better than every later
// candidate, the kept one is among those up to b, and what the later ones would have given
// changes nothing. Candidate 0's outcome decides whether b may be kept, so until it is known
// only candidate 0 and the plain ranking let the later ones go.
// The lowest number of a tried candidate (done, not skipped) that no later one can beat, or
// attempts.size() when there is none.
size_t first_unbeatable(const std::vector<Attempt>& attempts, const RankingFloor& floor,
                        bool plain_ranking) {
  const CandidateOutcome& base = attempts[0].outcome;
  for (size_t c = 0; c < attempts.size(); ++c) {
    const Attempt& a = attempts[c];
    if (!a.done || a.skipped || !at_floor(a.outcome, floor)) continue;
    if (plain_ranking || c == 0) return c;
    if (!attempts[0].done || attempts[0].skipped) continue;
    const ResultFigures& f = a.outcome.figures;
    if (!base.solved || (f.latest_arrival <= base.figures.latest_arrival &&
                         f.average_arrival <= base.figures.average_arrival + 1e-9 &&
                         f.cells_used <= base.figures.cells_used)) {
      return c;
    }
  }
  return attempts.size();
}

// The attempts of a whole request, solved by a pool of threads ahead of the subproblem whose
// turn it is. Candidate 0 of subproblem i needs the number of draws that the subproblems before
// it made, but only at its first draw: it waits there until they are known. Tasks are taken in
// order, so the earliest unfinished candidate 0 never waits and the pool always moves on.
class Pool {
 public:
  Pool(const Chip& chip, const std::vector<int>& ids, const RunRequest& request, StopFlags* stops,
       StatusGate* status)
      : chip_(chip),
        ids_(ids),
        request_(request),
        numbers_(candidate_numbers(request)),
        candidates_(static_cast<int>(numbers_.size())),
        stops_(stops),
        status_(status) {
    attempts_.resize(ids.size());
    for (std::vector<Attempt>& a : attempts_) a.resize(candidates_);
    for (int id : ids) floors_.push_back(ranking_floor(chip, id));
    known_draws_.assign(ids.size(), -1);
    for (int t = 0; t < request.jobs; ++t) threads_.emplace_back([this] { work(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    stops_->stop_all();
    done_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Waits for every attempt at request i and takes them.
  std::vector<Attempt> take(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] {
      for (const Attempt& a : attempts_[i]) {
        if (!a.done) return false;
      }
      return true;
    });
    return std::move(attempts_[i]);
  }

 private:
  void work() {
    std::unique_ptr<Router> router(new Router());
    router->set_chip(chip_);
    router->set_report(!request_.json);
    while (true) {
      size_t i = 0;
      int c = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stopping_ || next_ >= ids_.size() * candidates_) return;
        i = next_ / candidates_;
        c = static_cast<int>(next_ % candidates_);
        next_ += 1;
      }
      // The draws of the subproblems before i, once all are known; 0 when the pool stops.
      auto draws_before = [this, i]() -> long {
        std::unique_lock<std::mutex> lock(mutex_);
        long sum = 0;
        done_.wait(lock, [&] {
          sum = 0;
          for (size_t j = 0; j < i; ++j) {
            if (known_draws_[j] < 0) return stopping_;
            sum += known_draws_[j];
          }
          return true;
        });
        return stopping_ ? 0 : sum;
      };
      Attempt attempt;
      Attempt finished;  // what the status hears of it
      if (unbeatable_from(i) < static_cast<size_t>(c)) {
        attempt = skipped_attempt();
      } else {
        router->set_cancel(stops_->flag(i, c));
        run_attempt(router.get(), ids_[i], numbers_[c], request_, request_.seed, 0, &attempt,
                    draws_before);
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (c == 0) known_draws_[i] = attempt.draws;
        // Stopped because one before it cannot be beaten: as though never tried.
        if (attempt.stopped && unbeatable_from_locked(i) < static_cast<size_t>(c)) {
          attempt = skipped_attempt();
        }
        finished.outcome = attempt.outcome;
        finished.stopped = attempt.stopped;
        attempts_[i][c] = std::move(attempt);
        const size_t from = unbeatable_from_locked(i);
        if (from < static_cast<size_t>(candidates_)) stops_->stop_above(i, from);
      }
      status_->candidate_finished(i, finished);
      done_.notify_all();
    }
  }

  // unbeatable_from the attempts at request i so far; the number of candidates when skipping is
  // off.
  size_t unbeatable_from(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return unbeatable_from_locked(i);
  }
  // REQUIRES: mutex_ is held.
  size_t unbeatable_from_locked(size_t i) const {
    if (request_.TEST_try_every_candidate) return static_cast<size_t>(candidates_);
    return first_unbeatable(attempts_[i], floors_[i], request_.plain_ranking);
  }

  const Chip& chip_;
  const std::vector<int>& ids_;
  const RunRequest& request_;
  const std::vector<int> numbers_;  // the candidate of each index
  const int candidates_;
  std::vector<RankingFloor> floors_;  // of each request

  std::mutex mutex_;                            // guards everything below
  std::condition_variable done_;                // an attempt finished, or stopping_ was set
  size_t next_ = 0;                             // the next task: request next_ / candidates_
  bool stopping_ = false;                       // take no more tasks
  std::vector<std::vector<Attempt>> attempts_;  // [request][candidate]
  std::vector<long> known_draws_;               // draws of candidate 0 per request; -1 unknown
  std::vector<std::thread> threads_;
  StopFlags* const stops_;  // each subproblem's: set at its time limit, and when the run ends
  StatusGate* const status_;
};

}  // namespace

int kept_candidate(const std::vector<CandidateOutcome>& outcomes, bool plain_ranking) {
  const CandidateOutcome& base = outcomes[0];
  int best = 0;
  for (int c = 1; c < static_cast<int>(outcomes.size()); ++c) {
    const CandidateOutcome& o = outcomes[c];
    if (!o.solved) continue;
    const ResultFigures& f = o.figures;
    if (!plain_ranking && base.solved &&
        (f.latest_arrival > base.figures.latest_arrival ||
         f.average_arrival > base.figures.average_arrival + 1e-9 ||
         f.cells_used > base.figures.cells_used)) {
      continue;
    }
    if (better_result(o, c, outcomes[best], best)) best = c;
  }
  return best;
}

// Why the floor holds. A solved result routes every droplet from its source (its cell at step
// 0) to its net's target and holds it there to T (into the reservoir: its path ends there), one
// cell or none per step, so a droplet arrives no earlier than the moves between the two cells:
// latest and average arrival are at least those of the floor. A droplet that arrives exactly
// there moves closer at every step, along a path inside the rectangle of its two cells, with one
// cell more than its moves, and every cell between them when they share a row or a column.
// Droplets whose rectangles are pairwise apart use apart cells; so a result whose every droplet
// arrives at its floor uses at least the cells of such a set of droplets plus the cells that the
// others must use outside it.
RankingFloor ranking_floor(const Chip& chip, int id) {
  RankingFloor floor;
  const Subproblem& prob = chip.subproblems[id];
  struct Droplet {
    Point source, target;
    int moves;
  };
  std::vector<Droplet> droplets;
  std::set<std::pair<int, int>> forced;  // cells that a droplet at its floor must pass
  auto in_array = [&](const Point& p) {
    return 0 <= p.x && p.x < chip.width && 0 <= p.y && p.y < chip.height;
  };
  for (int i = 0; i < prob.num_nets; ++i) {
    const Net& net = prob.nets[i];
    const Point target = net.pins[net.num_pins == 2 ? 1 : 2].pt;
    for (int k = 0; k + 1 < net.num_pins; ++k) {
      const Point source = net.pins[k].pt;
      const int moves = manhattan(source, target);
      floor.droplets += 1;
      floor.latest = std::max(floor.latest, moves);
      floor.arrival_sum += moves;
      if (in_array(source)) forced.insert({source.x, source.y});
      // A droplet into the reservoir is left out of the cells beyond its source: the reservoir
      // may lie off the array, and its path with it.
      if (target == chip.wat || !in_array(target)) continue;
      droplets.push_back({source, target, moves});
      if (source.x == target.x || source.y == target.y) {
        for (int x = std::min(source.x, target.x); x <= std::max(source.x, target.x); ++x) {
          for (int y = std::min(source.y, target.y); y <= std::max(source.y, target.y); ++y) {
            forced.insert({x, y});
          }
        }
      } else {
        forced.insert({target.x, target.y});
      }
    }
  }
  // Longest first, then in net order: any set of apart rectangles gives a floor; this one is
  // fixed by the subproblem.
  std::vector<size_t> by_length(droplets.size());
  for (size_t d = 0; d < droplets.size(); ++d) by_length[d] = d;
  std::stable_sort(by_length.begin(), by_length.end(),
                   [&](size_t a, size_t b) { return droplets[a].moves > droplets[b].moves; });
  struct Box {
    int x0, y0, x1, y1;
    bool holds(int x, int y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }
  };
  std::vector<Box> apart;
  for (size_t d : by_length) {
    const Droplet& o = droplets[d];
    const Box box = {std::min(o.source.x, o.target.x), std::min(o.source.y, o.target.y),
                     std::max(o.source.x, o.target.x), std::max(o.source.y, o.target.y)};
    bool clear = true;
    for (const Box& b : apart) {
      clear = clear && (box.x1 < b.x0 || b.x1 < box.x0 || box.y1 < b.y0 || b.y1 < box.y0);
    }
    if (!clear) continue;
    apart.push_back(box);
    floor.cells += o.moves + 1;
  }
  for (const std::pair<int, int>& cell : forced) {
    bool inside = false;
    for (const Box& b : apart) inside = inside || b.holds(cell.first, cell.second);
    if (!inside) floor.cells += 1;
  }
  return floor;
}

bool at_floor(const CandidateOutcome& outcome, const RankingFloor& floor) {
  if (!outcome.solved || floor.droplets == 0) return false;
  const ResultFigures& f = outcome.figures;
  const double floor_average = static_cast<double>(floor.arrival_sum) / floor.droplets;
  return f.droplets == floor.droplets && f.latest_arrival <= floor.latest &&
         f.average_arrival <= floor_average + 1e-9 && f.cells_used <= floor.cells;
}

std::vector<int> candidate_numbers(const RunRequest& request) {
  if (!request.candidates.empty()) return request.candidates;
  return quality_candidates(request.quality);
}

bool better_result(const CandidateOutcome& a, int a_number, const CandidateOutcome& b,
                   int b_number) {
  if (a.solved != b.solved) return a.solved;
  const ResultFigures& fa = a.figures;
  const ResultFigures& fb = b.figures;
  if (fa.latest_arrival != fb.latest_arrival) return fa.latest_arrival < fb.latest_arrival;
  if (fa.average_arrival < fb.average_arrival - 1e-9) return true;
  if (fa.average_arrival > fb.average_arrival + 1e-9) return false;
  if (fa.cells_used != fb.cells_used) return fa.cells_used < fb.cells_used;
  return a_number < b_number;
}

std::string failure_hint(const RouteFailure& failure, const RunRequest& request) {
  if (request.quality > 1 || !request.candidates.empty() || failure.ripup == RIPUP_FIRST_IN_ORDER ||
      failure.search == SEARCH_STOPPED) {
    return "";
  }
  return QUALITY_HINT;
}

namespace {

// run_request without its status's last call.
int solve_request(const Chip& chip, const std::vector<int>& ids, const RunRequest& request,
                  std::ostream& out, std::ostream& err, StatusGate* status) {
  const std::vector<int> numbers = candidate_numbers(request);
  const int k = static_cast<int>(numbers.size());
  // Only candidate 0 draws from the run's sequence (the draws counted below matter to it alone).
  const bool default_first = numbers[0] == 0;
  // Declared before the pool, which stops through them when it ends.
  StopFlags stops(ids.size(), k, request.time_limit);
  // The router of the attempts solved here: all of them without a pool, with one only a rare
  // candidate 0 that runs again. Made when first needed, so that a pool's run holds no idle one.
  std::unique_ptr<Router> router;
  auto own_router = [&](size_t i, int c) {
    if (!router) {
      router.reset(new Router());
      router->set_chip(chip);
      // The document is written from the results: the text report would only be dropped.
      router->set_report(!request.json);
    }
    router->set_cancel(stops.flag(i, c));
    return router.get();
  };
  status->run_started(ids, k);
  std::unique_ptr<Pool> pool;
  if (request.jobs > 1) pool.reset(new Pool(chip, ids, request, &stops, status));

  // The run's sequence of draws: candidate 0 of each subproblem takes up where the one before
  // left it. The draws of a candidate 0 that the time limit stopped depend on when it stopped,
  // so the subproblem after it starts a sequence of its own (sequence_seed), which repeats
  // whenever the same subproblems are cut short.
  unsigned int sequence_seed = request.seed;
  bool sequence_restarted = false;  // the pool's candidates 0 drew from the run's seed
  long draws = 0;                   // of candidate 0 of every subproblem since the sequence began
  int solved = 0;
  bool hinted = false;  // a failure line gave the hint, which the summary repeats
  std::vector<std::unique_ptr<RouteResult>> kept_results;  // for the JSON document
  std::vector<JsonSubproblem> documented;
  auto finish = [&](int status) {
    if (request.json) out << result_to_json(chip, request, documented, status) << std::flush;
    return status;
  };
  for (size_t i = 0; i < ids.size(); ++i) {
    const int id = ids[i];
    stops.start_clock(i);
    const RankingFloor floor = ranking_floor(chip, id);
    // The first candidate that none after it can beat; k when skipping is off.
    auto unbeatable = [&](const std::vector<Attempt>& tried) {
      if (request.TEST_try_every_candidate) return static_cast<size_t>(k);
      return first_unbeatable(tried, floor, request.plain_ranking);
    };
    std::vector<Attempt> attempts(k);
    if (pool) {
      attempts = pool->take(i);
      // Candidate 0 waited for the draws before it at its first draw; should it ever have
      // started from another state, it runs again from the state the sequence really is in.
      // With own draws there is no sequence: it drew from its own seed, as it does here.
      if (!request.own_draws && default_first && attempts[0].draws_before != DREW_NOTHING &&
          (attempts[0].draws_before != draws || sequence_restarted)) {
        run_attempt(own_router(i, 0), id, numbers[0], request, sequence_seed, draws, &attempts[0]);
      }
    } else {
      for (int c = 0; c < k; ++c) {
        if (unbeatable(attempts) < static_cast<size_t>(c)) {
          attempts[c] = skipped_attempt();
        } else {
          run_attempt(own_router(i, c), id, numbers[c], request, sequence_seed, draws,
                      &attempts[c]);
        }
        status->candidate_finished(i, attempts[c]);
      }
    }
    // The pool skipped by the candidates 0 that it solved; one run again from the sequence's
    // real state may not let them go. Those up to the first unbeatable one are tried, those
    // after it never count, as in a sequential run.
    for (bool tried_more = true; tried_more;) {
      tried_more = false;
      const size_t from = unbeatable(attempts);
      for (size_t c = 0; c < attempts.size(); ++c) {
        if (c > from) {
          attempts[c] = skipped_attempt();
        } else if (attempts[c].skipped) {
          stops.resume(i, static_cast<int>(c));
          run_attempt(own_router(i, static_cast<int>(c)), id, numbers[c], request, sequence_seed,
                      draws, &attempts[c]);
          tried_more = true;
        }
      }
    }
    if (attempts[0].stopped && i + 1 < ids.size()) {
      sequence_seed = candidate_seed(request.seed, ids[i + 1], 0);
      sequence_restarted = true;
      draws = 0;
    } else {
      draws += attempts[0].draws;
    }
    const int winner = choose_winner(attempts, request.plain_ranking);
    Attempt& kept = attempts[winner];
    bool cut_short = false;
    for (const Attempt& a : attempts) cut_short = cut_short || a.stopped;
    replay(kept, request.json ? nullptr : &out, request.quiet ? nullptr : &err);
    if (k > 1 && !request.quiet) write_quality(err, id, quality_text(attempts, winner, numbers));
    if (cut_short) write_time_limit(err, id, time_limit_text(attempts, winner, request.time_limit));
    // Output that no longer reaches its reader: the caller reports it, nothing more is solved.
    if (out.fail()) return 1;
    kept_results.push_back(std::move(kept.result));
    JsonSubproblem doc;
    doc.id = id;
    doc.result = kept_results.back().get();
    doc.candidate = numbers[winner];
    doc.strategy = candidate(numbers[winner]).name;
    doc.cut_short = cut_short;
    documented.push_back(doc);
    status->subproblem_finished(i, id, doc.result->solved, cut_short);
    if (doc.result->solved) {
      solved += 1;
      continue;
    }
    if (!request.keep_going) {
      const int status_code = finish(1);
      out.flush();
      err << ROUTE_FAILED_TEXT << std::endl;
      return status_code;
    }
    if (!request.json) write_failed(out, id);
    std::string why = describe_failure(doc.result->failure, chip.subproblems[id]);
    const std::string hint = failure_hint(doc.result->failure, request);
    if (!hint.empty()) why += "; " + hint;
    hinted = hinted || !hint.empty();
    write_subproblem_failed(err, id, why);
  }
  if (request.keep_going) {
    write_summary(err, solved, static_cast<int>(ids.size()), hinted ? QUALITY_HINT : "");
  }
  return finish(solved == static_cast<int>(ids.size()) ? 0 : 1);
}

}  // namespace

int run_request(const Chip& chip, const std::vector<int>& ids, const RunRequest& request,
                std::ostream& out, std::ostream& err, RunStatus* status) {
  assert(request.quality >= 1 && request.quality <= candidate_count() && request.jobs >= 1);
  StatusGate gate(status);
  const int code = solve_request(chip, ids, request, out, err, &gate);
  gate.run_finished(code);
  return code;
}
