#pragma once
// Undelete: writes every ticked found file into the target folder.
#include "actions/action_state.h"
#include "store/opened_volume.h"

namespace vestrel {

// Writes every ticked record of the store into the target folder, asking first when that folder lies
// on a device the records are read from; clears the tick of each record written in full.
void run_undelete(ActionState& state);

// Writes one record below the target folder, creating its former folders when keep_folders is set,
// reading through the volume that hold keeps for the record's drive (see FileSystemReader::Recover):
// 1 when it was written in full, else 0 (logged and recorded).
int undelete_file(ActionState& state, FileInfo& record, bool keep_folders, VolumeHold& volume);

}  // namespace vestrel
