// The scan command's rows in its three formats, held against the engine's store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <functional>

#include "results/results_list.h"
#include "results/sorting.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/engine_scan.h"

namespace vestrel::test {
namespace {

const std::vector<std::string> kColumns = {"drive",       "fs",   "record",  "name",     "path", "status",
                                           "status_text", "size", "created", "modified", "type"};

// The images of one run: a FAT and an NTFS volume get drives C and D.
std::vector<std::string> two_images() { return {fixture_copy("fat16"), fixture_copy("ntfs")}; }

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(CliScan, CsvAndJsonAgreeWithTheEngineStore) {
  const std::vector<std::string> images = two_images();
  auto engine = engine_scan(images);
  const std::vector<const FileInfo*> files = engine->files();
  ASSERT_GT(files.size(), 10u);

  CliResult csv = run_cli(with({"scan", "--format", "csv"}, images));
  CliResult json = run_cli(with({"scan", "--format", "json"}, images));
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  ASSERT_EQ(json.ExitCode, 0) << json.Err;

  std::vector<std::vector<std::string>> rows = parse_csv(csv.Out);
  nlohmann::ordered_json list = nlohmann::ordered_json::parse(json.Out);
  ASSERT_EQ(rows.size(), files.size() + 1);
  EXPECT_EQ(rows[0], kColumns);
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), files.size());

  for (size_t i = 0; i < files.size(); ++i) {
    const FileInfo& rec = *files[i];
    const std::vector<std::string>& row = rows[i + 1];
    const nlohmann::ordered_json& obj = list[i];
    SCOPED_TRACE(rec.Path + rec.Name);
    ASSERT_EQ(row.size(), kColumns.size());
    std::vector<std::string> keys;
    for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, kColumns);

    EXPECT_EQ(row[0], std::string(1, static_cast<char>(std::toupper(rec.DriveLetter))));
    EXPECT_EQ(row[1], rec.FileSystem);
    EXPECT_EQ(row[2], std::to_string(rec.RecordNo));
    EXPECT_EQ(row[3], rec.Name);
    EXPECT_EQ(row[4], rec.Path);
    EXPECT_EQ(row[5], std::to_string(rec.Status));
    EXPECT_EQ(row[6], status_text(kEnglishBase, rec.Status));
    EXPECT_EQ(row[7], std::to_string(rec.Size));
    // The list shows minutes; the CLI adds the seconds.
    for (auto [col, value] : {std::pair{8, rec.Created}, std::pair{9, rec.Modified}}) {
      if (value == 0.0) {
        EXPECT_EQ(row[col], "");
      } else {
        EXPECT_EQ(row[col].substr(0, 16), date_text(value));
        EXPECT_EQ(row[col].size(), 19u);
      }
    }
    EXPECT_EQ(row[10], engine->State.Types.Rows.at(rec.TypeIndex).TypeName);

    EXPECT_EQ(obj["drive"], row[0]);
    EXPECT_EQ(obj["fs"], row[1]);
    EXPECT_EQ(obj["record"], rec.RecordNo);
    EXPECT_EQ(obj["name"], row[3]);
    EXPECT_EQ(obj["path"], row[4]);
    EXPECT_EQ(obj["status"], rec.Status);
    EXPECT_EQ(obj["status_text"], row[6]);
    EXPECT_EQ(obj["size"], rec.Size);
    EXPECT_EQ(obj["created"], row[8]);
    EXPECT_EQ(obj["modified"], row[9]);
    EXPECT_EQ(obj["type"], row[10]);
  }
  // Both drives took part, the first drive's records first.
  EXPECT_EQ(rows[1][0], "C");
  EXPECT_EQ(rows.back()[0], "D");
}

