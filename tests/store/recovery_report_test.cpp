/*
 * Runs a recovered file through its last steps in a real directory and checks what is left there.
 * The first test creates the output, writes three bytes, lets finish_output_file settle name and
 * date, closes it and reports; each step uses what the one before left in the job, the result or
 * the output. The second test drives OutputFile alone to see what a file without a name leaves
 * behind.
 */
#include "store/recovery_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/support/test_support.h"

namespace vestrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

// A set makes the comparison independent of the order in which the directory is listed.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A file's recovery from its creation to the log line, as every reader ends it: the file shows under its
// final name only when complete, and under its partial name otherwise, with the bytes written.
TEST(RecoveryReport, AFileShowsUnderItsFinalNameOnlyWhenComplete) {
  const struct {
    const char* what;
    std::string problem;
    bool final_taken_meanwhile;
    std::set<std::string> names;
    std::string line;
  } cases[] = {
      {"complete", "", false, {"a.txt"}, " Undeleted successfully: "},
      {"cut short", "The volume ends before the file does.", false, {"a.txt.part"}, " Error: "},
      {"its name taken while it was written", "", true, {"a.txt", "a.txt.part"}, " Error: "},
  };
  for (const auto& c : cases) {
    const std::string dir = temp_dir();
    const std::string target = native_path(dir, "a.txt");
    RecordingHost host;
    VolumeJob job(host);
    FileInfo record;
    record.Name = "a.txt";
    record.FileSystem = "NTFS";
    record.ContentModified = 45000.0;  // 2023-03-15 00:00 UTC
    OutputFile out;
    std::string error;
    ASSERT_TRUE(create_partial_file(target, out, error)) << c.what << ": " << error;
    // Nothing shows while the file is written without a name.
    if (out.unnamed()) {
      EXPECT_TRUE(names_in(dir).empty()) << c.what;
    }
    ASSERT_TRUE(out.write("abc", 3, error)) << error;
    // The name is taken only after the output exists, so the clash first shows when the file is to
    // get its final name.
    if (c.final_taken_meanwhile) write_file(target, {'z'});

    RecoveryResult result{3, 3, c.problem};
    finish_output_file(job, record, target, result, out);
    ASSERT_TRUE(out.close(error)) << error;
    EXPECT_EQ(report_recovery(job, record, target, result), c.names == std::set<std::string>{"a.txt"}) << c.what;

    EXPECT_EQ(names_in(dir), c.names) << c.what;
    // When the name was taken both files exist, and the recovered bytes are then in the partial
    // one.
    const std::string written = c.names.count("a.txt.part") ? target + ".part" : target;
    EXPECT_EQ(read_file(written), (std::vector<uint8_t>{'a', 'b', 'c'})) << c.what;
    ASSERT_FALSE(host.Log.empty());
    // rfind with position 0 tests for a prefix, so the line may go on after the path.
    EXPECT_EQ(host.Log.back().rfind(c.line + written, 0), 0u) << c.what << ": " << host.Log.back();
    if (c.final_taken_meanwhile) {
      EXPECT_EQ(read_file(target), (std::vector<uint8_t>{'z'}));
      EXPECT_NE(host.Log.back().find("It is complete but keeps the name"), std::string::npos);
    }
    // A file just written has a time of about now, so one older than a day must carry the record's
    // 2023 date. The clash case has no problem text and is stamped too, though it keeps its
    // partial name.
    const bool stamped = fs::last_write_time(written) < fs::file_time_type::clock::now() - std::chrono::hours(24);
    EXPECT_EQ(stamped, c.problem.empty()) << c.what;
  }
}

TEST(RecoveryReport, AFileClosedWithoutANameLeavesNothing) {
  const std::string dir = temp_dir();
  OutputFile out;
  if (!out.create_unnamed(dir)) GTEST_SKIP() << "this system makes no files without a name";
  std::string error;
  ASSERT_TRUE(out.write("abc", 3, error)) << error;
  write_file(dir + "/taken", {'z'});
  // The link must fail on an existing name rather than replace it, as the byte read back at the
  // end confirms.
  EXPECT_FALSE(out.link_as(dir + "/taken", error));
  EXPECT_EQ(out.error_code(), EEXIST);
  ASSERT_TRUE(out.close(error)) << error;
  EXPECT_EQ(out.stored(), 0);
  EXPECT_EQ(names_in(dir), std::set<std::string>{"taken"});
  EXPECT_EQ(read_file(dir + "/taken"), (std::vector<uint8_t>{'z'}));
}

}  // namespace
}  // namespace vestrel
