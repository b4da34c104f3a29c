// Files emptied from the Recycle Bin are listed and recovered under the names and folders their $I files
// recorded; what has no twin stays as it was found, and no recorded path leads a write out of the target.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "actions/recycle_bin.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/test_support.h"

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

TEST(CliRecycleBin, EmptiedItemsComeBackUnderTheirOriginalNamesAndFolders) {
  const std::string bin = "C:\\$Recycle.Bin\\S-1-5-21-1004336348-1177238915-682003330-1001\\";
  for (const std::string image : {"recycle-ntfs", "recycle-fat32"}) {
    SCOPED_TRACE(image);
    std::map<std::string, std::string> sha;  // by the name in the bin
    for (const TruthRow& t : read_truth(image)) sha[t.Name] = t.Sha256;
    const std::string source = fixture_copy(image);

    const CliResult scan = run_cli({"scan", "--format", "csv", source});
    ASSERT_EQ(scan.ExitCode, 0) << scan.Err;
    std::map<std::string, std::string> paths;  // name -> path
    for (const auto& row : parse_csv(scan.Out)) paths[row[3]] = row[4];
    EXPECT_EQ(paths["holiday 2024.jpg"], "C:\\Users\\anna\\Pictures\\");
    EXPECT_EQ(paths["list.txt"], "C:\\Old notes\\");  // a version 1 $I, another drive's letter
    EXPECT_EQ(paths["day one.txt"], "C:\\Users\\anna\\Documents\\Trip\\");
    EXPECT_EQ(paths["escape.txt"], "C:\\");
    // A $I without its $R, a $R without its $I, and every $I, stay where the scan found them.
    for (const char* name : {"RL0NE00.txt", "IG0NE00.txt", "IH0L1DY.jpg", "ITR1P5"}) {
      const auto at = std::find_if(paths.begin(), paths.end(), [&](const auto& p) { return p.first.substr(1) == name; });
      ASSERT_NE(at, paths.end()) << name;
      EXPECT_EQ(at->second, bin) << name;
    }
    EXPECT_NE(scan.Err.find("Recycle Bin: " + bin), std::string::npos) << scan.Err;
    EXPECT_NE(scan.Err.find("is C:\\Users\\anna\\Pictures\\holiday 2024.jpg, deleted 2024-01-17 21:20"), std::string::npos);

    const std::string out = temp_dir();
    const CliResult undelete = run_cli({"undelete", "--quiet", "--keep-folders", "--out", out, source});
    ASSERT_EQ(undelete.ExitCode, 0) << undelete.Err;
    EXPECT_EQ(undelete.Err.find("probably overwritten"), std::string::npos) << undelete.Err;
    const std::map<std::string, std::string> written = {
        {"Users/anna/Pictures/holiday 2024.jpg", "$RH0L1DY.jpg"},
        {"Old notes/list.txt", "$RV1ST4.txt"},
        {"Users/anna/Documents/Trip/day one.txt", "day one.txt"},
        {"escape.txt", "$RCL1MB.txt"}};
    for (const auto& [path, name] : written)
      EXPECT_EQ(sha256_hex(read_file(native_path(out, path))), sha[name]) << path;
  }
}

std::vector<uint8_t> info(uint64_t version, const std::u16string& path, uint32_t units) {
  std::vector<uint8_t> b(24);
  b[0] = static_cast<uint8_t>(version);
  b[8] = 100;
  b[16 + 6] = 0xD9;  // a file time in 2024
  b[16 + 7] = 0x01;
  if (version == 2)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(units >> (8 * i)));
  for (char16_t c : path) {
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  b.insert(b.end(), {0, 0});
  if (version == 1) b.resize(544);
  return b;
}

TEST(RecycleInfo, LayoutsAndLengthsAreChecked) {
  EXPECT_EQ(parse_recycle_info(info(2, u"C:\\a.txt", 9)).value().OriginalPath, "C:\\a.txt");
  EXPECT_EQ(parse_recycle_info(info(1, u"C:\\b\\c.txt", 0)).value().OriginalPath, "C:\\b\\c.txt");
  EXPECT_EQ(parse_recycle_info(info(2, u"C:\\a.txt", 9)).value().Size, 100);
  EXPECT_FALSE(parse_recycle_info(info(2, u"C:\\a.txt", 10)));          // longer than the file
  EXPECT_FALSE(parse_recycle_info(info(2, u"C:\\a.txt", 0xFFFFFFFF)));  // far longer
  EXPECT_FALSE(parse_recycle_info(info(3, u"C:\\a.txt", 9)));           // an unknown version
  std::vector<uint8_t> short_v1 = info(1, u"C:\\a.txt", 0);
  short_v1.resize(100);
  EXPECT_FALSE(parse_recycle_info(short_v1));
  EXPECT_FALSE(parse_recycle_info({}));
}

}  // namespace
}  // namespace vestrel::test
