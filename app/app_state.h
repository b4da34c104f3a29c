#pragma once
// All state of one run of the program, owned by the window (or the command-line tool, or a test).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/busy_states.h"
#include "app/drive_list.h"
#include "app/host.h"
#include "app/text_table.h"
#include "results/file_types.h"
#include "results/filter_unit.h"
#include "results/folder_tree.h"
#include "results/found_files.h"
#include "results/tree_node.h"
#include "volume/rda_buffering.h"

namespace vestrel {

struct AppState {
  explicit AppState(Host& h) : host(h) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  Host& host;
  DeviceOpener OpenDevice = open_file_device;

  // Drive sources: the images the user named, then (when asked) the system's block devices.
  std::vector<std::string> ImagePaths;
  bool ListSystemDevices = true;

  // The listed drives, as the drive tree shows them.
  std::vector<DriveInfo> Drives;
  TreeNode DriveTree;
  // The drive table of the last Start Scan. Found files, the folder tree and the actions refer to it
  // by index, so a Refresh List between scans cannot invalidate them.
  std::vector<DriveInfo> ScannedDrives;
  int CurrentDriveIndex = -1;

  std::vector<FileInfo> Files;
  std::vector<int32_t> Visible;

  int LanguageBase = 0;
  std::atomic<bool> StopRequested{false};
  int64_t WorkTotal = 0;
  int64_t WorkDone = 0;
  int64_t WipedCount = 0;

  // --- Results views ---
  TypeTable Types;
  TreeNode TypeTree;
  TreeNode FolderTree;
  TCustomFilter Filter;
  CurrentView View;
  int32_t AnchorRow = -1;  // row of the last tick click in the results list; -1 none
  // --- end of results views ---

  // --- Scan, actions and busy states ---
  std::string TargetFolder;          // where an undelete writes
  bool KeepFolders = false;          // undelete below each file's former folder path
  bool AdminMode = false;            // wipe and the raw dumps are offered
  std::vector<int32_t> SelectedFiles;  // store indices of the ticked records of the running action
  ControlStates Controls;            // what the window enables and how it captions the commands
  bool PausePerDrive = false;        // a short pause before each drive, so a window can repaint
  // --- end of scan, actions and busy states ---

  uint32_t BufferSectors = 64;
  uint32_t SmallBufferSectors = 2;

  std::string text(int n) const { return get_text(LanguageBase, n); }
  DriveInfo& current_drive() { return ScannedDrives.at(static_cast<size_t>(CurrentDriveIndex)); }

  // A reader on a drive, reporting through the host.
  std::unique_ptr<TBuffer> open_buffer(const DriveInfo& drive, uint32_t sectors, Access access = Access::ReadOnly) {
    return std::make_unique<TBuffer>(std::string(1, drive.Letter), drive.Source, sectors, host, OpenDevice, access);
  }

  // Lets the host handle input, at most once per 10 ms of work so that per-entry calls cost nothing.
  void pump() {
    auto now = std::chrono::steady_clock::now();
    if (now - last_pump_ < std::chrono::milliseconds(10)) return;
    last_pump_ = now;
    host.pump_messages();
  }

 private:
  std::chrono::steady_clock::time_point last_pump_{};
};

}  // namespace vestrel
