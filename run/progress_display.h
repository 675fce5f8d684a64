// The progress of a run with options on standard error, as a person follows a long run: how
// many subproblems and candidates are done, the time elapsed and the best result so far of the
// subproblem whose turn it is. On a terminal it is one line redrawn in place, erased before
// every other line the run writes there (standard output too, when it is the same terminal)
// and drawn again at the next event or tick; elsewhere it is a "progress: " line each time a
// subproblem is done, and one every few seconds while one takes long. A summary line ends it.
// The run reports to it through RunStatus; it alone prints.
#ifndef ROUTER_PROGRESS_DISPLAY_H_
#define ROUTER_PROGRESS_DISPLAY_H_

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "runner.h"

class ProgressDisplay : public RunStatus {
 public:
  struct Settings {
    bool terminal = false;          // one line redrawn in place; else plain lines
    std::function<int()> width;     // the terminal's columns; null: 80
    double interval = 10.0;         // plain lines: seconds between lines while nothing ends
    std::function<double()> clock;  // seconds from any fixed start; null: the steady clock
    bool ticker = true;             // a thread calls tick() every second
  };

  // Draws on sink; the run's own lines on standard error go through diagnostics() to sink, and
  // with output, its standard output through output() to *output. Both must outlive it.
  ProgressDisplay(std::ostream& sink, std::ostream* output, const Settings& settings);
  ~ProgressDisplay() override;
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // The streams for the run's own lines: each whole line reaches its target with the progress
  // line erased before it. A target that fails makes its stream fail.
  std::ostream& diagnostics() { return *diagnostics_; }
  // REQUIRES: an output was given.
  std::ostream& output() { return *output_stream_; }

  // Draws again when the clock says so: every second on a terminal (the elapsed time moves), a
  // plain line once interval seconds passed without one.
  void tick();

  // ---- RunStatus ----
  void run_started(const std::vector<int>& ids, int candidates) override;
  void candidate_finished(size_t index, const CandidateOutcome& outcome, bool stopped) override;
  void subproblem_finished(size_t index, int id, bool solved, bool cut_short) override;
  void run_finished(int status) override;

  // The progress line as it stands, without any terminal control ("1:23, subproblems 3/10 (2
  // solved), candidates 29/80; subproblem 4: latest arrival 31"), for tests.
  std::string TEST_line() {
    std::lock_guard<std::mutex> lock(mutex_);
    return line();
  }

 private:
  class LineBuffer;
  struct Subproblem {
    int candidates_done = 0;
    bool any_solved = false;
    CandidateOutcome best;  // the best solved candidate so far
    bool done = false;
  };

  double now() const;
  std::string line() const;  // REQUIRES: mutex_ held
  void draw(bool forced);    // REQUIRES: mutex_ held
  void erase();              // REQUIRES: mutex_ held
  // A line of the run's from a LineBuffer; false when target failed.
  bool write_through(std::ostream& target, const std::string& text);

  std::ostream& sink_;
  Settings settings_;
  std::unique_ptr<LineBuffer> buffer_;
  std::unique_ptr<std::ostream> diagnostics_;
  std::unique_ptr<LineBuffer> output_buffer_;
  std::unique_ptr<std::ostream> output_stream_;

  std::mutex mutex_;  // guards everything below
  bool started_ = false;
  bool finished_ = false;
  double start_ = 0;
  double last_draw_ = -1e9;  // when the line was last drawn (a plain line written)
  bool shown_ = false;       // a terminal line stands drawn
  int candidates_ = 1;
  int done_ = 0;
  int solved_ = 0;
  int cut_short_ = 0;
  int candidates_done_ = 0;
  std::vector<Subproblem> subproblems_;
  std::vector<int> ids_;  // the subproblems' ids, in the order solved

  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread ticker_;
};

// "12 s", "3:07", "1:02:03": an elapsed time as the progress line gives it.
std::string elapsed_text(double seconds);

#endif  // ROUTER_PROGRESS_DISPLAY_H_
