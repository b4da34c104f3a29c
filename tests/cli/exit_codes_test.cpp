// Exit codes, error messages and help of every command; wipe and the dumps end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/cli/cli_runner.h"
#include "tests/support/test_support.h"

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

std::string random_bytes_file() {
  std::string path = temp_dir() + "/random.img";
  std::mt19937 gen(7);
  std::vector<uint8_t> bytes(1 << 20);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(gen());
  write_file(path, bytes);
  return path;
}

TEST(CliExitCodes, SourcesAndUsage) {
  const std::string missing = temp_dir() + "/missing.img";
  const std::string folder = temp_dir();
  const std::string empty = temp_dir() + "/empty.img";
  write_file(empty, {});
  const std::string random = random_bytes_file();
  const std::string image = fixture_copy("fat12");
  // Images cut short by a copy that stopped early; what is left still holds files.
  const std::string cut_fat = fixture_copy("fat16"), cut_ntfs = fixture_copy("ntfs");
  fs::resize_file(cut_fat, 3 << 20);
  fs::resize_file(cut_ntfs, 3 << 20);
  struct Case {
    std::vector<std::string> Args;
    int Code;
    std::vector<std::string> ErrHas;
  };
  const std::vector<Case> cases = {
      // The system's own words, which on Windows differ from one version (and from wine) to the next.
      {{"scan", missing}, 2, {missing, kWindows ? "" : "No such file or directory"}},
      {{"scan", image, folder}, 2, {folder, kWindows ? "" : "Is a directory"}},
      // Listed with the system's reason rather than refused: the drive list tells why it cannot be read.
      {{"drives", missing}, 1, {"C cannot be read: " + std::string(kWindows ? "" : "No such file or directory")}},
      // Not a usage error: a drive without a file system, which the scan reports as a drive error
      // naming the drive, its source and the reason.
      {{"scan", empty}, 1, {"ERROR: Drive Error: C:\\ (" + empty + "): no FAT, exFAT or NTFS file system"}},
      {{"scan", "--quiet", random}, 1, {"Drive Error: C:\\ (" + random + "): no FAT, exFAT or NTFS file system"}},
      {{"scan", image, random}, 1, {"End scan C:", "Drive Error: D:\\ (" + random + ")"}},
      {{"scan", "--bogus", image}, 2, {"--bogus"}},
      // Only the documented spellings, refused in the tool's own words.
      {{"scan", "--format", "xml", image}, 2, {"--format: 'xml' is not one of csv, dfxml, json, table"}},
      {{"scan", "--format", "CSV", image}, 2, {"'CSV' is not one of"}},
      {{"scan", "--sort", "colour", image}, 2, {"--sort: 'colour' is not one of created, modified, name, none"}},
      {{"scan", "--sort", "5", image}, 2, {"'5' is not one of"}},
      {{"scan", "--larger-than", "-5", image}, 2, {"'-5' is not a number of bytes"}},
      {{"scan", "--smaller-than", "1x", image}, 2, {"'1x' is not a number of bytes (0 or more, with K, M, G or KiB, MiB, GiB after it)"}},
      {{"scan", "--min-status", "high", image}, 2, {"'high' is not a status number from 0 to 100"}},
      {{"scan", "--min-status", "150", image}, 2, {"'150' is not a status number from 0 to 100"}},
      {{"scan", "--drive", "7", image}, 2, {"'7' is not a drive letter"}},
      {{"scan", "--drive", "d", image}, 2, {"there is no drive d: among the SOURCEs (drives: c)"}},
      {{"drives", "--drive", "e", image, empty}, 2, {"there is no drive e:", "(drives: c, d)"}},
      {{"undelete", "--out", folder, "--manifest", folder + "/list.txt", image}, 2, {"'" + folder + "/list.txt' does not end in .csv or .json"}},
      {{"wipe", "--yes", "--name", "no such file", image}, 1, {"nothing to wipe: no found file matches the SELECTION"}},
      {{"wipe", "--name", "many-clusters", image}, 1, {"not confirmed; nothing was wiped (--yes wipes without asking)"}},
      {{"scan"}, 2, {"SOURCE"}},
      {{}, 2, {}},
      {{"recover", image}, 2, {"recover"}},
      {{"undelete", image}, 2, {"--out"}},
      {{"undelete", "--out", missing, image}, 2, {"--out: '" + missing + "' is not an existing folder"}},
      {{"wipe", "--yes", image}, 2, {"SELECTION"}},
      {{"scan", image}, 0, {"End scan C:"}},
      {{"drives", image, empty}, 0, {}},
      {{"drives", image, cut_fat}, 1, {"warning: D:\\ holds only 3145728 of the 8388608 bytes of its volume"}},
      {{"scan", "--quiet", cut_fat, image}, 1, {"Error: C:\\ holds only 3145728 of the 8388608 bytes"}},
      {{"scan", cut_ntfs}, 1, {"Error: C:\\ holds only 3145728 of the 8388096 bytes", "End scan C:"}},
      {{"undelete", "--quiet", "--out", temp_dir(), cut_ntfs}, 1, {"Error: C:\\ holds only"}},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.Args) label += a + " ";
    SCOPED_TRACE(label);
    CliResult r = run_cli(c.Args);
    EXPECT_EQ(r.ExitCode, c.Code) << r.Err;
    for (const std::string& part : c.ErrHas) EXPECT_NE(r.Err.find(part), std::string::npos) << r.Err;
    if (c.Code == 2) {
      EXPECT_TRUE(r.Out.empty()) << r.Out;
      // The parser library's own wording stays out of the messages.
      for (const std::string foreign : {"FAILED", "Check ", "could not be converted"})
        EXPECT_EQ(r.Err.find(foreign), std::string::npos) << r.Err;
    }
  }
}

