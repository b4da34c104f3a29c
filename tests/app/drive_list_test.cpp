/*
 * Builds drive lists from disk images copied to temporary folders, or from a made-up sysfs tree,
 * and checks what listing, ticking, probing and scanning make of them. A list test sets
 * ImagePaths, turns ListSystemDevices off so that the machine's own drives stay out, and calls
 * draw_drives, which fills Drives and DriveTree in step: child i of the tree stands for drive i.
 * Tests that scan tick the drives first, then read the results from the state and the messages
 * from the recording host's log. Expected volume sizes come from fsstat reports kept with the
 * fixtures or from an earlier listing of the undamaged image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/app_state.h"
#include "engine/commands.h"
#include "actions/file_system_readers.h"
#include "tests/support/test_support.h"

namespace vestrel {
namespace {

TEST(DriveList, SizeTextsAndFileSystemNames) {
  // Below 1000 the number stays in MB; from 1000 on it is divided by 1024, so 1000 shows as 0.98
  // GB and 38162 as 37.27 GB.
  EXPECT_EQ(drive_size_text(999), " (999.00 MB)");
  EXPECT_EQ(drive_size_text(1000), " (0.98 GB)");
  EXPECT_EQ(drive_size_text(38162), " (37.27 GB)");
  // FAT12 and FAT16 share one short name, letter case does not matter, and an unknown name becomes
  // empty instead of passing through.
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
  // 3 << 20 bytes is exactly 3 MB, the size expected below for a source without a recognised file
  // system.
  test::write_file(junk, std::vector<uint8_t>(3 << 20, 0x5A));
  test::write_file(empty, {});
  // The order matters: the position gives the letter, c to g, and the checks below pick sources by
  // index.
  st.ImagePaths = {test::fixture_copy("fat12"), test::fixture_copy("fat32"), junk, empty, dir + "/missing.img"};
  st.ListSystemDevices = false;
  draw_drives(st);

  ASSERT_EQ(st.Drives.size(), 5u);
  const char* fs[] = {"FAT", "FAT32", "", "", ""};
  for (size_t i = 0; i < st.Drives.size(); ++i) {
    // Letters are kept in lower case here, while the tree's text shows them in upper case.
    EXPECT_EQ(st.Drives[i].Letter, 'c' + static_cast<char>(i));
    EXPECT_EQ(st.Drives[i].FileSystem, fs[i]);
    // Just the start is compared, because a source that cannot be read has its reason appended to
    // the path.
    EXPECT_EQ(st.Drives[i].Hint.substr(0, st.ImagePaths[i].size()), st.ImagePaths[i]);
  }
  // rfind with position 0 can match nowhere but at the start, so this is a prefix test.
  EXPECT_EQ(st.Drives[4].Hint.rfind(st.ImagePaths[4] + ": cannot be read: ", 0), 0u) << st.Drives[4].Hint;
  EXPECT_EQ(st.Drives[2].SizeMB, 3);  // unrecognised: listed by the size of its source
  EXPECT_EQ(drives_section_caption(st), "Fast Search (5)");
  ASSERT_EQ(st.DriveTree.Children.size(), 5u);
  EXPECT_EQ(st.DriveTree.Text, "My Computer");
  EXPECT_EQ(st.DriveTree.Children[0].Text, "C:\\  (1.00 MB)");

  // One digit per drive, 1 for ticked. Each call also checks that the tree's node state (1 ticked,
  // 2 not) agrees with the drive's own flag, so a command that changes one and forgets the other
  // fails here.
  auto ticks = [&] {
    std::string s;
    for (size_t i = 0; i < st.Drives.size(); ++i) {
      EXPECT_EQ(st.DriveTree.Children[i].State, st.Drives[i].Selected ? 1 : 2);
      s += st.Drives[i].Selected ? '1' : '0';
    }
    return s;
  };
  // Nothing has been clicked yet: drawing the list ticks the first drive by itself.
  EXPECT_EQ(ticks(), "10000");
  drive_tree_click(st, 0);  // the root ticks nothing
  EXPECT_EQ(ticks(), "10000");
  // Node numbers count the root as 0, so node 2 is the second drive, Drives[1].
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
  // Called with nothing ticked, so the first drive's tick below can come only from the redraw.
  draw_drives(st);  // a refresh starts again from nothing
  EXPECT_EQ(ticks(), "10000");
}

TEST(DriveList, AContainerThatDoesNotOpenNamesItsFormatInTheHint) {
  test::RecordingHost host;
  AppState st(host);
  const std::string broken = test::temp_dir() + "/evidence.E01";
  // The content is one repeated byte without any header, so the file's name is all that points to
  // the format the hint must name.
  test::write_file(broken, std::vector<uint8_t>(65536, 0x5A));
  st.ImagePaths = {broken};
  st.ListSystemDevices = false;
  draw_drives(st);
  ASSERT_EQ(st.Drives.size(), 1u);
  EXPECT_EQ(st.Drives[0].FileSystem, "");
  EXPECT_EQ(st.Drives[0].Hint.rfind(broken + ": cannot be read: ", 0), 0u) << st.Drives[0].Hint;
  EXPECT_NE(st.Drives[0].Hint.find("EnCase (E01) image"), std::string::npos) << st.Drives[0].Hint;
}

// A source the system will not let us read is listed with the system's reason, what to do and the size the
// system tells, and its scan says the same, naming the read that failed; it is not a source "without a file
// system". A volume without a copy of its boot sector (FAT16) and a disk whose partition table fails are read
// no further.
TEST(DriveList, UnreadableSourcesKeepTheSystemsReason) {
  SKIP_ON_WINDOWS("the reasons are POSIX error numbers; Windows gives its own (a folder is access denied)");
  test::RecordingHost host;
  AppState st(host);
  st.LanguageBase = kEnglishBase;
  const std::string dir = test::temp_dir();
  const std::string denied = test::fixture_copy("fat12"), failing = test::fixture_copy("fat16"),
                    failing_disk = test::fixture_copy("disk-mbr");
  struct Case {
    std::string Path;
    std::string Reason;  // the system's words, in the node's text
    std::string Advice;  // a piece of what the hint and the scan's line say to do
    int64_t Size;        // what the drive list tells of its size
    std::string Read;    // the read that failed, as the scan's line names it
  };
  // Stands in the scan's line between the path and "cannot be read" for the two sources that open
  // and then fail on reading. For those that fail on opening this piece is empty.
  const std::string first_sector = "its first sector (the boot sector or partition table), and any copy of a boot sector, ";
  // Case i becomes drive 'C' + i. The refused and failing images still expect their full file
  // size, since the system tells it without reading the content.
  const std::vector<Case> cases = {
      {dir, "Is a directory", "not a folder", 0, ""},
      {dir + "/missing.img", "No such file or directory", "Look at the name", 0, ""},
      {denied, "Permission denied", "run Vestrel as administrator (sudo or pkexec)",
       static_cast<int64_t>(std::filesystem::file_size(denied)), ""},
      {failing, "Input/output error", "take an image of it", static_cast<int64_t>(std::filesystem::file_size(failing)),
       first_sector},
      {failing_disk, "Input/output error", "take an image of it",
       static_cast<int64_t>(std::filesystem::file_size(failing_disk)), first_sector},
  };
  // As root no file is closed to us: the opener refuses the one image as the system refuses an ordinary user,
  // and reads the other through a device whose first sector fails.
  const DeviceOpener fail_first_sector = test::failing_opener({{0, 512}});
  // An opener reports failure by returning null with the error number in e. The lambda holds the
  // paths and the failing opener by reference, so they must outlive the scan below.
  st.OpenDevice = [&](const VolumeSource& src, Access a, int& e) -> std::unique_ptr<Device> {
    if (src.Path == denied) {
      e = EACCES;
      return nullptr;
    }
    // The folder and the missing file go to the real opener, so their reasons are the system's
    // own.
    return src.Path == failing || src.Path == failing_disk ? fail_first_sector(src, a, e) : open_file_device(src, a, e);
  };
  for (const Case& c : cases) st.ImagePaths.push_back(c.Path);
  st.ListSystemDevices = false;
  draw_drives(st);
  ASSERT_EQ(st.Drives.size(), cases.size());
  select_all_drives(st);
  start_scan(st);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const DriveInfo& d = st.Drives[i];
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(d.FileSystem, "");
    EXPECT_EQ(d.SourceBytes, c.Size);
    // The division is done on integers before the cast, so a source of 1.5 MB counts as 1.
    EXPECT_EQ(d.SizeMB, static_cast<double>(c.Size / 1048576));
    EXPECT_TRUE(st.DriveTree.Children[i].Text.ends_with(") " + c.Reason)) << st.DriveTree.Children[i].Text;
    EXPECT_NE(d.Hint.find(c.Reason + ". "), std::string::npos) << d.Hint;
    EXPECT_NE(d.Hint.find(c.Advice), std::string::npos) << d.Hint;
    const std::string root = std::string(1, static_cast<char>('C' + i)) + ":\\";
    const std::string line = "ERROR: Drive Error: " + root + " (" + c.Path + "): " + c.Read + "cannot be read: " + c.Reason + ". ";
    // Line and advice must stand in the same log entry; advice logged for another drive does not
    // count.
    EXPECT_TRUE(std::any_of(host.Log.begin(), host.Log.end(), [&](const std::string& l) { return l.find(line) != std::string::npos && l.find(c.Advice) != std::string::npos; }))
        << line;
  }
  for (const std::string& l : host.Log) EXPECT_EQ(l.find("no FAT, exFAT or NTFS"), std::string::npos) << l;
}

// A boot sector overwritten (here with zeros) is taken from the copy its file system keeps; the volume is
// listed and scanned as before, and the scan says which copy it used.
TEST(DriveList, ADamagedBootSectorIsTakenFromItsCopy) {
  // Each fixture is paired with the words the log uses for the place of its boot sector's copy.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"fat32", "sector 6"}, {"exfat", "sector 12"}, {"ntfs", "the last sector"}, {"exfat-4k-sector", "sector 12"},
      {"ntfs-4k-sector", "the last sector"}};
  for (const auto& [image, copy] : cases) {
    SCOPED_TRACE(image);
    test::RecordingHost host;
    AppState st(host);
    st.LanguageBase = kEnglishBase;
    st.ListSystemDevices = false;
    st.ImagePaths = {test::fixture_copy(image)};
    draw_drives(st);
    ASSERT_EQ(st.Drives.size(), 1u);
    // A copy, not a reference: the second draw_drives fills st.Drives anew, and these values must
    // survive it.
    const DriveInfo whole = st.Drives[0];
    ASSERT_FALSE(whole.FileSystem.empty());
    select_all_drives(st);
    start_scan(st);
    const size_t found = st.Files.size();
    // Without this, two scans that both found nothing would pass the comparison below.
    ASSERT_GT(found, 0u);

    // Opening for both reading and writing keeps the rest of the image, where writing alone would
    // empty it. The temporary stream closes at the end of this statement, so the zeros are in the
    // file before draw_drives reads it.
    std::fstream(st.ImagePaths[0], std::ios::in | std::ios::out | std::ios::binary).write(std::string(512, '\0').data(), 512);
    draw_drives(st);
    EXPECT_EQ(st.Drives[0].FileSystem, whole.FileSystem);
    EXPECT_EQ(st.Drives[0].TotalBytes, whole.TotalBytes);
    EXPECT_EQ(st.Drives[0].FreeBytes, whole.FreeBytes);
    select_all_drives(st);
    start_scan(st);
    // Equal counts also show that the second scan replaces the first one's files instead of adding
    // to them.
    EXPECT_EQ(st.Files.size(), found);
    EXPECT_TRUE(std::any_of(host.Log.begin(), host.Log.end(), [&](const std::string& l) {
      return l.starts_with(" C:\\ the boot sector is damaged: its copy in " + copy + " (byte ");
    }));
  }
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
  if (test::kWindows) GTEST_SKIP() << "Linux's /sys/class/block: Linux only";
  // A fake /sys/class/block: a removable disk with one partition, a bare fixed disk, a tiny disk and a RAM disk.
  namespace fs = std::filesystem;
  fs::path root = test::temp_dir(), devices = root / "devices", cls = root / "class";
  // sysfs gives sizes in 512-byte sectors, so "4000000" is 2,048,000,000 bytes. A null removable
  // writes no such file, as for a partition, which is marked by its partition file instead.
  auto make = [&](const fs::path& dir, const char* size, const char* removable, bool partition) {
    fs::create_directories(dir);
    std::ofstream(dir / "size") << size << "\n";
    if (removable) std::ofstream(dir / "removable") << removable << "\n";
    if (partition) std::ofstream(dir / "partition") << "1\n";
  };
  make(devices / "sdb", "4000000", "1", false);
  // The partition's folder lies inside its disk's, as in sysfs. It has no removable file of its
  // own, so the flag expected below has to come from sdb.
  make(devices / "sdb" / "sdb1", "3999000", nullptr, true);
  make(devices / "sda", "8000000", "0", false);
  make(devices / "sdc", "100", "0", false);
  // Same size and flag as sda, so only its name can keep it off the list.
  make(devices / "ram0", "8000000", "0", false);
  fs::create_directories(cls);
  // The class folder holds links into the device tree; following the one for sdb1 is what leads to
  // its parent disk.
  for (const char* n : {"sda", "sdb", "sdc", "ram0"}) fs::create_directory_symlink(devices / n, cls / n);
  fs::create_directory_symlink(devices / "sdb" / "sdb1", cls / "sdb1");

  std::vector<DriveCandidate> found = system_block_devices(cls.string());
  // Five entries give two candidates: sdb is represented by its partition, sdc has just 100
  // sectors, and ram0 is a RAM disk. The checks by index also fix the order.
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
  int64_t volume = 0;  // the sectors of the file system
};

// Gathers the figures line by line and combines them after the loop, so the order of the report's
// lines does not matter. Total and free rest on FAT's cluster numbering and its FAT CONTENTS
// section; for an NTFS report use volume alone.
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
    // The optional word is the first group, so the number is in the second. It names the last
    // sector counted from 0, hence the + 1.
    if (std::regex_search(line, m, std::regex("^Total (Sector )?Range: 0 - (\\d+)"))) s.volume = std::stoll(m[2]) + 1;
    if (std::regex_search(line, m, std::regex("^Cluster Size: (\\d+)"))) cluster = std::stoll(m[1]);
    if (std::regex_search(line, m, std::regex("^Total Cluster Range: 2 - (\\d+)"))) last_cluster = std::stoll(m[1]);
    if (line.rfind("FAT CONTENTS", 0) == 0) fat_contents = true;
    // Counts runs such as "120-127 (8)", adding 8 sectors. Ranges listed before the FAT CONTENTS
    // heading are not allocations and must not be added.
    if (fat_contents && std::regex_search(line, m, std::regex("^\\d+-\\d+ \\((\\d+)\\)")))
      allocated_sectors += std::stoll(m[1]);
  }
  // FAT numbers its clusters from 2, so a last cluster of 100 means 99 clusters.
  s.total = (last_cluster - 1) * cluster;
  // A sector count up to here, bytes from now on.
  s.volume *= sector;
  s.free = s.total - allocated_sectors * sector;
  return s;
}

TEST(VolumeProbe, FatFixturesAgreeWithFsstat) {
  for (const char* image : {"fat12", "fat16", "fat32", "fat16-64k"}) {
    FsstatSpace expected = fsstat_space(image);
    VolumeSource src;
    src.Path = test::fixture_copy(image);
    VolumeProbe p = probe_volume(src, open_file_device);
    // The probe gives the full name, such as FAT12; the shortening to FAT happens later, for the
    // drive list.
    EXPECT_EQ(p.FileSystemName, expected.type) << image;
    EXPECT_EQ(p.TotalBytes, expected.total) << image;
    EXPECT_EQ(p.FreeBytes, expected.free) << image;
  }
}

// The drives of the given images alone.
struct Listing {
  // Must stay declared before state: members are built in this order, and state is built on host.
  test::RecordingHost host;
  AppState state{host};
  explicit Listing(std::vector<std::string> images) {
    state.ImagePaths = std::move(images);
    state.ListSystemDevices = false;
    draw_drives(state);
  }
};

TEST(DriveList, ASourceCutShortSaysHowMuchOfItsVolumeItHolds) {
  namespace fs = std::filesystem;
  struct Case {
    std::string Image;
    int64_t CutAt;  // bytes kept; -1 keeps the whole image
  };
  // The cut to 512 bytes leaves just the boot sector, which is still enough to name the file
  // system and the volume's size.
  for (const Case& c : {Case{"fat12", -1}, Case{"fat16", -1}, Case{"ntfs", -1}, Case{"fat16", 3 << 20},
                        Case{"fat32", 5 << 20}, Case{"ntfs", 3 << 20}, Case{"ntfs-64k", 512}}) {
    SCOPED_TRACE(c.Image + " cut at " + std::to_string(c.CutAt));
    const std::string path = test::fixture_copy(c.Image);
    if (c.CutAt >= 0) fs::resize_file(path, static_cast<uintmax_t>(c.CutAt));
    Listing list({path});
    ASSERT_EQ(list.state.Drives.size(), 1u);
    const DriveInfo& d = list.state.Drives[0];
    // Read from the report on the uncut image, so it stays the full size after the copy is
    // shortened.
    const int64_t volume = fsstat_space(c.Image).volume;
    EXPECT_FALSE(d.FileSystem.empty());
    EXPECT_EQ(d.VolumeBytes, volume);
    const bool cut = c.CutAt >= 0;
    EXPECT_EQ(d.cut_short(), cut);
    const std::string held = std::to_string(cut ? c.CutAt : static_cast<int64_t>(fs::file_size(path)));
    EXPECT_EQ(d.SourceBytes, std::stoll(held));
    if (cut) {
      EXPECT_EQ(d.Hint, path + " (only " + held + " of " + std::to_string(volume) + " bytes present)");
      EXPECT_TRUE(list.state.DriveTree.Children[0].Text.ends_with(" cut short")) << list.state.DriveTree.Children[0].Text;
      EXPECT_EQ(missing_part_text(d), "C:\\ holds only " + held + " of the " + std::to_string(volume) +
                                          " bytes of its volume: the image or partition is cut short, and what lay "
                                          "past its end cannot be recovered");
    } else {
      EXPECT_EQ(d.Hint, path);
      EXPECT_EQ(missing_part_text(d), "");
    }
  }

  // A disk image that ends inside its second partition: that partition's NTFS volume is cut short.
  const std::string disk = test::fixture_copy("disk-mbr");
  // Keeps 40000 sectors. The second partition starts at sector 34816, so 5184 of its sectors
  // remain, or 2,654,208 bytes, while the first partition is whole.
  fs::resize_file(disk, 40000 * 512);
  Listing list({disk});
  const std::vector<DriveInfo>& drives = list.state.Drives;
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_FALSE(drives[0].cut_short());
  EXPECT_EQ(drives[1].FileSystem, "NTFS");
  EXPECT_TRUE(drives[1].cut_short());
  EXPECT_EQ(drives[1].SourceBytes, (40000 - 34816) * 512);
}

}  // namespace
}  // namespace vestrel
