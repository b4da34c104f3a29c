#pragma once
// The NTFS reader: deleted-file scan, recovery and wipe of NTFS volumes.
#include <string>

#include "app/app_state.h"

namespace vestrel {

// Scans the drive at the current drive index: 1 when the volume could be opened, else 0.
int ScanNtfsVolume(AppState& state);
// Writes the record's content to target_path, a new file.
int RecoverNtfsFile(AppState& state, FileInfo& record, const std::string& target_path);
// Zeroes the record's file record on its volume: 1 when written.
int wipe_ntfs_record(AppState& state, FileInfo& record);

}  // namespace vestrel
