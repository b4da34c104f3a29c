/*
 * Checks how FatVolume picks the FAT entry width, decodes entries, steps through clusters and
 * grades a deleted file, without running a scan. Tests lay out a small volume in memory and set
 * the FAT entries they need; OpenVolume then mounts and opens it. ProbeBuffer has to be set before
 * the entries are read through it.
 */
#include <gtest/gtest.h>

#include "fat/fat_geometry.h"
#include "tests/fat/fat_test_volume.h"

namespace vestrel::test {
namespace {

struct OpenVolume {
  FatRun run;
  std::unique_ptr<FatVolume> vol;
  // A total_bytes of 0 or more replaces the mounted size before Open, so that a 1000-cluster image
  // can pass for a larger volume.
  explicit OpenVolume(MemoryFat& image, int64_t total_bytes = -1) {
    run.mount("memory", image.bytes);
    if (total_bytes >= 0) run.drive().TotalBytes = total_bytes;
    vol = std::make_unique<FatVolume>(run.st, run.drive());
    EXPECT_TRUE(vol->Open());
    vol->ProbeBuffer = run.st.open_buffer(run.drive(), 2);
  }
};

TEST(FatGeometry, Fat12OddAndEvenEntriesShareBytes) {
  MemoryFat image(12, 1000);
  // Clusters 2 and 3 lie in bytes 3 to 5 as 23 C1 AB: the middle byte holds the top digit of 0x123
  // and the bottom digit of 0xABC.
  const uint32_t values[][2] = {{2, 0x123}, {3, 0xABC}, {600, 0xFF8}, {601, 0x456}, {998, 0x001}, {999, 0xFFF}};
  for (auto& v : values) image.set_fat(v[0], v[1]);
  OpenVolume o(image);
  ASSERT_EQ(o.vol->FatEntryWidth(), 12);
  for (auto& v : values) EXPECT_EQ(o.vol->ReadFatEntry(*o.vol->ProbeBuffer, v[0]), v[1]) << "cluster " << v[0];
  EXPECT_TRUE(o.vol->IsChainEnd(0xFF8));
  EXPECT_FALSE(o.vol->IsChainEnd(0xFF7));
}

TEST(FatGeometry, EntryWidthChangesBetween4086And4087Clusters) {
  MemoryFat image(12, 1000);
  image.set_fat(3, 0xABC);
  image.set_fat(4, 0x0DE);  // a 16-bit reading of cluster 3 takes bytes 6 and 7, where cluster 4 lies
  OpenVolume narrow(image, 4086 * 512);
  EXPECT_EQ(narrow.vol->FatEntryWidth(), 12);
  EXPECT_EQ(narrow.vol->ReadFatEntry(*narrow.vol->ProbeBuffer, 3), 0xABCu);
  OpenVolume wide(image, 4087 * 512);
  EXPECT_EQ(wide.vol->FatEntryWidth(), 16);
  EXPECT_EQ(wide.vol->ReadFatEntry(*wide.vol->ProbeBuffer, 3), 0x00DEu);
}

TEST(FatGeometry, Fat32EntriesDropTheirTopBits) {
  MemoryFat image(32, 70000);
  image.set_fat(5, 0xF0000007);
  OpenVolume o(image);
  ASSERT_EQ(o.vol->FatEntryWidth(), 32);
  EXPECT_EQ(o.vol->ReadFatEntry(*o.vol->ProbeBuffer, 5), 7u);
}

TEST(FatGeometry, FreeLinkEndsOnlyDeletedDirectories) {
  for (int width : {16, 32}) {
    MemoryFat image(width, width == 32 ? 70000 : 5000);
    OpenVolume o(image);
    EXPECT_EQ(o.vol->NextCluster(10, false), 0u);
    // Deletion clears a folder's chain, so its link of 0 is turned into an end mark and the walk
    // does not go on to cluster 0.
    EXPECT_EQ(o.vol->NextCluster(10, true), width == 32 ? 0x0FFFFFF8u : 0xFFF8u);
    EXPECT_TRUE(o.vol->IsChainEnd(o.vol->NextCluster(10, true)));
  }
}

TEST(FatGeometry, NextFreeClusterStopsAtTheLimit) {
  MemoryFat image(16, 5000);
  for (uint32_t c = 11; c < 20; ++c) image.set_fat(c, c + 1);
  OpenVolume o(image);
  // The search starts after the given cluster and excludes the limit: 11 to 19 are in use, so a
  // limit of 20 gives 0 for none.
  EXPECT_EQ(o.vol->NextFreeCluster(10, 20), 0u);
  EXPECT_EQ(o.vol->NextFreeCluster(10, 21), 20u);
  EXPECT_EQ(o.vol->NextFreeCluster(20, 4000), 21u);
}

TEST(FatGeometry, EntriesPastTheVolumeReadAsInUse) {
  MemoryFat image(16, 5000);
  OpenVolume o(image);
  EXPECT_EQ(o.vol->LastCluster(), 5001u);
  EXPECT_EQ(o.vol->ReadFatEntry(*o.vol->ProbeBuffer, 5001), 0u);
  EXPECT_EQ(o.vol->ReadFatEntry(*o.vol->ProbeBuffer, 5002), 0xFFFFu);
  EXPECT_EQ(o.vol->ReadFatEntry(*o.vol->ProbeBuffer, 0xFFFFFFFFull), 0xFFFFu);
  EXPECT_TRUE(o.run.host.Log.empty());
}

TEST(FatRecoveryQuality, GradesTheFreeRunFromTheFirstCluster) {
  struct Case {
    int64_t size;
    uint32_t free_clusters;  // consecutive free clusters from the first; the one after is in use
    int grade;
  } cases[] = {{1000, 0, 0},   {1000, 1, 100}, {4096, 1, 50},  {10000, 2, 67}, {10000, 1, 33},
               {10000, 5, 100}, {32768, 1, 11}, {28672, 1, 12}, {28672, 3, 38}};
  // The grade is the free run as a percentage of size / 4096 + 1 clusters, at most 100: 10000
  // bytes count as 3, so 2 free give 67; 32768 count as 9, so 1 free gives 11. Halves round to
  // even: 1 of 8 is 12, 3 of 8 is 38.
  for (const Case& c : cases) {
    MemoryFat image(12, 1000, 8);
    image.set_fat(100 + c.free_clusters, 0xFFF);
    OpenVolume o(image);
    EXPECT_EQ(o.vol->CheckRecoveryQuality(100, c.size), c.grade) << c.size << " with " << c.free_clusters;
  }
  MemoryFat image(12, 1000, 8);
  OpenVolume o(image);
  EXPECT_EQ(o.vol->CheckRecoveryQuality(0, 100000), 0);
}

TEST(FatRecoveryQuality, ZeroSectorSizeIsReportedNotDivided) {
  MemoryFat image(12, 1000);
  OpenVolume o(image);
  // Cleared after Open has succeeded, so that the zero meets the check inside
  // CheckRecoveryQuality.
  o.vol->BootSector[11] = o.vol->BootSector[12] = 0;
  EXPECT_EQ(o.vol->CheckRecoveryQuality(5, 1000), 0);
  EXPECT_TRUE(o.run.host.logged("Division by Zero - CheckRecoveryQuality - 1"));
}

}  // namespace
}  // namespace vestrel::test
