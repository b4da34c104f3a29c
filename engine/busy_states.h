#pragma once
// The busy states of the three long actions as data: what the window enables, shows and captions.
// The window applies these fields after each command and at each pump; tests read them directly.
#include <string>

namespace vestrel {

struct AppState;

enum class BusyAction { None, Scan, Undelete, Wipe };

struct ControlStates {
  // The action in progress. A command starts only from None; the captions are for display, since a
  // language switch during an undelete rewrites them.
  BusyAction Running = BusyAction::None;

  bool LanguageEnabled = true;
  bool DrivesEnabled = true;
  bool ListEnabled = true;
  bool HeaderEnabled = true;  // the status/preview header; disabled it shows the status tab
  bool StopEnabled = false;
  bool StartScanEnabled = true;
  bool UndeleteEnabled = false;  // until a scan found files
  bool UndeleteMenuEnabled = false;
  bool WipeMenuEnabled = false;
  bool SortEnabled = false;
  bool TargetEnabled = true;
  bool FoldersPanelShown = false;
  bool TypesPanelShown = false;
  int SortChoice = 0;  // item of the Sort By list

  std::string StartScanCaption;
  std::string UndeleteCaption;
  std::string UndeleteMenuCaption;
  std::string WipeCaption;  // no control of its own: the wipe command's state text
  std::string WipeMenuCaption;
};

// The idle captions of the commands in the current language, as a language switch sets them.
void set_command_captions(AppState& state);

// Scan.
void disable_all(AppState& state);
void enable_all(AppState& state);
// Undelete.
void disable_all_u(AppState& state);
void enable_all_u(AppState& state);
// Wipe.
void disable_all_w(AppState& state);
void enable_all_w(AppState& state);

}  // namespace vestrel
