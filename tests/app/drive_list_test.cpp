#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/app_state.h"
#include "app/volume_probe.h"
#include "tests/support/test_support.h"

namespace vestrel {
namespace {

TEST(DriveList, SizeTextsAndFileSystemNames) {
  EXPECT_EQ(drive_size_text(999), " (999.00 MB)");
  EXPECT_EQ(drive_size_text(1000), " (0.98 GB)");
  EXPECT_EQ(drive_size_text(38162), " (37.27 GB)");
  EXPECT_EQ(reduce_fs_name("FAT16"), "FAT");
  EXPECT_EQ(reduce_fs_name("FAT12"), "FAT");
  EXPECT_EQ(reduce_fs_name("fat32"), "FAT32");
  EXPECT_EQ(reduce_fs_name("NTFS"), "NTFS");
  EXPECT_EQ(reduce_fs_name("exFAT"), "exFAT");
  EXPECT_EQ(reduce_fs_name("ext4"), "");
  EXPECT_EQ(reduce_fs_name(""), "");
}

TEST(DriveList, ImagesGetLettersFromCAndTicksFollowTheCommands) {
  test::RecordingHost host;
  AppState st(host);
  st.LanguageBase = kEnglishBase;
  std::string dir = test::temp_dir();
  std::string junk = dir + "/junk.img", empty = dir + "/empty.img";
  test::write_file(junk, std::vector<uint8_t>(3 << 20, 0x5A));
  test::write_file(empty, {});
  st.ImagePaths = {test::fixture_copy("fat12"), test::fixture_copy("fat32"), junk, empty, dir + "/missing.img"};
  st.ListSystemDevices = false;
  draw_drives(st);

  ASSERT_EQ(st.Drives.size(), 5u);
  const char* fs[] = {"FAT", "FAT32", "", "", ""};
  for (size_t i = 0; i < st.Drives.size(); ++i) {
    EXPECT_EQ(st.Drives[i].Letter, 'c' + static_cast<char>(i));
    EXPECT_EQ(st.Drives[i].FileSystem, fs[i]);
    EXPECT_EQ(st.Drives[i].Hint, st.ImagePaths[i]);
  }
  EXPECT_EQ(st.Drives[2].SizeMB, 3);  // unrecognised: listed by the size of its source
  EXPECT_EQ(drives_section_caption(st), "Fast Search (5)");
  ASSERT_EQ(st.DriveTree.Children.size(), 5u);
  EXPECT_EQ(st.DriveTree.Text, "My Computer");
  EXPECT_EQ(st.DriveTree.Children[0].Text, "C:\\  (1.00 MB)");

  auto ticks = [&] {
    std::string s;
    for (size_t i = 0; i < st.Drives.size(); ++i) {
      EXPECT_EQ(st.DriveTree.Children[i].State, st.Drives[i].Selected ? 1 : 2);
      s += st.Drives[i].Selected ? '1' : '0';
    }
    return s;
  };
  EXPECT_EQ(ticks(), "10000");
  drive_tree_click(st, 0);  // the root ticks nothing
  EXPECT_EQ(ticks(), "10000");
  drive_tree_click(st, 2);
  EXPECT_EQ(ticks(), "11000");
  drive_tree_click(st, 2);
  EXPECT_EQ(ticks(), "10000");
  reverse_drive_selection(st);
  EXPECT_EQ(ticks(), "01111");
  reverse_drive_selection(st);
  EXPECT_EQ(ticks(), "10000");
  select_all_drives(st);
  EXPECT_EQ(ticks(), "11111");
  unselect_all_drives(st);
  EXPECT_EQ(ticks(), "00000");
  draw_drives(st);  // a refresh starts again from nothing
  EXPECT_EQ(ticks(), "10000");
}

TEST(DriveList, NoListableDrive) {
  test::RecordingHost host;
  AppState st(host);
  st.LanguageBase = kEnglishBase;
  st.ListSystemDevices = false;
  draw_drives(st);
  EXPECT_TRUE(st.DriveTree.Children.empty());
  EXPECT_EQ(drives_section_caption(st), "Fast Search (0)");
}

TEST(DriveList, BlockDevicesFromSysfs) {
  // A fake /sys/class/block: a removable disk with one partition, a bare fixed disk, a tiny disk and a RAM disk.
  namespace fs = std::filesystem;
  fs::path root = test::temp_dir(), devices = root / "devices", cls = root / "class";
  auto make = [&](const fs::path& dir, const char* size, const char* removable, bool partition) {
    fs::create_directories(dir);
    std::ofstream(dir / "size") << size << "\n";
    if (removable) std::ofstream(dir / "removable") << removable << "\n";
    if (partition) std::ofstream(dir / "partition") << "1\n";
  };
  make(devices / "sdb", "4000000", "1", false);
  make(devices / "sdb" / "sdb1", "3999000", nullptr, true);
  make(devices / "sda", "8000000", "0", false);
  make(devices / "sdc", "100", "0", false);
  make(devices / "ram0", "8000000", "0", false);
  fs::create_directories(cls);
  for (const char* n : {"sda", "sdb", "sdc", "ram0"}) fs::create_directory_symlink(devices / n, cls / n);
  fs::create_directory_symlink(devices / "sdb" / "sdb1", cls / "sdb1");

  std::vector<DriveCandidate> found = system_block_devices(cls.string());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].Source.Path, "/dev/sda");
  EXPECT_FALSE(found[0].Removable);
  EXPECT_EQ(found[1].Source.Path, "/dev/sdb1");
  EXPECT_TRUE(found[1].Removable);
}

// Total and free bytes as The Sleuth Kit's fsstat reports them for the fixture.
struct FsstatSpace {
  std::string type;
  int64_t total = 0, free = 0;
};

FsstatSpace fsstat_space(const std::string& image) {
  std::ifstream in(test::fixture_path(image + ".fsstat.txt"));
  std::string line;
  FsstatSpace s;
  int64_t sector = 0, cluster = 0, last_cluster = 0, allocated_sectors = 0;
  bool fat_contents = false;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, std::regex("^File System Type: (\\S+)"))) s.type = m[1];
    if (std::regex_search(line, m, std::regex("^Sector Size: (\\d+)"))) sector = std::stoll(m[1]);
    if (std::regex_search(line, m, std::regex("^Cluster Size: (\\d+)"))) cluster = std::stoll(m[1]);
    if (std::regex_search(line, m, std::regex("^Total Cluster Range: 2 - (\\d+)"))) last_cluster = std::stoll(m[1]);
    if (line.rfind("FAT CONTENTS", 0) == 0) fat_contents = true;
    if (fat_contents && std::regex_search(line, m, std::regex("^\\d+-\\d+ \\((\\d+)\\)")))
      allocated_sectors += std::stoll(m[1]);
  }
  s.total = (last_cluster - 1) * cluster;
  s.free = s.total - allocated_sectors * sector;
  return s;
}

TEST(VolumeProbe, FatFixturesAgreeWithFsstat) {
  for (const char* image : {"fat12", "fat16", "fat32", "fat16-64k"}) {
    FsstatSpace expected = fsstat_space(image);
    VolumeSource src;
    src.Path = test::fixture_copy(image);
    VolumeProbe p = probe_volume(src, open_file_device);
    EXPECT_EQ(p.FileSystemName, expected.type) << image;
    EXPECT_EQ(p.TotalBytes, expected.total) << image;
    EXPECT_EQ(p.FreeBytes, expected.free) << image;
  }
}

}  // namespace
}  // namespace vestrel
