// cat writes one deleted file's content to stdout, as icat reads it, and refuses anything but one file.
#include <gtest/gtest.h>

#include <map>

#include "tests/cli/cli_runner.h"
#include "tests/support/test_support.h"

namespace vestrel::test {
namespace {

// Compares the bytes cat writes with those of icat, using the truth table to pair a scanned row
// with its inode. Both sides build the same key, an upper-case path and a name without its first
// character, and the row's record number then selects the file for cat. A second test covers
// selections that match no file and one by name that works.
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "/dir/NAME" of a scan row: a FAT short name lost its first character, which the reader shows as "_".
std::string key_of(const std::string& path, const std::string& name) {
  std::string p = path.substr(2);  // "C:\dir\" -> "\dir\"
  for (char& c : p)
    if (c == '\\') c = '/';
  return upper(p + name.substr(1));
}

TEST(CliCat, EqualsIcatForEveryFileWhoseClustersFollowOneAnother) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const std::string image : {"fat16", "ntfs", "exfat", "preview-fat16"}) {
    SCOPED_TRACE(image);
    const std::string path = fixture_copy(image);
    std::map<std::string, TruthRow> truth;
    for (const TruthRow& t : read_truth(image))
      if (t.deleted() && t.Kind == "file" && (t.Contiguous == "1" || t.has_flag("resident")))
        truth[upper(t.Path + t.Name.substr(1))] = t;
    const CliResult scan = run_cli({"scan", "--quiet", "--format", "csv", path});
    ASSERT_EQ(scan.ExitCode, 0) << scan.Err;
    int checked = 0;
    for (const auto& row : parse_csv(scan.Out)) {
      if (row[0] == "drive") continue;
      const auto t = truth.find(key_of(row[4], row[3]));
      if (t == truth.end()) continue;
      SCOPED_TRACE(row[3]);
      // The record is looked up within a drive, and the single image is drive c.
      const CliResult cat = run_cli({"cat", "--quiet", "--record", "c:" + row[2], path});
      EXPECT_EQ(cat.ExitCode, 0) << cat.Err;
      EXPECT_EQ(cat.Out, run_command("icat '" + path + "' " + t->second.Inode));
      EXPECT_EQ(int64_t(cat.Out.size()), t->second.Size);
      ++checked;
    }
    // Rows without a truth entry are skipped, so without this floor a broken key would pass with
    // nothing compared.
    EXPECT_GE(checked, 3);
  }
}

TEST(CliCat, OneFileOrAUsageError) {
  const std::string path = fixture_copy("preview-fat16");
  // No selection at all, a record that is not there and a name without a match must end alike.
  for (const auto& selection : std::vector<std::vector<std::string>>{{}, {"--record", "c:999"}, {"--name", "nothing like it"}}) {
    std::vector<std::string> args{"cat", "--quiet"};
    args.insert(args.end(), selection.begin(), selection.end());
    args.push_back(path);
    const CliResult r = run_cli(args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(r.Out.empty());
    EXPECT_NE(r.Err.find("cat writes one file"), std::string::npos) << r.Err;
  }
  const CliResult by_name = run_cli({"cat", "--quiet", "--name", "meeting notes", path});
  EXPECT_EQ(by_name.ExitCode, 0) << by_name.Err;
  EXPECT_EQ(by_name.Out.size(), 3000u);
}

}  // namespace
}  // namespace vestrel::test
