#include "engine/commands.h"
#include "cli/session.h"

#include <iostream>

#include "engine/scan_driver.h"
#include "cli/exit_codes.h"
#include "volume/system_error.h"

namespace vestrel::cli {

Session::Session(std::vector<std::string> sources, HostOptions options)
    : sources_(std::move(sources)), host_(options), state_(host_) {
  host_.bind_stop_flag(state_.StopRequested);
  state_.LanguageBase = kEnglishBase;
  state_.ImagePaths = sources_;
  state_.ListSystemDevices = sources_.empty();
  // Drive errors and files that could not be written; "nothing to undelete/wipe" is no problem.
  host_.show_problems({state_.text(kTextDriveError), state_.text(kTextError)}, {state_.text(kTextNoFilesToUndelete), state_.text(kTextNoFilesToWipe)});
}

bool Session::check_sources() {
  for (const std::string& s : sources_) {
    int error = 0;
    VolumeSource src;
    src.Path = s;
    if (!state_.OpenDevice(src, Access::ReadOnly, error)) {
      std::cerr << "vestrel-cli: cannot open '" << s << "': " << system_error_text(error) << "\n";
      return false;
    }
  }
  if (sources_.size() > 24) {
    std::cerr << "vestrel-cli: at most 24 sources can be given (drive letters c to z)\n";
    return false;
  }
  return true;
}

void Session::list_drives() { draw_drives(state_); }

void Session::scan() {
  select_all_drives(state_);
  state_.PausePerDrive = false;  // the pause lets a window repaint; a terminal has nothing to repaint
  start_scan(state_);
  host_.end_progress();
}

int Session::open_and_scan() {
  if (!check_sources()) return kExitUsage;
  list_drives();
  scan();
  return interrupted() ? kExitStopped : kExitDone;
}

int Session::finish_code(bool output_ok) const {
  if (interrupted()) return kExitStopped;
  return output_ok && !had_failures() ? kExitDone : kExitPartly;
}

}  // namespace vestrel::cli
