/*
 * Drives the engine without a window: the settings go into the state first, then the images are
 * listed, selected and scanned, each step working on what the one before it left there.
 */
#include "engine/commands.h"
#include "tests/cli/engine_scan.h"

#include <algorithm>

#include "engine/scan_driver.h"

namespace vestrel::test {

std::vector<const FileInfo*> EngineScan::files() const {
  std::vector<const FileInfo*> out;
  for (const FileInfo& f : State.Files)
    if (!f.Name.empty()) out.push_back(&f);
  return out;
}

int32_t EngineScan::cli_record(const FileInfo& file) const {
  if (file.FileSystem == "NTFS") return file.RecordNo;
  // Files with an empty name count too. Records 5, 9 and 12 on one drive become 0, 1 and 2.
  return static_cast<int32_t>(std::count_if(State.Files.begin(), State.Files.end(), [&](const FileInfo& f) {
    return f.DriveIndex == file.DriveIndex && f.RecordNo < file.RecordNo;
  }));
}

std::unique_ptr<EngineScan> engine_scan(const std::vector<std::string>& images) {
  auto scan = std::make_unique<EngineScan>();
  scan->State.LanguageBase = kEnglishBase;
  scan->State.ImagePaths = images;
  scan->State.ListSystemDevices = false;
  draw_drives(scan->State);
  select_all_drives(scan->State);
  start_scan(scan->State);
  return scan;
}

}  // namespace vestrel::test
