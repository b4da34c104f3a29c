#pragma once
// Wipe: destroys what is left of every ticked found file on its volume.
#include "actions/action_state.h"

namespace vestrel {

// Wipes every ticked record: its entries, then the free clusters its recovery would read (those another
// listed deleted file reads too are left, and the log says so). Removes the wiped records from the views.
void run_wipe(ActionState& state);

// Overwrites one record's entry on its volume through the reader of its file system: above 0 when written.
int wipe_file(ActionState& state, FileInfo& record);

}  // namespace vestrel
