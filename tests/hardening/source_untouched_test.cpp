#include <gtest/gtest.h>

#include "engine/commands.h"
#include "actions/raw_dumps.h"
#include "tests/hardening/guarded_source.h"

namespace vestrel::test {
namespace {

class SourceUntouched : public ::testing::TestWithParam<const char*> {};

// A scan, an undelete of everything found and both raw dumps only ever open the source for reading,
// never write to it, and leave its bytes as they were.
TEST_P(SourceUntouched, ScanUndeleteAndDumpsOnlyRead) {
  const std::string image = fixture_copy(GetParam());
  const std::string before = sha256_hex(read_file(image));
  GuardedSession s({image});
  s.scan();
  ASSERT_FALSE(s.st.Files.empty());

  const std::string outer = s.undelete_all();
  EXPECT_FALSE(files_below(native_path(outer, "target")).empty());

  s.st.AdminMode = true;
  s.tick_all_files();
  const std::string dumps = temp_dir();
  for (size_t i = 0; i < s.st.Files.size(); ++i) s.host.SavePaths.push_back(native_path(dumps, "mft") + std::to_string(i));
  dump_mft(s.st);
  s.host.SavePaths = {native_path(dumps, "sector0")};
  dump_first_sector(s.st);
  EXPECT_EQ(read_file(native_path(dumps, "sector0")).size(), kSectorBytes);

  ASSERT_FALSE(s.use->Openings.empty());
  for (Access a : s.use->Openings) EXPECT_EQ(a, Access::ReadOnly);
  EXPECT_EQ(s.use->Writes, 0);
  EXPECT_EQ(sha256_hex(read_file(image)), before);
}

INSTANTIATE_TEST_SUITE_P(Volumes, SourceUntouched, ::testing::Values("fat12", "fat32", "ntfs"));

}  // namespace
}  // namespace vestrel::test
