/*
 * Turns the run's events into a progress line or plain lines, and carries the run's own text
 * around that line. Text written to either stream collects in a LineBuffer and goes through
 * write_through, which erases the drawn line first; events and the ticker thread update counts and
 * call draw. One mutex covers the counts, the drawing and the writes, so they never mix on the
 * terminal. Drawing starts with run_started and ends with run_finished, while text can still pass
 * until the destructor.
 */
#include "progress_display.h"

#include <chrono>
#include <cstdio>
#include <streambuf>

#include "report_format.h"

// Collects the run's standard-error text and hands every whole line (or what a flush finds) to
// the display, which writes it around the progress line.
class ProgressDisplay::LineBuffer : public std::streambuf {
 public:
  LineBuffer(ProgressDisplay* display, std::ostream* target) : display_(display), target_(target) {}

 protected:
  // The buffer sets up no put area, so each single character put into the stream arrives here.
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (c == '\n' && !pass_on()) return traits_type::eof();
    return c;
  }
  // A chunk with a newline anywhere goes out whole, its unfinished tail included: "a\nb" writes
  // both letters at once. Returning 0 on failure makes the stream report an error.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    if (pending_.find('\n') != std::string::npos && !pass_on()) return 0;
    return n;
  }
  int sync() override { return pass_on() ? 0 : -1; }

 private:
  bool pass_on() {
    if (pending_.empty()) return true;
    const bool good = display_->write_through(*target_, pending_);
    // The text is dropped even when the write failed, so a broken target does not get it again or
    // let it pile up. pending_ is outside the display's mutex: two threads must not write to one
    // stream at the same time.
    pending_.clear();
    return good;
  }

  ProgressDisplay* const display_;
  std::ostream* const target_;
  std::string pending_;
};

// Fractions are cut off and negative times count as 0: 59.9 gives "59 s", 83 gives "1:23" and 3723
// gives "1:02:03".
std::string elapsed_text(double seconds) {
  const long s = seconds < 0 ? 0 : static_cast<long>(seconds);
  char text[32];
  if (s < 60) {
    snprintf(text, sizeof(text), "%ld s", s);
  } else if (s < 3600) {
    snprintf(text, sizeof(text), "%ld:%02ld", s / 60, s % 60);
  } else {
    snprintf(text, sizeof(text), "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  }
  return text;
}

ProgressDisplay::ProgressDisplay(std::ostream& sink, std::ostream* output, const Settings& settings)
    : sink_(sink), settings_(settings) {
  buffer_.reset(new LineBuffer(this, &sink));
  diagnostics_.reset(new std::ostream(buffer_.get()));
  if (output != nullptr) {
    output_buffer_.reset(new LineBuffer(this, output));
    output_stream_.reset(new std::ostream(output_buffer_.get()));
  }
  start_ = now();
  // The thread starts last, when the streams and start_ that it may use are set.
  if (settings_.ticker) {
    ticker_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!stopping_) {
        stop_.wait_for(lock, std::chrono::seconds(1));
        if (stopping_) break;
        // tick() locks the same mutex, which is not recursive, so holding it here would deadlock.
        // An early wake-up does no harm, as tick() checks the time itself.
        lock.unlock();
        tick();
        lock.lock();
      }
    });
  }
}

ProgressDisplay::~ProgressDisplay() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so the ticker cannot test the flag, miss the notification and then
    // sleep on.
    stopping_ = true;
  }
  stop_.notify_all();
  if (ticker_.joinable()) ticker_.join();
  // Sends out text that had no final newline. write_through takes the mutex, so it must be free
  // here and is locked again only for the last erase.
  diagnostics_->flush();
  if (output_stream_) output_stream_->flush();
  std::lock_guard<std::mutex> lock(mutex_);
  erase();
}

