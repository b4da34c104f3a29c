// undelete's manifest, resumed runs, per-drive folders and the times of recovered files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "base/utf8_path.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/test_support.h"

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

enum ManifestColumn { kDrive, kSource, kRecord, kPath, kName, kSize, kWritten, kStatus, kOutcome, kSha, kMd5, kOutput };

// Every file below dir by its path relative to dir, with its SHA-256.
std::map<std::string, std::string> tree_of(const std::string& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) tree[utf8_string(fs::relative(e.path(), dir))] = sha256_hex(read_file(utf8_string(e.path())));
  return tree;
}

#ifndef _WIN32
// The first word a tool prints about a file: its digest for sha256sum and md5sum.
std::string tool_digest(const std::string& tool, const std::string& path) {
  const std::string out = run_command(tool + " '" + path + "'");
  return out.substr(0, out.find(' '));
}
#endif

TEST(CliUndeleteRuns, ManifestHashesAreThoseOfTheWrittenFilesAndDrivesKeepTheirFolders) {
  const std::string fat = fixture_copy("fat16"), ntfs = fixture_copy("ntfs");
  const std::string out = temp_dir(), csv = temp_dir() + "/files.csv";
  CliResult r = run_cli({"undelete", "--quiet", "--keep-folders", "--out", out, "--manifest", csv, fat, ntfs});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const auto rows = parse_csv(read_text(csv));
  ASSERT_GT(rows.size(), 20u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"drive", "source", "record", "path", "name", "size", "written", "status",
                                               "outcome", "sha256", "md5", "output"}));
  std::set<std::string> outputs;
  for (size_t i = 1; i < rows.size(); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row[kPath] + row[kName]);
    ASSERT_EQ(row.size(), 12u);
    EXPECT_EQ(row[kSource], row[kDrive] == "C" ? fat : ntfs);
    EXPECT_EQ(row[kOutcome], "full");
    EXPECT_EQ(row[kWritten], row[kSize]);
    // Each drive's tree lies below its own letter.
    const std::string below = native_path(out, row[kDrive] + "/");
    ASSERT_EQ(row[kOutput].rfind(below, 0), 0u) << row[kOutput];
    EXPECT_EQ(fs::file_size(utf8_path(row[kOutput])), std::stoull(row[kWritten]));
#ifdef _WIN32
    EXPECT_EQ(row[kSha], sha256_hex(read_file(row[kOutput])));  // sha256sum and md5sum are not there
#else
    EXPECT_EQ(row[kSha], tool_digest("sha256sum", row[kOutput]));
    EXPECT_EQ(row[kMd5], tool_digest("md5sum", row[kOutput]));
#endif
    outputs.insert(row[kOutput]);
  }
  // One row per written file, and nothing written that has no row.
  std::set<std::string> written;
  for (const auto& [rel, sha] : tree_of(out)) written.insert(native_path(out, rel));
  EXPECT_EQ(outputs, written);
  EXPECT_TRUE(fs::exists(native_path(out, "D/dir1/dir2/level2.bin")));

  // The JSON form holds the same rows, with numbers as numbers.
  const std::string json = temp_dir() + "/files.json";
  CliResult again = run_cli({"undelete", "--quiet", "--keep-folders", "--out", temp_dir(), "--manifest", json, fat, ntfs});
  ASSERT_EQ(again.ExitCode, 0) << again.Err;
  const auto list = nlohmann::json::parse(read_text(json));
  ASSERT_EQ(list.size() + 1, rows.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]["record"], std::stoll(rows[i + 1][kRecord]));
    EXPECT_EQ(list[i]["written"], std::stoll(rows[i + 1][kWritten]));
    EXPECT_EQ(list[i]["sha256"], rows[i + 1][kSha]);
  }
}

// An interrupted run leaves the files it finished, the one it was writing as NAME.part, and nothing of
// the rest; a resumed run then makes the tree of one run that was never interrupted.
TEST(CliUndeleteRuns, SkipExistingAfterAnInterruptedRunGivesTheSameTree) {
  const std::string fat = fixture_copy("fat16"), ntfs = fixture_copy("ntfs");
  const std::string whole = temp_dir();
  ASSERT_EQ(run_cli({"undelete", "--quiet", "--keep-folders", "--out", whole, fat, ntfs}).ExitCode, 0);

  const std::string resumed = temp_dir(), csv = temp_dir() + "/first.csv";
  ASSERT_EQ(run_cli({"undelete", "--quiet", "--keep-folders", "--out", resumed, "--manifest", csv, fat, ntfs}).ExitCode, 0);
  const auto rows = parse_csv(read_text(csv));
  const size_t cut = rows.size() / 2;
  for (size_t i = cut; i < rows.size(); ++i) fs::remove(utf8_path(rows[i][kOutput]));
  std::vector<uint8_t> head = read_file(rows[cut - 1][kOutput]);
  ASSERT_GT(head.size(), 1u);
  head.resize(head.size() / 2);
  write_file(rows[cut - 1][kOutput] + ".part", head);
  fs::remove(utf8_path(rows[cut - 1][kOutput]));

  const std::string csv2 = temp_dir() + "/second.csv";
  CliResult r = run_cli({"undelete", "--quiet", "--keep-folders", "--skip-existing", "--out", resumed, "--manifest", csv2,
                         fat, ntfs});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(tree_of(resumed), tree_of(whole));
  const auto second = parse_csv(read_text(csv2));
  ASSERT_EQ(second.size(), rows.size());
  for (size_t i = 1; i < second.size(); ++i) {
    EXPECT_EQ(second[i][kOutcome], i < cut - 1 ? "skipped" : "full") << i;
    EXPECT_EQ(second[i][kOutput], rows[i][kOutput]) << i;
    EXPECT_EQ(second[i][kSha], rows[i][kSha]) << i;
  }
}