TEST(CliScan, TableHasAHeaderAndOneAlignedLinePerFile) {
  const std::string image = fixture_copy("fat12");
  auto engine = engine_scan({image});
  CliResult table = run_cli({"scan", image});
  ASSERT_EQ(table.ExitCode, 0) << table.Err;
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = table.Out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(table.Out.substr(start, end - start));
  ASSERT_EQ(lines.size(), engine->files().size() + 1);
  EXPECT_EQ(lines[0].rfind("drive  fs", 0), 0u) << lines[0];
  // The path column starts at the same place on every line whose name is ASCII.
  size_t path_col = lines[0].find("path");
  for (size_t i = 1; i < lines.size(); ++i) {
    const FileInfo& rec = *engine->files()[i - 1];
    if (std::any_of(rec.Name.begin(), rec.Name.end(), [](char c) { return c & 0x80; })) continue;
    EXPECT_EQ(lines[i].find(rec.Path, path_col - 1), path_col) << lines[i];
  }
  // Log lines never mix into the results.
  EXPECT_EQ(table.Out.find("Scan C:"), std::string::npos);
  EXPECT_NE(table.Err.find("Scan C:"), std::string::npos);
}

TEST(CliScan, ExfatPartitionsAreDrivesOfTheirOwnWithWhatFlsLists) {
  CliResult csv = run_cli({"scan", "--format", "csv", fixture_copy("exfat-mbr")});
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  std::vector<std::string> got, expected;
  for (const auto& row : parse_csv(csv.Out))
    if (row[0] != "drive") got.push_back(row[0] + row[1] + " " + row[2] + " " + row[4] + row[3]);
  for (const char* drive : {"C", "D"}) {
    const std::vector<FlsFile> listed = fls_deleted_files(std::string("exfat-mbr-") + (*drive == 'C' ? "1" : "2"));
    for (size_t i = 0; i < listed.size(); ++i) {
      std::string path = std::string(drive) + ":\\" + listed[i].path;
      std::replace(path.begin(), path.end(), '/', '\\');
      expected.push_back(std::string(drive) + "exFAT " + std::to_string(i) + " " + path);
    }
  }
  EXPECT_EQ(got, expected);
}

TEST(CliScan, SortKeysGiveTheEnginesOrder) {
  const std::vector<std::string> images = two_images();
  using Key = std::function<std::string(const FileInfo&)>;
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
  };
  // The value each order is by; equal values may come in any order.
  const std::vector<std::tuple<std::string, int, Key, int>> cases = {
      {"none", kSortNone, [](const FileInfo& f) { return std::to_string(f.RecordNo); }, 2},
      {"name", kSortName, [&](const FileInfo& f) { return upper(f.Name); }, 3},
      {"path", kSortPath, [&](const FileInfo& f) { return upper(f.Path); }, 4},
      {"status", kSortStatus, [](const FileInfo& f) { return std::to_string(f.Status); }, 5},
      {"size", kSortSize, [](const FileInfo& f) { return std::to_string(f.Size); }, 7},
      {"created", kSortCreated, [](const FileInfo& f) { return f.Created == 0.0 ? "" : date_text(f.Created); }, 8},
      {"modified", kSortModified, [](const FileInfo& f) { return f.Modified == 0.0 ? "" : date_text(f.Modified); }, 9},
  };
  for (const auto& [name, key, value, column] : cases) {
    SCOPED_TRACE(name);
    auto engine = engine_scan(images);
    sort_store(engine->State.Files, key);
    CliResult csv = run_cli(with({"scan", "--format", "csv", "--sort", name}, images));
    ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
    std::vector<std::vector<std::string>> rows = parse_csv(csv.Out);
    std::vector<const FileInfo*> files = engine->files();
    ASSERT_EQ(rows.size(), files.size() + 1);
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string& cell = rows[i + 1][static_cast<size_t>(column)];
      std::string got = column == 3 || column == 4 ? upper(cell) : column >= 8 ? cell.substr(0, 16) : cell;
      EXPECT_EQ(got, value(*files[i])) << "row " << i;
    }
  }
}

}  // namespace
}  // namespace vestrel::test
