#pragma once
// The copies FAT32, exFAT and NTFS keep of their boot sector, for a volume whose own cannot be read or is
// damaged.
#include <cstdint>
#include <memory>
#include <string>

#include "volume/device.h"

namespace vestrel {

struct BootSectorCopy {
  int64_t Offset = 0;  // bytes from the volume's start; 0 when no copy was found
  std::string Where;   // "sector 6", "the last sector"
};

// Looks where each file system keeps its copy (FAT32: sector 6; exFAT: sector 12, with the checksum of its
// region; NTFS: the volume's last sector, or its middle one) and takes the first copy whose own fields
// place it there. Its 512 bytes go to boot_sector.
BootSectorCopy find_boot_sector_copy(Device& device, uint8_t* boot_sector);

// A device that reads the boot sector's copy in place of sector 0's first 512 bytes.
class BootCopyDevice : public Device {
 public:
  BootCopyDevice(std::unique_ptr<Device> inner, int64_t copy_offset)
      : owned_(std::move(inner)), inner_(*owned_), copy_(copy_offset) {}
  BootCopyDevice(Device& inner, int64_t copy_offset) : inner_(inner), copy_(copy_offset) {}
  int64_t read(void* dest, size_t count, int64_t offset) override;
  int64_t write(const void* data, size_t count, int64_t offset) override { return inner_.write(data, count, offset); }
  int64_t size() const override { return inner_.size(); }
  int last_error() const override { return error_ ? error_ : inner_.last_error(); }
  int64_t copy_to(int out_fd, size_t count, int64_t offset) override {
    return offset < kCopied ? -1 : inner_.copy_to(out_fd, count, offset);
  }
  int64_t logical_sector_size() const override { return inner_.logical_sector_size(); }

 private:
  static constexpr int64_t kCopied = 512;
  std::unique_ptr<Device> owned_;
  Device& inner_;
  int64_t copy_;
  int error_ = 0;
};

}  // namespace vestrel
