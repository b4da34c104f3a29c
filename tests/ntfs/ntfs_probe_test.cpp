// What the drive list takes for an NTFS volume: a boot sector alone is not enough.
#include <gtest/gtest.h>

#include "engine/commands.h"
#include "tests/ntfs/ntfs_test_volume.h"

namespace vestrel::test {
namespace {

// ntfs-under-ext2: ext2 written over all of an NTFS volume but its boot sector. The Sleuth Kit finds ext2
// there and refuses to read it as NTFS; the drive list says what it found instead of listing an NTFS drive
// that holds nothing.
TEST(NtfsProbe, BootSectorOverAnotherFileSystemIsNoNtfsVolume) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const std::string image = fixture_copy("ntfs-under-ext2");
  EXPECT_NE(run_command("fsstat '" + image + "'").find("File System Type: Ext2"), std::string::npos);
  EXPECT_EQ(run_command("fsstat -f ntfs '" + image + "' 2>/dev/null"), "");

  RecordingHost host;
  AppState st(host);
  st.LanguageBase = kEnglishBase;
  st.ImagePaths = {image};
  st.ListSystemDevices = false;
  draw_drives(st);
  ASSERT_EQ(st.Drives.size(), 1u);
  EXPECT_EQ(st.Drives[0].FileSystem, "");
  const std::string found =
      "an NTFS boot sector, but no master file table at cluster 4 where it points; an ext2/3/4 file system lies "
      "over the volume";
  EXPECT_EQ(st.Drives[0].Found, found);
  select_all_drives(st);
  start_scan(st);
  EXPECT_TRUE(host.logged(" ERROR: Drive Error: C:\\ (" + image + "): no file system to scan: " + found));
  EXPECT_TRUE(st.Files.empty());
}

}  // namespace
}  // namespace vestrel::test
