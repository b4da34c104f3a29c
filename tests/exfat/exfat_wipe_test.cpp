/*
 * Checks that wiping a deleted file changes its folder entries and nothing else, and that a wipe
 * is refused once the folder no longer matches the scan. On fixture images, fls and a fresh scan
 * must both lose exactly the wiped file. On in-memory volumes the whole buffer is compared with a
 * copy on which WipeExfatEntry was applied to the expected entries alone. Each case follows the
 * same order: scan, change the volume if the case asks for it, take the expected bytes, then wipe.
 */
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "exfat/exfat_unit.h"
#include "exfat/exfat_wipe.h"
#include "tests/exfat/exfat_test_volume.h"

namespace vestrel::test {
namespace {

using RecordKey = std::tuple<std::string, std::string, int64_t, int, int64_t, int64_t, int32_t, double, double>;
// The exception is matched by the position of its entries, since names may repeat. RecordNo is
// left out of the key because it counts the listed files and shifts when one disappears.
std::vector<RecordKey> keys(const std::vector<FileInfo>& files, const FileInfo* except = nullptr) {
  std::vector<RecordKey> out;
  for (const FileInfo& f : files)
    if (!except || f.EntryCluster != except->EntryCluster || f.EntryOffset != except->EntryOffset)
      out.emplace_back(f.Path, f.Name, f.Size, f.Status, f.FirstCluster, f.EntryCluster, f.EntryOffset, f.Created,
                       f.Modified);
  return out;
}

TEST(ExfatWipe, EachWipedFileIsGoneForUsAndFlsAndNothingElseChanges) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const FixtureDrive& d : kFixtureDrives) {
    SCOPED_TRACE(d.listing);
    ExfatRun run;
    const std::string image = run.mount(d);
    ASSERT_EQ(ScanExfatVolume(run.st), 1);
    const int64_t offset = run.drive().Source.Offset / 512;
    // The first and the last found, one in a deleted folder, one whose chain is gone.
    std::vector<FileInfo> targets;
    // Copies, not pointers: the list is cleared and scanned anew after each wipe.
    for (const FileInfo& f : run.st.Files)
      if (&f == &run.st.Files.front() || &f == &run.st.Files.back() || f.Name == "in turns one.txt" ||
          f.Name == "level three \xE2\x80\x93 deep.txt")
        targets.push_back(f);
    for (const FileInfo& wiped : targets) {
      SCOPED_TRACE(wiped.Name);
      // Taken anew for each target, as the wipes before it have already shortened the listing.
      const auto fls_before = fls_listing(image, offset);
      FileInfo record = wiped;
      EXPECT_EQ(WipeExfatFile(run.st, record), 1);
      EXPECT_EQ(run.host.Log.back(), " Wiped successfully: " + wiped.Name);

      // fls no longer lists the set; every other line stays as it was.
      std::vector<std::pair<std::string, std::string>> expected;
      for (const auto& entry : fls_before)
        if (entry.second.find(":\t" + fls_style(wiped)) == std::string::npos) expected.push_back(entry);
      // Exactly one line may match the path; otherwise the filter would hide a change to another
      // entry.
      EXPECT_EQ(expected.size() + 1, fls_before.size());
      EXPECT_EQ(fls_listing(image, offset), expected);

      std::vector<FileInfo> before = run.st.Files;
      // The list is emptied first so that the new scan alone decides what is in it.
      run.st.Files.clear();
      ASSERT_EQ(ScanExfatVolume(run.st), 1);
      EXPECT_EQ(run.find(wiped.Name), nullptr);
      EXPECT_EQ(keys(run.st.Files), keys(before, &wiped));
    }
  }
}

// A folder in two clusters, a set of four entries beginning in the last two entries of the first.
struct SplitCase {
  const char* what;
  bool contiguous_folder;  // the folder's second cluster follows its first; else the FAT links cluster 9
  std::function<void(MemoryExfat&)> change;  // made after the scan
  const char* log;
};

