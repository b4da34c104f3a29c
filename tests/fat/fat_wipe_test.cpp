/*
 * Checks that wiping a deleted file overwrites its own directory entries and leaves everything
 * else as it was. Fixture copies are judged by fls and by a second scan, while volumes built in
 * memory are compared byte for byte. In both, a scan comes first, because the wipe works from a
 * scanned record that says where the entries lie. The in-memory tests then change the volume or
 * make its device fail between scan and wipe.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

#include "fat/fat_unit.h"
#include "fat/fat_wipe.h"
#include "tests/fat/fat_test_volume.h"

namespace vestrel::test {
namespace {

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string fls_style(const FileInfo& f) {
  std::string p = f.Path.substr(3) + f.Name;
  std::replace(p.begin(), p.end(), '\\', '/');
  return upper(p);
}

using RecordKey = std::tuple<std::string, std::string, int64_t, int, int64_t, int64_t, int32_t>;
// Leaves out RecordNo, which shifts for later files once one is gone. The exception is matched by
// its entry's position, as names can repeat.
std::vector<RecordKey> keys(const std::vector<FileInfo>& files, const FileInfo* except = nullptr) {
  std::vector<RecordKey> out;
  for (const FileInfo& f : files)
    if (!except || f.EntryCluster != except->EntryCluster || f.EntryOffset != except->EntryOffset)
      out.emplace_back(f.Path, f.Name, f.Size, f.Status, f.FirstCluster, f.EntryCluster, f.EntryOffset);
  return out;
}

// The records a wipe test takes: a long name, the root entry farthest from the root's start, a file in a deleted folder.
std::vector<std::string> wipe_targets(const std::vector<FileInfo>& files) {
  std::vector<std::string> names = {"A long file name with spaces.txt", "level one.txt"};
  const FileInfo* far = nullptr;
  for (const FileInfo& f : files)
    if (f.Path == "C:\\" && (!far || f.EntryOffset > far->EntryOffset)) far = &f;
  // The farthest root entry may already be the long name, and a second wipe of it would find no
  // record.
  if (far && std::find(names.begin(), names.end(), far->Name) == names.end()) names.push_back(far->Name);
  return names;
}

// The targets are wiped one after another on the same copy, so each round starts from the volume
// the last one left.
TEST(FatWipe, WipedFileLeavesEveryOtherEntryAsItWas) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const char* image : {"fat12", "fat16", "fat32", "fat16-64k", "fat12-4k-sector"}) {
    SCOPED_TRACE(image);
    const std::string path = fixture_copy(image);
    FatRun run;
    run.mount(path);
    ASSERT_EQ(ScanFatVolume(run.st), 1);
    for (const std::string& name : wipe_targets(run.st.Files)) {
      SCOPED_TRACE(name);
      const FileInfo* target = run.find(name);
      ASSERT_NE(target, nullptr);
      // A copy, because target points into Files, which is cleared below.
      const FileInfo wiped = *target;
      const auto fls_before = fls_listing(path);
      std::string wiped_inode;
      // A deleted entry's line has "* " before the inode, and its path follows the colon and tab.
      for (const auto& [inode, line] : fls_before)
        if (line.find("* ") != std::string::npos && upper(line.substr(line.find(":\t") + 2)) == fls_style(wiped))
          wiped_inode = inode;
      ASSERT_FALSE(wiped_inode.empty());

      FileInfo record = wiped;
      EXPECT_EQ(WipeFatFile(run.st, record), 1);
      EXPECT_TRUE(run.host.logged(" Wiped successfully: " + name));

      const auto fls_after = fls_listing(path);
      // A wiped entry still counts as a deleted one, so fls lists as many lines as before and they
      // can be compared by index.
      ASSERT_EQ(fls_after.size(), fls_before.size());
      for (size_t i = 0; i < fls_before.size(); ++i) {
        if (fls_before[i].first == wiped_inode) {
          EXPECT_EQ(fls_after[i].second.find(wiped.Name), std::string::npos) << fls_after[i].second;
        } else {
          EXPECT_EQ(fls_after[i].second, fls_before[i].second);
        }
      }
      std::vector<FileInfo> before = run.st.Files;
      // Emptied so that the list holds the second scan's records alone.
      run.st.Files.clear();
      ASSERT_EQ(ScanFatVolume(run.st), 1);
      EXPECT_EQ(run.find(name), nullptr);
      EXPECT_EQ(keys(run.st.Files), keys(before, &wiped));
    }
  }
}

// A folder of two clusters (3 then 4) whose last two entries of cluster 3 begin a long name that ends in cluster 4.
MemoryFat split_long_name_volume() {
  MemoryFat image(16, 5000);
  put_entry(image.root(), "DIR        ", 0x10, 3, 0);
  image.set_fat(3, 4);
  image.set_fat(4, 0xFFFF);
  put_entry(image.cluster(3), ".          ", 0x10, 3, 0);
  put_entry(image.cluster(3) + 32, "..         ", 0x10, 0, 0);
  // Fills slots 2 to 13, which puts the long-name entries in the cluster's last two, 14 and 15.
  // With size 0 these deleted files are not listed, so the scan finds one file.
  for (int i = 2; i < 14; ++i) put_entry(image.cluster(3) + 32 * i, "\xE5" "MPTY   BIN", 0x20, 0, 0);
  // Long-name parts are stored last part first, directly before the short entry: "e.txt", then
  // "long-file-nam".
  put_long_entry(image.cluster(3) + 14 * 32, u"e.txt");
  put_long_entry(image.cluster(3) + 15 * 32, u"long-file-nam");
  put_entry(image.cluster(4), "\xE5" "ONGFI~1TXT", 0x20, 50, 700);
  // A live neighbour right behind the set, which the wipe must not touch.
  put_entry(image.cluster(4) + 32, "KEEP    TXT", 0x20, 60, 10);
  return image;
}

struct SplitCase {
  const char* what;
  std::function<void(MemoryFat&)> change;  // made after the scan
  const char* log;
  // Empty means the wipe is refused and returns 0.
  std::vector<int64_t> wiped;   // entry offsets expected overwritten
};

TEST(FatWipe, LongNameAcrossClustersChangedFoldersAndPartialSets) {
  const MemoryFat layout = split_long_name_volume();
  // The clusters are neighbours, so c is also b + 32. When the chain is cut, c must stay as it was
  // although it is the next 32 bytes: the folder's table entries decide, not adjacency.
  const int64_t a = layout.cluster_offset(3) + 14 * 32, b = a + 32, c = layout.cluster_offset(4);
  const SplitCase cases[] = {
      {"whole set", [](MemoryFat&) {}, " Wiped successfully: long-file-name.txt", {a, b, c}},
      {"chain cut", [](MemoryFat& m) { m.set_fat(3, 0); },
       " Wiped in part, the long name runs past the end of its folder: long-file-name.txt", {a, b}},
      {"entry now live", [](MemoryFat& m) { m.cluster(4)[0] = 'L'; },
       " Wipe refused, the directory changed since the scan: long-file-name.txt", {}},
      {"other size", [](MemoryFat& m) { m.cluster(4)[28] = 1; },
       " Wipe refused, the directory changed since the scan: long-file-name.txt", {}},
  };
  for (const SplitCase& k : cases) {
    SCOPED_TRACE(k.what);
    // Built anew for each case, since copies of a MemoryFat share one buffer.
    MemoryFat image = split_long_name_volume();
    FatRun run;
    run.mount("memory", image.bytes);
    ASSERT_EQ(ScanFatVolume(run.st), 1);
    ASSERT_EQ(run.st.Files.size(), 1u);
    FileInfo record = run.st.Files[0];
    ASSERT_EQ(record.Name, "long-file-name.txt");
    // The record points at the first long-name entry of the set, not at the short entry in cluster
    // 4.
    EXPECT_EQ(record.EntryCluster, 3);
    EXPECT_EQ(record.EntryOffset, 14 * 32);
    // The change comes after the scan, so the record is out of date, and before the snapshot, so
    // expected differs from it only by the wiped entries.
    k.change(image);
    std::vector<uint8_t> expected = *image.bytes;
    for (int64_t at : k.wiped) WipeDirEntry(expected.data(), uint32_t(at));
    EXPECT_EQ(WipeFatFile(run.st, record), k.wiped.empty() ? 0 : 1);
    EXPECT_TRUE(run.host.logged(k.log));
    EXPECT_TRUE(*image.bytes == expected);
  }
}

// A memory volume with one unreadable sector range and, when asked, writes that fail.
class FaultyDevice : public MemoryDevice {
 public:
  FaultyDevice(std::shared_ptr<std::vector<uint8_t>> bytes, int64_t bad_from, int64_t bad_to, bool writes_fail)
      : MemoryDevice(std::move(bytes)), bad_from_(bad_from), bad_to_(bad_to), writes_fail_(writes_fail) {}
  int64_t read(void* dest, size_t count, int64_t offset) override {
    // Fails the whole read if any byte of it lies in the range, whose end is exclusive. With 0 and
    // 0 no read fails.
    if (offset < bad_to_ && offset + int64_t(count) > bad_from_) return -1;
    return MemoryDevice::read(dest, count, offset);
  }
  int64_t write(const void* data, size_t count, int64_t offset) override {
    return writes_fail_ ? -1 : MemoryDevice::write(data, count, offset);
  }

 private:
  int64_t bad_from_, bad_to_;
  bool writes_fail_;
};

TEST(FatWipe, FailedReadsAndWritesWipeNothingAndSayIt) {
  // A folder in cluster 100 (two sectors, far from the first window) whose deleted file sits in the second sector.
  MemoryFat image(16, 5000, 2);
  put_entry(image.root(), "DIR        ", 0x10, 100, 0);
  image.set_fat(100, 0xFFFF);
  put_entry(image.cluster(100), ".          ", 0x10, 100, 0);
  put_entry(image.cluster(100) + 32, "..         ", 0x10, 0, 0);
  // Live entries up to slot 19 push the deleted one to slot 20, byte 640 of the folder, which is
  // in its second sector. Its own sector thus stays readable when the first does not.
  for (int i = 2; i < 20; ++i) put_entry(image.cluster(100) + 32 * i, "KEEP    TXT", 0x20, 200, 10);
  put_entry(image.cluster(100) + 20 * 32, "\xE5" "ONE    TXT", 0x20, 300, 10);
  const int64_t first_sector = image.cluster_offset(100);
  const struct {
    const char* what;
    int64_t bad_from, bad_to;
    bool writes_fail;
    const char* log;
  } cases[] = {
      {"the folder's first sector is unreadable", first_sector, first_sector + 512, false,
       " Error: nothing was wiped, the folder could not be read: _ONE.TXT"},
      {"writes fail", 0, 0, true, " Error: the wipe could not be written to the volume: _ONE.TXT"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MemoryFat copy = image;
    // Copying the struct copies only the pointer, so each case needs its own buffer.
    copy.bytes = std::make_shared<std::vector<uint8_t>>(*image.bytes);
    FatRun run;
    run.mount("memory", copy.bytes);
    ASSERT_EQ(ScanFatVolume(run.st), 1);
    ASSERT_EQ(run.st.Files.size(), 1u);
    const std::vector<uint8_t> before = *copy.bytes;
    auto bytes = copy.bytes;
    // Replaced only after the scan, which must still read the folder to find the file.
    run.st.OpenDevice = [bytes, k](const VolumeSource&, Access, int&) {
      return std::make_unique<FaultyDevice>(bytes, k.bad_from, k.bad_to, k.writes_fail);
    };
    FileInfo record = run.st.Files[0];
    EXPECT_EQ(WipeFatFile(run.st, record), 0);
    EXPECT_TRUE(run.host.logged(k.log));
    EXPECT_FALSE(run.host.logged(" Wiped successfully: _ONE.TXT"));
    // Holds for the failed write too, as the device drops it before it reaches the buffer.
    EXPECT_TRUE(*copy.bytes == before);
  }
}

TEST(FatWipe, WipeDirEntryKeepsTheAttributeAndTimes) {
  uint8_t block[64];
  // Gives each byte its own value, so any byte moved or overwritten shows. Byte 11 of the second
  // entry, for example, holds 44.
  for (int i = 0; i < 64; ++i) block[i] = uint8_t(i + 1);
  const uint8_t* e = WipeDirEntry(block, 32);
  EXPECT_EQ(e, block + 32);
  EXPECT_EQ(e[0], 0xE5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 1), 10), "ZZZZZZZZZZ");
  // The two halves of the first cluster (20 and 26) and the size (28) are zeroed.
  for (int i : {20, 21, 26, 27, 28, 29, 30, 31}) EXPECT_EQ(e[i], 0) << i;
  for (int i : {11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25}) EXPECT_EQ(e[i], 32 + i + 1) << i;
  // The entry before the wiped one is untouched.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], i + 1);
}

}  // namespace
}  // namespace vestrel::test