TEST(CliExitCodes, HelpOfEveryCommand) {
  for (const std::string command : {"drives", "scan", "undelete", "wipe", "dump-mft", "dump-sector"}) {
    CliResult r = run_cli({command, "--help"});
    EXPECT_EQ(r.ExitCode, 0) << command;
    EXPECT_NE(r.Out.find("Usage: vestrel-cli " + command), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("SOURCE"), std::string::npos) << r.Out;
  }
  EXPECT_NE(run_cli({"undelete", "--help"}).Out.find("--out DIR"), std::string::npos);
  CliResult top = run_cli({"--help"});
  EXPECT_EQ(top.ExitCode, 0);
  for (const std::string part : {"drives", "scan", "undelete", "wipe", "dump-mft", "dump-sector", "Exit codes"})
    EXPECT_NE(top.Out.find(part), std::string::npos) << part;
  CliResult version = run_cli({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out.rfind("vestrel-cli ", 0), 0u) << version.Out;
}

TEST(CliWipe, WipesOnlyTheSelectionAndANewScanNoLongerFindsIt) {
  for (const std::string name : {"fat16", "ntfs"}) {
    SCOPED_TRACE(name);
    const std::string image = fixture_copy(name);
    CliResult before = run_cli({"scan", "--format", "csv", "--quiet", image});
    ASSERT_EQ(before.ExitCode, 0) << before.Err;
    CliResult wipe = run_cli({"wipe", "--yes", "--name", "many-clusters", image});
    ASSERT_EQ(wipe.ExitCode, 0) << wipe.Err;
    EXPECT_NE(wipe.Err.find("Wiped successfully: many-clusters.txt"), std::string::npos) << wipe.Err;
    CliResult after = run_cli({"scan", "--format", "csv", "--quiet", image});
    ASSERT_EQ(after.ExitCode, 0) << after.Err;
    auto before_rows = parse_csv(before.Out), after_rows = parse_csv(after.Out);
    EXPECT_EQ(after_rows.size() + 1, before_rows.size());
    EXPECT_NE(before.Out.find("many-clusters.txt"), std::string::npos);
    EXPECT_EQ(after.Out.find("many-clusters.txt"), std::string::npos);
  }
}

TEST(CliWipe, WithoutYesAndWithoutATerminalNothingIsWiped) {
  const std::string image = fixture_copy("fat16");
  std::vector<uint8_t> bytes = read_file(image);
  CliResult r = run_cli({"wipe", "--name", "many-clusters", image});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  // The question names what would be wiped, and its answer hint matches the answers taken.
  EXPECT_NE(r.Err.find("Wipe 1 ticked file(s) on C:\\ (" + image +
                       ")? Their entries, and the free clusters their recovery would read, are overwritten with zeros. "
                       "This cannot be undone. "),
            std::string::npos)
      << r.Err;
  // Under wine the test's input counts as a console, which is asked and gives no answer.
#ifndef _WIN32
  EXPECT_NE(r.Err.find("This cannot be undone. (no terminal to answer: no)"), std::string::npos) << r.Err;
#endif
  EXPECT_EQ(r.Err.find("Press YES"), std::string::npos) << r.Err;
  EXPECT_EQ(read_file(image), bytes);
}

TEST(CliDumps, SectorZeroAndMftRecords) {
  const std::string fat = fixture_copy("fat16"), ntfs = fixture_copy("ntfs");
  const std::string out = temp_dir();
  CliResult sectors = run_cli({"dump-sector", "--out", out, fat, ntfs});
  ASSERT_EQ(sectors.ExitCode, 0) << sectors.Err;
  for (auto [file, image] : {std::pair{"/c-sector0.bin", fat}, std::pair{"/d-sector0.bin", ntfs}}) {
    std::vector<uint8_t> head = read_file(image);
    head.resize(512);
    EXPECT_EQ(read_file(out + file), head) << file;
  }
  // A second run into the same folder replaces nothing and says so.
  CliResult again = run_cli({"dump-sector", "--out", out, fat});
  EXPECT_EQ(again.ExitCode, 1);
  EXPECT_NE(again.Err.find("c-sector0.bin"), std::string::npos) << again.Err;

  // FAT and exFAT files have no MFT record: each selected one is refused with a line, and nothing is saved.
  const std::string exfat = fixture_copy("exfat"), refused = temp_dir();
  CliResult none = run_cli({"dump-mft", "--out", refused, "--name", "many-clusters", fat, exfat});
  EXPECT_EQ(none.ExitCode, 1) << none.Err;
  for (const std::string line : {"Error: C:\\many-clusters.txt: FAT volumes have no MFT, so the file has no MFT record to save",
                                 "Error: D:\\many-clusters.txt: exFAT volumes have no MFT"})
    EXPECT_NE(none.Err.find(line), std::string::npos) << none.Err;
  EXPECT_TRUE(fs::is_empty(refused));
  // Only the NTFS file is dumped.
  CliResult mft = run_cli({"dump-mft", "--out", out, "--name", "notes.txt", fat, ntfs});
  ASSERT_EQ(mft.ExitCode, 0) << mft.Err;
  std::vector<std::string> dumps;
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".mft") dumps.push_back(e.path().filename().string());
  ASSERT_EQ(dumps, std::vector<std::string>{"d-69.mft"});
  std::vector<uint8_t> record = read_file(out + "/d-69.mft");
  ASSERT_EQ(record.size(), 1024u);
  EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "FILE");
}

}  // namespace
}  // namespace vestrel::test