double ProgressDisplay::now() const {
  if (settings_.clock) return settings_.clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Shortest first where it matters: on a terminal the line is cut at its width.
std::string ProgressDisplay::line() const {
  const int total = static_cast<int>(ids_.size());
  std::string text = elapsed_text(now() - start_) + ", subproblems " + std::to_string(done_) + "/" +
                     std::to_string(total) + " (" + std::to_string(solved_) + " solved";
  if (cut_short_ > 0) text += ", " + std::to_string(cut_short_) + " cut short";
  text += ")";
  if (candidates_ > 1) {
    text += ", candidates " + std::to_string(candidates_done_) + "/" +
            std::to_string(total * candidates_);
  }
  if (done_ < total) {
    // The subproblem whose turn it is: its best candidate so far.
    const Subproblem& current = subproblems_[done_];
    text += "; subproblem " + std::to_string(ids_[done_]) + ": ";
    if (current.any_solved && current.best.figures.latest_arrival < 0) {
      text += "solved";  // nothing to move
    } else if (current.any_solved) {
      text += "latest arrival " + std::to_string(current.best.figures.latest_arrival);
    } else {
      text += current.candidates_done == 0 ? "routing" : "none solved yet";
    }
  }
  return text;
}

void ProgressDisplay::erase() {
  if (!shown_) return;
  // Carriage return, then the terminal sequence that clears to the end of the line.
  sink_ << "\r\033[K" << std::flush;
  shown_ = false;
}

void ProgressDisplay::draw(bool forced) {
  if (!started_ || finished_) return;
  const double t = now();
  if (settings_.terminal) {
    // Events may come by the hundred a second; the ticker catches up with what this skips.
    if (!forced && t - last_draw_ < 0.1) return;
    std::string text = line();
    const size_t width = static_cast<size_t>(settings_.width ? settings_.width() : 80);
    // A line that wrapped could no longer be redrawn in place; it loses whole parts from its
    // end, so that no number is shown cut.
    if (width > 1 && text.size() > width - 1) {
      // The search goes back from width - 1, so at most width - 1 characters stay and the last
      // column is free. At width 40, "1:23, subproblems 3/10 (2 solved), candidates 29/80" is cut
      // at the comma at index 33 and loses its candidates part.
      const size_t cut = text.find_last_of(",;", width - 1);
      text.resize(cut != std::string::npos && cut > 0 ? cut : width - 1);
    }
    sink_ << "\r" << text << "\033[K" << std::flush;
    shown_ = true;
  } else {
    write_progress(sink_, line());
  }
  last_draw_ = t;
}

void ProgressDisplay::tick() {
  std::lock_guard<std::mutex> lock(mutex_);
  const double t = now();
  // Events also move last_draw_: with an interval of 10, a plain line at second 3 puts off the
  // next one from here to second 13 or later.
  if (settings_.terminal ? t - last_draw_ >= 0.5 : t - last_draw_ >= settings_.interval) {
    draw(true);
  }
}

bool ProgressDisplay::write_through(std::ostream& target, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The line comes back at the next event or tick: drawn after every line, it would cost a
  // report of many thousand lines three writes each.
  erase();
  target << text << std::flush;
  return !target.fail();
}

void ProgressDisplay::run_started(const std::vector<int>& ids, int candidates) {
  std::lock_guard<std::mutex> lock(mutex_);
  ids_ = ids;
  candidates_ = candidates;
  subproblems_.assign(ids.size(), Subproblem());
  started_ = true;
  start_ = now();
  if (settings_.terminal) draw(true);
  // In plain mode nothing has been printed yet; this counts the first interval from the start of
  // the run. With the initial -1e9 the next tick would print at once.
  last_draw_ = now();
}

void ProgressDisplay::candidate_finished(size_t index, const CandidateOutcome& outcome, bool) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= subproblems_.size()) return;
  Subproblem& sp = subproblems_[index];
  sp.candidates_done += 1;
  candidates_done_ += 1;
  // best holds a real outcome only once any_solved is set, so the comparison must come second.
  if (outcome.solved && (!sp.any_solved || better_result(outcome, 1, sp.best, 0))) {
    sp.best = outcome;
    sp.any_solved = true;
  }
  if (settings_.terminal) draw(false);
}

void ProgressDisplay::subproblem_finished(size_t index, int, bool solved, bool cut_short) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The done flag keeps a repeated report from being counted twice.
  if (index >= subproblems_.size() || subproblems_[index].done) return;
  subproblems_[index].done = true;
  done_ += 1;
  solved_ += solved ? 1 : 0;
  cut_short_ += cut_short ? 1 : 0;
  draw(true);
}

void ProgressDisplay::run_finished(int) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_ || finished_) return;
  erase();
  const int total = static_cast<int>(ids_.size());
  std::string text = "done in " + elapsed_text(now() - start_) + ": " + std::to_string(solved_) +
                     " of " + std::to_string(total) +
                     (total == 1 ? " subproblem" : " subproblems") + " solved";
  if (done_ < total) text += ", " + std::to_string(total - done_) + " not reached";
  if (cut_short_ > 0) {
    text += ", " + std::to_string(cut_short_) + " cut short by the time limit";
  }
  if (candidates_ > 1) text += ", " + std::to_string(candidates_done_) + " candidates tried";
  write_progress(sink_, text);
  // From here on draw() does nothing, so a late tick cannot put a progress line below the summary.
  finished_ = true;
}
