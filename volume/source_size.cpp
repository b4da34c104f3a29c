/*
 * Takes a size from the system's metadata: std::filesystem on Windows, elsewhere stat, or sysfs
 * for a block device.
 */
#include "volume/source_size.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#else
#include <filesystem>
#include <system_error>

#include "base/utf8_path.h"
#endif

namespace vestrel {

int64_t size_without_opening(const std::string& path) {
#ifndef _WIN32
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  // st_size does not carry a block device's capacity; a sysfs value of 2048 gives 2048 * 512 =
  // 1048576 bytes.
  if (S_ISBLK(st.st_mode)) {
    // The kernel gives every block device's size in 512-byte units to anyone.
    std::ifstream in("/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) +
                     "/size");
    int64_t sectors = 0;
    return in >> sectors ? sectors * 512 : 0;
  }
  // Directories, pipes and character devices give 0.
  return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
#else
  std::error_code ec;
  const auto size = std::filesystem::file_size(utf8_path(path), ec);
  return ec ? 0 : static_cast<int64_t>(size);
#endif
}

}  // namespace vestrel
