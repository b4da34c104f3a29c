#include "volume/device_identity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <system_error>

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

// The disk that a partition belongs to, by its sysfs entry; false for a whole disk.
bool parent_disk(dev_t part, dev_t& disk) {
  const std::string entry =
      "/sys/dev/block/" + std::to_string(major(part)) + ":" + std::to_string(minor(part));
  std::error_code ec;
  if (!fs::exists(entry + "/partition", ec)) return false;
  std::ifstream in(fs::canonical(entry, ec).parent_path() / "dev");
  unsigned maj = 0, min = 0;
  char colon = 0;
  if (ec || !(in >> maj >> colon >> min) || colon != ':') return false;
  disk = makedev(maj, min);
  return true;
}

}  // namespace

bool folder_on_source_device(const std::string& folder, const std::vector<std::string>& sources) {
  dev_t target = 0;
  if (!holding_device(folder, target)) return false;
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
