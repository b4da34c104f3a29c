// Undelete into a target that takes no more files: it stops at the first such failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/disks/disk_guards.h"
#include "tests/engine/engine_session.h"

namespace vestrel::test {
namespace {

TEST(FullTarget, UndeleteStopsAtOnceWithOneMessageAndKeepsTheTicks) {
  SKIP_WITHOUT_LINUX_TOOLS();
  struct Target {
    const char* what;
    int64_t size;
    bool read_only;
    const char* reason;
  };
  for (const char* image : {"fat16", "ntfs", "exfat"})
  for (const Target& t : {Target{"full", 64 * 1024, false, "No space left on device"},
                          Target{"read-only", 1 << 20, true, "Read-only file system"}}) {
    SCOPED_TRACE(std::string(image) + ", " + t.what);
    TmpfsMount target(t.size, t.read_only);
    if (!target.Mounted) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    Session s({fixture_copy(image)});
    s.scan();
    // The small files listed first fit; many-clusters.txt (200 KiB), listed before others, cannot.
    for (FileInfo& f : s.state.Files) f.Checked = 1;
    const size_t ticked = s.state.Files.size();
    s.state.TargetFolder = target.Folder;
    s.state.KeepFolders = false;
    start_undelete(s.state);

    size_t written = 0, still_ticked = 0;
    for (const FileInfo& f : s.state.Files) still_ticked += f.Checked;
    for (const FileResult& r : s.state.Outcomes.Files) written += r.Outcome == FileOutcome::WrittenInFull;
    ASSERT_FALSE(s.state.Outcomes.Files.empty());
    EXPECT_NE(s.state.Outcomes.Files.back().Outcome, FileOutcome::WrittenInFull);
    EXPECT_LT(s.state.Outcomes.Files.size(), ticked);  // no file was tried after the failure
    EXPECT_EQ(still_ticked, ticked - written);
    if (t.read_only) {
      EXPECT_EQ(written, 0u);
    }
    // The bytes reported for the file that failed are the bytes its file holds.
    const FileResult& failed = s.state.Outcomes.Files.back();
    std::error_code ec;
    const auto held = std::filesystem::file_size(failed.Path, ec);
    EXPECT_EQ(failed.Written, ec ? 0 : static_cast<int64_t>(held)) << failed.Path;

    int errors = 0;
    for (const std::string& line : s.host.Log) errors += line.rfind(" Error: ", 0) == 0;
    EXPECT_EQ(errors, 2);  // the file that failed, and the stop
    ASSERT_EQ(s.host.Messages.size(), 1u);
    const std::string& stop = s.host.Messages[0].Text;
    EXPECT_NE(stop.find(std::string("takes no more files (") + t.reason + ")"), std::string::npos) << stop;
    EXPECT_NE(stop.find(std::to_string(ticked - written) + " ticked files are not written and stay ticked"),
              std::string::npos)
        << stop;
  }
}

}  // namespace
}  // namespace vestrel::test
