#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

#include "exfat/exfat_unit.h"
#include "tests/exfat/exfat_test_volume.h"

namespace vestrel::test {
namespace {

std::vector<uint8_t> icat(const std::string& image, int64_t sector_offset, const std::string& inode) {
  const std::string out = run_command("icat -o " + std::to_string(sector_offset) + " '" + image + "' " + inode);
  return {out.begin(), out.end()};
}

TEST(ExfatRecover, EveryListedFileEqualsIcatAndTheTruth) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const FixtureDrive& d : kFixtureDrives) {
    SCOPED_TRACE(d.listing);
    ExfatRun run;
    const std::string image = run.mount(d);
    ASSERT_EQ(ScanExfatVolume(run.st), 1);
    std::map<std::string, std::string> listed_inode;
    for (const FlsFile& f : fls_deleted_files(d.listing)) listed_inode[f.path] = f.inode;
    std::map<std::string, TruthRow> truth;
    for (const TruthRow& row : read_truth(d.listing)) truth[row.Path.substr(1) + row.Name] = row;
    const std::string dir = temp_dir();
    int from_truth = 0;
    VolumeHold volume;  // one for all the files, as an undelete run keeps it
    for (FileInfo& f : run.st.Files) {
      SCOPED_TRACE(f.Name);
      const std::string target = native_path(dir, std::to_string(f.RecordNo));
      run.st.WorkTotal = f.Size;
      run.st.WorkDone = 0;
      ASSERT_EQ(RecoverExfatFile(run.st, volume, f, target), 1);
      EXPECT_EQ(run.host.Log.back(), " Undeleted successfully: " + target);
      const std::vector<uint8_t> bytes = read_file(target);
      EXPECT_EQ(int64_t(bytes.size()), f.Size);
      EXPECT_EQ(run.st.WorkDone, f.Size);
      ASSERT_TRUE(listed_inode.count(fls_style(f)));
      EXPECT_TRUE(bytes == icat(image, run.drive().Source.Offset / 512, listed_inode[fls_style(f)]));
      auto t = truth.find(fls_style(f));
      if (t != truth.end()) {
        EXPECT_EQ(sha256_hex(bytes), t->second.Sha256);
        ++from_truth;
      }
    }
    EXPECT_EQ(from_truth, std::count_if(truth.begin(), truth.end(), [](const auto& t) {
                return t.second.deleted() && t.second.Kind == "file" && t.second.Size > 0;
              }));
  }
}

// A volume of 512-byte clusters whose cluster c holds bytes of value c, with one deleted file in the root.
struct RecoverCase {
  const char* what;
  MemoryExfat::Set file;
  std::function<void(MemoryExfat&)> change;
  std::vector<uint32_t> clusters;  // whose bytes the copy holds, in order
  uint64_t zeros_from;             // where the copy holds zeros on
  int status;
  const char* problem;             // the end of the log line when the copy is short, else empty
};

