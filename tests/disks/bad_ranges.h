#pragma once
// Bad ranges for a fixture, placed with The Sleuth Kit's istat: a directory cluster (FAT, exFAT), an MFT
// record (NTFS) or the boot sector, and one sector of a deleted file's data.
#include <cstdint>
#include <string>
#include <vector>

#include "volume/unreadable_ranges.h"

namespace vestrel::test {

struct BadRangeCase {
  const char* image;
  const char* type;                // istat's file-system type
  int64_t unit;                    // bytes of the units istat lists (sectors, or NTFS clusters)
  const char* bad_structure;       // inode whose directory cluster, or MFT record (NTFS), fails; or "boot"
  std::vector<std::string> lost;   // deleted files listed only through that structure
  const char* bad_data;            // inode of a deleted file one of whose data sectors fails
  int64_t bad_data_at;             // file offset of that sector
  const char* copy_used = nullptr;  // the end of the log line saying a copy of the structure took its place
  const char* moved = nullptr;      // the folder of the truth listed as "Lost files/<bad_structure>/" instead
};

const std::vector<BadRangeCase>& bad_range_cases();

struct BadRanges {
  ByteRange Structure;
  ByteRange Data;
  std::string DataName;             // the deleted file with the failing sector
  std::vector<uint8_t> DataExpected;  // its content with that sector as zeros
};

// The ranges for a copy of the case's image.
BadRanges place_bad_ranges(const BadRangeCase& c, const std::string& image);

}  // namespace vestrel::test
