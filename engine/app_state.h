#pragma once
// All state of one run of the program, owned by the window (or the command-line tool, or a test).
// Each layer below sees only its own part: the readers a VolumeJob, the views a ResultsState, the
// actions an ActionState.
#include <string>
#include <vector>

#include "actions/action_state.h"
#include "engine/busy_states.h"
#include "engine/drive_list.h"
#include "results/tree_node.h"

namespace vestrel {

struct AppState : ActionState {
  using ActionState::ActionState;

  // Drive sources: the images the user named, then (when asked) the system's block devices.
  std::vector<std::string> ImagePaths;
  bool ListSystemDevices = true;

  // The listed drives, as the drive tree shows them.
  std::vector<DriveInfo> Drives;
  TreeNode DriveTree;

  bool DeepScan = false;       // after each drive's scan, its free space is searched for lost entries
  bool Carve = false;          // then its free space (a drive with no file system: all of it) for files by content
  bool AdminMode = false;      // wipe and the raw dumps are offered
  ControlStates Controls;      // what the window enables and how it captions the commands
  bool PausePerDrive = false;  // a short pause before each drive, so a window can repaint
  bool LearnNamesAside = false;  // a scan's end starts learning the names' ranks for a window's first sort by name
};

}  // namespace vestrel
