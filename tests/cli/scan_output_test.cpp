// The scan command's rows in its three formats, held against the engine's store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "results/results_list.h"
#include "results/sorting.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/engine_scan.h"

namespace vestrel::test {
namespace {

// The order matters: the tests below pick CSV cells by position, such as row[3] for the name and
// row[10] for mtime, and the JSON keys must come in the same order. A column added in the middle
// shifts those numbers.
const std::vector<std::string> kColumns = {"drive",       "fs",   "record",  "name",     "path",  "status",
                                           "status_text", "size", "created", "modified", "mtime", "type",
                                           "source"};

// The images of one run: a FAT and an NTFS volume get drives C and D.
std::vector<std::string> two_images() { return {fixture_copy("fat16"), fixture_copy("ntfs")}; }

// The arguments come in by value, so the caller's list stays as it was and the extended copy is
// returned.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// One scan through the engine is the reference for two runs of the command. All three get the same
// image copies, because the source column is compared with these very paths.
TEST(CliScan, CsvAndJsonAgreeWithTheEngineStore) {
  const std::vector<std::string> images = two_images();
  auto engine = engine_scan(images);
  // These are pointers to the engine's records, so engine has to stay alive while they are used.
  const std::vector<const FileInfo*> files = engine->files();
  ASSERT_GT(files.size(), 10u);

  CliResult csv = run_cli(with({"scan", "--format", "csv"}, images));
  CliResult json = run_cli(with({"scan", "--format", "json"}, images));
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  ASSERT_EQ(json.ExitCode, 0) << json.Err;

  std::vector<std::vector<std::string>> rows = parse_csv(csv.Out);
  nlohmann::ordered_json list = nlohmann::ordered_json::parse(json.Out);
  // The CSV has a header row on top of the files and the JSON list has none. That is why file i is
  // rows[i + 1] but list[i].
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
    // An ordered_json object keeps its keys in the order they were read, so this checks the order
    // of the columns as well as their names. The plain json type would sort them.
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
    // mtime: on NTFS the content's modification time, which differs from the record's change time.
    for (auto [col, value] :
         {std::pair{8, rec.Created}, std::pair{9, rec.Modified}, std::pair{10, modification_time(rec)}}) {
      // A time of 0.0 stands for no time and is written as an empty cell.
      if (value == 0.0) {
        EXPECT_EQ(row[col], "");
      } else {
        // The first 16 characters are a date with hours and minutes, as in "2024-01-17 21:20"; a
        // colon and two digits of seconds make 19.
        EXPECT_EQ(row[col].substr(0, 16), date_text(value));
        EXPECT_EQ(row[col].size(), 19u);
      }
    }
    EXPECT_EQ(row[11], engine->State.Types.Rows.at(rec.TypeIndex).TypeName);
    // Each row names the image it was found on.
    EXPECT_EQ(row[12], images.at(static_cast<size_t>(rec.DriveIndex)));

    EXPECT_EQ(obj["drive"], row[0]);
    EXPECT_EQ(obj["fs"], row[1]);
    // Record, status and size are numbers in JSON, so they are held against the record's own
    // fields. The other values are strings equal to the CSV cells, and an unknown time is "" here
    // too, not null.
    EXPECT_EQ(obj["record"], rec.RecordNo);
    EXPECT_EQ(obj["name"], row[3]);
    EXPECT_EQ(obj["path"], row[4]);
    EXPECT_EQ(obj["status"], rec.Status);
    EXPECT_EQ(obj["status_text"], row[6]);
    EXPECT_EQ(obj["size"], rec.Size);
    EXPECT_EQ(obj["created"], row[8]);
    EXPECT_EQ(obj["modified"], row[9]);
    EXPECT_EQ(obj["mtime"], row[10]);
    EXPECT_EQ(obj["type"], row[11]);
    EXPECT_EQ(obj["source"], row[12]);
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
  // Only text that ends in a newline becomes a line, so a last line without one would be missing
  // from the count below.
  for (size_t start = 0, end; (end = table.Out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(table.Out.substr(start, end - start));
  ASSERT_EQ(lines.size(), engine->files().size() + 1);
  EXPECT_EQ(lines[0].rfind("drive  fs", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].find("source"), std::string::npos) << lines[0];  // too wide for a table
  // The path column starts at the same place on every line whose name is ASCII.
  size_t path_col = lines[0].find("path");
  for (size_t i = 1; i < lines.size(); ++i) {
    const FileInfo& rec = *engine->files()[i - 1];
    // Beyond ASCII a character takes several bytes, so the byte offsets found here would no longer
    // be screen columns.
    if (std::any_of(rec.Name.begin(), rec.Name.end(), [](char c) { return c & 0x80; })) continue;
    // The search starts one place early so that a path shifted left by one is found there and
    // fails the comparison, instead of being passed over.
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
  // Each file becomes one string of drive, file system, record, path and name, such as "CexFAT 0
  // C:\folder\a.txt". The header row is left out.
  for (const auto& row : parse_csv(csv.Out))
    if (row[0] != "drive") got.push_back(row[0] + row[1] + " " + row[2] + " " + row[4] + row[3]);
  for (const char* drive : {"C", "D"}) {
    // Drive C is held against the list "exfat-mbr-1" and D against "exfat-mbr-2".
    const std::vector<FlsFile> listed = fls_deleted_files(std::string("exfat-mbr-") + (*drive == 'C' ? "1" : "2"));
    for (size_t i = 0; i < listed.size(); ++i) {
      std::string path = std::string(drive) + ":\\" + listed[i].path;
      std::replace(path.begin(), path.end(), '/', '\\');
      // The record number expected is the file's position in the fls list, counted from 0 again on
      // each drive, so both order and numbering are checked.
      expected.push_back(std::string(drive) + "exFAT " + std::to_string(i) + " " + path);
    }
  }
  EXPECT_EQ(got, expected);
}

TEST(CliScan, SortKeysGiveTheEnginesOrder) {
  const std::vector<std::string> images = two_images();
  using Key = std::function<std::string(const FileInfo&)>;
  // Only a to z are changed, 'a' (97) becoming 'A' (65). The bytes of other UTF-8 characters stay
  // as they are.
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
  };
  // The value each order is by; files with equal values follow by path, then name.
  const std::vector<std::tuple<std::string, int, Key, int>> cases = {
      {"none", kSortNone, [](const FileInfo& f) { return std::to_string(f.RecordNo); }, 2},
      {"name", kSortName, [&](const FileInfo& f) { return upper(f.Name); }, 3},
      {"path", kSortPath, [&](const FileInfo& f) { return upper(f.Path); }, 4},
      {"status", kSortStatus, [](const FileInfo& f) { return std::to_string(f.Status); }, 5},
      {"size", kSortSize, [](const FileInfo& f) { return std::to_string(f.Size); }, 7},
      {"created", kSortCreated, [](const FileInfo& f) { return f.Created == 0.0 ? "" : date_text(f.Created); }, 8},
      {"modified", kSortModified, [](const FileInfo& f) { return f.Modified == 0.0 ? "" : date_text(f.Modified); }, 9},
  };
  // Here key is the engine's sort constant, value reads the sorted value from a record, and column
  // is where the same value stands in a CSV row, 7 for the size.
  for (const auto& [name, key, value, column] : cases) {
    SCOPED_TRACE(name);
    // Sorting changes the order of the store itself, so each key starts from a fresh scan and not
    // from the order the last one left.
    auto engine = engine_scan(images);
    sort_store(engine->State.Files, key);
    CliResult csv = run_cli(with({"scan", "--format", "csv", "--sort", name}, images));
    ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
    std::vector<std::vector<std::string>> rows = parse_csv(csv.Out);
    std::vector<const FileInfo*> files = engine->files();
    ASSERT_EQ(rows.size(), files.size() + 1);
    int ties = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      const std::vector<std::string>& row = rows[i + 1];
      const std::string& cell = row[static_cast<size_t>(column)];
      // The cell is brought to the form that value returns: names and paths in upper case, times
      // cut to the minute, all else unchanged. An empty time stays empty.
      std::string got = column == 3 || column == 4 ? upper(cell) : column >= 8 ? cell.substr(0, 16) : cell;
      EXPECT_EQ(got, value(*files[i])) << "row " << i;
      // Because of the header, rows[i] is the row before this one. Whole cells are compared, so
      // two times in the same minute with different seconds are no tie, nor are names that differ
      // in case.
      if (i == 0 || rows[i][static_cast<size_t>(column)] != cell) continue;
      ++ties;
      const std::vector<std::string>& prev = rows[i];
      // Among equal values the path decides first and then the name, both without regard to ASCII
      // case. Equal pairs are allowed.
      EXPECT_LE(std::pair(upper(prev[4]), upper(prev[3])), std::pair(upper(row[4]), upper(row[3])))
          << prev[4] << prev[3] << " before " << row[4] << row[3];
    }
    // Two runs give one order.
    EXPECT_EQ(run_cli(with({"scan", "--format", "csv", "--sort", name}, images)).Out, csv.Out);
    // Without equal values in the fixtures the tie check above would never run, so for size and
    // status at least one tie is required.
    if (key == kSortSize || key == kSortStatus) {
      EXPECT_GT(ties, 0);
    }
  }
}

TEST(CliScan, NtfsMtimeIsTheContentModificationTimeThatIstatShows) {
  SKIP_WITHOUT_LINUX_TOOLS();
  // The demo volume's files were written with old modification times, so mtime and modified differ.
  const std::string image = fixture_copy("demo-ntfs");
  CliResult csv = run_cli({"scan", "--quiet", "--format", "csv", image});
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  const auto rows = parse_csv(csv.Out);
  ASSERT_GT(rows.size(), 5u);
  for (size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i][3]);
    // The record column serves as the inode number istat asks for. UTC is requested because the
    // two times are compared as text, with no conversion.
    const std::string istat = run_command("istat -z UTC '" + image + "' " + rows[i][2]);
    // The first match is wanted: istat prints the times of $STANDARD_INFORMATION before those of
    // $FILE_NAME, and both have a line with this label.
    const size_t at = istat.find("File Modified:\t");
    ASSERT_NE(at, std::string::npos) << istat;
    // The label and its tab are 15 characters long. The next 19 are the date and time to the
    // second, without the fraction and zone that follow.
    EXPECT_EQ(rows[i][10], istat.substr(at + 15, 19));
    EXPECT_NE(rows[i][10], rows[i][9]);
  }
}

TEST(CliDrives, RowsNameSourcePartitionAndWhatIsUnknown) {
  const std::string disk = fixture_copy("disk-mbr");
  const std::string blank = temp_dir() + "/blank.img";
  // This is 3 MiB of zeros, 3145728 bytes: a source that can be read but holds no file system.
  write_file(blank, std::vector<uint8_t>(3 << 20, 0));
  CliResult csv = run_cli({"drives", "--format", "csv", disk, blank});
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  std::vector<std::vector<std::string>> rows = parse_csv(csv.Out);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"drive", "source", "partition", "fs", "size", "free", "note"}));
  EXPECT_EQ(rows[1][1], disk);
  EXPECT_EQ(rows[1][2], "MBR partition 1");
  // The drive letter is taken from the row itself, as it depends on how many partitions the first
  // disk has. The other cells are fixed: the size is known, while partition, file system and free
  // space stay empty.
  EXPECT_EQ(rows.back(), (std::vector<std::string>{rows.back()[0], blank, "", "", std::to_string(3 << 20), "",
                                                   "no FAT, exFAT or NTFS file system"}));
  // The loop leaves out the header and the last row, which belongs to the blank image.
  for (size_t i = 1; i + 1 < rows.size(); ++i) {
    EXPECT_EQ(rows[i][6], "") << i;
    EXPECT_GT(std::stoll(rows[i][4]), 0) << i;
  }

  // The table labels sizes in the binary units they are counted in; --drive takes one partition.
  CliResult table = run_cli({"drives", "--drive", "c", disk});
  ASSERT_EQ(table.ExitCode, 0) << table.Err;
  EXPECT_NE(table.Out.find(" MiB"), std::string::npos) << table.Out;
  EXPECT_EQ(table.Out.find("MB)"), std::string::npos) << table.Out;
  // Two newlines are the header and a single row, so the lower-case "c" has selected just drive C.
  EXPECT_EQ(std::count(table.Out.begin(), table.Out.end(), '\n'), 2) << table.Out;
}

