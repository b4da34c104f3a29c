// Image containers made by ewfacquire and qemu-img from the raw fixtures read as the raw images do,
// and a damaged one is refused with the file and its format named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/cli/cli_runner.h"
#include "tests/support/test_support.h"
#include "volume/image_format.h"

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

// The containers tools/make_image_containers.sh makes of the raw image NAME.img in dir.
std::map<std::string, ImageFormat> make_containers(const std::string& raw, const std::string& dir) {
  // The script is found from the fixtures folder, two levels up and then into tools, so the test
  // does not depend on the directory it is run from.
  const std::string script = std::string(VESTREL_FIXTURES_DIR) + "/../../tools/make_image_containers.sh";
  // The single quotes keep a path with spaces in one piece for the shell; a path that itself holds
  // a single quote would break the command. A failed script marks the test as failed, but the map
  // is still returned, since gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  EXPECT_EQ(std::system(("'" + script + "' '" + raw + "' '" + dir + "'").c_str()), 0);
  // With raw "/a/ntfs.img" and dir "/b" this gives "/b/ntfs", the stem that the names below
  // extend.
  const std::string name = dir + "/" + fs::path(raw).stem().string();
  return {{name + ".E01", ImageFormat::Ewf},         {name + ".vhd", ImageFormat::Vhd},
          {name + "-fixed.vhd", ImageFormat::Vhd},   {name + ".vhdx", ImageFormat::Vhdx},
          {name + ".vmdk", ImageFormat::Vmdk},       {name + "-extents.vmdk", ImageFormat::Vmdk},
          {name + ".qcow2", ImageFormat::Qcow},      {name + ".001", ImageFormat::SplitRaw}};
}

// Every file under dir by its path below dir, with its SHA-256.
std::map<std::string, std::string> files_below(const std::string& dir) {
  std::map<std::string, std::string> files;
  // Paths are taken relative to dir so that the maps of two different target folders can compare
  // equal. Folders are not entered, so an empty one goes unnoticed.
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = sha256_hex(read_file(e.path().string()));
  return files;
}

TEST(CliImageContainers, ScanAndUndeleteGiveWhatTheRawImageGives) {
  SKIP_WITHOUT_LINUX_TOOLS();
  // A volume, and a disk whose two partitions are windows into the container's media.
  for (const std::string image : {"ntfs", "exfat-mbr"}) {
    SCOPED_TRACE(image);
    const std::string raw = fixture_copy(image);
    const CliResult raw_scan = run_cli({"scan", "--quiet", "--format", "csv", raw});
    ASSERT_EQ(raw_scan.ExitCode, 0) << raw_scan.Err;
    // The header row is counted too, so more than 3 rows means at least three files.
    ASSERT_GT(parse_csv(raw_scan.Out).size(), 3u);
    const std::string raw_out = temp_dir();
    ASSERT_EQ(run_cli({"undelete", "--quiet", "--keep-folders", "--out", raw_out, raw}).ExitCode, 0);
    const std::map<std::string, std::string> raw_files = files_below(raw_out);
    ASSERT_GT(raw_files.size(), 2u);

    for (const auto& [container, format] : make_containers(raw, temp_dir())) {
      SCOPED_TRACE(container);
      // A format this build cannot read is passed over here; the test below still expects its
      // damaged images to be refused.
      if (!image_format_supported(format)) continue;
      const CliResult scan = run_cli({"scan", "--quiet", "--format", "csv", container});
      EXPECT_EQ(scan.ExitCode, 0) << scan.Err;
      // The same rows, their source column naming the container.
      std::string want = raw_scan.Out;
      // The search goes on behind the inserted path, so a container path that happened to contain
      // the raw one would not be replaced again without end.
      for (size_t at = 0; (at = want.find(raw, at)) != std::string::npos; at += container.size())
        want.replace(at, raw.size(), container);
      EXPECT_EQ(scan.Out, want);
      const std::string out = temp_dir();
      const CliResult undelete = run_cli({"undelete", "--quiet", "--keep-folders", "--out", out, container});
      EXPECT_EQ(undelete.ExitCode, 0) << undelete.Err;
      EXPECT_EQ(files_below(out), raw_files);
    }
  }
}

void truncate_to_half(const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }

// A negative offset counts from the end: in a file of 10000 bytes, -512 starts at 9488. The range
// must lie inside the file, because fill_n checks no bounds.
void overwrite(const std::string& path, int64_t offset, size_t bytes) {
  std::vector<uint8_t> content = read_file(path);
  const size_t at = static_cast<size_t>(offset < 0 ? static_cast<int64_t>(content.size()) + offset : offset);
  std::fill_n(content.begin() + static_cast<std::ptrdiff_t>(at), bytes, uint8_t{0x5a});
  write_file(path, content);
}

TEST(CliImageContainers, ADamagedContainerIsRefusedNamingTheFileAndTheFormat) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const std::string dir = temp_dir();
  make_containers(fixture_copy("ntfs"), dir);
  struct Case {
    // Damage is "half", "header", "footer" or "no " and the name of a file to delete. Any other
    // word damages nothing.
    std::string File, Damage, Format;
  };
  const Case cases[] = {
      {"ntfs.E01", "half", "EnCase (E01)"},     {"ntfs.E01", "header", "EnCase (E01)"},
      {"ntfs.E01", "no ntfs.E03", "EnCase (E01)"},
      {"ntfs.vhd", "half", "VHD"},              {"ntfs.vhd", "footer", "VHD"},
      {"ntfs-fixed.vhd", "footer", "VHD"},      {"ntfs.vhdx", "half", "VHDX"},
      {"ntfs.vhdx", "header", "VHDX"},          {"ntfs.vmdk", "half", "VMDK"},
      {"ntfs.vmdk", "header", "VMDK"},          {"ntfs-extents.vmdk", "no ntfs-extents-s001.vmdk", "VMDK"},
      {"ntfs.qcow2", "half", "QCOW"},           {"ntfs.qcow2", "header", "QCOW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File + ", " + c.Damage);
    const std::string case_dir = temp_dir();
    // Everything is copied, not just c.File, because some containers consist of several files.
    // Each case thus damages its own set and leaves dir whole for the next.
    for (const auto& e : fs::directory_iterator(dir)) fs::copy_file(e.path(), case_dir + "/" + e.path().filename().string());
    const std::string path = case_dir + "/" + c.File;
    if (c.Damage == "half") truncate_to_half(path);
    if (c.Damage == "header") overwrite(path, 0, 64);
    if (c.Damage == "footer") overwrite(path, -512, 64);
    // "no ntfs.E03" removes ntfs.E03, while the scan is still given ntfs.E01.
    if (c.Damage.rfind("no ", 0) == 0) fs::remove(case_dir + "/" + c.Damage.substr(3));

    const CliResult r = run_cli({"scan", "--quiet", path});
    EXPECT_EQ(r.ExitCode, 2);
    // The file named is the one on the command line, even when it is another segment or extent
    // that is gone.
    EXPECT_NE(r.Err.find("cannot open '" + path + "'"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(c.Format + " image"), std::string::npos) << r.Err;
    // No content is passed, only the path and a length of 0. The fuller message is required just
    // for formats this build can read.
    if (image_format_supported(image_format_of(path, nullptr, 0, false))) {
      EXPECT_NE(r.Err.find("this " + c.Format + " image cannot be read"), std::string::npos) << r.Err;
    }
  }
}

}  // namespace
}  // namespace vestrel::test
