#include "engine/commands.h"

#include <cctype>
#include <set>
#include <string>
#include <utility>

#include "actions/raw_dumps.h"
#include "actions/undelete.h"
#include "actions/wipe.h"
#include "engine/busy_states.h"
#include "engine/scan_driver.h"
#include "results/file_types.h"
#include "results/folder_tree.h"
#include "results/sorting.h"

namespace vestrel {

namespace {

// Runs body in the busy state of action. Nothing starts while another action runs, and the same
// command given again asks the running one to stop. False when body did not run.
template <typename Body>
bool run_busy(AppState& state, BusyAction action, void (*enter)(AppState&), void (*leave)(AppState&), Body body) {
  if (state.Controls.Running == action) {
    request_stop(state);
    return false;
  }
  if (state.Controls.Running != BusyAction::None) return false;
  enter(state);
  body();
  leave(state);
  return true;
}

// The wipe's question: how many files, on which drives, and that it cannot be undone.
std::string wipe_question(const AppState& state) {
  const std::vector<int32_t> ticked = ticked_records(state.Files);
  if (ticked.empty()) return state.text(kTextWipeQuestion);
  std::set<int32_t> drives;
  for (int32_t index : ticked) drives.insert(state.Files[static_cast<size_t>(index)].DriveIndex);
  std::string names;
  for (int32_t d : drives) {
    const DriveInfo& drive = state.ScannedDrives.at(static_cast<size_t>(d));
    names += (names.empty() ? "" : ", ") + std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive.Letter)))) +
             ":\\ (" + drive.Source.Path + ")";
  }
  std::string question = state.text(kTextWipeFilesQuestion);
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"%1", std::to_string(ticked.size())}, {"%2", names}})
    if (const size_t at = question.find(mark); at != std::string::npos) question.replace(at, mark.size(), value);
  return question;
}

}  // namespace

void start_scan(AppState& state) {
  bool scanned = false;
  if (!run_busy(state, BusyAction::Scan, disable_all, enable_all, [&] { scanned = scan_ticked_drives(state); }))
    return;
  if (scanned) {
    if (state.LearnNamesAside) learn_name_ranks_aside(state.Files, state.SortNames);
    if (!state.Files.empty()) assign_types(state);
    finish_folder_tree(state);
  } else {
    out_text(state.host, state.text(kTextNoDrivesToScan));
  }
}

void start_undelete(AppState& state) {
  run_busy(state, BusyAction::Undelete, disable_all_u, enable_all_u, [&] { run_undelete(state); });
}

void start_wipe(AppState& state) {
  // Kept on purpose: the question comes first, also when the answer only stops a running wipe.
  if (!state.host.ask_yes_no(wipe_question(state))) return;
  run_busy(state, BusyAction::Wipe, disable_all_w, enable_all_w, [&] { run_wipe(state); });
}

void request_stop(AppState& state) { state.StopRequested = true; }

void dump_mft(AppState& state) { dump_mft_records(state); }

void dump_first_sector(AppState& state) { dump_first_sectors(state, state.Drives); }

}  // namespace vestrel
