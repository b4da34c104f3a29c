#include <gtest/gtest.h>

#include <filesystem>

#include "engine/commands.h"
#include "actions/undelete.h"
#include "tests/hardening/guarded_source.h"

namespace vestrel::test {
namespace {

// The 32-byte directory entry of a deleted FAT file, found by its first cluster and size.
int64_t find_deleted_entry(const std::vector<uint8_t>& image, const FileInfo& f) {
  for (size_t at = 0; at + 32 <= image.size(); at += 32) {
    const uint8_t* e = image.data() + at;
    const uint32_t first = e[26] | e[27] << 8 | (e[20] | e[21] << 8) << 16;
    const uint32_t size = e[28] | e[29] << 8 | e[30] << 16 | uint32_t{e[31]} << 24;
    if (e[0] == 0xE5 && (e[11] & 0x18) == 0 && first == f.FirstCluster && size == f.Size) return int64_t(at);
  }
  return -1;
}

// A boot sector patched after the drive table was made: the scan ends without a file, the box and the
// log name the field, and the image is never written.
TEST(FatHostileVolumes, ZeroSectorsPerClusterAfterListing) {
  const std::string image = fixture_copy("fat16");
  GuardedSession s({image});
  patch_image(image, 13, {0});
  s.scan();
  EXPECT_TRUE(s.st.Files.empty());
  EXPECT_TRUE(s.host.logged(" Sector Per Cluster - Zero"));
  EXPECT_EQ(s.use->Writes, 0);
}

// A FAT32 root cluster outside the data area (0 and 1 name no cluster at all): the scan ends without
// a file. With 0 the 64-bit field at byte 40, which the sector reader takes as the volume's cluster
// count, is 0 too, so nothing can be read and the log says why.
TEST(FatHostileVolumes, Fat32RootClusterZeroOrOne) {
  struct Case {
    uint32_t root;
    std::vector<std::string> log;
  };
  const std::string image = fixture_copy("fat32");
  const std::vector<Case> cases = {
      {0,
       {" Scan C:\\ ...", " Bytes Per Sector - Zero",
        " ERROR: Drive Error: C:\\ (" + image + "): its FAT32 structures cannot be read"}},
      {1, {" Scan C:\\ ...", " End scan C:\\"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    patch_image(image, 44, le_bytes(c.root, 4));
    GuardedSession s({image});
    ASSERT_EQ(s.st.Drives.at(0).FileSystem, "FAT32");
    s.scan();
    EXPECT_TRUE(s.st.Files.empty());
    ASSERT_GE(s.host.Log.size(), c.log.size());
    EXPECT_EQ(std::vector<std::string>(s.host.Log.begin(), s.host.Log.begin() + c.log.size()), c.log);
  }
}

// A deleted entry claiming nearly 4 GiB on an 8 MiB volume is no file; one claiming the whole volume
// is listed with its size, and its recovery takes no more than the volume holds, inside the target folder.
TEST(FatHostileVolumes, SizeNearFourGiB) {
  const std::string image = fixture_copy("fat16");
  int64_t entry = -1;
  {
    GuardedSession probe({image});
    probe.scan();
    const FileInfo* f = probe.find("many-clusters.txt");
    ASSERT_NE(f, nullptr);
    entry = find_deleted_entry(read_file(image), *f);
  }
  ASSERT_GE(entry, 0);
  // A size beyond the volume's marks no file entry; the largest one listed is the volume's data area.
  const uint32_t volume_bytes = uint32_t(GuardedSession({image}).st.Drives.at(0).TotalBytes);
  for (uint32_t size : {0xFFFFFFFFu, 0xFFFFFE00u, volume_bytes}) {
    SCOPED_TRACE(size);
    patch_image(image, entry + 28, le_bytes(size, 4));
    GuardedSession s({image});
    s.scan();
    FileInfo* f = s.find("many-clusters.txt");
    if (size > volume_bytes) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Size, int64_t{size});
    const std::string outer = s.undelete_all();
    const auto written = files_below(outer);
    ASSERT_FALSE(written.empty());
    for (const std::string& rel : written) EXPECT_TRUE(rel.starts_with("target/")) << rel;
    const auto bytes = std::filesystem::file_size(outer + "/target/many-clusters.txt.part");  // not complete
    EXPECT_GE(bytes, 204800u);
    EXPECT_LE(bytes, read_file(image).size());
  }
}

// A deleted file on a volume with no free cluster after its first one: the recovery goes on cluster
// by cluster to the volume's end in one pass over the volume, not one pass over the table for every
// cluster it takes.
TEST(FatHostileVolumes, FullVolumeAfterTheFileIsReadInOnePass) {
  const std::string image = fixture_copy("fat16");
  int64_t entry = -1;
  uint32_t first = 0;
  {
    GuardedSession probe({image});
    probe.scan();
    const FileInfo* f = probe.find("many-clusters.txt");
    ASSERT_NE(f, nullptr);
    entry = find_deleted_entry(read_file(image), *f);
    first = uint32_t(f->FirstCluster);
  }
  ASSERT_GE(entry, 0);
  // As large as the volume's data area, the largest size the scan lists.
  patch_image(image, entry + 28, le_bytes(uint64_t(GuardedSession({image}).st.Drives.at(0).TotalBytes), 4));
  const std::vector<uint8_t> boot = read_file(image);
  const int64_t fat = int64_t(boot[14] | boot[15] << 8) * 512;
  const uint32_t last_cluster = 8144;
  for (uint32_t c = first + 1; c <= last_cluster; ++c) patch_image(image, fat + 2 * c, {0xFF, 0xFF});

  GuardedSession s({image});
  s.scan();
  FileInfo* f = s.find("many-clusters.txt");
  ASSERT_NE(f, nullptr);
  const std::string outer = temp_dir();
  s.st.TargetFolder = outer;
  f->Checked = 1;
  s.use->BytesRead = 0;
  start_undelete(s.st);
  const auto bytes = std::filesystem::file_size(outer + "/many-clusters.txt.part");  // not complete
  EXPECT_GE(bytes, (last_cluster - first - 1) * 1024u);
  EXPECT_LE(s.use->BytesRead, int64_t(bytes) + int64_t{1024} * 1024);
}

}  // namespace
}  // namespace vestrel::test
