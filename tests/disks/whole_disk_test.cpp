/*
 * Runs whole-disk images through listing, scan and undelete, and compares the result with each
 * image's table of deleted files. The image path is set before the drives are drawn, and they are
 * selected before the scan, since each step works on the state the last one left. The table is
 * used twice: first against the scan's list, then against the bytes written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/commands.h"
#include "actions/undelete.h"
#include "engine/app_state.h"
#include "engine/scan_driver.h"
#include "tests/support/test_support.h"

namespace vestrel {
namespace {

namespace fs = std::filesystem;

struct DeletedOnPartition {
  int partition;
  std::string name;
  int64_t size;
  std::string sha256;
};

// Reads tab-separated rows of partition, name, size and hash, after dropping the header line. A
// row whose partition or size is no number throws from stoi or stoll.
std::vector<DeletedOnPartition> disk_truth(const std::string& image) {
  std::ifstream in(test::fixture_path(image + ".truth.tsv"));
  std::string line;
  std::getline(in, line);
  std::vector<DeletedOnPartition> rows;
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    DeletedOnPartition r;
    std::string part, size;
    std::getline(ss, part, '\t');
    std::getline(ss, r.name, '\t');
    std::getline(ss, size, '\t');
    std::getline(ss, r.sha256, '\t');
    r.partition = std::stoi(part);
    r.size = std::stoll(size);
    rows.push_back(r);
  }
  return rows;
}

// Scans every partition of a whole-disk image and undeletes everything found.
TEST(WholeDisk, DeletedFilesOfEveryPartitionAreFoundAndRecovered) {
  for (const char* image : {"disk-mbr", "disk-gpt", "disk-gpt-4k", "disk-mbr-4k"}) {
    SCOPED_TRACE(image);
    test::RecordingHost host;
    AppState st(host);
    st.LanguageBase = kEnglishBase;
    st.ImagePaths = {test::fixture_copy(image)};
    st.ListSystemDevices = false;
    draw_drives(st);
    select_all_drives(st);
    start_scan(st);

    // Partition number of each drive, read back from its hint.
    std::map<char, int> partition_of;
    for (const DriveInfo& d : st.ScannedDrives) {
      auto at = d.Hint.find("partition ");
      ASSERT_NE(at, std::string::npos) << d.Hint;
      // "partition " is 10 characters long, and stoi stops at the first character after the
      // digits, so "partition 2, x" gives 2.
      partition_of[d.Letter] = std::stoi(d.Hint.substr(at + 10));
    }
    for (const DeletedOnPartition& t : disk_truth(image)) {
      const FileInfo* found = nullptr;
      // The name alone does not settle it: the file must also come from a drive on the right
      // partition.
      for (const FileInfo& f : st.Files)
        if (f.Name == t.name && partition_of[f.DriveLetter] == t.partition) found = &f;
      ASSERT_NE(found, nullptr) << t.name;
      EXPECT_EQ(found->Size, t.size);
      EXPECT_EQ(found->Status, 100) << t.name;
    }

    for (FileInfo& f : st.Files) f.Checked = 1;
    st.TargetFolder = test::temp_dir();
    // Without folders, files of all partitions land directly in the target, where the check below
    // looks them up by bare name; differing files in one image therefore need different names.
    st.KeepFolders = false;
    start_undelete(st);
    for (const DeletedOnPartition& t : disk_truth(image)) {
      std::vector<uint8_t> bytes = test::read_file(st.TargetFolder + "/" + t.name);
      EXPECT_EQ(test::sha256_hex(bytes), t.sha256) << t.name;
    }
  }
}

}  // namespace
}  // namespace vestrel
