#pragma once
// The system's mounted file systems (/proc/self/mountinfo) and how block devices relate to them.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vestrel {

struct MountEntry {
  dev_t Device = 0;        // what stat() gives as st_dev for files below MountPoint
  std::string MountPoint;
  std::string Source;      // the device or file named at mount time, as the system shows it
};

std::vector<MountEntry> read_mounts(const std::string& mountinfo = "/proc/self/mountinfo");
// Parses the text of a mountinfo file.
std::vector<MountEntry> parse_mounts(const std::string& text);

// The block device that backs the file system of st_dev: st_dev itself for a kernel file system, the
// mount's source device for a file system served by a program (FUSE), 0 when it has none.
dev_t backing_block_device(dev_t st_dev, const std::vector<MountEntry>& mounts);

// The disk that a partition belongs to, by its sysfs entry; false for a whole disk.
bool parent_disk(dev_t part, dev_t& disk);

// Where the block device, or a partition of it, is mounted; empty when nowhere.
std::string mount_point_of(dev_t device, const std::vector<MountEntry>& mounts);

// The loop devices (/dev/loopN) that serve the image file at path.
std::vector<std::string> loop_devices_serving(const std::string& path, const std::string& sys_block = "/sys/block");

}  // namespace vestrel
