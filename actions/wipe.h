#pragma once
// Wipe Selected: destroys what is left of every ticked found file on its volume.
#include "app/app_state.h"

namespace vestrel {

// Asks for confirmation, wipes every ticked record and removes the wiped records from the views.
void WipeAdvToolButtonClick(AppState& state);

// Overwrites one record's entry on its volume through the reader of its file system: above 0 when written.
int wipe_file(AppState& state, FileInfo& record);

}  // namespace vestrel