TEST(CliUndeleteRuns, RecoveredFilesCarryTheFoundModificationTime) {
  SKIP_ON_WINDOWS("a known fault: the Windows build does not keep the found time on the recovered file yet");
  // FAT keeps local time: read in UTC, the stamps are those the scan lists. On the demo NTFS volume
  // the content's modification time (mtime) lies years before the record's change time (modified).
#ifdef _WIN32
  ::_putenv_s("TZ", "UTC");
#else
  ::setenv("TZ", "UTC", 1);
#endif
  const std::string fat = fixture_copy("demo-fat32"), ntfs = fixture_copy("demo-ntfs");
  CliResult scan = run_cli({"scan", "--quiet", "--format", "csv", fat, ntfs});
  ASSERT_EQ(scan.ExitCode, 0) << scan.Err;
  // The manifest's hashing reads the files, which moves their access time: the times are looked at in
  // a second run's tree, which nothing has read.
  const std::string listed = temp_dir(), out = temp_dir(), csv = temp_dir() + "/files.csv";
  ASSERT_EQ(run_cli({"undelete", "--quiet", "--out", listed, "--manifest", csv, fat, ntfs}).ExitCode, 0);
  ASSERT_EQ(run_cli({"undelete", "--quiet", "--out", out, fat, ntfs}).ExitCode, 0);
  std::map<std::string, std::string> mtime;  // drive and record -> the scan's mtime
  for (const auto& row : parse_csv(scan.Out)) mtime[row[0] + row[2]] = row[10];
  int checked = 0;
  for (const auto& row : parse_csv(read_text(csv))) {
    if (row[kDrive] == "drive" || mtime[row[kDrive] + row[kRecord]].empty()) continue;
    const std::string path = utf8_string(utf8_path(out) / fs::relative(utf8_path(row[kOutput]), utf8_path(listed)));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::gmtime(&st.st_mtime));
    EXPECT_EQ(text, mtime[row[kDrive] + row[kRecord]]) << path;
    EXPECT_EQ(st.st_atime, st.st_mtime) << path;
    ++checked;
  }
  EXPECT_EQ(checked, 20);
}

// A photo whose clusters other files took, on FAT (all of them) and exFAT (the first one), is written but not
// undeleted: the log, the manifest and the summary say so apart, and the exit code says not all went well.
TEST(CliUndeleteRuns, AFileOtherFilesOverwroteIsWrittenButNotCalledUndeleted) {
  const std::string fat = fixture_copy("preview-fat16"), exfat = fixture_copy("preview-exfat");
  const std::string out = temp_dir(), csv = temp_dir() + "/files.csv";
  CliResult r = run_cli({"undelete", "--out", out, "--manifest", csv, fat, exfat});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  const std::set<std::string> overwritten = {"overwritten.jpg", "first cluster taken.jpg"};
  const auto rows = parse_csv(read_text(csv));
  ASSERT_EQ(rows.size(), 1 + 4 + 3u) << read_text(csv);
  for (size_t i = 1; i < rows.size(); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row[kName]);
    const bool taken = overwritten.count(row[kName]) > 0;
    EXPECT_EQ(row[kOutcome], taken ? "overwritten" : "full");
    EXPECT_EQ(row[kStatus], taken ? "0" : "100");
    EXPECT_EQ(row[kWritten], row[kSize]);
    EXPECT_EQ(r.Err.find("Undeleted successfully: " + row[kOutput]) != std::string::npos, !taken) << r.Err;
    if (taken) {
      EXPECT_NE(r.Err.find("Written, but probably overwritten (other files have taken its clusters): " + row[kOutput]),
                std::string::npos)
          << r.Err;
      // What the clusters hold now is not a JPEG's beginning.
      EXPECT_NE(read_file(row[kOutput]).at(0), 0xFF);
    }
  }
  EXPECT_NE(r.Err.find("\n5 files undeleted, 2 written but probably overwritten\n"), std::string::npos) << r.Err;
  // --quiet keeps the overwritten files' lines, as it keeps every problem.
  CliResult quiet = run_cli({"undelete", "--quiet", "--out", temp_dir(), fat});
  EXPECT_EQ(quiet.ExitCode, 1);
  EXPECT_NE(quiet.Err.find("probably overwritten"), std::string::npos) << quiet.Err;
}

}  // namespace
}  // namespace vestrel::test
