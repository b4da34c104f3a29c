#include "volume/block_devices.h"

#include <windows.h>

#include "volume/wide_text.h"

namespace vestrel {

// The removable and fixed drives that have a volume mounted, as \\.\X: (the argument names the Linux
// folder and has no meaning here).
std::vector<DriveCandidate> system_block_devices(const std::string&) {
  // An empty card reader or floppy drive must not stop the listing with a "no disk" box.
  const UINT saved_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  std::vector<DriveCandidate> drives;
  const DWORD mask = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', L'\0'};
    const UINT type = ::GetDriveTypeW(root);
    if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED) continue;
    wchar_t label[MAX_PATH + 1] = {}, file_system[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, file_system, MAX_PATH + 1))
      continue;
    const char letter = static_cast<char>('A' + i);
    DriveCandidate c;
    c.Source.Path = std::string("\\\\.\\") + letter + ":";
    c.Removable = type == DRIVE_REMOVABLE;
    c.Hint = std::string(1, letter) + ":\\ " + utf8_text(label, wcslen(label)) + " (" +
             utf8_text(file_system, wcslen(file_system)) + ")";
    drives.push_back(std::move(c));
  }
  ::SetErrorMode(saved_mode);
  return drives;
}

}  // namespace vestrel
