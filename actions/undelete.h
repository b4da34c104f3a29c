#pragma once
// Undelete: writes every ticked found file into the target folder.
#include "actions/action_state.h"

namespace vestrel {

// Writes every ticked record of the store into the target folder, asking first when that folder lies
// on a device the records are read from; clears each record's tick once it was handled.
void run_undelete(ActionState& state);

// Writes one record below the target folder, creating its former folders when keep_folders is set.
int undelete_file(ActionState& state, FileInfo& record, bool keep_folders);

}  // namespace vestrel
