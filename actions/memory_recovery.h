#pragma once
// Recovers the first bytes of one found file into memory, for a preview or a pipe.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/host.h"
#include "store/drive_info.h"
#include "store/volume_job.h"

namespace vestrel {

// Enough for a phone photo.
constexpr size_t kPreviewCap = size_t{16} << 20;

struct RecoveredBytes {
  std::vector<uint8_t> Data;  // the file's first bytes, at most the cap
  std::string Problem;        // why fewer than min(size, cap) bytes came back; empty when none
  bool Stopped = false;
};

// Works on copies of the drive and the record, with its own read-only device and buffers opened
// through opener, so it may run on any thread while the run that found the file goes on. It
// writes nothing anywhere.
class MemoryRecovery {
 public:
  MemoryRecovery(const DriveInfo& drive, const FileInfo& record, DeviceOpener opener, size_t cap = kPreviewCap);
  MemoryRecovery(const MemoryRecovery&) = delete;
  MemoryRecovery& operator=(const MemoryRecovery&) = delete;

  RecoveredBytes run();
  // From any thread: run() ends at its next cluster with what it has.
  void cancel() { job_.StopRequested = true; }

 private:
  QuietHost host_;
  VolumeJob job_;
  FileInfo record_;
  size_t cap_;
};

}  // namespace vestrel
