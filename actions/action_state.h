#pragma once
// What the recovery actions add to a run: the target folder and the records of the running action.
#include <cstdint>
#include <string>
#include <vector>

#include "results/results_state.h"

namespace vestrel {

struct ActionState : ResultsState {
  using ResultsState::ResultsState;

  std::string TargetFolder;            // where an undelete writes
  bool KeepFolders = false;            // undelete below each file's former folder path
  std::vector<int32_t> SelectedFiles;  // store indices of the ticked records of the running action
};

}  // namespace vestrel
