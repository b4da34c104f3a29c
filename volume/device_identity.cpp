#include "volume/device_identity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "volume/mounts.h"

namespace vestrel {

namespace fs = std::filesystem;

namespace {

// The device that holds path, or of its nearest existing parent.
bool holding_device(fs::path path, dev_t& dev) {
  std::error_code ec;
  path = fs::absolute(path, ec);
  if (ec) return false;
  for (;;) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      dev = st.st_dev;
      return true;
    }
    if (!path.has_relative_path()) return false;
    path = path.parent_path();
  }
}

// What lies under a mounted file system: a block device, and the image file behind it or mounted itself.
struct Backing {
  dev_t Device = 0;
  dev_t Disk = 0;  // the disk of a partition Device
  bool HasFile = false;
  dev_t FileDevice = 0;
  ino_t FileInode = 0;

  bool is_file(const struct stat& st) const {
    return HasFile && st.st_dev == FileDevice && st.st_ino == FileInode;
  }
  void set_file(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    HasFile = true;
    FileDevice = st.st_dev;
    FileInode = st.st_ino;
  }
};

// The image file a loop device (or the loop device a partition belongs to) serves; empty for other devices.
std::string loop_backing_file(dev_t device) {
  std::ifstream in("/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) +
                   "/loop/backing_file");
  std::string path;
  std::getline(in, path);
  return path;
}

Backing backing_of(dev_t st_dev) {
  Backing b;
  const std::vector<MountEntry> mounts = read_mounts();
  b.Device = backing_block_device(st_dev, mounts);
  if (b.Device == 0) {
    // A program that serves an image file itself (ntfs-3g IMAGE) names that file as the source.
    for (const MountEntry& m : mounts)
      if (m.Device == st_dev) b.set_file(m.Source);
    return b;
  }
  parent_disk(b.Device, b.Disk);
  b.set_file(loop_backing_file(b.Device));
  if (!b.HasFile && b.Disk != 0) b.set_file(loop_backing_file(b.Disk));
  return b;
}

}  // namespace

bool folder_on_source_device(const std::string& folder, const std::vector<std::string>& sources) {
  dev_t target = 0;
  if (!holding_device(folder, target)) return false;
  const Backing under = backing_of(target);
  if (under.Device == 0 && !under.HasFile) return false;
  for (const std::string& source : sources) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode) && under.is_file(st)) return true;
    if (!S_ISBLK(st.st_mode)) continue;
    if (under.Device != 0 && (st.st_rdev == under.Device || st.st_rdev == under.Disk)) return true;
    // The source device may serve the very image file that is mounted.
    struct stat image {};
    const std::string served = loop_backing_file(st.st_rdev);
    if (!served.empty() && ::stat(served.c_str(), &image) == 0 && under.is_file(image)) return true;
  }
  return false;
}

}  // namespace vestrel
