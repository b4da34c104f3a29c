// undelete writes the ground truth's contents, keeps folders when asked, and never replaces a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/utf8_path.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/engine_scan.h"
#include "tests/support/test_support.h"

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

bool same_ci(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A FAT short name loses its first character on deletion; the reader puts "_" there.
bool recovered_name_of(const std::string& written, const std::string& truth) {
  return same_ci(written, truth) ||
         (written.size() == truth.size() && written[0] == '_' && same_ci(written.substr(1), truth.substr(1)));
}

TEST(CliUndelete, WrittenFilesEqualTheGroundTruth) {
  for (const std::string image : {"fat12", "fat16", "fat32", "ntfs", "exfat"}) {
    SCOPED_TRACE(image);
    const std::string out = temp_dir();
    CliResult r = run_cli({"undelete", "--quiet", "--out", out, fixture_copy(image)});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::map<std::string, std::string> written;  // name -> sha256
    for (const auto& e : fs::directory_iterator(out))
      written[e.path().filename().string()] = sha256_hex(read_file(e.path().string()));

    int checked = 0;
    for (const TruthRow& t : read_truth(image)) {
      // Contents are promised for files whose clusters follow one another, and for resident ones.
      if (!t.deleted() || t.Kind != "file" || t.Size == 0 || !(t.Contiguous == "1" || t.has_flag("resident")))
        continue;
      SCOPED_TRACE(t.Path + t.Name);
      auto it = std::find_if(written.begin(), written.end(),
                             [&](const auto& w) { return recovered_name_of(w.first, t.Name); });
      ASSERT_NE(it, written.end());
      EXPECT_EQ(it->second, t.Sha256);
      ++checked;
    }
    EXPECT_GT(checked, 5);
  }
}

TEST(CliUndelete, KeepFoldersRecreatesThePathsAndASecondRunNeverReplaces) {
  const std::string image = fixture_copy("ntfs");
  const std::string out = temp_dir();
  std::map<std::string, std::string> truth;
  for (const TruthRow& t : read_truth("ntfs"))
    if (t.deleted()) truth[t.Path + t.Name] = t.Sha256;

  CliResult first = run_cli({"undelete", "--out", out, "--keep-folders", "--name", "level", image});
  ASSERT_EQ(first.ExitCode, 0) << first.Err;
  for (const std::string rel : {"/dir1/level one.txt", "/dir1/dir2/level2.bin", "/dir1/dir2/dir3/level three – deep.txt"}) {
    ASSERT_TRUE(fs::exists(utf8_path(native_path(out, rel)))) << rel;
    EXPECT_EQ(sha256_hex(read_file(native_path(out, rel))), truth[rel]) << rel;
  }
  EXPECT_NE(first.Err.find("level2.bin"), std::string::npos) << first.Err;

  // A file of ours in the way stays as it was; the recovered file gets a name of its own.
  write_file(native_path(out, "dir1/level one.txt"), {'m', 'i', 'n', 'e'});
  CliResult second = run_cli({"undelete", "--out", out, "--keep-folders", "--name", "level one", image});
  ASSERT_EQ(second.ExitCode, 0) << second.Err;
  EXPECT_EQ(read_file(native_path(out, "dir1/level one.txt")), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(sha256_hex(read_file(native_path(out, "dir1/level one (2).txt"))), truth["/dir1/level one.txt"]);
}

TEST(CliUndelete, NoSelectedFileWritesNothing) {
  const std::string out = temp_dir();
  CliResult r = run_cli({"undelete", "--out", out, "--name", "no such name", fixture_copy("fat16")});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Err.find("No files to undelete"), std::string::npos) << r.Err;
  EXPECT_TRUE(fs::is_empty(out));
}

TEST(CliUndelete, AFileThatCannotBeWrittenMakesTheExitCodeOne) {
  // A file of ours where the deleted folder dir1 is to be made: its files cannot be written, the
  // others are.
  const std::string out = temp_dir();
  write_file(native_path(out, "dir1"), {'x'});
  CliResult r = run_cli({"undelete", "--quiet", "--keep-folders", "--out", out, fixture_copy("ntfs")});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_NE(r.Err.find("Error: Cannot create folder \"" + native_path(out, "dir1/dir2") + "\""), std::string::npos) << r.Err;
  EXPECT_TRUE(fs::exists(native_path(out, "many-clusters.txt")));
  EXPECT_EQ(read_file(native_path(out, "dir1")), std::vector<uint8_t>{'x'});
}

// Cluster 2 of the fat16 fixture starts at sector 98, and a cluster is 2 sectors (fsstat).
int64_t fat16_cluster_offset(int64_t cluster) { return (98 + (cluster - 2) * 2) * 512; }

TEST(CliUndelete, AFileCutOffByTheEndOfItsImageIsNotASuccess) {
  const std::string image = fixture_copy("fat16");
  auto engine = engine_scan({image});
  const auto files = engine->files();
  auto big = std::find_if(files.begin(), files.end(), [](const FileInfo* f) { return f->Name == "many-clusters.txt"; });
  ASSERT_NE(big, files.end());
  // The image ends 100000 bytes into the file's 204800.
  fs::resize_file(image, static_cast<uintmax_t>(fat16_cluster_offset((*big)->FirstCluster) + 100000));
  const std::string out = temp_dir();
  const std::string manifest = temp_dir() + "/manifest.csv";
  CliResult r = run_cli({"undelete", "--out", out, "--manifest", manifest, "--name", "many-clusters", image});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_EQ(r.Err.find("Undeleted successfully"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("Error: " + native_path(out, "many-clusters.txt.part")), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("of 204800 bytes written"), std::string::npos) << r.Err;
  // What was written keeps its partial name: nothing carries the final name of an incomplete file.
  EXPECT_FALSE(fs::exists(native_path(out, "many-clusters.txt")));
  const uintmax_t stored = fs::file_size(native_path(out, "many-clusters.txt.part"));
  EXPECT_LE(stored, 100000u);
  const auto rows = parse_csv(read_text(manifest));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][6], std::to_string(stored));
  EXPECT_EQ(rows[1][8], "in part");
  EXPECT_EQ(rows[1][11], native_path(out, "many-clusters.txt.part"));
}

}  // namespace
}  // namespace vestrel::test
