/*
 * Lists block devices by walking a sysfs folder in name order and filtering out what cannot hold a
 * volume. Each entry is resolved to its real directory, whose files tell partitions from disks and
 * give size and removability. A folder that cannot be opened gives an empty list.
 */
#include "volume/block_devices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vestrel {

namespace fs = std::filesystem;

namespace {

std::string read_sys_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// A partition is a subfolder that starts with the disk's name and holds a "partition" file, such
// as sda/sda1.
bool is_partitioned_disk(const fs::path& disk, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(disk, ec)) {
    const std::string child = entry.path().filename().string();
    if (child.rfind(name, 0) == 0 && fs::exists(entry.path() / "partition")) return true;
  }
  return false;
}

}  // namespace

std::vector<DriveCandidate> system_block_devices(const std::string& sys_class_block) {
  std::vector<DriveCandidate> out;
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(sys_class_block, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // RAM disks and optical drives hold nothing to recover.
    if (name.rfind("ram", 0) == 0 || name.rfind("zram", 0) == 0 || name.rfind("sr", 0) == 0) continue;
    fs::path dir = fs::path(sys_class_block) / name;
    fs::path real = fs::canonical(dir, ec);
    if (ec) continue;
    const bool partition = fs::exists(real / "partition");
    if (!partition && is_partitioned_disk(real, name)) continue;
    // The size file counts 512-byte units whatever the device's sector size. A missing file reads
    // as 0, so the entry is dropped as under 1 MiB (2048 units).
    const long long sectors = std::atoll(read_sys_line(real / "size").c_str());
    if (sectors * 512 < (1 << 20)) continue;
    // The removable flag belongs to the disk, the parent of a partition's resolved directory.
    fs::path disk = partition ? real.parent_path() : real;
    DriveCandidate c;
    c.Source.Path = "/dev/" + name;
    c.Removable = read_sys_line(disk / "removable") == "1";
    c.Hint = c.Source.Path;
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace vestrel
