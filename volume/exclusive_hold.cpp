#include "volume/exclusive_hold.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "volume/mounts.h"

namespace vestrel {

namespace {

std::string mounted_problem(const std::string& device, const std::string& mount_point) {
  return device + " is mounted at " + mount_point +
         ". Writing under a mounted file system can be undone by the system or damage the volume. Unmount it "
         "first (umount " + mount_point + "), then wipe again.";
}

}  // namespace

ExclusiveHold::~ExclusiveHold() {
  for (int fd : fds_) ::close(fd);
}

bool ExclusiveHold::claim(const std::string& source_path, std::string& problem) {
  struct stat st {};
  if (::stat(source_path.c_str(), &st) != 0) return true;  // the wipe's own open reports it
  const std::vector<MountEntry> mounts = read_mounts();
  std::vector<std::string> devices;
  if (S_ISBLK(st.st_mode)) {
    devices.push_back(source_path);
  } else {
    // An image file mounted through a program of its own (FUSE) names the file as its source.
    std::error_code ec;
    for (const MountEntry& m : mounts)
      if (m.Source.rfind('/', 0) == 0 && std::filesystem::equivalent(m.Source, source_path, ec)) {
        problem = mounted_problem(source_path, m.MountPoint);
        return false;
      }
    devices = loop_devices_serving(source_path);
  }
  for (const std::string& device : devices) {
    // The source itself is written, so it must be writable; a loop device serving an image file is
    // only claimed, the image is written directly.
    const bool written = device == source_path;
    const std::string name = written ? device : source_path + " (served by " + device + ")";
    // A file system served by a program (ntfs-3g) need not hold its device exclusively.
    struct stat dev {};
    const std::string mount_point = ::stat(device.c_str(), &dev) == 0 ? mount_point_of(dev.st_rdev, mounts) : "";
    if (!mount_point.empty()) {
      problem = mounted_problem(name, mount_point);
      return false;
    }
    const int fd = ::open(device.c_str(), (written ? O_RDWR : O_RDONLY) | O_EXCL | O_CLOEXEC);
    int read_only = 0;
    if (fd >= 0 && written && ::ioctl(fd, BLKROGET, &read_only) == 0 && read_only) {
      ::close(fd);
      problem = name + " is read-only: nothing can be wiped on it. Nothing was wiped.";
      return false;
    }
    if (fd >= 0) {
      fds_.push_back(fd);
      continue;
    }
    const int error = errno;
    if (error == EBUSY)
      problem = name + " is in use by another program (" + std::strerror(error) +
                "): it may be mounted or open for writing. Close or unmount it first, then wipe again.";
    else if (error == EROFS || error == EACCES)
      problem = name + " cannot be opened for writing (" + std::strerror(error) +
                "): it is read-only or needs administrator rights. Nothing was wiped.";
    else
      problem = name + " cannot be opened (" + std::strerror(error) + "). Nothing was wiped.";
    return false;
  }
  return true;
}

}  // namespace vestrel
