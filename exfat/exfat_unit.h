#pragma once
// The exFAT reader: deleted-file scan, recovery and wipe of exFAT volumes.
#include <string>

#include "app/app_state.h"

namespace vestrel {

// Scans the drive at the current drive index: 1 when the volume was opened and walked (also when stopped), else 0.
int ScanExfatVolume(AppState& state);
// Writes the record's content to target_path, a new file: 1 when the volume was read, else 0.
int RecoverExfatFile(AppState& state, FileInfo& record, const std::string& target_path);
// Overwrites the record's entry set on its volume: 1 when written, else 0.
int WipeExfatFile(AppState& state, FileInfo& record);

}  // namespace vestrel
