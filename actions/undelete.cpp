#include "actions/undelete.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "actions/target_path.h"
#include "app/busy_states.h"
#include "exfat/exfat_unit.h"
#include "fat/fat_unit.h"
#include "ntfs/ntfs_unit.h"

namespace vestrel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSameDeviceQuestion =
    "The target folder lies on a device that the ticked files are recovered from. Writing there can "
    "overwrite deleted data that is not recovered yet. Undelete anyway?";

// The device that holds path, or of its nearest existing parent.
bool holding_device(fs::path path, dev_t& dev) {
  std::error_code ec;
  path = fs::absolute(path, ec);
  if (ec) return false;
  for (;;) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      dev = st.st_dev;
      return true;
    }
    if (!path.has_relative_path()) return false;
    path = path.parent_path();
  }
}

// The disk that a partition belongs to, by its sysfs entry; false for a whole disk.
bool parent_disk(dev_t part, dev_t& disk) {
  const std::string entry =
      "/sys/dev/block/" + std::to_string(major(part)) + ":" + std::to_string(minor(part));
  std::error_code ec;
  if (!fs::exists(entry + "/partition", ec)) return false;
  std::ifstream in(fs::canonical(entry, ec).parent_path() / "dev");
  unsigned maj = 0, min = 0;
  char colon = 0;
  if (ec || !(in >> maj >> colon >> min) || colon != ':') return false;
  disk = makedev(maj, min);
  return true;
}

// Whether writing into the target folder writes onto a block device that a selected file is read from.
bool target_on_source_device(const AppState& state) {
  dev_t target = 0;
  if (!holding_device(state.TargetFolder, target)) return false;
  dev_t target_disk = 0;
  const bool on_partition = parent_disk(target, target_disk);
  for (int32_t index : state.SelectedFiles) {
    const int32_t d = state.Files[static_cast<size_t>(index)].DriveIndex;
    if (d < 0 || static_cast<size_t>(d) >= state.ScannedDrives.size()) continue;
    struct stat st {};
    if (::stat(state.ScannedDrives[static_cast<size_t>(d)].Source.Path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
      continue;
    if (st.st_rdev == target || (on_partition && st.st_rdev == target_disk)) return true;
  }
  return false;
}

}  // namespace

int undelete_file(AppState& state, FileInfo& record, bool keep_folders) {
  const std::string folder = target_folder_for(state.TargetFolder, record, keep_folders);
  std::string path;
  if (!folder.empty()) {
    std::error_code ec;
    if (keep_folders && !fs::create_directories(folder, ec) && ec) {
      out_text(state.host, state.text(72) + "Cannot create folder \"" + folder + "\". " + ec.message());
      return 1;
    }
    path = free_file_path(folder, record.Name);
  }
  if (path.empty()) {
    out_text(state.host, state.text(72) + record.Path + record.Name + ": the path leaves the target folder");
    return 1;
  }
  if (record.FileSystem == "FAT32" || record.FileSystem == "FAT")
    RecoverFatFile(state, record, path);
  else if (record.FileSystem == "NTFS")
    RecoverNtfsFile(state, record, path);
  else if (record.FileSystem == "exFAT")
    RecoverExfatFile(state, record, path);
  return 1;
}

void UndeleteAdvToolButtonClick(AppState& state) {
  if (state.Controls.Running == BusyAction::Undelete) {
    state.StopRequested = true;
    return;
  }
  if (state.Controls.Running != BusyAction::None) return;

  disable_all_u(state);
  state.SelectedFiles = ticked_records(state.Files);
  state.WorkTotal = 0;
  for (int32_t index : state.SelectedFiles) state.WorkTotal += state.Files[static_cast<size_t>(index)].Size;
  state.WorkDone = 0;

  if (state.WorkTotal <= 0) {
    out_text(state.host, state.text(55), MessageKind::Error, true);
  } else if (!target_on_source_device(state) || state.host.ask_yes_no(kSameDeviceQuestion)) {
    state.host.set_progress_position(0);
    state.host.set_progress_max(100);
    out_text(state.host, state.text(52));
    for (size_t i = 0; i < state.SelectedFiles.size() && !state.StopRequested; ++i) {
      FileInfo& record = state.Files[static_cast<size_t>(state.SelectedFiles[i])];
      state.CurrentDriveIndex = record.DriveIndex;
      undelete_file(state, record, state.KeepFolders);
      record.Checked = 0;
    }
    out_text(state.host, state.StopRequested ? state.text(53) : state.text(54));
    state.host.set_progress_position(100);
  }
  enable_all_u(state);
}

}  // namespace vestrel
