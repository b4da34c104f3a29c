/*
 * Copies one record into a bounded memory sink through a private job that holds just its drive,
 * then judges whether enough came back.
 */
#include "actions/memory_recovery.h"

#include "actions/file_system_readers.h"

namespace vestrel {

MemoryRecovery::MemoryRecovery(const DriveInfo& drive, const FileInfo& record, DeviceOpener opener, size_t cap)
    : job_(host_), record_(record), cap_(cap) {
  job_.OpenDevice = std::move(opener);
  job_.ScannedDrives.push_back(drive);
  job_.ScannedDrives.back().Folders.clear();
  job_.CurrentDriveIndex = 0;
  // The job's drive list has this single entry, so the record must point at index 0, whatever its
  // index was before.
  record_.DriveIndex = 0;
}

RecoveredBytes MemoryRecovery::run() {
  RecoveredBytes out;
  const FileSystemReader* reader = reader_for(record_.FileSystem);
  if (!reader) {
    out.Problem = "No reader knows the file system \"" + record_.FileSystem + "\"";
    return out;
  }
  MemorySink sink(cap_);
  VolumeHold volume;
  const RecoveryResult result = reader->Copy(job_, volume, record_, sink);
  out.Data = std::move(sink.bytes());
  out.Stopped = job_.StopRequested;
  // A negative size counts as 0. A 20 MiB file under a 16 MiB cap expects 16 MiB, so stopping at
  // the cap is no problem.
  const size_t expected = std::min<size_t>(static_cast<size_t>(std::max<int64_t>(record_.Size, 0)), cap_);
  if (!out.Stopped && out.Data.size() < expected)
    out.Problem = result.Problem.empty() ? "The volume holds fewer bytes of it than its size" : result.Problem;
  return out;
}

}  // namespace vestrel
