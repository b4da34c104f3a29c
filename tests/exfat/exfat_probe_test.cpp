/*
 * Compares what mounting reports about exFAT drives with an independent reading of the same bytes.
 * The first test cuts each drive's volume out of its fixture image into a file of its own, has
 * dump.exfat print its figures, and expects the same sizes in bytes. The second drops the tail of
 * an image and expects the drive to be listed at its full size, flagged as cut short, and still to
 * yield files when scanned.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "exfat/exfat_unit.h"
#include "tests/exfat/exfat_test_volume.h"

namespace vestrel::test {
namespace {

// A figure that dump.exfat (exfatprogs) prints for a volume, or -1.
int64_t dump_exfat_figure(const std::string& volume, const std::string& label) {
  FILE* p = ::popen(("dump.exfat '" + volume + "' 2>/dev/null").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) text += buf;
  ::pclose(p);
  std::smatch m;
  // The label goes into the pattern as it is, so a caller must escape characters such as
  // parentheses.
  if (!std::regex_search(text, m, std::regex(label + ":\\s+(\\d+)"))) return -1;
  return std::stoll(m[1]);
}

TEST(ExfatProbe, DrivesAreExfatWithTheSizesExfatprogsCounts) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const FixtureDrive& d : kFixtureDrives) {
    SCOPED_TRACE(d.listing);
    ExfatRun run;
    run.mount(fixture_copy(d.image));
    ASSERT_GT(run.st.Drives.size(), size_t(d.drive));
    const DriveInfo& drive = run.st.Drives[size_t(d.drive)];
    EXPECT_EQ(drive.FileSystem, "exFAT");
    // The volume alone, as a partition device would show it.
    std::vector<uint8_t> whole = read_file(drive.Source.Path);
    const auto from = whole.begin() + drive.Source.Offset;
    const std::string volume = temp_dir() + "/volume.img";
    // A negative length means the drive runs to the end of the image.
    write_file(volume, {from, drive.Source.Length < 0 ? whole.end() : from + drive.Source.Length});
    const int64_t cluster = dump_exfat_figure(volume, "Cluster size");
    // Stops at a missing figure: two results of -1 would multiply to a plausible 1 below.
    ASSERT_GT(cluster, 0);
    EXPECT_EQ(drive.TotalBytes, dump_exfat_figure(volume, "Total Clusters") * cluster);
    EXPECT_EQ(drive.FreeBytes, dump_exfat_figure(volume, "Free Clusters") * cluster);
    EXPECT_EQ(drive.VolumeBytes, dump_exfat_figure(volume, "Volume Length\\(sectors\\)")
                                     << dump_exfat_figure(volume, "Sector Size Bits"));
    EXPECT_FALSE(drive.cut_short());
  }
}

TEST(ExfatProbe, AnImageCutShortIsSaidToBeAndScannedAsFarAsItGoes) {
  const std::string image = fixture_copy("exfat");
  std::vector<uint8_t> bytes = read_file(image);
  const int64_t whole = int64_t(bytes.size());
  // The start of the volume survives, and with it the stated length that VolumeBytes is checked
  // against.
  bytes.resize(bytes.size() * 3 / 4);
  write_file(image, bytes);
  ExfatRun run;
  run.mount(image);
  EXPECT_EQ(run.drive().FileSystem, "exFAT");
  EXPECT_EQ(run.drive().VolumeBytes, whole);
  EXPECT_TRUE(run.drive().cut_short());
  EXPECT_EQ(ScanExfatVolume(run.st), 1);
  EXPECT_FALSE(run.st.Files.empty());
}

}  // namespace
}  // namespace vestrel::test
