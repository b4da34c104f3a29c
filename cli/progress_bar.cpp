/*
 * Keeps the latest position, maximum, counts and note, and repaints them over a single terminal
 * row. The setters store their values and go through draw, which limits the rate, asks render for
 * the text at the current terminal width and writes it. shown_ records whether a bar is on screen,
 * so set_note, tick and clear write nothing once it has been removed.
 */
#include "cli/progress_bar.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>

#include "cli/size_text.h"

namespace vestrel::cli {

int terminal_columns(int fd) {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info{};
  // The window edges are inclusive, so 0 to 79 makes 80 columns.
  if (::GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), &info))
    return info.srWindow.Right - info.srWindow.Left + 1;
#else
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
#endif
  return 80;
}

std::string ProgressBar::render(int64_t position, int64_t max, double elapsed_seconds, const std::string& counts,
                                const std::string& note, int columns) {
  // Minutes are not carried into hours: 3725 seconds show as 62:05.
  auto secs = static_cast<int64_t>(elapsed_seconds);
  char clock[32];
  std::snprintf(clock, sizeof clock, "%02lld:%02lld", static_cast<long long>(secs / 60),
                static_cast<long long>(secs % 60));
  std::string note_part = note.empty() ? std::string() : "  " + note;
  // Nothing to measure against yet: the time and the note alone.
  if (max <= 0) return clock + note_part;
  std::string suffix =
      " " + (counts.empty() ? std::to_string(position) + "/" + std::to_string(max) : counts) + "  " + clock + note_part;
  // The bar takes what the counts leave, between 10 and 40 cells.
  int cells = std::clamp(columns - 3 - static_cast<int>(suffix.size()), 10, 40);
  int filled = 0;
  // Multiplying before dividing keeps the fraction: 50 of 200 over 40 cells fills 10. The clamp
  // holds the bar to its cells when position is below 0 or past max.
  filled = static_cast<int>(std::clamp<int64_t>(position, 0, max) * cells / max);
  std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(cells - filled), ' ') + "]" + suffix;
  // A line that wrapped would leave its first row behind, as the carriage return goes back only to
  // the start of the last one. At 80 columns at most 79 bytes are kept.
  if (static_cast<int>(line.size()) >= columns) line.resize(static_cast<size_t>(std::max(columns - 1, 0)));
  return line;
}

void ProgressBar::set_max(int64_t max) {
  max_ = max;
  draw(true);
}

void ProgressBar::set_position(int64_t position) {
  position_ = position;
  draw(position_ >= max_);
}

void ProgressBar::set_note(const std::string& note) {
  note_ = note;
  if (shown_) draw(false);
}

void ProgressBar::set_work(int64_t files_done, int64_t files_total, int64_t bytes_done, int64_t bytes_total) {
  const bool by_bytes = bytes_total > 0;
  max_ = by_bytes ? bytes_total : files_total;
  position_ = by_bytes ? bytes_done : files_done;
  counts_ = "file " + std::to_string(files_done) + " of " + std::to_string(files_total);
  if (by_bytes) counts_ += ", " + size_text(bytes_done) + " of " + size_text(bytes_total);
  draw(position_ >= max_);
}

void ProgressBar::tick() {
  if (shown_) draw(false);
}

void ProgressBar::clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  shown_ = false;
}

// force skips the rate limit; the setters use it when the maximum is reached, so that the finished
// bar is not left at an older state. A hidden bar is also drawn at once.
void ProgressBar::draw(bool force) {
  auto now = std::chrono::steady_clock::now();
  // Redrawing at most ten times a second keeps a fast loop from flooding the terminal.
  if (!force && shown_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  double elapsed = std::chrono::duration<double>(now - start_).count();
  std::string line = render(position_, max_, elapsed, counts_, note_, terminal_columns(::fileno(out_)));
  std::fprintf(out_, "\r\033[K%s", line.c_str());
  std::fflush(out_);
  shown_ = true;
}

}  // namespace vestrel::cli
