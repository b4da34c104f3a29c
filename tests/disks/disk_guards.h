#pragma once
// Block devices and mounts for the tests: image files attached as loop devices, ntfs-3g mounts of them,
// small tmpfs targets; each undone when its guard goes, also when a test fails.
#include <cstdint>
#include <string>

namespace vestrel::test {

class LoopDevice {
 public:
  // Attaches image with losetup's extra options ("-r" read-only, "-P" with the kernel's partitions).
  LoopDevice(const std::string& image, const std::string& options = "");
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  bool attached() const { return !Path.empty(); }
  // Writes the device completed (field 5 of /sys/block/loopN/stat).
  int64_t writes() const;

  std::string Path;  // /dev/loopN, empty when losetup was refused
  std::string Refusal;  // what losetup said then
};

class NtfsMount {
 public:
  NtfsMount(const std::string& device, const std::string& folder);
  ~NtfsMount() { unmount(); }
  NtfsMount(const NtfsMount&) = delete;
  NtfsMount& operator=(const NtfsMount&) = delete;
  void unmount();

  bool Mounted = false;
  std::string Folder;
};

// A tmpfs of the given size (bytes), read-only when asked, mounted on a fresh folder.
class TmpfsMount {
 public:
  TmpfsMount(int64_t size, bool read_only);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool Mounted = false;
  std::string Folder;
};

}  // namespace vestrel::test

// Loop devices need root; where losetup is refused the test says so and is skipped.
#define ATTACH_OR_SKIP(loop) \
  if (!(loop).attached()) GTEST_SKIP() << "losetup is not permitted here, so no loop device: " << (loop).Refusal
