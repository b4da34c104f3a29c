#pragma once
// The scan driver: hands every ticked drive to the reader of its file system.
#include "actions/file_system_readers.h"
#include "engine/app_state.h"

namespace vestrel {

// Empties the store and scans every ticked drive in table order, building each one's folder subtree:
// false when no drive could be scanned.
bool scan_ticked_drives(AppState& state);
// Scans the drive at the current drive index and logs the outcome: false when it cannot be read.
bool scan(AppState& state);
// The reader's result for the drive at the current drive index: above 0 when it walked the volume.
// With DeepScan set, the reader's deep scan follows a scan that walked the volume.
int scan_dispatch(AppState& state);
// Searches the current drive's free space for what no walk reaches, adding to the store, and logs it.
void deep_scan(AppState& state, const FileSystemReader& reader);
// Searches the current drive for files by their content: the free space reader's map gives, else (no
// reader, or its map cannot be read) the whole source. Logs the count; above 0 when the drive was read.
int carve_drive(AppState& state, const FileSystemReader* reader);

}  // namespace vestrel
