#pragma once
// The host of the command-line tool: log lines, questions and the progress bar go to stderr,
// and Ctrl+C becomes the engine's stop flag at the next pump.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/host.h"
#include "cli/progress_bar.h"

namespace vestrel::cli {

// What an action has done of its work, read from the engine's counters.
struct WorkCounts {
  int64_t FilesDone = 0, FilesTotal = 0, BytesDone = 0, BytesTotal = 0;
};

struct HostOptions {
  bool Quiet = false;      // no progress bar, and log lines only for problems
  bool AssumeYes = false;  // every question is answered yes
};

class TerminalHost : public Host {
 public:
  explicit TerminalHost(HostOptions options);

  // The flag that a Ctrl+C sets; bound once the state object exists.
  void bind_stop_flag(std::atomic<bool>& stop) { stop_ = &stop; }

  void append_log(const std::string& line) override;
  // Shown even with --quiet.
  void append_problem(const std::string& line) override;
  // The box's text is logged right after it.
  void show_message(MessageKind, const std::string&) override {}
  bool ask_yes_no(const std::string& question) override;
  // The dump commands name their files themselves, so a save question is always cancelled.
  std::string ask_save_path(const std::string&) override { return {}; }
  void set_file_count_text(const std::string& text) override;
  void set_progress_max(int64_t max) override;
  void set_progress_position(int64_t position) override;
  void pump_messages() override;

  // From now on the bar shows these counts, read at every pump, instead of the engine's percentage.
  void follow_work(std::function<WorkCounts()> counts);
  // Whether a question was answered no (or could not be asked).
  bool refused() const { return refused_; }

  // Takes the progress bar off the screen at the end of a step.
  void end_progress();

 private:
  void print(const std::string& line);

  HostOptions options_;
  std::unique_ptr<ProgressBar> bar_;  // only when stderr is a terminal and not quiet
  std::atomic<bool>* stop_ = nullptr;
  bool refused_ = false;
  std::function<WorkCounts()> counts_;
};

// Installs the Ctrl+C handler; a second Ctrl+C ends the program at once.
void install_interrupt_handler();
// Whether Ctrl+C was pressed since the start.
bool interrupted();

}  // namespace vestrel::cli
