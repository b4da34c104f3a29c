#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>

#include "base/text_table.h"
#include "fat/fat_unit.h"
#include "tests/fat/fat_test_volume.h"

namespace vestrel::test {
namespace {

// fat12-edges: deleted folders whose first clusters went to new folders, and names outside the BMP.
const char* const kImages[] = {"fat12", "fat16", "fat32", "fat16-64k", "fat12-edges", "fat12-4k-sector"};

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Our record as fls would name it: "dir/name", without the drive.
std::string fls_style(const FileInfo& f) {
  std::string p = f.Path.substr(3) + f.Name;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

TEST(FatScan, ListsWhatFlsListsWithTheTruthsSizes) {
  for (const char* image : kImages) {
    SCOPED_TRACE(image);
    FatRun run;
    run.mount(fixture_copy(image));
    ASSERT_EQ(ScanFatVolume(run.st), 1);

    std::map<std::string, TruthRow> truth_by_inode;
    for (const TruthRow& row : read_truth(image)) truth_by_inode[row.Inode] = row;
    // fls also lists empty files, which have nothing to recover and are left out.
    std::vector<FlsFile> expected;
    for (const FlsFile& f : fls_deleted_files(image)) {
      auto t = truth_by_inode.find(f.inode);
      if (t == truth_by_inode.end() || t->second.Size != 0) expected.push_back(f);
    }
    ASSERT_EQ(run.st.Files.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const FileInfo& got = run.st.Files[i];
      // fls shows short names in the case their entry asks for; the entry's bytes are upper case.
      EXPECT_EQ(upper(fls_style(got)), upper(expected[i].path));
      EXPECT_EQ(got.Path.substr(0, 3), "C:\\");
      EXPECT_EQ(got.RecordNo, int32_t(i));
      auto t = truth_by_inode.find(expected[i].inode);
      if (t != truth_by_inode.end()) {
        EXPECT_EQ(got.Size, t->second.Size) << got.Name;
      }
      EXPECT_GT(got.Modified, 43831.0) << got.Name;  // written after 2020
      EXPECT_GE(got.Status, 0);
      EXPECT_LE(got.Status, 100);
    }
    // Every deleted file of the truth with content is among them.
    for (const TruthRow& row : read_truth(image)) {
      if (!row.deleted() || row.Kind != "file" || row.Size == 0) continue;
      bool found = std::any_of(expected.begin(), expected.end(), [&](const FlsFile& f) { return f.inode == row.Inode; });
      EXPECT_TRUE(found) << row.Path << row.Name;
    }
    EXPECT_EQ(run.host.FileCountText, "Files: " + std::to_string(run.st.Files.size()));
    EXPECT_EQ(run.host.ProgressPosition, 100);
  }
}

TEST(FatScan, NamesFoldersAndGrades) {
  FatRun run;
  run.mount(fixture_copy("fat16"));
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  const FileInfo* long_name = run.find("A long file name with spaces.txt");
  ASSERT_NE(long_name, nullptr);
  EXPECT_EQ(long_name->Path, "C:\\");
  EXPECT_EQ(long_name->Status, 100);
  EXPECT_EQ(long_name->FileSystem, "FAT");
  EXPECT_EQ(long_name->DriveLetter, 'c');
  ASSERT_NE(run.find("_LDNAME.TXT"), nullptr);  // a deleted short name keeps the rest of its name
  ASSERT_NE(run.find("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80.txt"), nullptr);
  const FileInfo* deep = run.find("level three \xE2\x80\x93 deep.txt");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->Path, "C:\\_ir1\\_ir2\\_ir3\\");
  // The drive's folder list holds exactly the folders on found files' paths, deleted ones marked.
  std::map<std::string, int> deleted_folders;
  for (const FolderInfo& f : run.drive().Folders) deleted_folders[f.Name] = f.Deleted;
  EXPECT_EQ(deleted_folders, (std::map<std::string, int>{{"docs", 0}, {"frag", 0}, {"_ir1", 1}, {"_ir2", 1}, {"_ir3", 1}}));
  // The fragmented file's second cluster belongs to a live file.
  const FileInfo* fragmented = run.find("D fragmented.txt");
  ASSERT_NE(fragmented, nullptr);
  EXPECT_LT(fragmented->Status, 100);
  EXPECT_GT(fragmented->Status, 0);
}

// Sets the creation time's hundredths (byte 13) of the deleted short entry named name (with its first
// character gone): mtools leaves them 0, and no other FAT writer runs here.
void set_creation_hundredths(const std::string& image, const std::string& name, uint8_t value) {
  std::vector<uint8_t> bytes = read_file(image);
  std::vector<uint8_t> entry = {0xE5};
  entry.insert(entry.end(), name.begin() + 1, name.end());
  const auto at = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
  ASSERT_NE(at, bytes.end());
  ASSERT_EQ(std::search(at + 1, bytes.end(), entry.begin(), entry.end()), bytes.end());
  *(at + 13) = value;
  write_file(image, bytes);
}

// The creation time keeps hundredths past its two-second step, as The Sleuth Kit reads them: 137 of them
// make an even stamp an odd second.
TEST(FatScan, CreationTimeKeepsItsHundredths) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const std::string image = fixture_copy("fat12");
  set_creation_hundredths(image, "OLDNAME TXT", 137);
  FatRun run;
  run.mount(image);
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  const auto f = std::find_if(run.st.Files.begin(), run.st.Files.end(),
                              [](const FileInfo& r) { return r.Name.substr(1) == "LDNAME.TXT"; });
  ASSERT_NE(f, run.st.Files.end());
  std::string inode;
  for (const TruthRow& row : read_truth("fat12"))
    if (row.Name == "OLDNAME.TXT") inode = row.Inode;
  const std::string istat = run_command("istat -z UTC '" + image + "' " + inode);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(istat, m, std::regex("Created:\\s+\\d+-\\d+-\\d+ (\\d+):(\\d+):(\\d+)"))) << istat;
  const double seconds = std::stoi(m[1]) * 3600.0 + std::stoi(m[2]) * 60.0 + std::stoi(m[3]);
  EXPECT_EQ(std::stoi(m[3]) % 2, 1);
  const double day = std::floor(f->Created);
  EXPECT_NEAR(f->Created, day + (seconds + 0.37) / 86400, 0.001 / 86400);
}

TEST(FatScan, StopKeepsWhatWasFound) {
  FatRun full;
  full.mount(fixture_copy("fat32"));
  ASSERT_EQ(ScanFatVolume(full.st), 1);

  FatRun run;
  run.mount(fixture_copy("fat32"));
  int pumps = 0;
  run.host.OnPump = [&] {
    if (++pumps == 1) run.st.StopRequested = true;
  };
  EXPECT_EQ(ScanFatVolume(run.st), 1);
  EXPECT_EQ(pumps, 1);
  EXPECT_LT(run.st.Files.size(), full.st.Files.size());
  EXPECT_EQ(run.host.ProgressPosition, 100);
}

}  // namespace
}  // namespace vestrel::test
