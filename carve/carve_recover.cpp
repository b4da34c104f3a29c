/*
 * Copies carved files out of a drive's source and overwrites them in place. A carved record needs
 * no cluster map: its bytes lie in one run that starts at FirstCluster times 512.
 * RecoverCarvedFile creates the target, lets CopyCarvedFile fill it, then finishes, closes and
 * reports it. The source opened for the first copy stays in the VolumeHold for the next ones,
 * while WipeCarvedFile opens its own device for writing.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "carve/carve_formats.h"
#include "carve/carve_unit.h"
#include "volume/copy_pieces.h"

namespace vestrel {

namespace {

// The source of a drive as a run keeps it open for all the carved files taken from it.
struct CarvedSource : OpenedVolume {
  std::unique_ptr<Device> device;
};

// Reports a failed open itself and returns null, so a caller only has to end its own work.
std::unique_ptr<Device> OpenSource(VolumeJob& job, const DriveInfo& drive, Access access) {
  int error = 0;
  auto device = job.OpenDevice(drive.Source, access, error);
  if (!device)
    out_text(job.host, job.text(kTextError) + drive.Source.Path + " cannot be opened (" + std::strerror(error) + ").",
             MessageKind::Error);
  return device;
}

// Reads count bytes at offset; a sector that cannot be read is read as zeros and recorded. False once
// the device is gone.
bool ReadSectors(VolumeJob& job, Device& device, uint8_t* dest, int64_t count, int64_t offset) {
  // The whole piece is tried in one read; only when that falls short is it read again sector by
  // sector, so that one bad sector costs 512 bytes and not the piece.
  if (device.read(dest, size_t(count), offset) == count) return true;
  for (int64_t at = 0; at < count; at += 512) {
    const size_t n = size_t(std::min<int64_t>(512, count - at));
    if (device.read(dest + at, n, offset + at) == int64_t(n)) continue;
    // Tested before the zeros are filled in: otherwise every remaining sector of a vanished device
    // would be recorded as unreadable and the copy would go on with zeros.
    if (device_gone_error(device.last_error())) return false;
    std::memset(dest + at, 0, n);
    job.Unreadable.add(offset + at, int64_t(n));
  }
  return true;
}

}  // namespace

RecoveryResult CopyCarvedFile(VolumeJob& job, VolumeHold& hold, const FileInfo& record, ByteSink& out) {
  RecoveryResult result;
  result.Size = record.Size;
  const DriveInfo& drive = job.ScannedDrives.at(static_cast<size_t>(record.DriveIndex));
  CarvedSource* held = held_volume<CarvedSource>(hold, record.DriveIndex, [&] {
    auto source = std::make_unique<CarvedSource>();
    source->device = OpenSource(job, drive, Access::ReadOnly);
    return source->device ? std::move(source) : nullptr;
  });
  if (!held) {
    result.Problem = "The drive could not be read.";
    return result;
  }
  Device& device = *held->device;
  // FirstCluster counts 512-byte sectors here, whatever the cluster size of the drive: 2048 means
  // byte 1048576.
  const int64_t start = record.FirstCluster * 512;
  const int64_t size = std::max<int64_t>(record.Size, 0);
  // The part of the file the source really holds. With a source of 10000 bytes, a start at 8192
  // and a size of 4096, 1808 bytes are present; a start past the end gives 0 and the loop is
  // skipped.
  const int64_t present = std::clamp<int64_t>(device.size() - start, 0, size);
  CopyPieces pieces(512, uint64_t(size));
  uint64_t counter = 0;
  while (result.Written < present && !job.StopRequested && !out.full()) {
    job.pump();
    const int64_t n = std::min<int64_t>(present - result.Written, int64_t(kCopyPieceBytes));
    const int64_t at = start + result.Written;
    // The sink is first offered the piece straight from the device. If it declines or fails, the
    // same range goes through the buffer, where unreadable sectors become zeros.
    if (!out.copy_from(device, at, size_t(n))) {
      if (!ReadSectors(job, device, pieces.buffer(), n, at)) {
        result.Problem = "The device no longer answers.";
        break;
      }
      std::string error;
      if (!out.write(pieces.buffer(), size_t(n), error)) {
        result.Problem = "The file could not be written: " + error;
        break;
      }
    }
    result.Written += n;
    job.WorkDone += n;
    if (job.WorkTotal > 0 && (counter++ % 8 == 0))
      job.host.set_progress_position(int64_t(std::nearbyint(double(job.WorkDone) / double(job.WorkTotal) * 100)));
  }
  // A stop or a full sink also leaves the copy short, but neither says anything about the source,
  // so they are not reported as a cut image.
  if (result.Problem.empty() && present < size && !job.StopRequested && !out.full())
    result.Problem = "The source ends before the file does: the image is cut short.";
  return result;
}

int RecoverCarvedFile(VolumeJob& job, VolumeHold& hold, FileInfo& record, const std::string& target_path) {
  OutputFile out;
  std::string error;
  if (!create_recovery_target(job, record, out, target_path)) return 0;
  RecoveryResult result = CopyCarvedFile(job, hold, record, out);
  finish_output_file(job, record, target_path, result, out);
  // An earlier problem is kept, as it comes nearer to the cause than a failing close.
  if (!out.close(error) && result.Problem.empty()) result.Problem = "The file could not be written: " + error;
  if (!result.Problem.empty()) result.Written = out.stored();
  return report_recovery(job, record, target_path, result) ? 1 : 0;
}

std::vector<ContentRun> CarvedContentRuns(VolumeJob&, VolumeHold&, const FileInfo& record) {
  // The length is rounded up to whole sectors: 1000 bytes give 1024, and a negative size counts as
  // 0.
  return {{0, record.FirstCluster * 512, (std::max<int64_t>(record.Size, 0) + 511) / 512 * 512, false}};
}

int WipeCarvedFile(VolumeJob& job, FileInfo& record) {
  const DriveInfo& drive = job.ScannedDrives.at(static_cast<size_t>(record.DriveIndex));
  auto device = OpenSource(job, drive, Access::ReadWrite);
  if (!device) return 0;
  const int64_t start = record.FirstCluster * 512;
  const int64_t bytes = (record.Size + 511) / 512 * 512;
  uint8_t first[512];
  // Only what still begins as the file found did is overwritten.
  if (device->read(first, sizeof first, start) != int64_t(sizeof first) || !starts_carve_format(first) ||
      start + bytes > device->size()) {
    out_text(job.host, " Wipe refused, the space changed since the scan: " + record.Name, MessageKind::Error);
    return 0;
  }
  const std::vector<uint8_t> zeros(size_t(std::min<int64_t>(bytes, 1 << 20)), 0);
  // A write that fails midway returns 0, but the pieces before it are already zeroed and stay so.
  for (int64_t done = 0; done < bytes;) {
    const int64_t n = std::min<int64_t>(bytes - done, int64_t(zeros.size()));
    if (device->write(zeros.data(), size_t(n), start + done) != n) {
      out_text(job.host, job.text(kTextError) + "the wipe could not be written to the drive: " + record.Name,
               MessageKind::Error);
      return 0;
    }
    done += n;
  }
  out_text(job.host, job.text(kTextWiped) + record.Name);
  return 1;
}

}  // namespace vestrel
