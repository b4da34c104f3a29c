#pragma once
// The core's verbs: what the window's buttons and menus and the command-line tool start.
#include "engine/app_state.h"

namespace vestrel {

// Scans every ticked drive; pressed again while a scan runs, asks it to stop.
void start_scan(AppState& state);
// Writes every ticked found file into the target folder; pressed again while it runs, asks it to stop.
void start_undelete(AppState& state);
// Asks for confirmation, then wipes every ticked found file; confirmed while a wipe runs, asks it to stop.
void start_wipe(AppState& state);
// Asks the running action to stop at its next poll.
void request_stop(AppState& state);
// The administrator dumps: the MFT record of each ticked NTFS file, sector 0 of each ticked drive.
void dump_mft(AppState& state);
void dump_first_sector(AppState& state);

}  // namespace vestrel
