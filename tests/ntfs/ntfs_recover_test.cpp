#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "ntfs/ntfs_unit.h"
#include "tests/ntfs/ntfs_test_volume.h"

namespace vestrel::test {
namespace {

// Every deleted file comes back as icat reads it; the kinds that matter also match the original.
TEST(NtfsRecover, FilesComeBackAsIcatReadsThem) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const std::string& image : kNtfsImages) {
    SCOPED_TRACE(image);
    NtfsRun run(fixture_copy(image));
    ASSERT_EQ(run.scan(), 1);
    const std::string dir = temp_dir();
    std::set<std::string> intact;
    VolumeHold volume;  // one for all the files, as an undelete run keeps it
    for (const TruthRow& row : read_truth(image)) {
      if (!row.deleted() || row.Kind != "file") continue;
      FileInfo* f = run.find_record(std::stoll(row.Inode));
      ASSERT_NE(f, nullptr);
      const std::string target = dir + "/" + row.Inode;
      run.st.WorkTotal = f->Size;
      run.st.WorkDone = 0;
      ASSERT_EQ(RecoverNtfsFile(run.st, volume, *f, target), 1);
      EXPECT_TRUE(run.host.logged(" Undeleted successfully: " + target));
      const std::vector<uint8_t> bytes = read_file(target);
      EXPECT_EQ(bytes, icat(run.image, f->RecordNo)) << row.Name;
      EXPECT_EQ(static_cast<int64_t>(bytes.size()), f->Size) << row.Name;
      if (!row.has_flag("resident")) {
        EXPECT_EQ(run.st.WorkDone, f->Size) << row.Name;
      }
      if (sha256_hex(bytes) == row.Sha256) intact.insert(row.Name);
    }
    for (const char* name : {"tiny resident.txt", "one-byte.bin", "many-clusters.txt", "D fragmented.txt",
                             "sparse.bin", "level three – deep.txt"})
      EXPECT_TRUE(intact.count(name)) << name;
    if (image != "ntfs-64k") {
      EXPECT_TRUE(intact.count("gone compressed.txt"));
    }
  }
}

TEST(NtfsRecover, StopLeavesAPartialFile) {
  NtfsRun run(fixture_copy("ntfs"));
  ASSERT_EQ(run.scan(), 1);
  // Its data runs are split by a live file's: the copy takes them in two pieces.
  FileInfo* split = run.find("D fragmented.txt");
  ASSERT_NE(split, nullptr);
  run.host.OnPump = [&] { run.st.StopRequested = true; };
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the pump's throttle
  const std::string target = temp_dir() + "/partial.txt";
  EXPECT_EQ(RecoverNtfsFile(run.st, SingleFileHold(), *split, target), 0);  // not written in full
  EXPECT_EQ(read_file(target + ".part").size(), 8192u);  // the first piece, under the partial name
  EXPECT_TRUE(run.host.logged(" Process interrupted: " + target + ".part"));
}

