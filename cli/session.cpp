/*
 * Carries one command-line run from its options to its exit code: the sources are checked, listed
 * as lettered drives and scanned where chosen. Listing has to come before the scan, which works on
 * what list_drives leaves in state_.Drives. Ctrl+C reaches the engine through the stop flag that
 * the host is bound to, and it also decides the exit code.
 */
#include "engine/commands.h"
#include "cli/session.h"

#include <algorithm>
#include <iostream>

#include "engine/scan_driver.h"
#include "cli/exit_codes.h"

namespace vestrel::cli {

Session& Session::of_this_run(const CommonOptions& options) {
  // Only the first call builds the session, so options given by later calls have no effect.
  static Session* const session = new Session(options);
  return *session;
}

Session::Session(const CommonOptions& options)
    : sources_(options.Sources), letters_(options.drive_letters()), host_(options.host_options()), state_(host_) {
  host_.bind_stop_flag(state_.StopRequested);
  state_.LanguageBase = kEnglishBase;
  state_.ImagePaths = sources_;
  state_.ListSystemDevices = sources_.empty();
}

bool Session::check_sources(bool must_open) {
  // This counts the paths as given, before any of them is split into partitions.
  if (sources_.size() > 24) {
    std::cerr << "vestrel-cli: at most 24 sources can be given (drive letters c to z)\n";
    return false;
  }
  for (const std::string& s : sources_) {
    int error = 0;
    VolumeSource src;
    src.Path = s;
    if (must_open && !state_.OpenDevice(src, Access::ReadOnly, error)) {
      std::cerr << "vestrel-cli: cannot open '" << s << "': " << source_problem_text(error) << "\n";
      return false;
    }
  }
  return true;
}

bool Session::list_drives() {
  draw_drives(state_);
  for (char letter : letters_) {
    const bool listed = std::any_of(state_.Drives.begin(), state_.Drives.end(),
                                    [letter](const DriveInfo& d) { return d.Letter == letter; });
    if (!listed) {
      std::string letters;
      for (const DriveInfo& d : state_.Drives) letters += std::string(letters.empty() ? "" : ", ") + d.Letter;
      std::cerr << "vestrel-cli: there is no drive " << letter << ": among the SOURCEs"
                << (letters.empty() ? std::string(" (they give no drive)") : " (drives: " + letters + ")") << "\n";
      return false;
    }
  }
  return true;
}

bool Session::chosen(const DriveInfo& drive) const {
  return letters_.empty() || std::find(letters_.begin(), letters_.end(), drive.Letter) != letters_.end();
}

std::vector<const DriveInfo*> Session::chosen_drives() const {
  // The pointers lead into state_.Drives and dangle once list_drives rebuilds it.
  std::vector<const DriveInfo*> drives;
  for (const DriveInfo& d : state_.Drives)
    if (chosen(d)) drives.push_back(&d);
  return drives;
}

void Session::scan() {
  // get_drives ticks only drive c, so each tick is set anew before start_scan copies the list:
  // with d and e chosen, c gets 0 and those two get 1.
  for (DriveInfo& d : state_.Drives) d.Selected = chosen(d) ? 1 : 0;
  state_.PausePerDrive = false;  // the pause lets a window repaint; a terminal has nothing to repaint
  start_scan(state_);
  host_.end_progress();
}

int Session::open_and_scan() {
  if (!check_sources() || !list_drives()) return kExitUsage;
  scan();
  return interrupted() ? kExitStopped : kExitDone;
}

int Session::finish_code(bool output_ok) const {
  if (interrupted()) return kExitStopped;
  return output_ok && !had_failures() ? kExitDone : kExitPartly;
}

}  // namespace vestrel::cli
