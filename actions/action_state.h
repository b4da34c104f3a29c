#pragma once
// What the recovery actions add to a run: the target folder and the records of the running action.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "actions/target_path.h"
#include "results/results_state.h"

namespace vestrel {

struct ActionState : ResultsState {
  using ResultsState::ResultsState;

  std::string TargetFolder;            // where an undelete writes
  bool KeepFolders = false;            // undelete below each file's former folder path
  bool DriveFolders = false;           // with KeepFolders, each drive below a folder named by its letter
  bool SkipExisting = false;           // resume: a file already written with its size is left as it is
  std::unordered_set<std::string> ResumedPaths;  // the files a resumed undelete found written
  // Folders the running undelete found below the target and made, with the names it gave there.
  std::unordered_map<std::string, FolderNames> ReadyFolders;
  std::vector<int32_t> SelectedFiles;  // store indices of the ticked records of the running action
};

}  // namespace vestrel
