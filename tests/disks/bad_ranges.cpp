/*
 * Turns each row of a fixed case table into two byte ranges of an image, one over a file-system
 * structure and one over a sector of a deleted file. Positions come from istat's output, and icat
 * supplies the content the file should still give. A range that cannot be placed is recorded as a
 * test failure, but the function still returns.
 */
#include "tests/disks/bad_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/test_support.h"

namespace vestrel::test {

namespace {

// The sectors (FAT, exFAT) or clusters (NTFS) that istat gives for an inode's data.
std::vector<int64_t> istat_units(const std::string& image, const std::string& type, const std::string& inode) {
  std::istringstream out(run_command("istat -f " + type + " '" + image + "' " + inode));
  std::vector<int64_t> units;
  std::string line;
  bool in_list = false;
  while (std::getline(out, line)) {
    if (line.rfind("Sectors:", 0) == 0 || line.rfind("Type: $DATA", 0) == 0) {
      // Only the first list with numbers counts; a later $DATA heading finds units filled and
      // stays closed.
      in_list = units.empty();
      continue;
    }
    std::istringstream numbers(line);
    int64_t n = 0;
    bool any = false;
    while (in_list && numbers >> n) {
      units.push_back(n);
      any = true;
    }
    // A line that does not start with a number ends the list.
    if (!any) in_list = false;
  }
  return units;
}

}  // namespace

const std::vector<BadRangeCase>& bad_range_cases() {
  static const std::vector<BadRangeCase> cases = {
      {"fat16", "fat", 512, "30", {"level one.txt", "level2.bin", "level three – deep.txt"}, "29", 12 * 512},
      {"ntfs", "ntfs", 4096, "71", {"A long file name with spaces.txt"}, "79", 3 * 4096 + 512},
      {"exfat", "exfat", 512, "428", {"level one.txt", "level2.bin", "level three – deep.txt"}, "424", 40 * 512},
      {"fat32", "fat", 512, "boot", {}, "22", 2 * 512, "its copy in sector 6 (byte 3072) was used"},
      {"exfat", "exfat", 512, "boot", {}, "424", 40 * 512, "its copy in sector 12 (byte 6144) was used"},
      {"ntfs", "ntfs", 4096, "boot", {}, "79", 3 * 4096 + 512, "its copy in the last sector"},
      {"ntfs", "ntfs", 4096, "0", {}, "79", 3 * 4096 + 512, "its copy in $MFTMirr was used"},
      {"ntfs", "ntfs", 4096, "82", {}, "79", 3 * 4096 + 512, nullptr, "/dir1/dir2/"},
  };
  return cases;
}

BadRanges place_bad_ranges(const BadRangeCase& c, const std::string& image) {
  BadRanges b;
  if (std::string(c.bad_structure) == "boot") {
    b.Structure = {0, 512};
  } else if (std::string(c.type) == "ntfs") {
    const std::vector<int64_t> mft = istat_units(image, c.type, "0");
    // Records are taken as 1024 bytes, counted from the first MFT cluster: record 71 starts 72704
    // bytes in. This holds only within the MFT's first unbroken run.
    if (!mft.empty()) b.Structure = {mft[0] * c.unit + std::stoll(c.bad_structure) * 1024, 1024};
  } else {
    const std::vector<int64_t> dir = istat_units(image, c.type, c.bad_structure);
    if (!dir.empty()) b.Structure = {dir[0] * c.unit, static_cast<int64_t>(dir.size()) * c.unit};
  }
  const std::vector<int64_t> data = istat_units(image, c.type, c.bad_data);
  // The offset is added to the first unit, so the file must be contiguous up to there. For 3 *
  // 4096 + 512 that is the second sector of its fourth cluster.
  if (!data.empty()) b.Data = {data[0] * c.unit + c.bad_data_at, 512};
  EXPECT_TRUE(b.Structure.Length > 0 && b.Data.Length > 0) << "istat placed no range on " << image;
  for (const TruthRow& row : read_truth(c.image))
    if (row.Inode == c.bad_data) b.DataName = row.Name;
  const std::string content = run_command("icat -f " + std::string(c.type) + " '" + image + "' " + c.bad_data);
  b.DataExpected.assign(content.begin(), content.end());
  if (b.DataExpected.size() >= static_cast<size_t>(c.bad_data_at + 512))
    std::fill_n(b.DataExpected.begin() + c.bad_data_at, 512, 0);
  return b;
}

}  // namespace vestrel::test
