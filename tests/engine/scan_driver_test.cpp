#include "engine/commands.h"
#include "engine/scan_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "tests/engine/engine_session.h"

namespace vestrel::test {
namespace {

// An image that holds no file system: its drive has an empty file-system name.
std::string blank_image() {
  std::string path = temp_dir() + "/blank.img";
  write_file(path, std::vector<uint8_t>(1 << 20, 0));
  return path;
}

TEST(ScanDriver, TwoImagesInOneRunKeepDriveOrderAndBuildTheTrees) {
  Session s({fixture_copy("fat16"), fixture_copy("fat12")});
  s.state.Drives[0].Selected = 1;
  s.scan();

  const auto& files = s.state.Files;
  ASSERT_FALSE(files.empty());
  // Every record of the first drive comes before every record of the second.
  auto first_d = std::find_if(files.begin(), files.end(), [](const FileInfo& f) { return f.DriveIndex == 1; });
  ASSERT_NE(first_d, files.end());
  EXPECT_TRUE(std::all_of(files.begin(), first_d, [](const FileInfo& f) { return f.DriveIndex == 0 && f.DriveLetter == 'c'; }));
  EXPECT_TRUE(std::all_of(first_d, files.end(), [](const FileInfo& f) { return f.DriveIndex == 1 && f.DriveLetter == 'd'; }));

  const std::vector<std::string> expected_log = {" Scan C:\\ ...", " End scan C:\\", " Scan D:\\ ...", " End scan D:\\",
                                                 " Building list. Please wait ... ",
                                                 " Files with potentially recoverable content: " + std::to_string(files.size())};
  EXPECT_EQ(s.host.Log, expected_log);

  // Both drives in the folder tree, sorted, each with its deleted folders _ir1 > _ir2 > _ir3.
  const TreeNode& root = s.state.FolderTree;
  EXPECT_EQ(root.Text, "My Computer");
  EXPECT_TRUE(root.Expanded);
  ASSERT_EQ(root.Children.size(), 2u);
  EXPECT_EQ(root.Children[0].Text, "C:\\");
  EXPECT_EQ(root.Children[1].Text, "D:\\");
  for (const TreeNode& drive : root.Children) {
    auto dir1 = std::find_if(drive.Children.begin(), drive.Children.end(), [](const TreeNode& n) { return n.Text == "_ir1"; });
    ASSERT_NE(dir1, drive.Children.end()) << drive.Text;
    EXPECT_EQ(dir1->Picture, 3);
    ASSERT_EQ(dir1->Children.size(), 1u);
    EXPECT_EQ(dir1->Children[0].Text, "_ir2");
    ASSERT_EQ(dir1->Children[0].Children.size(), 1u);
    EXPECT_EQ(dir1->Children[0].Children[0].Text, "_ir3");
  }
  // Types given, all files shown, the window usable again.
  EXPECT_TRUE(std::all_of(files.begin(), files.end(), [](const FileInfo& f) { return f.TypeIndex != 0; }));
  EXPECT_EQ(s.state.Visible.size(), files.size());
  EXPECT_FALSE(s.state.TypeTree.Children.empty());
  EXPECT_EQ(s.state.Controls.Running, BusyAction::None);
  EXPECT_TRUE(s.state.Controls.UndeleteEnabled);
}

TEST(ScanDriver, DriveErrorsAndTheNoDrivesLine) {
  // The second drive fails: its error line, no " No drives to scan", the first drive's files typed.
  // The error line names the drive, its source and the reason, which the outcome carries too.
  const std::string blank = blank_image();
  Session two({fixture_copy("fat16"), blank});
  two.scan();
  EXPECT_FALSE(two.host.logged(" No drives to scan"));
  EXPECT_EQ(two.host.Log[3], " ERROR: Drive Error: D:\\ (" + blank + "): no FAT, exFAT or NTFS file system");
  ASSERT_EQ(two.state.Outcomes.Drives.size(), 2u);
  EXPECT_EQ(two.state.Outcomes.Drives[1].Reason, "no FAT, exFAT or NTFS file system");
  ASSERT_FALSE(two.state.Files.empty());
  EXPECT_NE(two.state.Files[0].TypeIndex, 0);
  ASSERT_EQ(two.state.FolderTree.Children.size(), 2u);
  EXPECT_TRUE(two.state.FolderTree.Children[1].Children.empty());

  // The only drive fails.
  Session one({blank});
  one.scan();
  EXPECT_EQ(one.host.Log, (std::vector<std::string>{" Scan C:\\ ...",
                                                    " ERROR: Drive Error: C:\\ (" + blank + "): no FAT, exFAT or NTFS file system",
                                                    " Files with potentially recoverable content: 0",
                                                    " No drives to scan"}));
  EXPECT_FALSE(one.state.Controls.UndeleteEnabled);

  // An image container that does not open: the line names its format and why.
  const std::string broken = temp_dir() + "/evidence.E01";
  write_file(broken, std::vector<uint8_t>(65536, 0x5a));
  Session container({broken});
  container.scan();
  ASSERT_EQ(container.state.Outcomes.Drives.size(), 1u);
  const std::string reason = container.state.Outcomes.Drives[0].Reason;
  EXPECT_NE(reason.find("EnCase (E01) image"), std::string::npos) << reason;
  EXPECT_TRUE(container.host.logged(" ERROR: Drive Error: C:\\ (" + broken + "): " + reason));

  // Nothing ticked.
  Session none({fixture_copy("fat12")});
  none.state.Drives[0].Selected = 0;
  none.scan();
  EXPECT_TRUE(none.host.logged(" No drives to scan"));
  EXPECT_TRUE(none.state.FolderTree.Children.empty());
}

TEST(ScanDriver, StopDuringTheFirstOfThreeDrivesSkipsTheOthers) {
  Session s({fixture_copy("fat12"), fixture_copy("fat16"), fixture_copy("fat32")});
  // The stop arrives while the first drive's volume is being opened.
  DeviceOpener real = s.state.OpenDevice;
  s.state.OpenDevice = [&](const VolumeSource& src, Access a, int& e) {
    s.state.StopRequested = true;
    return real(src, a, e);
  };
  s.scan();
  EXPECT_TRUE(s.host.logged(" Process interrupted"));
  EXPECT_FALSE(s.host.logged(" Scan D:\\ ..."));
  EXPECT_FALSE(s.host.logged(" Scan E:\\ ..."));
  EXPECT_EQ(s.state.FolderTree.Children.size(), 1u);
  EXPECT_EQ(s.state.Controls.Running, BusyAction::None);
  EXPECT_EQ(s.state.Controls.StartScanCaption, "Start Scan");
}

TEST(ScanDriver, ANewScanStartsFromNothingAndFollowsTheTableOfItsOwnStart) {
  Session s({fixture_copy("fat12"), fixture_copy("fat16")});
  s.scan();
  const size_t both = s.state.Files.size();
  s.state.Files[0].Checked = 1;
  s.state.AnchorRow = 4;
  s.state.WipedCount = 2;

  // Unticking a listed drive after the scan changes nothing until the next Start Scan.
  s.state.Drives[1].Selected = 0;
  EXPECT_EQ(s.state.ScannedDrives[1].Selected, 1);
  s.scan();
  EXPECT_LT(s.state.Files.size(), both);
  EXPECT_TRUE(std::all_of(s.state.Files.begin(), s.state.Files.end(), [](const FileInfo& f) { return f.DriveIndex == 0 && f.Checked == 0; }));
  EXPECT_EQ(s.state.AnchorRow, -1);
  EXPECT_EQ(s.state.WipedCount, 0);
  EXPECT_TRUE(s.state.ScannedDrives[1].Folders.empty());
  EXPECT_EQ(s.state.FolderTree.Children.size(), 1u);
}

TEST(ScanDriver, AVolumeCutShortIsScannedAfterAnErrorLineThatSaysWhatIsMissing) {
  // The cut lies past the FAT, the root folder and the MFT, so the scan still finds files.
  const std::string fat = fixture_copy("fat16"), ntfs = fixture_copy("ntfs");
  std::filesystem::resize_file(fat, 3 << 20);
  std::filesystem::resize_file(ntfs, 3 << 20);
  Session s({fat, ntfs, fixture_copy("fat12")});
  s.scan();
  const std::string tail = " bytes of its volume: the image or partition is cut short, and what lay past its end cannot be recovered";
  EXPECT_EQ(s.log_from(" Scan C:\\ ...").at(1), " Error: C:\\ holds only 3145728 of the 8388608" + tail);
  EXPECT_EQ(s.log_from(" Scan D:\\ ...").at(1), " Error: D:\\ holds only 3145728 of the 8388096" + tail);
  EXPECT_EQ(s.log_from(" Scan E:\\ ...").at(1), " End scan E:\\");
  EXPECT_TRUE(s.host.logged(" End scan C:\\"));
  for (int drive : {0, 1})
    EXPECT_TRUE(std::any_of(s.state.Files.begin(), s.state.Files.end(), [&](const FileInfo& f) { return f.DriveIndex == drive; }));
}

TEST(ScanDriver, StartScanWhileScanningOnlyRequestsTheStop) {
  Session s({fixture_copy("fat12")});
  std::atomic<int> nested_files{-1};
  s.host.OnPump = [&] {
    if (nested_files >= 0) return;
    // A click on Stop Scan arrives through the pump.
    start_scan(s.state);
    nested_files = static_cast<int>(s.state.Files.size());
  };
  s.scan();
  ASSERT_GE(nested_files, 0) << "the reader never pumped";
  EXPECT_TRUE(s.host.logged(" Process interrupted"));
  EXPECT_EQ(std::count(s.host.Log.begin(), s.host.Log.end(), " Scan C:\\ ..."), 1);
}

}  // namespace
}  // namespace vestrel::test
