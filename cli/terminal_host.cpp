/*
 * Puts the engine's output on stderr and turns Ctrl+C into a stop request in two steps: the
 * handler sets a flag, and pump_messages later passes it on to the bound stop flag. Log lines,
 * questions and the progress bar share one terminal, so the bar is cleared before text is written.
 * Once follow_work has supplied a counter, the bar's progress comes from that and no longer from
 * the engine's position.
 */
#include "cli/terminal_host.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

namespace vestrel::cli {

namespace {

// Never set back to 0: a Ctrl+C pressed before an action starts outlives the reset of
// StopRequested there and is passed on again at the next pump.
volatile std::sig_atomic_t g_interrupted = 0;

#ifdef _WIN32
// The first Ctrl+C asks the command to stop; the second goes to the default handler, which ends the program.
BOOL WINAPI on_console_event(DWORD event) {
  if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) || g_interrupted) return FALSE;
  g_interrupted = 1;
  return TRUE;
}
#else
void on_interrupt(int) { g_interrupted = 1; }
#endif

}  // namespace

void install_interrupt_handler() {
#ifdef _WIN32
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
#else
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  // SA_RESETHAND restores the default action as the handler is entered, which is what lets a
  // second SIGINT end the process.
  sa.sa_flags = SA_RESETHAND;
  ::sigaction(SIGINT, &sa, nullptr);
#endif
}

bool interrupted() { return g_interrupted != 0; }

TerminalHost::TerminalHost(HostOptions options) : options_(options) {
  if (!options_.Quiet && ::isatty(STDERR_FILENO)) bar_ = std::make_unique<ProgressBar>(stderr);
}

void TerminalHost::append_log(const std::string& line) {
  if (!options_.Quiet) print(line);
}

void TerminalHost::append_problem(const std::string& line) { print(line); }

void TerminalHost::print(const std::string& line) {
  if (bar_) bar_->clear();
  // The engine's log lines begin with a space, as the window's log shows them.
  std::size_t start = line.find_first_not_of(' ');
  std::cerr << (start == std::string::npos ? std::string() : line.substr(start)) << std::endl;
}

bool TerminalHost::ask_yes_no(const std::string& question) {
  if (options_.AssumeYes) return true;
  // Counted as refused first, so that the early returns below, for no terminal or end of input,
  // leave it at no.
  refused_ = true;
  if (!::isatty(STDIN_FILENO)) {
    append_log(question + " (no terminal to answer: no)");
    return false;
  }
  if (bar_) bar_->clear();
  std::cerr << question << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  refused_ = !(answer == "y" || answer == "Y" || answer == "yes" || answer == "YES");
  return !refused_;
}

void TerminalHost::set_file_count_text(const std::string& text) {
  if (bar_) bar_->set_note(text);
}

void TerminalHost::set_progress_max(int64_t max) {
  if (bar_ && !counts_) bar_->set_max(max);
}

void TerminalHost::set_progress_position(int64_t position) {
  if (bar_ && !counts_) bar_->set_position(position);
}

void TerminalHost::pump_messages() {
  // Comes before the check for a bar, since a run without one has to be stoppable too.
  if (g_interrupted && stop_) stop_->store(true);
  if (!bar_) return;
  if (!counts_) return bar_->tick();
  const WorkCounts w = counts_();
  bar_->set_work(w.FilesDone, w.FilesTotal, w.BytesDone, w.BytesTotal);
}

void TerminalHost::follow_work(std::function<WorkCounts()> counts) {
  counts_ = std::move(counts);
  // The scan's "Files: N" says nothing about this step.
  if (bar_) bar_->set_note("");
}

void TerminalHost::end_progress() {
  if (bar_) bar_->clear();
}

}  // namespace vestrel::cli
