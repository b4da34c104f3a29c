#include "volume/folder_identity.h"

#include <windows.h>

#include "volume/wide_text.h"

namespace vestrel {

// stat's st_ino is always 0 on Windows: the volume serial number and the file index name the folder.
bool folder_identity(const std::string& path, FolderIdentity& identity) {
  const HANDLE handle = ::CreateFileW(wide_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  ::CloseHandle(handle);
  if (ok)
    identity = {info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return ok;
}

}  // namespace vestrel
