/*
 * Switches the controls into and out of the busy state of a scan, an undelete or a wipe. run_busy
 * calls the enter function, then the action, then the leave function, and Running keeps a second
 * action from starting in between. The enter functions leave the control of their own command
 * enabled as it was, because giving that command again asks for a stop.
 */
#include "engine/busy_states.h"

#include "engine/app_state.h"
#include "results/folder_tree.h"

namespace vestrel {

void set_command_captions(AppState& state) {
  ControlStates& c = state.Controls;
  c.StartScanCaption = state.text(kTextStartScan);
  c.UndeleteCaption = state.text(kTextStartUndelete);
  c.WipeCaption = state.text(kTextStartWipe);
  c.UndeleteMenuCaption = state.text(kTextUndeleteSelected);
  c.WipeMenuCaption = state.text(kTextWipeSelected);
}

void disable_all(AppState& state) {
  ControlStates& c = state.Controls;
  c.Running = BusyAction::Scan;
  c.LanguageEnabled = false;
  c.DrivesEnabled = false;
  c.ListEnabled = false;
  c.HeaderEnabled = false;
  c.FoldersPanelShown = false;
  c.TypesPanelShown = false;
  // A stop left over from an earlier action would make the scan skip its drives; the flag is
  // cleared here because run_busy enters this state before the scan runs.
  state.StopRequested = false;
  state.host.set_progress_position(0);
  state.host.set_file_count_text(state.text(kTextFilesCount) + "0");
  // The rows and the folder tree belong to the previous scan, whose files scan_ticked_drives is
  // about to drop.
  state.Visible.clear();
  c.StopEnabled = true;
  c.UndeleteEnabled = false;
  c.UndeleteMenuEnabled = false;
  c.WipeMenuEnabled = false;
  c.SortEnabled = false;
  c.TargetEnabled = false;
  reset_folder_tree(state);
  c.StartScanCaption = state.text(kTextStopScan);
}

void enable_all(AppState& state) {
  ControlStates& c = state.Controls;
  const bool found = !state.Files.empty();
  c.LanguageEnabled = true;
  c.StopEnabled = false;
  c.ListEnabled = true;
  c.HeaderEnabled = true;
  // With nothing found no list is built, and undelete, the wipe menu, sorting and both panels stay
  // as disable_all left them: off.
  if (found) {
    out_text(state.host, state.text(kTextBuildingList));
    set_folder_filter(state, 0, 0, 0);
  }
  state.host.set_file_count_text(state.text(kTextFilesCount) + std::to_string(state.Files.size()));
  c.DrivesEnabled = true;
  // ScannedDrives is a copy of the whole drive list, ticked or not, so this line is left out only
  // when no drive was listed.
  if (!state.ScannedDrives.empty()) out_text(state.host, state.text(kTextFilesFound) + std::to_string(state.Files.size()));
  c.StartScanCaption = state.text(kTextStartScan);
  if (found) {
    c.UndeleteEnabled = true;
    c.UndeleteMenuEnabled = true;
    c.WipeMenuEnabled = true;
    c.SortEnabled = true;
    c.FoldersPanelShown = true;
    c.TypesPanelShown = true;
  }
  c.TargetEnabled = true;
  c.SortChoice = 0;
  // Set last: until then run_busy takes a repeated scan command as a request to stop.
  c.Running = BusyAction::None;
}

void disable_all_u(AppState& state) {
  ControlStates& c = state.Controls;
  c.Running = BusyAction::Undelete;
  c.LanguageEnabled = true;
  c.DrivesEnabled = false;
  c.ListEnabled = false;
  state.StopRequested = false;
  state.host.set_progress_position(0);
  c.StopEnabled = true;
  c.StartScanEnabled = false;
  c.SortEnabled = false;
  c.TargetEnabled = false;
  c.UndeleteCaption = state.text(kTextStopUndelete);
}

void enable_all_u(AppState& state) {
  ControlStates& c = state.Controls;
  c.LanguageEnabled = true;
  c.StopEnabled = false;
  c.ListEnabled = true;
  c.DrivesEnabled = true;
  c.UndeleteCaption = state.text(kTextStartUndelete);
  c.UndeleteMenuCaption = state.text(kTextUndeleteSelectedMenu);
  c.SortEnabled = true;
  c.StartScanEnabled = true;
  c.TargetEnabled = true;
  c.Running = BusyAction::None;
}

void disable_all_w(AppState& state) {
  ControlStates& c = state.Controls;
  c.Running = BusyAction::Wipe;
  c.LanguageEnabled = false;
  c.DrivesEnabled = false;
  c.ListEnabled = false;
  state.StopRequested = false;
  state.host.set_progress_position(0);
  c.StopEnabled = true;
  c.StartScanEnabled = false;
  // Undelete is shut off here, while disable_all_u leaves it alone because its button then serves
  // as the stop button.
  c.UndeleteEnabled = false;
  c.SortEnabled = false;
  c.TargetEnabled = false;
  c.WipeCaption = state.text(kTextStopWipe);
}

void enable_all_w(AppState& state) {
  ControlStates& c = state.Controls;
  c.LanguageEnabled = true;
  c.StopEnabled = false;
  c.ListEnabled = true;
  c.DrivesEnabled = true;
  c.WipeCaption = state.text(kTextStartWipe);
  c.WipeMenuCaption = state.text(kTextWipeSelectedMenu);
  c.SortEnabled = true;
  c.StartScanEnabled = true;
  c.UndeleteEnabled = true;
  c.TargetEnabled = true;
  c.Running = BusyAction::None;
}

}  // namespace vestrel
