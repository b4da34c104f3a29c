#pragma once
// The scan driver: Start Scan hands every ticked drive to the reader of its file system.
#include "app/app_state.h"

namespace vestrel {

// Start Scan; while a scan runs the same command asks it to stop.
void StartAdvToolButtonClick(AppState& state);
// The status bar's Stop button.
void StopButtonClick(AppState& state);

// Scans the drive at the current drive index and logs the outcome: false when it cannot be read.
bool scan(AppState& state);
// The reader's result for the drive at the current drive index: above 0 when it walked the volume.
int scan_dispatch(AppState& state);

}  // namespace vestrel
