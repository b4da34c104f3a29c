#pragma once
// What the recovery actions add to a run: the target folder and the records of the running action.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "results/results_state.h"

namespace vestrel {

struct ActionState : ResultsState {
  using ResultsState::ResultsState;

  std::string TargetFolder;            // where an undelete writes
  bool KeepFolders = false;            // undelete below each file's former folder path
  bool DriveFolders = false;           // with KeepFolders, each drive below a folder named by its letter
  bool SkipExisting = false;           // resume: a file already written with its size is left as it is
  std::unordered_set<std::string> ResumedPaths;  // the files a resumed undelete found written
  std::unordered_set<std::string> ReadyFolders;  // folders the running undelete found below the target and made
  std::vector<int32_t> SelectedFiles;  // store indices of the ticked records of the running action
};

}  // namespace vestrel
