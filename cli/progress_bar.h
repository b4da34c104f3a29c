#pragma once
// A one-line progress bar with counts and elapsed time, redrawn in place on a terminal.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vestrel::cli {

class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* out) : out_(out), start_(std::chrono::steady_clock::now()) {}

  void set_max(int64_t max);
  void set_position(int64_t position);
  // Extra text after the counts, e.g. the engine's "Files: N".
  void set_note(const std::string& note);
  // Files and bytes done of their totals: the bar follows the bytes (the files when there are none).
  void set_work(int64_t files_done, int64_t files_total, int64_t bytes_done, int64_t bytes_total);
  // Redraws now and then so the elapsed time moves while the counts do not (only while shown: a
  // cleared bar comes back with the next counts).
  void tick();
  // Removes the bar from the screen (before a log line, or at the end); the next update draws it again.
  void clear();

  // The bar's text for a width of columns; counts is shown after the bar (position/max when empty).
  // Kept apart from drawing so it can be tested.
  static std::string render(int64_t position, int64_t max, double elapsed_seconds, const std::string& counts,
                            const std::string& note, int columns);

 private:
  void draw(bool force);

  std::FILE* out_;
  int64_t max_ = 0;
  int64_t position_ = 0;
  std::string note_;
  std::string counts_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_{};
};

// Columns of the terminal on fd, 80 when unknown.
int terminal_columns(int fd);

}  // namespace vestrel::cli
