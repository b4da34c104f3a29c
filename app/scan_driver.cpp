/*
 * Runs a scan over the selected drives and turns the outcome into the results views. The start
 * command copies the drive table, drops the previous results and calls scan for one drive after
 * another; scan logs and scan_dispatch picks the reader. Both learn their drive from
 * CurrentDriveIndex, so it must be set before either is called. Records of all scanned drives
 * share one store, and types and the folder tree are finished once, after the last drive.
 */
#include "app/scan_driver.h"

#include <cctype>
#include <chrono>
#include <thread>

#include "app/busy_states.h"
#include "exfat/exfat_unit.h"
#include "fat/fat_unit.h"
#include "ntfs/ntfs_unit.h"
#include "results/file_types.h"
#include "results/folder_tree.h"

namespace vestrel {

namespace {

std::string drive_root(char letter) {
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) + ":\\";
}

}  // namespace

void StartAdvToolButtonClick(AppState& state) {
  if (state.Controls.Running == BusyAction::Scan) {
    state.StopRequested = true;
    return;
  }
  if (state.Controls.Running != BusyAction::None) return;

  disable_all(state);
  // The found files, the folder tree and the actions index this copy, not the listed drives.
  state.ScannedDrives = state.Drives;
  state.Files.clear();
  state.Files.shrink_to_fit();
  state.WipedCount = 0;
  state.AnchorRow = -1;
  state.Visible.clear();

  // True once one drive was walked, even if it yielded no files.
  bool scanned = false;
  for (size_t i = 0; i < state.ScannedDrives.size(); ++i) {
    state.CurrentDriveIndex = static_cast<int>(i);
    DriveInfo& drive = state.ScannedDrives[i];
    drive.Folders.clear();
    drive.Folders.shrink_to_fit();
    // Comes after the folders are cleared, so skipped drives keep none from the copied table.
    if (drive.Selected != 1 || state.StopRequested) continue;
    TreeNode& node = add_drive_node(state, static_cast<int>(i));
    // Must be set before scan adds records: with 120 records from earlier drives, this drive's
    // first one has index 120.
    drive.FirstRecord = static_cast<int32_t>(state.Files.size());
    if (!scan(state)) continue;
    scanned = true;
    if (!drive.Folders.empty()) {
      // Takes the index of the last folder, which would be -1 for an empty list.
      sort_folders(drive.Folders, 0, static_cast<int>(drive.Folders.size()) - 1);
      build_folder_subtree(node, drive, static_cast<int32_t>(kRootFolderId), 0, static_cast<int32_t>(kRootFolderId));
    }
  }

  enable_all(state);
  if (scanned) {
    if (!state.Files.empty()) assign_types(state);
    finish_folder_tree(state);
  } else {
    out_text(state.host, state.text(51));
  }
}

void StopButtonClick(AppState& state) { state.StopRequested = true; }

bool scan(AppState& state) {
  const std::string root = drive_root(state.current_drive().Letter);
  out_text(state.host, state.text(38) + root + " ...");
  if (state.PausePerDrive) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The scan goes on over what is there; the line tells that an empty result may not be the whole story.
  if (const std::string missing = missing_part_text(state.current_drive()); !missing.empty())
    out_text(state.host, state.text(72) + missing);
  if (scan_dispatch(state) <= 0) {
    out_text(state.host, state.text(41));
    return false;
  }
  // A stopped scan still counts as walked, so what it found so far is shown.
  out_text(state.host, state.StopRequested ? state.text(39) : state.text(40) + root);
  return true;
}

int scan_dispatch(AppState& state) {
  const std::string& fs = state.current_drive().FileSystem;
  if (fs == "FAT32" || fs == "FAT") return ScanFatVolume(state);
  if (fs == "NTFS") return ScanNtfsVolume(state);
  if (fs == "exFAT") return ScanExfatVolume(state);
  // An empty or unknown name ends here, and scan logs the drive as one it cannot read.
  return 0;
}

}  // namespace vestrel
