#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "fat/fat_unit.h"
#include "tests/fat/fat_test_volume.h"

namespace vestrel::test {
namespace {

// The truth row of a record, matched by size and by name where the record carries the long name.
const TruthRow* truth_of(const std::vector<TruthRow>& truth, const FileInfo& f) {
  for (const TruthRow& row : truth)
    if (row.deleted() && row.Kind == "file" && row.Name == f.Name && row.Size == f.Size) return &row;
  return nullptr;
}

TEST(FatRecover, ContiguousFilesComeBackByteForByte) {
  // fat12-edges ends in a deleted file whose last cluster is the volume's highest.
  const struct {
    const char* image;
    int files;
  } images[] = {{"fat12", 9}, {"fat16", 9}, {"fat32", 9}, {"fat16-64k", 9}, {"fat12-edges", 6},
                     {"fat12-4k-sector", 9}};
  for (const auto [image, files] : images) {
    SCOPED_TRACE(image);
    FatRun run;
    run.mount(fixture_copy(image));
    ASSERT_EQ(ScanFatVolume(run.st), 1);
    const std::vector<TruthRow> truth = read_truth(image);
    const std::string dir = temp_dir();
    int compared = 0;
    VolumeHold volume;  // one for all the files, as an undelete run keeps it
    for (FileInfo& f : run.st.Files) {
      const TruthRow* row = truth_of(truth, f);
      if (!row) continue;
      const std::string target = native_path(dir, std::to_string(f.RecordNo));
      run.st.WorkTotal = f.Size;
      run.st.WorkDone = 0;
      ASSERT_EQ(RecoverFatFile(run.st, volume, f, target), 1);
      EXPECT_TRUE(run.host.logged(" Undeleted successfully: " + target));
      const std::vector<uint8_t> bytes = read_file(target);
      EXPECT_EQ(int64_t(bytes.size()), f.Size) << f.Name;
      EXPECT_EQ(run.st.WorkDone, f.Size);
      // The fragmented file's gap is a live file, which the copy skips as in use.
      EXPECT_EQ(sha256_hex(bytes), row->Sha256) << f.Name;
      ++compared;
    }
    EXPECT_GE(compared, files);
  }
}

TEST(FatRecover, StopLeavesAPartialFile) {
  FatRun run;
  run.mount(fixture_copy("fat16"));
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  // A live file splits its clusters: the copy takes them in two pieces.
  FileInfo* split = nullptr;
  for (FileInfo& f : run.st.Files)
    if (f.Name == "D fragmented.txt") split = &f;
  ASSERT_NE(split, nullptr);
  run.host.OnPump = [&] { run.st.StopRequested = true; };
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the pump's throttle
  const std::string target = temp_dir() + "/partial.txt";
  EXPECT_EQ(RecoverFatFile(run.st, SingleFileHold(), *split, target), 0);  // not written in full
  EXPECT_EQ(read_file(target + ".part").size(), 8192u);  // the first piece, under the partial name
  EXPECT_TRUE(run.host.logged(" Process interrupted: " + target + ".part"));
}

TEST(FatRecover, UncreatableTargetIsReportedAndNothingIsRead) {
  FatRun run;
  run.mount(fixture_copy("fat16"));
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  ASSERT_FALSE(run.st.Files.empty());
  const std::string dir = temp_dir();
  const std::string missing = native_path(dir, "no such folder/x.txt");
  const size_t log_lines = run.host.Log.size();
  EXPECT_EQ(RecoverFatFile(run.st, SingleFileHold(), run.st.Files[0], missing), 0);
  ASSERT_EQ(run.host.Log.size(), log_lines + 1);
  EXPECT_EQ(run.host.Log.back().rfind(" Error: Cannot create file \"" + missing + ".part\". ", 0), 0u) << run.host.Log.back();
  // An existing file is never replaced.
  write_file(native_path(dir, "exists.txt"), {1, 2, 3});
  EXPECT_EQ(RecoverFatFile(run.st, SingleFileHold(), run.st.Files[0], native_path(dir, "exists.txt")), 0);
  EXPECT_EQ(read_file(native_path(dir, "exists.txt")), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(FatRecover, TakesTheNextFreeClustersAndStopsAtTheVolumeEnd) {
  MemoryFat image(16, 5000);
  // A deleted file of three clusters from cluster 10, with cluster 11 taken by a live file.
  put_entry(image.root(), "\xE5" "ATA    BIN", 0x20, 10, 1536);
  put_entry(image.root() + 32, "LIVE    BIN", 0x20, 11, 512);
  image.set_fat(11, 0xFFFF);
  for (uint32_t c : {10u, 11u, 12u, 13u}) std::fill_n(image.cluster(c), 512, uint8_t('a' + c - 10));
  // And one that starts at the last cluster.
  put_entry(image.root() + 64, "\xE5" "AST    BIN", 0x20, 5001, 2048);
  FatRun run;
  run.mount("memory", image.bytes);
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  ASSERT_EQ(run.st.Files.size(), 2u);
  const std::string dir = temp_dir();
  ASSERT_EQ(RecoverFatFile(run.st, SingleFileHold(), run.st.Files[0], native_path(dir, "data.bin")), 1);
  std::vector<uint8_t> expected(512, 'a');
  expected.insert(expected.end(), 512, 'c');
  expected.insert(expected.end(), 512, 'd');
  EXPECT_EQ(read_file(native_path(dir, "data.bin")), expected);
  ASSERT_EQ(RecoverFatFile(run.st, SingleFileHold(), run.st.Files[1], native_path(dir, "last.bin")), 0);
  EXPECT_EQ(read_file(native_path(dir, "last.bin.part")).size(), 512u);
  EXPECT_EQ(run.host.Log.back(), " Error: " + native_path(dir, "last.bin.part") + ": 512 of 2048 bytes written. The volume ends before the file does.");
}

// A file that cannot be written in full keeps what was written under its partial name and is reported as
// an error, never as undeleted.
TEST(FatRecover, IncompleteFilesAreErrors) {
  struct Case {
    const char* what;
    std::function<void(FileInfo&, const std::string& image)> arrange;
    int64_t kept;
    const char* problem;
  };
  const Case cases[] = {
      {"image cut short", [](FileInfo&, const std::string& image) {
         std::filesystem::resize_file(image, std::filesystem::file_size(image) - 512); },
       1024, "The device ends before the volume does: the image is cut short."},
      {"first cluster past the data area", [](FileInfo& f, const std::string&) { f.FirstCluster = 708; },
       0, "Its first cluster 708 lies outside the data area."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string image = fixture_copy("fat12-edges");
    FatRun run;
    run.mount(image);
    ASSERT_EQ(ScanFatVolume(run.st), 1);
    const FileInfo* found = run.find("at the end.bin");
    ASSERT_NE(found, nullptr);
    FileInfo record = *found;
    k.arrange(record, image);
    const std::string target = temp_dir() + "/at the end.bin";
    EXPECT_EQ(RecoverFatFile(run.st, SingleFileHold(), record, target), 0);
    EXPECT_EQ(int64_t(read_file(target + ".part").size()), k.kept);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(run.host.Log.back(), " Error: " + target + ".part: " + std::to_string(k.kept) + " of 1436 bytes written. " +
                                       k.problem);
    EXPECT_FALSE(run.host.logged(" Undeleted successfully: " + target));
  }
}

// Counts the bytes that the readers take from an image.
class CountingDevice : public Device {
 public:
  CountingDevice(std::unique_ptr<Device> inner, int64_t& bytes_read) : inner_(std::move(inner)), read_(bytes_read) {}
  int64_t read(void* dest, size_t count, int64_t offset) override {
    const int64_t n = inner_->read(dest, count, offset);
    if (n > 0) read_ += n;
    return n;
  }
  int64_t write(const void* data, size_t count, int64_t offset) override { return inner_->write(data, count, offset); }
  int64_t size() const override { return inner_->size(); }

 private:
  std::unique_ptr<Device> inner_;
  int64_t& read_;
};

// The write error comes from a file size limit (setrlimit), which Windows does not have.
#ifndef _WIN32
TEST(FatRecover, WriteErrorEndsTheCopy) {
  FatRun run;
  run.mount(fixture_copy("fat16"));
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  // A live file splits its clusters: the copy takes them in two pieces.
  const FileInfo* split = run.find("D fragmented.txt");
  ASSERT_NE(split, nullptr);
  FileInfo record = *split;
  int64_t bytes_read = 0;
  run.st.OpenDevice = [&bytes_read](const VolumeSource& source, Access access, int& error) -> std::unique_ptr<Device> {
    auto device = open_file_device(source, access, error);
    if (!device) return nullptr;
    return std::make_unique<CountingDevice>(std::move(device), bytes_read);
  };
  const std::string target = temp_dir() + "/fragmented.txt";
  // The output file may not grow past 1000 bytes: the first cluster's write fails part way.
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit small{1000, RLIM_INFINITY}, none{RLIM_INFINITY, RLIM_INFINITY};
  ::setrlimit(RLIMIT_FSIZE, &small);
  const int result = RecoverFatFile(run.st, SingleFileHold(), record, target);
  ::setrlimit(RLIMIT_FSIZE, &none);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(target + ".part").size(), 1000u);
  EXPECT_EQ(run.host.Log.back(),
            " Error: " + target + ".part: 1000 of 14336 bytes written. The file could not be written: File too large");
  // The boot sector's window (32 KiB), a window of the FAT and the first piece (8 KiB); not the second piece
  // (6 KiB), nor the free clusters up to the end of the 8 MiB volume.
  EXPECT_LT(bytes_read, 48 * 1024);
}
#endif

}  // namespace
}  // namespace vestrel::test