TEST(ExfatRecover, LayoutsValidLengthAndTheVolumeEnd) {
  using Set = MemoryExfat::Set;
  const RecoverCase cases[] = {
      {"contiguous, bytes past the valid length are zeros", Set{u"valid.bin", 1500, 20, true, false, true, 700},
       [](MemoryExfat&) {}, {20, 21, 22}, 700, 100, ""},
      {"contiguous through a cluster in use now", Set{u"run.bin", 1500, 20}, [](MemoryExfat& m) { m.chain(21, 1); },
       {20, 21, 22}, 1500, 67, ""},
      {"the FAT still links it around clusters in use",
       Set{u"chain.bin", 1500, 20, true, false, false},
       [](MemoryExfat& m) {
         m.chain(20, 1);
         m.set_fat(20, 25);
         m.set_fat(25, 22);
         m.set_fat(22, 0xFFFFFFFF);
         m.set_in_use(20, false);
         m.chain(21, 1);
         m.chain(23, 2);
       },
       {20, 25, 22}, 1500, 100, ""},
      {"the chain is gone: the free clusters after the first", Set{u"gone.bin", 1500, 20, true, false, false},
       [](MemoryExfat& m) { m.chain(21, 1); }, {20, 22, 23}, 1500, 67, ""},
      {"running past the device's end", Set{u"end.bin", 1500, 64}, [](MemoryExfat&) {}, {64, 65}, 1500, 67,
       ": 1024 of 1500 bytes written. Cluster 66 lies outside the volume"},
  };
  for (const RecoverCase& k : cases) {
    SCOPED_TRACE(k.what);
    MemoryExfat image(64);
    for (uint32_t c = 4; c < 66; ++c) std::fill_n(image.cluster(c), 512, uint8_t(c));
    image.put_set({3}, 1, k.file);
    k.change(image);
    ExfatRun run;
    run.mount("memory", image.bytes);
    ASSERT_EQ(ScanExfatVolume(run.st), 1);
    ASSERT_EQ(run.st.Files.size(), 1u);
    EXPECT_EQ(run.st.Files[0].Status, k.status);
    const std::string target = temp_dir() + "/out.bin";
    EXPECT_EQ(RecoverExfatFile(run.st, SingleFileHold(), run.st.Files[0], target), *k.problem ? 0 : 1);
    std::vector<uint8_t> expected;
    for (uint32_t c : k.clusters) expected.insert(expected.end(), 512, uint8_t(c));
    expected.resize(std::min<size_t>(expected.size(), k.file.size));
    std::fill(expected.begin() + std::min<ptrdiff_t>(ptrdiff_t(k.zeros_from), ptrdiff_t(expected.size())),
              expected.end(), 0);
    // A file not written in full keeps its partial name.
    const std::string written = *k.problem ? target + ".part" : target;
    EXPECT_TRUE(read_file(written) == expected);
    EXPECT_EQ(run.host.Log.back(), *k.problem ? " Error: " + written + k.problem : " Undeleted successfully: " + target);
  }
}

TEST(ExfatRecover, StopChangedEntriesAndUncreatableTargets) {
  ExfatRun run;
  run.mount(fixture_copy("exfat"));
  ASSERT_EQ(ScanExfatVolume(run.st), 1);
  FileInfo* big = run.find("many-clusters.txt");
  ASSERT_NE(big, nullptr);
  const std::string dir = temp_dir();

  // An existing file is never replaced, a missing folder is reported.
  write_file(native_path(dir, "exists.txt"), {1, 2, 3});
  EXPECT_EQ(RecoverExfatFile(run.st, SingleFileHold(), *big, native_path(dir, "exists.txt")), 0);
  EXPECT_EQ(read_file(native_path(dir, "exists.txt")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(RecoverExfatFile(run.st, SingleFileHold(), *big, native_path(dir, "no such folder/x.txt")), 0);
  EXPECT_EQ(run.host.Log.back().rfind(" Error: Cannot create file \"" + native_path(dir, "no such folder/x.txt.part") + "\". ", 0), 0u);

  // A record whose entries no longer say what the scan saw is not copied from guesses.
  FileInfo changed = *big;
  changed.Size += 1;
  EXPECT_EQ(RecoverExfatFile(run.st, SingleFileHold(), changed, native_path(dir, "changed.txt")), 0);
  EXPECT_TRUE(read_file(native_path(dir, "changed.txt")).empty());
  EXPECT_EQ(run.host.Log.back(), " Error: " + native_path(dir, "changed.txt.part") + ": 0 of " + std::to_string(changed.Size) +
                                     " bytes written. Its folder entries changed since the scan; scan the drive again");

  // A live file splits the free clusters the copy takes: it takes them in two pieces.
  FileInfo* split = run.find("D fragmented.txt");
  ASSERT_NE(split, nullptr);
  run.host.OnPump = [&] { run.st.StopRequested = true; };
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the pump's throttle
  EXPECT_EQ(RecoverExfatFile(run.st, SingleFileHold(), *split, native_path(dir, "partial.txt")), 0);
  // What was written keeps its partial name.
  EXPECT_EQ(read_file(native_path(dir, "partial.txt.part")).size(), 8192u);  // the first piece
  EXPECT_FALSE(std::filesystem::exists(native_path(dir, "partial.txt")));
  EXPECT_EQ(run.host.Log.back(), " Process interrupted: " + native_path(dir, "partial.txt.part"));
}

}  // namespace
}  // namespace vestrel::test
