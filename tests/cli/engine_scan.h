#pragma once
// The engine run in-process on the same images, as the oracle the command-line output is held against.
#include <memory>
#include <string>
#include <vector>

#include "engine/app_state.h"
#include "tests/support/test_support.h"

namespace vestrel::test {

struct EngineScan {
  RecordingHost Host;
  AppState State{Host};
  // The found files that are not wiped, in store order.
  std::vector<const FileInfo*> files() const;
  // The record number the command line shows for a file: its MFT record on NTFS; on FAT how many
  // files of its drive were found before it.
  int32_t cli_record(const FileInfo& file) const;
};

// Lists the images as drives c, d, ... and scans them all, as the window's Start Scan does.
std::unique_ptr<EngineScan> engine_scan(const std::vector<std::string>& images);

}  // namespace vestrel::test
