#include "engine/busy_states.h"

#include "engine/app_state.h"
#include "results/folder_tree.h"

namespace vestrel {

void set_command_captions(AppState& state) {
  ControlStates& c = state.Controls;
  c.StartScanCaption = state.text(12);
  c.UndeleteCaption = state.text(14);
  c.WipeCaption = state.text(16);
  c.UndeleteMenuCaption = state.text(81);
  c.WipeMenuCaption = state.text(82);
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
  state.StopRequested = false;
  state.host.set_progress_position(0);
  state.host.set_file_count_text(state.text(9) + "0");
  state.Visible.clear();
  c.StopEnabled = true;
  c.UndeleteEnabled = false;
  c.UndeleteMenuEnabled = false;
  c.WipeMenuEnabled = false;
  c.SortEnabled = false;
  c.TargetEnabled = false;
  reset_folder_tree(state);
  c.StartScanCaption = state.text(13);
}

void enable_all(AppState& state) {
  ControlStates& c = state.Controls;
  const bool found = !state.Files.empty();
  c.LanguageEnabled = true;
  c.StopEnabled = false;
  c.ListEnabled = true;
  c.HeaderEnabled = true;
  if (found) {
    out_text(state.host, state.text(34));
    set_folder_filter(state, 0, 0, 0);
  }
  state.host.set_file_count_text(state.text(9) + std::to_string(state.Files.size()));
  c.DrivesEnabled = true;
  if (!state.ScannedDrives.empty()) out_text(state.host, state.text(35) + std::to_string(state.Files.size()));
  c.StartScanCaption = state.text(12);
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
  c.UndeleteCaption = state.text(15);
}

void enable_all_u(AppState& state) {
  ControlStates& c = state.Controls;
  c.LanguageEnabled = true;
  c.StopEnabled = false;
  c.ListEnabled = true;
  c.DrivesEnabled = true;
  c.UndeleteCaption = state.text(14);
  c.UndeleteMenuCaption = state.text(36);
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
  c.UndeleteEnabled = false;
  c.SortEnabled = false;
  c.TargetEnabled = false;
  c.WipeCaption = state.text(17);
}

void enable_all_w(AppState& state) {
  ControlStates& c = state.Controls;
  c.LanguageEnabled = true;
  c.StopEnabled = false;
  c.ListEnabled = true;
  c.DrivesEnabled = true;
  c.WipeCaption = state.text(16);
  c.WipeMenuCaption = state.text(37);
  c.SortEnabled = true;
  c.StartScanEnabled = true;
  c.UndeleteEnabled = true;
  c.TargetEnabled = true;
  c.Running = BusyAction::None;
}

}  // namespace vestrel
