// The command-line tool on an image served through FUSE whose chosen reads fail with EIO from the
// kernel, so that the failures come through the real device binding.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/disks/bad_ranges.h"
#include "tests/engine/engine_session.h"

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

// The image at MOUNT/disk.img while it lives; unmounted (also when a test fails) when it goes.
class FailingImageMount {
 public:
  FailingImageMount(const std::string& image, const std::vector<ByteRange>& bad) : folder_(temp_dir()) {
    std::string command = "/usr/bin/python3 " + std::string(VESTREL_FIXTURES_DIR) +
                          "/../disks/failing_image_fuse.py '" + image + "' '" + folder_ + "'";
    // A range of 512 bytes at offset 4096 becomes the argument 4096+512.
    for (const ByteRange& b : bad) command += " " + std::to_string(b.Offset) + "+" + std::to_string(b.Length);
    // The trailing & lets the shell return at once, so started_ says only that the shell ran, not
    // that the script mounted anything; ready() therefore looks for disk.img too. The log lies
    // beside the folder, because the mount would hide a file inside it.
    started_ = std::system((command + " >" + folder_ + ".log 2>&1 &").c_str()) == 0;
    // At most 100 waits of 50 ms, about 5 seconds, cut short once disk.img appears.
    for (int i = 0; i < 100 && !fs::exists(path()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~FailingImageMount() { std::system(("umount '" + folder_ + "' >/dev/null 2>&1").c_str()); }
  FailingImageMount(const FailingImageMount&) = delete;
  FailingImageMount& operator=(const FailingImageMount&) = delete;

  bool ready() const { return started_ && fs::exists(path()); }
  std::string path() const { return folder_ + "/disk.img"; }
  std::string log() const { return run_command("cat '" + folder_ + ".log'"); }

 private:
  std::string folder_;
  bool started_ = false;
};

class KernelReadErrors : public ::testing::TestWithParam<BadRangeCase> {};

TEST_P(KernelReadErrors, TheToolRecoversTheRestReportsTheBadPartsAndExitsOne) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const BadRangeCase& c = GetParam();
  const std::string image = fixture_copy(c.image);
  const BadRanges bad = place_bad_ranges(c, image);
  FailingImageMount mount(image, {bad.Structure, bad.Data});
  if (!mount.ready()) GTEST_SKIP() << "FUSE is not available here: " << mount.log();

  const std::string out = temp_dir();
  // Kept beside the output folder, not in it, so that the walk over the recovered files below does
  // not pick it up.
  const std::string report = out + ".txt";
  const int status = std::system(("'" + std::string(VESTREL_CLI_PATH) + "' undelete --keep-folders --out '" + out +
                                  "' '" + mount.path() + "' >'" + report + "' 2>&1")
                                     .c_str());
  // system() gives a wait status, from which the exit code must be taken first.
  EXPECT_EQ(system_exit_code(status), 1);
  const std::string said = run_command("cat '" + report + "'");
  // A boot sector read from its copy is not missing.
  EXPECT_EQ(said.find(" 1 unreadable range, ") != std::string::npos, std::string(c.bad_structure) != "boot") << said;
  if (c.copy_used) {
    EXPECT_NE(said.find(c.copy_used), std::string::npos) << said;
  }
  // The leading ". " pins the start of the number, so a total such as 1512 bytes does not match.
  EXPECT_NE(said.find(". 512 bytes on the drive could not be read and were written as zeros"), std::string::npos)
      << said;

  // By content: FAT lists a deleted short name without its first letter.
  std::vector<std::vector<uint8_t>> written;
  // With an error code, an output folder that cannot be opened gives no files instead of an
  // exception, and the counts below then fail.
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(out, ec))
    if (e.is_regular_file()) written.push_back(read_file(e.path().string()));
  for (const TruthRow& row : recoverable_truth(c.image)) {
    SCOPED_TRACE(row.Name);
    const bool lost = std::find(c.lost.begin(), c.lost.end(), row.Name) != c.lost.end();
    int same = 0;
    // The file over the bad data range can't match its true hash, so it is compared with the
    // expected bytes; the others go by hash.
    for (const std::vector<uint8_t>& content : written)
      same += row.Name == bad.DataName ? content == bad.DataExpected : sha256_hex(content) == row.Sha256;
    // Exactly one copy: a file recovered twice fails as a missing one does.
    EXPECT_EQ(same, lost ? 0 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, KernelReadErrors, ::testing::ValuesIn(bad_range_cases()),
                         [](const ::testing::TestParamInfo<BadRangeCase>& info) {
                           // Test names must be unique and hold no hyphens or spaces; image fat16
                           // with structure boot gives fat16_boot.
                           return std::string(info.param.image) + "_" + info.param.bad_structure;
                         });

}  // namespace
}  // namespace vestrel::test
