#include "runner.h"

#include <atomic>
#include <cassert>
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
  ResultFigures figures;
  bool done = false;
};

const long DREW_NOTHING = -1;

// A seed of its own for candidate c of subproblem id: a fixed mix of the run's seed, so that a
// candidate's draws depend on nothing that runs before it.
unsigned int candidate_seed(unsigned int seed, int id, int c) {
  uint64_t z = (static_cast<uint64_t>(seed) << 32) ^ (static_cast<uint64_t>(id) << 8) ^
               static_cast<uint64_t>(c);
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return static_cast<unsigned int>((z ^ (z >> 31)) & 0xffffffffu);
}

// Solves subproblem id on router as candidate c, in the candidate's rounds; candidate 0 starts
// draws_before draws into the run's sequence, or, with a gate, as many as the gate returns when
// its first draw comes. Every round starts from the same draws; only the last round's output
// is kept.
void run_attempt(Router* router, int id, int c, unsigned int seed, long draws_before,
                 Attempt* attempt, const std::function<long()>& gate = nullptr) {
  const Candidate cand = candidate(c);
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
    if (cand.own_seed) {
      router->seed_random(candidate_seed(seed, id, c));
      skipped = 0;
    } else if (gate) {
      router->seed_random(seed);
      skipped = DREW_NOTHING;
      router->set_draw_gate([&] { return skipped = gate(); });
    } else {
      router->seed_random(seed);
      router->skip_random(draws_before);
    }
  };
  RouteResult result = router->solve_in_rounds(id, cand.strategy, cand.rounds, begin_round);
  router->set_draw_gate(nullptr);
  router->set_err_marks(nullptr);
  router->set_streams(&std::cout, &std::cerr);
  attempt->figures = result_figures(result);
  attempt->result.reset(new RouteResult(std::move(result)));
  attempt->out = out->str();
  attempt->err = err->str();
  attempt->err_marks = marks;
  attempt->draws_before = skipped;
  attempt->draws = router->random_draws() - (skipped > 0 ? skipped : 0);
  attempt->done = true;
}

