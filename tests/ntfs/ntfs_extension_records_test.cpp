#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "ntfs/ntfs_unit.h"
#include "tests/ntfs/ntfs_test_volume.h"

namespace vestrel::test {
namespace {

constexpr int64_t kCluster = 512;  // ntfs-attrlist

// A found-file record for a file record, as the scan would make it.
FileInfo found(int64_t record, int64_t size) {
  FileInfo f;
  f.DriveIndex = 0;
  f.FileSystem = "NTFS";
  f.RecordNo = static_cast<int32_t>(record);
  f.Size = size;
  return f;
}

// The records that istat lists in a record's attribute list: its data extents by first VCN, and of the
// name (VCN -1).
std::map<int64_t, int64_t> listed_records(const std::string& image, int64_t record) {
  std::istringstream text(run_command("istat '" + image + "' " + std::to_string(record)));
  std::map<int64_t, int64_t> out;
  std::string line;
  while (std::getline(text, line)) {
    int type = 0, id = 0;
    long long entry = 0, vcn = 0;
    if (std::sscanf(line.c_str(), "Type: %d-%d \tMFT Entry: %lld \tVCN: %lld", &type, &id, &entry, &vcn) != 4) continue;
    if (type == 128 && entry != record) out[vcn] = entry;
    if (type == 48) out[-1] = entry;
  }
  return out;
}

// The runs of these files continue in three extension records each (istat lists them under
// $ATTRIBUTE_LIST). ntfs-3g drops the deleted file's name, which it had moved to an extension record
// too, and cuts the last entry off its attribute list: The Sleuth Kit then reads the first 812 clusters.
TEST(NtfsExtensionRecords, DeletedFileIsReadThroughItsAttributeList) {
  SKIP_WITHOUT_LINUX_TOOLS();
  NtfsRun run(fixture_copy("ntfs-attrlist"));
  const TruthRow row = truth_row("ntfs-attrlist", "F fragmented.txt");
  FileInfo f = found(std::stoll(row.Inode), row.Size);
  const std::string target = temp_dir() + "/F.txt";
  EXPECT_EQ(RecoverNtfsFile(run.st, SingleFileHold(), f, target), 0);
  const std::vector<uint8_t> bytes = read_file(target + ".part");
  EXPECT_EQ(bytes.size(), size_t{812 * kCluster});
  EXPECT_EQ(bytes, icat(run.image, f.RecordNo));
  EXPECT_TRUE(run.host.logged(" Error: " + target + ".part: 415744 of 512000 bytes written. Its attribute list names no data "
                              "past cluster 812 of 1000"));
  EXPECT_FALSE(run.host.logged(" Undeleted successfully: " + target));
}

// The live file, freed as a file system that keeps the names does it: it is listed under the name kept
// in an extension record, and its extension records are followed while they are still its own, up to
// the first one that another file holds.
TEST(NtfsExtensionRecords, ExtensionRecordsAreTakenOnlyWhileTheyAreTheFilesOwn) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const TruthRow row = truth_row("ntfs-attrlist", "G fragmented.txt");
  const int64_t base = std::stoll(row.Inode);
  const std::map<int64_t, int64_t> listed = listed_records(fixture_copy("ntfs-attrlist"), base);
  ASSERT_EQ(listed.size(), 4u);
  const int64_t name = listed.at(-1), at216 = listed.at(216), at514 = listed.at(514), at812 = listed.at(812);
  struct Case {
    const char* what;
    std::vector<int64_t> freed;
    int64_t clusters_back;  // 1000: all
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"all freed", {base, name, at216, at514, at812}, 1000, ""},
      {"runs from 514 on still in use", {base, name, at216, at812}, 514,
       ". Its data from cluster 514 on was kept in record " + std::to_string(at514) +
           ", which belongs to another file now"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NtfsRun run(fixture_copy("ntfs-attrlist"));
    const std::vector<uint8_t> original = icat(run.image, base);
    ASSERT_EQ(sha256_hex(original), row.Sha256);
    free_records(run.image, c.freed);
    ASSERT_EQ(run.scan(), 1);
    std::vector<const FileInfo*> named;
    for (const FileInfo& f : run.st.Files)
      if (f.Name == row.Name) named.push_back(&f);
    ASSERT_EQ(named.size(), 1u);  // the extension record that holds the name is no file of its own
    FileInfo f = *named[0];
    EXPECT_EQ(f.RecordNo, base);
    EXPECT_EQ(f.Path, "C:\\");
    EXPECT_EQ(f.Size, row.Size);
    const std::string target = temp_dir() + "/G.txt";
    const int64_t back = std::min<int64_t>(c.clusters_back * kCluster, row.Size);
    EXPECT_EQ(RecoverNtfsFile(run.st, SingleFileHold(), f, target), c.problem.empty() ? 1 : 0);
    const std::string written = c.problem.empty() ? target : target + ".part";
    EXPECT_EQ(read_file(written), std::vector<uint8_t>(original.begin(), original.begin() + back));
    if (c.problem.empty())
      EXPECT_TRUE(run.host.logged(" Undeleted successfully: " + target));
    else
      EXPECT_TRUE(run.host.logged(" Error: " + written + ": " + std::to_string(back) + " of 512000 bytes written" +
                                  c.problem));
  }
}

// ntfs-3g moved the live folder's name to an extension record when its named streams filled the base
// record: its deleted files are listed in it, as fls lists them.
TEST(NtfsExtensionRecords, FolderNamedInAnExtensionRecordIsItsFilesPath) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const std::string image = "ntfs-name-ext";
  NtfsRun run(fixture_copy(image));
  const TruthRow folder = truth_row(image, "sp");
  ASSERT_NE(listed_records(run.image, std::stoll(folder.Inode)).at(-1), std::stoll(folder.Inode));
  ASSERT_EQ(run.scan(), 1);
  const std::string fls = run_command("fls -rdp '" + run.image + "'");
  int listed = 0;
  for (const TruthRow& row : read_truth(image)) {
    if (!row.deleted()) continue;
    SCOPED_TRACE(row.Name);
    const FileInfo* found = run.find_record(std::stoll(row.Inode));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Path, windows_path(row.Path));
    EXPECT_NE(fls.find(":\t" + row.Path.substr(1) + row.Name + "\n"), std::string::npos);
    ++listed;
  }
  EXPECT_EQ(listed, 2);
  const FolderInfo* sp = run.folder(static_cast<int32_t>(std::stoll(folder.Inode)));
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->Name, "sp");
  EXPECT_EQ(sp->Deleted, 0);
}

}  // namespace
}  // namespace vestrel::test