TEST(ExfatWipe, SetsAcrossClustersAndChangedFolders) {
  using Set = MemoryExfat::Set;
  // The changes hit a different entry of the set each time: the in-use bit of the first, the size
  // in the second, and a character in the last name entry, which lies in the folder's second
  // cluster.
  const SplitCase cases[] = {
      {"chained folder", false, [](MemoryExfat&) {}, " Wiped successfully: split across clusters.txt"},
      {"contiguous folder", true, [](MemoryExfat&) {}, " Wiped successfully: split across clusters.txt"},
      {"entry live now", false, [](MemoryExfat& m) { m.cluster(20)[14 * 32] |= 0x80; },
       " Wipe refused, the directory changed since the scan: split across clusters.txt"},
      {"other size", false, [](MemoryExfat& m) { m.cluster(20)[15 * 32 + 24] ^= 1; },
       " Wipe refused, the directory changed since the scan: split across clusters.txt"},
      {"name changed in the second cluster", true, [](MemoryExfat& m) { m.cluster(21)[32 + 2] ^= 1; },
       " Wipe refused, the directory changed since the scan: split across clusters.txt"},
  };
  for (const SplitCase& k : cases) {
    SCOPED_TRACE(k.what);
    MemoryExfat image(64);
    const uint32_t second = k.contiguous_folder ? 21 : 9;
    image.put_set({3}, 1, Set{u"folder", 1024, 20, false, true, k.contiguous_folder});
    image.chain(20, 1);
    if (k.contiguous_folder) {
      // Cluster 21 is marked in the bitmap only. The FAT still ends the chain at 20, so the second
      // half of the set can be reached only by heeding the folder's contiguous flag.
      image.set_in_use(21);
    } else {
      image.chain(9, 1);
      // Must follow both chain calls, because chain(20, 1) wrote an end mark for cluster 20.
      image.set_fat(20, 9);
    }
    // Unused entries with a nonzero type: zeros here would end the folder before entry 14.
    for (uint32_t i = 0; i < 14; ++i) image.cluster(20)[32 * i] = 0x41;
    image.put_set({20, second}, 14, Set{u"split across clusters.txt", 700, 40});
    ExfatRun run;
    run.mount("memory", image.bytes);
    ASSERT_EQ(ScanExfatVolume(run.st), 1);
    ASSERT_EQ(run.st.Files.size(), 1u);
    FileInfo record = run.st.Files[0];
    k.change(image);
    // Copied after the change, so a refused wipe must leave the changed volume exactly as it
    // stands.
    std::vector<uint8_t> expected = *image.bytes;
    const bool wiped = std::string(k.log).find("successfully") != std::string::npos;
    // The name has 25 characters and needs two name entries, so the set has four: entries 14 and
    // 15 of cluster 20, then 0 and 1 of the second cluster.
    if (wiped)
      for (int64_t at : {image.cluster_offset(20) + 14 * 32, image.cluster_offset(20) + 15 * 32,
                         image.cluster_offset(second), image.cluster_offset(second) + 32})
        WipeExfatEntry(expected.data() + at);
    EXPECT_EQ(WipeExfatFile(run.st, record), wiped ? 1 : 0);
    EXPECT_EQ(run.host.Log.back(), k.log);
    EXPECT_TRUE(*image.bytes == expected);
  }
}

TEST(ExfatWipe, LiveEntriesOfADeletedFolderOnlyWhileTheirClusterIsFree) {
  using Set = MemoryExfat::Set;
  for (bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "folder cluster taken after the scan" : "folder cluster free");
    MemoryExfat image(64);
    // The folder's cluster 10 stays free in the bitmap, as put_set doesn't mark it. That is what
    // lets the scan list an entry still flagged as in use.
    image.put_set({3}, 1, Set{u"gone", 512, 10, true, true});
    image.put_set({10}, 0, Set{u"marked live.txt", 700, 30, false});
    ExfatRun run;
    run.mount("memory", image.bytes);
    ASSERT_EQ(ScanExfatVolume(run.st), 1);
    ASSERT_EQ(run.st.Files.size(), 1u);
    // Once the cluster is taken, its live entries may belong to another folder, so the wipe must
    // refuse and write nothing.
    if (taken) image.set_in_use(10);
    std::vector<uint8_t> expected = *image.bytes;
    // Fifteen characters fit in one name entry, which makes a set of three.
    if (!taken)
      for (int k = 0; k < 3; ++k) WipeExfatEntry(expected.data() + image.cluster_offset(10) + 32 * k);
    FileInfo record = run.st.Files[0];
    EXPECT_EQ(WipeExfatFile(run.st, record), taken ? 0 : 1);
    EXPECT_TRUE(*image.bytes == expected);
  }
}

}  // namespace
}  // namespace vestrel::test