// Run as an ordinary user, a card image only root may read is listed with the system's reason, its real size
// and what to do, and its scan says the same: not "no file system".
TEST(CliDrives, ASourceTheUserMayNotReadSaysWhyAndWhatToDo) {
  namespace fs = std::filesystem;
  if (kWindows) GTEST_SKIP() << "file modes and setpriv: POSIX only";
  const std::string image = fixture_copy("exfat");
  const fs::path folder = fs::path(image).parent_path();
  // The other user needs search permission on both folders to reach the image at all. Without it
  // the refusal would come from the path and not from the mode of the file.
  fs::permissions(folder.parent_path(), fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
  // With no option given, the whole mode is replaced, so group and others lose their rights; the
  // two calls above only add one.
  fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write);
  const std::string size = std::to_string(fs::file_size(image));

  CliResult csv = run_cli_unprivileged({"drives", "--format", "csv", image});
  // The drives command still prints its rows and ends with 1, whereas the scan of the same image
  // below has nothing to work on and ends with 2.
  EXPECT_EQ(csv.ExitCode, 1) << csv.Err;
  EXPECT_EQ(parse_csv(csv.Out), (std::vector<std::vector<std::string>>{
                                    {"drive", "source", "partition", "fs", "size", "free", "note"},
                                    {"C", image, "", "", size, "", "cannot be read: Permission denied"}}));
  EXPECT_NE(csv.Err.find("warning: C cannot be read: Permission denied. You may not read it: run Vestrel as "
                         "administrator (sudo or pkexec)"),
            std::string::npos)
      << csv.Err;

  CliResult scan = run_cli_unprivileged({"scan", image});
  EXPECT_EQ(scan.ExitCode, 2);
  EXPECT_NE(scan.Err.find("cannot open '" + image + "': Permission denied. You may not read it"), std::string::npos)
      << scan.Err;
  EXPECT_EQ(scan.Err.find("no FAT"), std::string::npos) << scan.Err;
}

}  // namespace
}  // namespace vestrel::test
