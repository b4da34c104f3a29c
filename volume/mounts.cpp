/*
 * Parses the mount table and links its entries to block devices, partitions and loop devices. A
 * mount is traced to its backing device, then through sysfs to the whole disk, so asking for a
 * disk also finds its mounted partitions.
 */
#include "volume/mounts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vestrel {

namespace fs = std::filesystem;

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Needs three octal digits after the backslash, otherwise it is copied as it is; \040 becomes
    // character 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size() && field.find_first_not_of("01234567", i + 1) >= i + 4) {
      out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// The block device a source path names, 0 when it names none.
dev_t block_device_at(const std::string& path) {
  struct stat st {};
  // Sources such as proc or tmpfs are not absolute paths and are dismissed without a stat.
  if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return 0;
  return st.st_rdev;
}

}  // namespace

std::vector<MountEntry> parse_mounts(const std::string& text) {
  std::vector<MountEntry> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string id, parent, numbers, root, point, field;
    if (!(in >> id >> parent >> numbers >> root >> point)) continue;
    // A varying number of optional fields precedes the lone dash; type and source follow it.
    while (in >> field && field != "-") {
    }
    std::string type, source;
    if (field != "-" || !(in >> type >> source)) continue;
    unsigned maj = 0, min = 0;
    if (std::sscanf(numbers.c_str(), "%u:%u", &maj, &min) != 2) continue;
    out.push_back({makedev(maj, min), unescape(point), unescape(source)});
  }
  return out;
}

std::vector<MountEntry> read_mounts(const std::string& mountinfo) {
  std::ifstream in(mountinfo);
  std::stringstream text;
  // A file that cannot be opened leaves the text empty, which gives an empty list and no error.
  text << in.rdbuf();
  return parse_mounts(text.str());
}

dev_t backing_block_device(dev_t st_dev, const std::vector<MountEntry>& mounts) {
  // Kernel file systems on a device report that device; FUSE and other anonymous ones have major 0.
  if (major(st_dev) != 0) return st_dev;
  for (const MountEntry& m : mounts)
    if (m.Device == st_dev) return block_device_at(m.Source);
  return 0;
}

bool parent_disk(dev_t part, dev_t& disk) {
  const std::string entry = "/sys/dev/block/" + std::to_string(major(part)) + ":" + std::to_string(minor(part));
  std::error_code ec;
  if (!fs::exists(entry + "/partition", ec)) return false;
  // The entry is a symbolic link; resolved, a partition's folder lies inside its disk's, whose dev
  // file holds numbers such as 8:0.
  std::ifstream in(fs::canonical(entry, ec).parent_path() / "dev");
  unsigned maj = 0, min = 0;
  char colon = 0;
  if (ec || !(in >> maj >> colon >> min) || colon != ':') return false;
  disk = makedev(maj, min);
  return true;
}

std::string mount_point_of(dev_t device, const std::vector<MountEntry>& mounts) {
  for (const MountEntry& m : mounts) {
    const dev_t backing = backing_block_device(m.Device, mounts);
    dev_t disk = 0;
    // Matches the device itself or the disk its partition is on; the first match in table order is
    // returned.
    if (backing != 0 && (backing == device || (parent_disk(backing, disk) && disk == device))) return m.MountPoint;
  }
  return {};
}

std::vector<std::string> loop_devices_serving(const std::string& path, const std::string& sys_block) {
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path image = fs::canonical(path, ec);
  if (ec) return out;
  for (const auto& entry : fs::directory_iterator(sys_block, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("loop", 0) != 0) continue;
    std::ifstream in(entry.path() / "loop" / "backing_file");
    std::string backing;
    // Compares the files themselves, so another path to the same image matches too. A loop device
    // without a readable backing_file is skipped.
    if (std::getline(in, backing) && fs::equivalent(backing, image, ec)) out.push_back("/dev/" + name);
  }
  return out;
}

}  // namespace vestrel
