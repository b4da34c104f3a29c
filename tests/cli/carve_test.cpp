// --carve lists, undeletes and wipes the files of a drive whose file system is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/cli/cli_runner.h"
#include "tests/support/test_support.h"

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

// Works through one image copy in order: a plain scan must report that it has no file system, then
// a carving scan, an undelete and a wipe run on it. The SHA-256 hashes of the truth rows decide
// what counts as found. The wipe comes last because it changes the image the earlier steps read.
TEST(CliCarve, ScanListsUndeleteWritesAndWipeDestroysTheFilesOfADriveWithoutFileSystem) {
  const std::string image = fixture_copy("carve-fat16");
  CliResult plain = run_cli({"scan", "--quiet", "--format", "csv", image});
  EXPECT_NE(plain.Err.find("no FAT, exFAT or NTFS file system"), std::string::npos) << plain.Err;

  // A set holds equal hashes once, so the counts below need fixture files that differ in content.
  std::set<std::string> want;
  for (const TruthRow& t : read_truth("carve-fat16"))
    if (t.Kind == "file") want.insert(t.Sha256);
  CliResult carved = run_cli({"scan", "--carve", "--format", "csv", image});
  ASSERT_EQ(carved.ExitCode, 0) << carved.Err;
  EXPECT_NE(carved.Err.find("Search by content C:\\: " + std::to_string(want.size()) + " files found by their content."), std::string::npos) << carved.Err;
  EXPECT_EQ(parse_csv(carved.Out).size(), want.size() + 1);

  const std::string out = temp_dir();
  CliResult r = run_cli({"undelete", "--carve", "--quiet", "--keep-folders", "--out", out, image});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::set<std::string> got;
  for (const auto& e : fs::recursive_directory_iterator(out))
    if (e.is_regular_file()) got.insert(sha256_hex(read_file(e.path().string())));
  EXPECT_EQ(got, want);
  EXPECT_TRUE(fs::exists(native_path(out, "Carved files/jpg/f0000100.jpg")));

  CliResult w = run_cli({"wipe", "--carve", "--yes", "--quiet", "--name", "f0000100.jpg", image});
  ASSERT_EQ(w.ExitCode, 0) << w.Err;
  CliResult after = run_cli({"scan", "--carve", "--quiet", "--format", "csv", image});
  // One file fewer, but the header still counts: n files gave n + 1 rows before, so n rows are
  // left.
  EXPECT_EQ(parse_csv(after.Out).size(), want.size());
  EXPECT_EQ(after.Out.find("f0000100.jpg"), std::string::npos);
}

}  // namespace
}  // namespace vestrel::test
