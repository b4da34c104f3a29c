// scan --format dfxml gives well-formed Digital Forensics XML whose deleted files agree with what fiwalk (The
// Sleuth Kit) writes for the same image: by record, the size and the byte runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>

#include "tests/cli/cli_runner.h"
#include "tests/support/test_support.h"

namespace vestrel::test {
namespace {

struct FileObject {
  std::string Name;
  int64_t Size = -1;
  std::vector<std::array<int64_t, 3>> Runs;  // file offset, image offset, length; joined where they follow
};

std::string element(const std::string& block, const std::string& name) {
  std::smatch m;
  return std::regex_search(block, m, std::regex("<" + name + ">([^<]*)</" + name + ">")) ? m[1].str() : "";
}

// The deleted files by record number; resident ones (no byte runs on the volume) are left out.
std::map<int64_t, FileObject> deleted_files(const std::string& xml) {
  std::map<int64_t, FileObject> out;
  static const std::regex object("<fileobject>([\\s\\S]*?)</fileobject>");
  // Runs on the volume: not a resident one (kept in the file record), which fiwalk gives with a type.
  static const std::regex run("<byte_run file_offset='(\\d+)' fs_offset='\\d+' img_offset='(\\d+)' len='(\\d+)'/>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), object); it != std::sregex_iterator(); ++it) {
    // The parent's record number is no part of the file's.
    static const std::regex parent("<parent_object>[\\s\\S]*?</parent_object>");
    const std::string block = std::regex_replace((*it)[1].str(), parent, "");
    if (element(block, "unalloc") != "1" || element(block, "inode").empty()) continue;
    FileObject f{element(block, "filename"), std::stoll(element(block, "filesize")), {}};
    for (auto r = std::sregex_iterator(block.begin(), block.end(), run); r != std::sregex_iterator(); ++r) {
      const std::array<int64_t, 3> next{std::stoll((*r)[1].str()), std::stoll((*r)[2].str()), std::stoll((*r)[3].str())};
      if (!f.Runs.empty() && f.Runs.back()[0] + f.Runs.back()[2] == next[0] && f.Runs.back()[1] + f.Runs.back()[2] == next[1])
        f.Runs.back()[2] += next[2];
      else
        f.Runs.push_back(next);
    }
    if (!f.Runs.empty()) out[std::stoll(element(block, "inode"))] = f;
  }
  return out;
}

TEST(CliDfxml, DeletedFilesAgreeWithFiwalk) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const std::string image : {"ntfs", "recycle-ntfs"}) {
    SCOPED_TRACE(image);
    const std::string source = fixture_copy(image);
    const CliResult scan = run_cli({"scan", "--quiet", "--format", "dfxml", source});
    ASSERT_EQ(scan.ExitCode, 0) << scan.Err;
    const std::string ours = temp_dir() + "/ours.xml";
    write_file(ours, std::vector<uint8_t>(scan.Out.begin(), scan.Out.end()));
    EXPECT_EQ(std::system(("python3 -c 'import sys, xml.dom.minidom as m; m.parse(sys.argv[1])' '" + ours + "'").c_str()), 0);

    const std::string theirs = temp_dir() + "/fiwalk.xml";
    ASSERT_EQ(std::system(("fiwalk -X '" + theirs + "' '" + source + "' >/dev/null 2>&1").c_str()), 0);
    const std::map<int64_t, FileObject> want = deleted_files(run_command("cat '" + theirs + "'"));
    const std::map<int64_t, FileObject> got = deleted_files(scan.Out);
    // Compressed runs fiwalk gives by their uncompressed length, which no byte_run above takes.
    ASSERT_GT(want.size(), 2u);
    for (const auto& [record, f] : want) {
      SCOPED_TRACE(f.Name);
      const auto g = got.find(record);
      ASSERT_NE(g, got.end());
      EXPECT_EQ(g->second.Size, f.Size);
      EXPECT_EQ(g->second.Runs, f.Runs);
    }
  }
}

}  // namespace
}  // namespace vestrel::test
