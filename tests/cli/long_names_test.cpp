// Names and folder paths longer than a Linux target takes in one name: every file still comes back, under
// a name that fits, and paths are kept whole in the list, the CSV and the folders made.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "base/utf8_path.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/test_support.h"

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

// fat12-long-names: Japanese names of 253 and 257 bytes, and folders whose path passes 255 bytes.
const std::string kImage = "fat12-long-names";

// name -> sha256 of every file written into folder.
std::map<std::string, std::string> written_files(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(utf8_path(folder)))
    out[utf8_string(e.path().filename())] = sha256_hex(read_file(utf8_string(e.path())));
  return out;
}

TEST(CliLongNames, NamesTooLongForTheTargetAreCutKeepingTheirExtensionAndStayApart) {
  const std::string image = fixture_copy(kImage);
  const std::string out = temp_dir();
  std::map<std::string, std::string> deleted;  // name -> sha256, the files of the root
  for (const TruthRow& t : read_truth(kImage))
    if (t.deleted() && t.Path == "/") deleted[t.Name] = t.Sha256;
  ASSERT_EQ(deleted.size(), 3u);

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    CliResult r = run_cli({"undelete", "--out", out, image});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::map<std::string, std::string> written = written_files(out);
    ASSERT_EQ(written.size(), (deleted.size() + 2) * run);  // with the two files of the deep folders
    for (const auto& [name, sha] : written) {
      EXPECT_LE(name.size(), 255u) << name;
      EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }
    for (const auto& [name, sha] : deleted) {
      SCOPED_TRACE(name);
      const bool fits = name.size() <= 255;
      // A name that fits is written as it is (its partial name did not fit); its " (2)" then does not.
      if (fits) {
        ASSERT_TRUE(written.count(name));
        EXPECT_EQ(written.at(name), sha);
      }
      int copies = 0;
      for (const auto& [given, content] : written) {
        if (content != sha) continue;
        ++copies;
        EXPECT_EQ(given.substr(given.size() - 4), ".txt");
        EXPECT_EQ(given.substr(0, 30), name.substr(0, 30));
        if (!fits) {
          EXPECT_NE(r.Err.find("Name too long for the target folder: \"" + name + "\" is written as "), std::string::npos)
              << r.Err;
        }
      }
      EXPECT_EQ(copies, run);
    }
  }
}

TEST(CliLongPaths, PathsPastTwoHundredFiftyFiveBytesAreKeptWhole) {
  const std::string image = fixture_copy(kImage);
  std::map<std::string, std::string> path_of;  // name -> "C:\A\B\", of the files in folders
  for (const TruthRow& t : read_truth(kImage)) {
    if (!t.deleted() || t.Path == "/") continue;
    std::string path = "C:" + t.Path;
    for (char& c : path)
      if (c == '/') c = '\\';
    path_of[t.Name] = path;
    EXPECT_GT(path.size(), 300u);
  }
  ASSERT_EQ(path_of.size(), 2u);

  CliResult csv = run_cli({"scan", "--format", "csv", image});
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  int listed = 0;
  for (const std::vector<std::string>& row : parse_csv(csv.Out)) {
    if (!path_of.count(row.at(3))) continue;
    EXPECT_EQ(row.at(4), path_of[row.at(3)]);
    ++listed;
  }
  EXPECT_EQ(listed, 2);

  const std::string out = temp_dir();
  CliResult r = run_cli({"undelete", "--quiet", "--keep-folders", "--out", out, image});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  for (const TruthRow& t : read_truth(kImage)) {
    if (!t.deleted() || t.Path == "/") continue;
    SCOPED_TRACE(t.Name);
    const std::string file = native_path(out, t.Path.substr(1) + t.Name);
    ASSERT_TRUE(fs::exists(utf8_path(file)));
    EXPECT_EQ(sha256_hex(read_file(file)), t.Sha256);
  }
}

}  // namespace
}  // namespace vestrel::test
