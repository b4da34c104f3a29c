// --deep adds what the free space holds to the listing that scan shows and undelete takes from.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_runner.h"
#include "tests/support/test_support.h"

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

TEST(CliDeepScan, ScanListsAndUndeleteWritesTheFormattedVolumesFolders) {
  const std::string image = fixture_copy("fat16-formatted");
  CliResult plain = run_cli({"scan", "--quiet", "--format", "csv", image});
  ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
  EXPECT_EQ(parse_csv(plain.Out).size(), 1u);  // the header: the new root is empty
  // Not quiet, it says on stderr where the files of a formatted drive may still lie.
  const std::string hint = "C:\\: no deleted file found. A deep scan searches the free space";
  CliResult told = run_cli({"scan", "--format", "csv", image});
  EXPECT_NE(told.Err.find(hint), std::string::npos) << told.Err;

  CliResult deep = run_cli({"scan", "--deep", "--format", "csv", image});
  ASSERT_EQ(deep.ExitCode, 0) << deep.Err;
  EXPECT_NE(deep.Err.find("Deep scan C:\\: 8 more files found in free space."), std::string::npos) << deep.Err;
  EXPECT_EQ(deep.Err.find("no deleted file found"), std::string::npos) << deep.Err;
  EXPECT_EQ(parse_csv(deep.Out).size(), 9u);

  const std::string out = temp_dir();
  CliResult r = run_cli({"undelete", "--deep", "--quiet", "--keep-folders", "--out", out, "--name", "ideas.txt", image});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::string want;
  for (const TruthRow& t : read_truth("fat16-formatted"))
    if (t.Name == "ideas.txt") want = t.Sha256;
  int written = 0;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file()) continue;
    ++written;
    EXPECT_NE(e.path().generic_string().find("Lost files/70/Projects/plans and notes/"), std::string::npos) << e.path();
    EXPECT_EQ(sha256_hex(read_file(e.path().string())), want);
  }
  EXPECT_EQ(written, 1);
}

TEST(CliDeepScan, NtfsAndExfatVolumesHaveOneTooAndWipeWhatItFinds) {
  const struct {
    const char* image;
    size_t found;
  } cases[] = {{"ntfs-formatted", 12}, {"exfat-formatted", 49}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string image = fixture_copy(c.image);
    CliResult deep = run_cli({"scan", "--deep", "--format", "csv", image});
    ASSERT_EQ(deep.ExitCode, 0) << deep.Err;
    EXPECT_NE(deep.Err.find("Deep scan C:\\: " + std::to_string(c.found) + " more files found in free space."),
              std::string::npos)
        << deep.Err;
    EXPECT_EQ(parse_csv(deep.Out).size(), c.found + 1);
    // A found file is wiped where it was found (the old table said its record was in use), and gone.
    CliResult wipe = run_cli({"wipe", "--deep", "--yes", "--name", "ideas.txt", image});
    ASSERT_EQ(wipe.ExitCode, 0) << wipe.Err;
    CliResult again = run_cli({"scan", "--deep", "--quiet", "--format", "csv", image});
    EXPECT_EQ(parse_csv(again.Out).size(), c.found);
    EXPECT_EQ(again.Out.find("ideas.txt"), std::string::npos);
  }
}

}  // namespace
}  // namespace vestrel::test
