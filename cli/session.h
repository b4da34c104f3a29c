#pragma once
// One run of the engine over the SOURCEs: the terminal host, the state object and the scan.
#include <string>
#include <vector>

#include "engine/app_state.h"
#include "cli/common_options.h"
#include "cli/terminal_host.h"

namespace vestrel::cli {

class Session {
 public:
  // The session of this run of the program, made by the first call. It is never taken apart: the process
  // ends once its command has, and the system takes back its memory at once, where freeing a large store
  // record by record would keep the user waiting.
  static Session& of_this_run(const CommonOptions& options);

  // Names each SOURCE that cannot be opened, with the reason, on stderr; false when one could not (and
  // must_open), or when there are too many.
  bool check_sources(bool must_open = true);
  // Lists the drives: the SOURCEs with letters from c on, or the system's drives when none was given.
  // False, with a message on stderr, when a --drive letter names none of them.
  bool list_drives();
  // The listed drives that --drive chose (every one without it).
  std::vector<const DriveInfo*> chosen_drives() const;
  // Scans the chosen drives as Start Scan does with those drives ticked.
  void scan();
  // check_sources, list_drives and scan: kExitDone, or kExitUsage / kExitStopped when the command ends here.
  int open_and_scan();

  // Whether a drive could not be scanned in full, or a file could not be written, wiped or saved.
  bool had_failures() const { return state_.Outcomes.any_failure(); }

  // The exit code of a command that ran to its end: stopped, partly done or done.
  int finish_code(bool output_ok = true) const;

  AppState& state() { return state_; }
  TerminalHost& host() { return host_; }

 private:
  explicit Session(const CommonOptions& options);
  bool chosen(const DriveInfo& drive) const;

  std::vector<std::string> sources_;
  std::vector<char> letters_;
  TerminalHost host_;
  AppState state_;
};

}  // namespace vestrel::cli
