#pragma once
// A synthetic scan of 1,000,000 found files, shared by the engine and window benchmarks.
#include <vector>

#include "store/drive_info.h"
#include "store/found_files.h"

namespace vestrel::bench {

constexpr int kRecords = 1000000;
constexpr int kFolders = 2000;
constexpr int kFirstFolder = 16;

// Records as a scan of a large NTFS volume leaves them on drive c: mixed-case names with common
// extensions, kFolders folders, sizes and dates spread out, a few records in error or wiped. Made once.
const std::vector<FileInfo>& synthetic_store();

// A copy of those records appended one by one, as the readers fill the store.
std::vector<FileInfo> scanned_store();

// The drive those records were found on, with its folder list.
DriveInfo synthetic_drive();

}  // namespace vestrel::bench
