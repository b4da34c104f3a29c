#include "volume/device_identity.h"

#include <windows.h>
#include <winioctl.h>

#include "volume/wide_text.h"

namespace vestrel {

namespace {

// The storage device number of a volume or disk opened by its \\.\ name.
bool device_number(const std::wstring& device, STORAGE_DEVICE_NUMBER& number) {
  const HANDLE handle = ::CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD unused = 0;
  const bool ok = ::DeviceIoControl(handle, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &unused,
                                    nullptr);
  ::CloseHandle(handle);
  return ok;
}

// The volume that holds folder, as \\.\X: or \\.\Volume{...}.
bool holding_volume(const std::string& folder, std::wstring& volume) {
  wchar_t root[MAX_PATH + 1] = {};
  if (!::GetVolumePathNameW(wide_path(folder).c_str(), root, MAX_PATH + 1)) return false;
  volume = root;
  if (volume.rfind(L"\\\\?\\", 0) == 0) volume = L"\\\\." + volume.substr(3);
  if (!volume.empty() && volume.back() == L'\\') volume.pop_back();
  if (volume.size() == 2 && volume[1] == L':') volume = L"\\\\.\\" + volume;
  return volume.rfind(L"\\\\.\\", 0) == 0;
}

}  // namespace

bool folder_on_source_device(const std::string& folder, const std::vector<std::string>& sources) {
  std::wstring volume;
  STORAGE_DEVICE_NUMBER target{};
  if (!holding_volume(folder, volume) || !device_number(volume, target)) return false;
  for (const std::string& source : sources) {
    if (source.rfind("\\\\.\\", 0) != 0) continue;  // image files never match
    STORAGE_DEVICE_NUMBER number{};
    if (!device_number(wide_text(source), number)) continue;
    // A whole disk (partition 0) holds every partition of it.
    if (number.DeviceType == target.DeviceType && number.DeviceNumber == target.DeviceNumber &&
        (number.PartitionNumber == 0 || number.PartitionNumber == target.PartitionNumber))
      return true;
  }
  return false;
}

}  // namespace vestrel