TEST(NtfsRecover, ExistingTargetIsNotReplaced) {
  NtfsRun run(fixture_copy("ntfs"));
  ASSERT_EQ(run.scan(), 1);
  const std::string target = native_path(temp_dir(), "taken.txt");
  write_file(target, {'k', 'e', 'e', 'p'});
  EXPECT_EQ(RecoverNtfsFile(run.st, SingleFileHold(), *run.find("notes.txt"), target), 0);
  EXPECT_EQ(read_file(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  ASSERT_FALSE(run.host.Log.empty());
  EXPECT_EQ(run.host.Log.back(), " Error: Cannot create file \"" + target + "\". File exists");
}

// Windows has no file size limit (setrlimit): the write-error case runs on Linux only.
#ifndef _WIN32
// Files are at most this long while it is set; writing past it fails with "File too large".
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};
#endif

// A recovery that writes less than the file's size keeps what it wrote, says why, and is no success.
TEST(NtfsRecover, FileNotWrittenInFullIsAnError) {
  SKIP_WITHOUT_LINUX_TOOLS();
  constexpr int64_t kCluster = 4096;
  struct Case {
    const char* what;
    // Prepares the image (or the record) and gives the bytes that should be written.
    std::function<int64_t(NtfsRun&, FileInfo&)> prepare;
    std::string problem;
  };
#ifndef _WIN32
  std::unique_ptr<FileSizeLimit> limit;
#endif
  const std::vector<Case> cases = {
      {"image cut after the file's tenth cluster",
       [](NtfsRun& run, FileInfo& f) {
         const std::vector<int64_t> clusters = data_clusters(run.image, f.RecordNo);
         std::filesystem::resize_file(run.image, static_cast<uintmax_t>(clusters.at(10) * kCluster));
         return 10 * kCluster;
       },
       "Cluster {cut} lies past the end of the device, which holds only {device} bytes of the volume"},
#ifndef _WIN32
      {"write error",
       [&limit](NtfsRun&, FileInfo&) {
         limit = std::make_unique<FileSizeLimit>(2 * kCluster);
         return 2 * kCluster;
       },
       "Cannot write file \"{target}\". File too large"},
#endif
      {"record number past the table",
       [](NtfsRun&, FileInfo& f) {
         f.RecordNo = 1 << 30;
         return int64_t{0};
       },
       "Its file record 1073741824 cannot be read"},
      {"master file table gone",
       [](NtfsRun& run, FileInfo&) {
         std::fstream io(run.image, std::ios::binary | std::ios::in | std::ios::out);
         io.seekp(4 * kCluster);  // record 0, at the table's first cluster
         io.write("BAAD", 4);
         int64_t mirror = 0;  // and its copy in $MFTMirr, whose cluster the boot sector names
         io.seekg(56);
         io.read(reinterpret_cast<char*>(&mirror), 8);
         io.seekp(mirror * kCluster);
         io.write("BAAD", 4);
         return int64_t{0};
       },
       "The volume's master file table cannot be loaded"},
      {"volume gone",
       [](NtfsRun& run, FileInfo&) {
         std::filesystem::remove(run.image);
         return int64_t{0};
       },
       "The volume cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NtfsRun run(fixture_copy("ntfs"));
    ASSERT_EQ(run.scan(), 1);
    FileInfo f = *run.find("many-clusters.txt");
    const std::vector<int64_t> clusters = data_clusters(run.image, f.RecordNo);
    const int64_t expected = c.prepare(run, f);
    const std::string target = temp_dir() + "/many.txt";
    EXPECT_EQ(RecoverNtfsFile(run.st, SingleFileHold(), f, target), 0);
#ifndef _WIN32
    limit.reset();
#endif
    EXPECT_EQ(static_cast<int64_t>(read_file(target + ".part").size()), expected);
    std::string problem = c.problem;
    const auto fill = [&problem](const std::string& key, const std::string& value) {
      if (const size_t at = problem.find(key); at != std::string::npos) problem.replace(at, key.size(), value);
    };
    fill("{cut}", std::to_string(clusters.at(10)));
    fill("{device}", std::to_string(clusters.at(10) * kCluster));
    fill("{target}", target);
    EXPECT_TRUE(run.host.logged(" Error: " + target + ".part: " + std::to_string(expected) + " of 204800 bytes written. " +
                                problem))
        << (run.host.Log.empty() ? "" : run.host.Log.back());
    EXPECT_FALSE(run.host.logged(" Undeleted successfully: " + target));
  }
}

TEST(NtfsDump, RecordDumpIsTheRecordAsStored) {
  for (const std::string& image : kNtfsImages) {
    SCOPED_TRACE(image);
    NtfsRun run(fixture_copy(image));
    ASSERT_EQ(run.scan(), 1);
    const FileInfo* f = run.find("notes.txt");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> dump(kMftDumpBytes, 0);
    read_mft_record(run.st, *f, dump.data());
    EXPECT_EQ(dump, read_record(run.image, *f, kMftDumpBytes));
    EXPECT_EQ(std::string(dump.begin(), dump.begin() + 4), "FILE");
  }
}

}  // namespace
}  // namespace vestrel::test