// Writes an attempt's two streams line by line in the order they were written, each line
// flushed, as the attempt would have printed them itself. With out null, only err.
void replay(const Attempt& a, std::ostream* out_stream, std::ostream& err) {
  std::ostringstream dropped;
  std::ostream& out = out_stream != nullptr ? *out_stream : dropped;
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

// The candidate that a subproblem keeps: the best solved one that is nowhere worse than
// candidate 0 when candidate 0 solved it, else candidate 0.
int choose_winner(const std::vector<Attempt>& attempts) {
  const ResultFigures& base = attempts[0].figures;
  int best = 0;
  for (int c = 1; c < static_cast<int>(attempts.size()); ++c) {
    const ResultFigures& f = attempts[c].figures;
    if (!f.solved) continue;
    if (base.solved &&
        (f.latest_arrival > base.latest_arrival ||
         f.average_arrival > base.average_arrival + 1e-9 || f.cells_used > base.cells_used)) {
      continue;
    }
    if (better_result(f, c, attempts[best].figures, best)) best = c;
  }
  return best;
}

std::string quality_text(const std::vector<Attempt>& attempts, int winner,
                         const std::vector<int>& numbers) {
  const int k = static_cast<int>(attempts.size());
  const ResultFigures& f = attempts[winner].figures;
  if (!f.solved) {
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

// The attempts of a whole request, solved by a pool of threads ahead of the subproblem whose
// turn it is. Candidate 0 of subproblem i needs the number of draws that the subproblems before
// it made, but only at its first draw: it waits there until they are known. Tasks are taken in
// order, so the earliest unfinished candidate 0 never waits and the pool always moves on.
class Pool {
 public:
  Pool(const Chip& chip, const std::vector<int>& ids, const RunRequest& request)
      : chip_(chip),
        ids_(ids),
        request_(request),
        numbers_(candidate_numbers(request)),
        candidates_(static_cast<int>(numbers_.size())) {
    attempts_.resize(ids.size());
    for (std::vector<Attempt>& a : attempts_) a.resize(candidates_);
    known_draws_.assign(ids.size(), -1);
    for (int t = 0; t < request.jobs; ++t) threads_.emplace_back([this] { work(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    cancel_.store(true);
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
    router->set_cancel(&cancel_);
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
      run_attempt(router.get(), ids_[i], numbers_[c], request_.seed, 0, &attempt, draws_before);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (c == 0) known_draws_[i] = attempt.draws;
        attempts_[i][c] = std::move(attempt);
      }
      done_.notify_all();
    }
  }

  const Chip& chip_;
  const std::vector<int>& ids_;
  const RunRequest& request_;
  const std::vector<int> numbers_;  // the candidate of each index
  const int candidates_;

  std::mutex mutex_;                            // guards everything below
  std::condition_variable done_;                // an attempt finished, or stopping_ was set
  size_t next_ = 0;                             // the next task: request next_ / candidates_
  bool stopping_ = false;                       // take no more tasks
  std::vector<std::vector<Attempt>> attempts_;  // [request][candidate]
  std::vector<long> known_draws_;               // draws of candidate 0 per request; -1 unknown
  std::vector<std::thread> threads_;
  std::atomic<bool> cancel_{false};  // the run has ended: running attempts may stop
};

}  // namespace

std::vector<int> candidate_numbers(const RunRequest& request) {
  if (!request.candidates.empty()) return request.candidates;
  std::vector<int> numbers;
  for (int c = 0; c < request.quality; ++c) numbers.push_back(c);
  return numbers;
}

ResultFigures result_figures(const RouteResult& result) {
  ResultFigures f;
  f.solved = result.solved;
  std::set<Point> cells;
  int droplets = 0;
  long arrivals = 0;
  for (const NetRoute& route : result.net_routes) {
    for (int j = 0; j <= route.num_pins - 2 && j < 2; ++j) {
      droplets += 1;
      arrivals += route.arrival[j];
      if (route.arrival[j] > f.latest_arrival) f.latest_arrival = route.arrival[j];
      cells.insert(route.cells[j].begin(), route.cells[j].end());
    }
  }
  f.average_arrival = droplets > 0 ? static_cast<double>(arrivals) / droplets : 0.0;
  f.cells_used = static_cast<int>(cells.size());
  return f;
}

bool better_result(const ResultFigures& a, int a_number, const ResultFigures& b, int b_number) {
  if (a.solved != b.solved) return a.solved;
  if (a.latest_arrival != b.latest_arrival) return a.latest_arrival < b.latest_arrival;
  if (a.average_arrival < b.average_arrival - 1e-9) return true;
  if (a.average_arrival > b.average_arrival + 1e-9) return false;
  if (a.cells_used != b.cells_used) return a.cells_used < b.cells_used;
  return a_number < b_number;
}

std::string describe_failure(const RouteFailure& failure, const Subproblem& prob) {
  std::string text = "net ";
  if (failure.net >= 0 && failure.net < prob.num_nets) text += prob.nets[failure.net].name;
  text += " (net[" + std::to_string(failure.net) + "]) not routed: ";
  switch (failure.search) {
    case SEARCH_FOUND:
      text += "its last search found a path";
      break;
    case SEARCH_QUEUE_EMPTY:
      text += "its search tried every reachable state";
      break;
    case SEARCH_HEAP_EXCEEDED:
      text += "heap size exceed";
      break;
    case SEARCH_TOO_MUCH_CONFLICT:
      text += "Too much conflict";
      break;
    case SEARCH_TOO_MUCH_CONFLICT_BY_NET:
      text += "Too much conflict by net [" + std::to_string(failure.conflict_net) + "]";
      break;
    case SEARCH_GAVE_UP:
      text += "Give up: time left=" + std::to_string(failure.time_left) +
              ", remaining MHT=" + std::to_string(failure.remaining);
      break;
  }
  switch (failure.ripup) {
    case RIPUP_NOT_TRIED:
      break;
    case RIPUP_FIRST_IN_ORDER:
      text += "; no net is routed before it";
      break;
    case RIPUP_NO_VICTIM:
      text += "; no net was left to rip up";
      break;
    case RIPUP_LIMIT:
      text += "; the rip-up limit was reached";
      break;
  }
  return text;
}

int run_request(const Chip& chip, const std::vector<int>& ids, const RunRequest& request,
                std::ostream& out, std::ostream& err) {
  assert(request.quality >= 1 && request.quality <= candidate_count() && request.jobs >= 1);
  const std::vector<int> numbers = candidate_numbers(request);
  const int k = static_cast<int>(numbers.size());
  // Only candidate 0 draws from the run's sequence.
  const bool specified_first = numbers[0] == 0;
  const unsigned int seed = request.seed;
  std::unique_ptr<Router> router(new Router());
  router->set_chip(chip);
  // The document is written from the results: the text report would only be dropped.
  router->set_report(!request.json);
  std::unique_ptr<Pool> pool;
  if (request.jobs > 1) pool.reset(new Pool(chip, ids, request));

  long draws = 0;  // of candidate 0 of every subproblem so far: the run's sequence
  int solved = 0;
  std::vector<std::unique_ptr<RouteResult>> kept_results;  // for the JSON document
  std::vector<JsonSubproblem> documented;
  auto finish = [&](int status) {
    if (request.json) out << result_to_json(chip, request, documented, status) << std::flush;
    return status;
  };
  for (size_t i = 0; i < ids.size(); ++i) {
    const int id = ids[i];
    std::vector<Attempt> attempts(k);
    if (pool) {
      attempts = pool->take(i);
      // Candidate 0 waited for the draws before it at its first draw; should it ever have
      // started from another state, it runs again from the state the sequence really is in.
      if (specified_first && attempts[0].draws_before != DREW_NOTHING &&
          attempts[0].draws_before != draws) {
        run_attempt(router.get(), id, 0, seed, draws, &attempts[0]);
      }
    } else {
      for (int c = 0; c < k; ++c) {
        run_attempt(router.get(), id, numbers[c], seed, draws, &attempts[c]);
      }
    }
    if (specified_first) draws += attempts[0].draws;
    const int winner = choose_winner(attempts);
    Attempt& kept = attempts[winner];
    replay(kept, request.json ? nullptr : &out, err);
    if (k > 1) write_quality(err, id, quality_text(attempts, winner, numbers));
    // Output that no longer reaches its reader: the caller reports it, nothing more is solved.
    if (out.fail()) return 1;
    kept_results.push_back(std::move(kept.result));
    JsonSubproblem doc;
    doc.id = id;
    doc.result = kept_results.back().get();
    doc.candidate = numbers[winner];
    doc.strategy = candidate(numbers[winner]).name;
    documented.push_back(doc);
    if (doc.result->solved) {
      solved += 1;
      continue;
    }
    if (!request.keep_going) {
      const int status = finish(1);
      out.flush();
      err << ROUTE_FAILED_TEXT << std::endl;
      return status;
    }
    if (!request.json) write_failed(out, id);
    write_subproblem_failed(err, id, describe_failure(doc.result->failure, chip.subproblems[id]));
  }
  if (request.keep_going) write_summary(err, solved, static_cast<int>(ids.size()));
  return finish(solved == static_cast<int>(ids.size()) ? 0 : 1);
}
