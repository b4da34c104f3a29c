#pragma once
// TBuffer: sector access to one volume, with a buffered byte-offset read through a window of sectors.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/host.h"
#include "volume/byte_sink.h"
#include "volume/device.h"
#include "volume/unreadable_ranges.h"

namespace vestrel {

constexpr int kSectorBytes = 512;

class TBuffer {
 public:
  // Opens the volume and reads sector 0 once; check InitError before use. Sectors that cannot be read
  // are recorded in unreadable (the reader's own record when null).
  TBuffer(const std::string& drive, const VolumeSource& source, uint32_t buffer_sectors, Host& host,
          const DeviceOpener& opener, Access access = Access::ReadOnly, UnreadableRanges* unreadable = nullptr);

  // Reads count sectors at start_sector into Buffer: bytes read, 0 if the volume is not open, -1 on a read error.
  int64_t ReadSectors(uint16_t count, int64_t start_sector);
  // Writes count sectors from data: bytes written, 0 if the volume is not open for writing, -1 on a write
  // error or when a sector written was recorded unreadable (its other bytes are unknown).
  int64_t WriteSectors(uint16_t count, const void* data, int64_t start_sector);
  // Copies count bytes of the volume at offset into dest through the window: count, or 0 when nothing could
  // be read. A fill that fails is narrowed down by halves; sectors that fail read as zeros, are never read
  // again in the run, and once a read is given any of their bytes, are recorded. Once the device is gone every read gives 0.
  int64_t ReadBytes(uint32_t count, void* dest, int64_t offset);
  // Reads count units of unit bytes at offset, offset + unit, ...: in one read straight from the device when
  // it gives them all, else unit by unit through ReadBytes, as reading each alone would. Gives the number of
  // units read before the first that could not be read at all.
  uint64_t ReadUnits(uint64_t count, uint32_t unit, uint8_t* dest, int64_t offset);
  // Stores the first bytes of the count units of unit bytes at offset in out as the system copies them from
  // the device, when the units lie inside the volume: true when all were stored. False stores nothing (out
  // cannot take such a copy, or a part of the device fails or ends): ReadUnits then reads them, as always.
  bool CopyUnits(uint64_t count, uint32_t unit, int64_t offset, uint64_t bytes, ByteSink& out);
  // Empties the window as a new reader's is, at its full size, keeping the device and what sector 0 gave:
  // a reader kept for many files starts each as a reader opened for it alone.
  void Restart();
  // Restarts only after a fill came back short or with sectors read as zeros. A window filled whole holds
  // what the device does, so a reader kept for many files does not read the same sectors again.
  void RestartIfFailed();
  // What the device really holds, whatever the boot sector claims: no volume data lies past it.
  int64_t DeviceBytes() const { return device_ ? device_->size() : 0; }

  int32_t InitError = 0;  // 0 ready, 1 sectors per cluster is 0, 2 sector 0 unreadable
  std::string Drive;
  uint32_t BufferBytes = 0;
  int64_t StartSector = 0;
  int64_t EndSector = 0;
  int64_t SectorCount = 0;
  int64_t TotalClusters = 0;
  int64_t SectorsPerCluster = 0;  // in the reader's 512-byte sectors, whatever the volume's own size
  std::vector<uint8_t> Buffer;

 private:
  bool InsideVolume(int64_t offset, uint64_t bytes) const;
  int64_t ReadWindow(uint32_t count, uint8_t* dest, int64_t offset);
  // Fills [from, to) of the window (bytes from its start) around the sectors known to fail, which read as
  // zeros. A read that fails is narrowed down by halves to its failing sectors, until the time failed reads
  // may take is spent.
  void FillSpan(int64_t from, int64_t to);
  // Reads [from, to), narrowing down a failure; fails: it is known to fail, and is split without a read.
  // True when all of it was read.
  bool ReadSpan(int64_t from, int64_t to, bool fails);
  void ZeroSpan(int64_t from, int64_t to);
  void NoteBudgetSpent(ReadFailures& failures);
  std::string DriveRoot() const;
  // device_->read, noting a device that is gone: by its error, or by a run of failed reads after which the
  // sector last read well fails too.
  int64_t ReadDevice(void* dest, size_t count, int64_t offset);
  void NoteDeviceGone(int error);
  void LogInvalid(const char* label, int64_t value, int64_t offset);

  Host& host_;
  std::unique_ptr<Device> device_;
  int open_error_ = 0;
  int64_t volume_sectors_ = 0;  // TotalClusters x SectorsPerCluster
  Access access_;
  UnreadableRanges own_unreadable_;
  UnreadableRanges& unreadable_;           // the sectors read as zeros that callers were given
  std::vector<ByteRange> window_unreadable_;  // the sectors of the window read as zeros
  int failed_in_a_row_ = 0;
  int64_t last_good_ = -1;  // where the last read that gave all it asked for began
};

}  // namespace vestrel
