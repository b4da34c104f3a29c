#include "volume/device_identity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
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

}  // namespace

bool folder_on_source_device(const std::string& folder, const std::vector<std::string>& sources) {
  dev_t target = 0;
  if (!holding_device(folder, target)) return false;
  // A file system that a program serves (ntfs-3g) sits on the device it was mounted from.
  target = backing_block_device(target, read_mounts());
  if (target == 0) return false;
  dev_t target_disk = 0;
  const bool on_partition = parent_disk(target, target_disk);
  for (const std::string& source : sources) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
    if (st.st_rdev == target || (on_partition && st.st_rdev == target_disk)) return true;
  }
  return false;
}

}  // namespace vestrel
