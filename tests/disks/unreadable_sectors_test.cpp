// Scans and undeletes of fixtures whose source fails to read chosen ranges, as a failing disk does.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <tuple>

#include "tests/disks/bad_ranges.h"
#include "tests/engine/engine_session.h"

namespace vestrel::test {
namespace {

// Each reader, with file data read and written, or copied by the system up to the first bad byte and the
// rest of that piece read and written: the same files, zeros and report either way. A structure kept
// twice (a boot sector, the table's first record) is read from its copy, and nothing is missing.
class UnreadableSectors : public ::testing::TestWithParam<std::tuple<BadRangeCase, bool>> {};

TEST_P(UnreadableSectors, ScanAndUndeleteGoOnAndTellWhatWasMissing) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const auto& [c, kernel_copy] = GetParam();
  const std::string image = fixture_copy(c.image);
  const BadRanges bad = place_bad_ranges(c, image);
  ASSERT_FALSE(bad.DataName.empty());

  Session s({image});
  int kernel_copies = 0;
  s.state.OpenDevice = failing_opener({bad.Structure, bad.Data}, kernel_copy ? &kernel_copies : nullptr);
  get_drives(s.state);
  for (DriveInfo& d : s.state.Drives) d.Selected = 1;
  s.scan();
  // The scan met the failing structure, and only it: the file data is not read by a scan. A boot sector
  // read from its copy is not met at all.
  ASSERT_EQ(s.state.Outcomes.Drives.size(), 1u);
  const std::vector<ByteRange> met = s.state.Outcomes.Drives[0].Unreadable;
  const bool boot = std::string(c.bad_structure) == "boot";
  ASSERT_EQ(met.size(), boot ? 0u : 1u);
  for (const ByteRange& m : met) {
    EXPECT_TRUE(m.Offset >= bad.Structure.Offset && m.Offset + m.Length <= bad.Structure.Offset + bad.Structure.Length);
    EXPECT_TRUE(s.host.logged(" C:\\ 1 unreadable range, " + byte_count_text(m.Length) +
                              ": what lay there is missing from the list; the rest was scanned"));
  }
  EXPECT_EQ(s.state.Outcomes.any_failure(), !met.empty());
  if (c.copy_used) {
    EXPECT_TRUE(std::any_of(s.host.Log.begin(), s.host.Log.end(), [&](const std::string& l) {
      return l.starts_with(" C:\\ ") && l.find(c.copy_used) != std::string::npos;
    })) << c.copy_used;
  }

  for (FileInfo& f : s.state.Files) f.Checked = 1;
  s.state.TargetFolder = temp_dir();
  s.state.KeepFolders = true;
  start_undelete(s.state);

  // Each deleted file of the truth by its content: written in full, but for the one whose sector fails
  // (written in part, that sector zeros, and still ticked) and those only the failing structure listed.
  // Those of a folder whose record cannot be read go to the lost-files folder, under the record's number.
  for (const TruthRow& row : recoverable_truth(c.image)) {
    SCOPED_TRACE(row.Path + row.Name);
    const bool lost = std::find(c.lost.begin(), c.lost.end(), row.Name) != c.lost.end();
    const bool moved = c.moved && row.Path.starts_with(c.moved);
    const std::string folder = s.state.TargetFolder + "/Lost files/" + c.bad_structure + "/" +
                               (moved ? row.Path.substr(std::strlen(c.moved)) : "");
    int in_full = 0, in_part = 0;
    for (const FileResult& r : s.state.Outcomes.Files) {
      const std::vector<uint8_t> content = read_file(r.Path);
      if (r.Outcome == FileOutcome::WrittenInFull && sha256_hex(content) == row.Sha256) {
        ++in_full;
        if (moved) {
          EXPECT_EQ(std::filesystem::path(r.Path).parent_path(), std::filesystem::path(folder).parent_path());
        }
      }
      if (r.Outcome == FileOutcome::WrittenInPart && r.Unreadable == 512 && content == bad.DataExpected) ++in_part;
    }
    if (row.Name == bad.DataName) {
      EXPECT_EQ(in_part, 1);
      EXPECT_EQ(in_full, 0);
    } else {
      EXPECT_EQ(in_full, lost ? 0 : 1);
    }
  }
  size_t ticked = 0;
  for (const FileInfo& f : s.state.Files) ticked += f.Checked;
  size_t not_in_full = 0;
  for (const FileResult& r : s.state.Outcomes.Files) not_in_full += r.Outcome != FileOutcome::WrittenInFull;
  EXPECT_EQ(ticked, not_in_full);
  EXPECT_EQ(kernel_copies > 0, kernel_copy);
}

INSTANTIATE_TEST_SUITE_P(EveryReader, UnreadableSectors,
                         ::testing::Combine(::testing::ValuesIn(bad_range_cases()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<BadRangeCase, bool>>& info) {
                           const BadRangeCase& c = std::get<0>(info.param);
                           return std::string(c.image) + "_" + c.bad_structure +
                                  (std::get<1>(info.param) ? "_copied" : "_read");
                         });

}  // namespace
}  // namespace vestrel::test
