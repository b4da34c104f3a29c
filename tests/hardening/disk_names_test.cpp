#include <gtest/gtest.h>

#include "actions/undelete.h"
#include "tests/hardening/guarded_source.h"

namespace vestrel::test {
namespace {

// Names and folder paths as a hostile disk could give them, each undeleted twice (the second time
// needs a numbered name): every file lands below the target folder, or is refused with a log line.
TEST(DiskNames, HostileNamesAndPathsStayBelowTheTarget) {
  const std::string cjk85 = [] {
    std::string s;
    for (int i = 0; i < 85; ++i) s += "\xE5\x90\x8D";  // 255 bytes
    return s;
  }();
  struct Case {
    std::string path, name;
  };
  const std::vector<Case> cases = {
      {"C:\\", "a/../../escape.txt"},
      {"C:\\", "..\\..\\escape.txt"},
      {"C:\\", std::string("nul\0in.txt", 10)},
      {"C:\\", std::string("\x01\x1f\x7f", 3)},
      {"C:\\", ".."},
      {"C:\\", cjk85},
      {"C:\\", std::string(300, 'x')},
      {"C:\\..\\" + cjk85 + "\\/\\", "deep.txt"},
      {"C:\\" + std::string(300, 'd') + "\\", "under-long-folder.txt"},
  };
  const std::string image = fixture_copy("fat12");
  GuardedSession s({image});
  s.scan();
  ASSERT_FALSE(s.st.Files.empty());
  const FileInfo found = s.st.Files.front();
  const std::string outer = temp_dir();
  s.st.TargetFolder = outer + "/target";
  for (const Case& c : cases) {
    FileInfo f = found;
    f.Path = c.path;
    f.Name = c.name;
    for (int round = 0; round < 2; ++round) undelete_file(s.st, f, true, SingleFileHold());
  }
  const std::vector<std::string> written = files_below(outer);
  EXPECT_GE(written.size(), 10u);
  for (const std::string& rel : written) EXPECT_TRUE(rel.starts_with("target/")) << rel;
  EXPECT_EQ(s.use->Writes, 0);
}

}  // namespace
}  // namespace vestrel::test
