#pragma once
// Start Undelete: writes every ticked found file into the target folder.
#include "app/app_state.h"

namespace vestrel {

// Start Undelete (also the list menu's Undelete Selected); while an undelete runs it asks it to stop.
void UndeleteAdvToolButtonClick(AppState& state);

// Writes one record below the target folder, creating its former folders when keep_folders is set.
int undelete_file(AppState& state, FileInfo& record, bool keep_folders);

}  // namespace vestrel
