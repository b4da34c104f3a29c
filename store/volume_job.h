#pragma once
// What a file-system reader may use of a run: the host, the texts, the stop flag, the scanned
// drives, the store and the work counters. The engine's state is built on it and hands itself to the
// readers as this, so a reader sees nothing of the window's state.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/text_table.h"
#include "store/drive_info.h"
#include "store/found_files.h"
#include "store/outcomes.h"
#include "volume/output_file.h"
#include "volume/rda_buffering.h"

namespace vestrel {

struct VolumeJob {
  explicit VolumeJob(Host& h) : host(h) {}
  VolumeJob(const VolumeJob&) = delete;
  VolumeJob& operator=(const VolumeJob&) = delete;

  Host& host;
  DeviceOpener OpenDevice = open_file_device;

  // The drive table of the last Start Scan. Found files, the folder tree and the actions refer to it
  // by index, so a Refresh List between scans cannot invalidate them.
  std::vector<DriveInfo> ScannedDrives;
  int CurrentDriveIndex = -1;

  std::vector<FileInfo> Files;

  int LanguageBase = 0;
  std::atomic<bool> StopRequested{false};
  int64_t WorkTotal = 0;
  int64_t WorkDone = 0;
  CommandOutcomes Outcomes;
  // What the readers could not read since the last clear (each drive's scan, each file's recovery).
  UnreadableRanges Unreadable;
  // The system's error number when the target of a recovery is full or read-only, 0 otherwise.
  int TargetFailure = 0;
  // The file an undelete created under the partial name of CreatedTarget while it chose that name: the
  // reader's recovery of CreatedTarget writes into it instead of creating it again.
  std::string CreatedTarget;
  OutputFile CreatedFile;
  // For a file written in full to path: the log's words for content that is probably not the deleted
  // file's (its grade, its first bytes), empty when nothing says so. Unset, nothing is looked at.
  std::function<std::string(const FileInfo& record, const std::string& path)> OverwrittenNote;

  // Records what happened to one file.
  void record_outcome(const FileInfo& record, FileOutcome outcome, int64_t written = 0, const std::string& path = {}) {
    Outcomes.Files.push_back({record.DriveIndex, record.RecordNo, outcome, written, path});
  }

  uint32_t BufferSectors = 64;
  uint32_t SmallBufferSectors = 2;

  std::string text(int n) const { return get_text(LanguageBase, n); }
  DriveInfo& current_drive() { return ScannedDrives.at(static_cast<size_t>(CurrentDriveIndex)); }

  // A reader on a drive, reporting through the host; the unreadable sectors it gives go to the job's
  // record, or to unreadable for a reader that reads ahead of what it uses.
  std::unique_ptr<TBuffer> open_buffer(const DriveInfo& drive, uint32_t sectors, Access access = Access::ReadOnly,
                                       UnreadableRanges* unreadable = nullptr) {
    return std::make_unique<TBuffer>(std::string(1, drive.Letter), drive.Source, sectors, host, OpenDevice, access,
                                     unreadable ? unreadable : &Unreadable);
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
