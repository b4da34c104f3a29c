#pragma once
// The platform binding of a volume: an image file, a block device or a partition inside one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vestrel {

// Where a drive's bytes come from. A partition is a window [Offset, Offset + Length) of its source.
struct VolumeSource {
  std::string Path;
  int64_t Offset = 0;
  int64_t Length = -1;  // -1: to the end of the source
  int64_t BootCopyAt = 0;  // where the boot sector's copy read in its place lies, when its own is unusable
};

enum class Access { ReadOnly, ReadWrite };

class Device {
 public:
  virtual ~Device() = default;
  // Bytes transferred (short or 0 past the end of the volume, or at a failing part), -1 on an I/O error.
  virtual int64_t read(void* dest, size_t count, int64_t offset) = 0;
  virtual int64_t write(const void* data, size_t count, int64_t offset) = 0;
  virtual int64_t size() const = 0;
  // The system's error number of the last transfer that failed or stopped short, 0 when none did.
  virtual int last_error() const { return 0; }
  // Copies count bytes at offset to the current position of the open file out_fd inside the system, without
  // passing them through memory: the bytes copied, fewer at a part that fails or past the end, -1 when the
  // system copies none (it cannot for this pair of files, or the first part fails). Devices without such a
  // copy give -1, and callers read and write the bytes instead.
  virtual int64_t copy_to(int /*out_fd*/, size_t /*count*/, int64_t /*offset*/) { return -1; }
  // The size of the disk's logical sectors, the unit of its partition tables; 0 when the source does not
  // tell (an image file).
  virtual int64_t logical_sector_size() const { return 0; }
};

// Whether a read error means the device is gone (unplugged, detached, its server or FUSE process ended)
// rather than a bad sector.
bool device_gone_error(int error);

// Opens a source; on failure returns null and sets error to the system's error number.
using DeviceOpener = std::function<std::unique_ptr<Device>(const VolumeSource&, Access, int& error)>;

// Opens a source: a plain file or block device, or the media of an image container (E01, VHD, VHDX, VMDK,
// QCOW, split raw), which are opened read-only.
std::unique_ptr<Device> open_file_device(const VolumeSource& source, Access access, int& error);
// Opens the file or block device itself, whatever it holds.
std::unique_ptr<Device> open_plain_device(const VolumeSource& source, Access access, int& error);

// A volume held in memory, for tests and fuzzing. Writes go to the shared bytes.
class MemoryDevice : public Device {
 public:
  explicit MemoryDevice(std::shared_ptr<std::vector<uint8_t>> bytes) : bytes_(std::move(bytes)) {}
  int64_t read(void* dest, size_t count, int64_t offset) override;
  int64_t write(const void* data, size_t count, int64_t offset) override;
  int64_t size() const override { return static_cast<int64_t>(bytes_->size()); }

 private:
  std::shared_ptr<std::vector<uint8_t>> bytes_;
};

// An opener that lends device to every reader it opens, whatever the source, keeping its ownership;
// writes through it are refused.
DeviceOpener lend_device(Device& device);

// Clamps a transfer of count bytes at offset to a volume of the given size: the bytes that may move.
size_t clamp_transfer(int64_t volume_size, size_t count, int64_t offset);

}  // namespace vestrel
