/*
 * Tells folders apart by the device and inode numbers that stat gives; on failure identity keeps
 * its old value.
 */
#include "volume/folder_identity.h"

#include <sys/stat.h>

namespace vestrel {

bool folder_identity(const std::string& path, FolderIdentity& identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

}  // namespace vestrel
