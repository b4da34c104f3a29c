// The drive list, scan, undelete, wipe and dumps on real block devices: fixture images on loop devices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "engine/commands.h"
#include "engine/drive_list.h"
#include "tests/cli/cli_runner.h"
#include "tests/disks/disk_guards.h"
#include "tests/engine/engine_session.h"

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> files_below(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec)) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A session over the system's block devices, with only the drives on one device ticked.
struct DeviceSession {
  RecordingHost host;
  AppState st{host};
  explicit DeviceSession(const std::string& device) {
    st.LanguageBase = kEnglishBase;
    st.ListSystemDevices = true;
    draw_drives(st);
    for (DriveInfo& d : st.Drives) d.Selected = on(d, device) ? 1 : 0;
  }
  static bool on(const DriveInfo& d, const std::string& device) { return d.Source.Path.rfind(device, 0) == 0; }
  std::vector<const DriveInfo*> drives_on(const std::string& device) const {
    std::vector<const DriveInfo*> out;
    for (const DriveInfo& d : st.Drives)
      if (on(d, device)) out.push_back(&d);
    return out;
  }
  FileInfo* find(const std::string& name) {
    for (FileInfo& f : st.Files)
      if (f.Name == name) return &f;
    return nullptr;
  }
  // Undeletes every found file into a fresh folder; how many came back byte for byte.
  int undelete_and_check(const std::string& image) {
    for (FileInfo& f : st.Files) f.Checked = 1;
    st.TargetFolder = temp_dir();
    st.KeepFolders = true;
    start_undelete(st);
    // By content: FAT lists a deleted short name without its first letter.
    int exact = 0;
    for (const TruthRow& row : recoverable_truth(image)) {
      bool found = false;
      for (const FileResult& r : st.Outcomes.Files)
        found = found || (r.Outcome == FileOutcome::WrittenInFull && sha256_hex(read_file(r.Path)) == row.Sha256);
      if (found) ++exact;
      else ADD_FAILURE() << row.Name << " not recovered";
    }
    return exact;
  }
};

TEST(LoopDevices, FatAndNtfsOnADeviceAreListedScannedRecoveredAndDumpedWithoutAWrite) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const char* image : {"fat16", "ntfs"}) {
    SCOPED_TRACE(image);
    const std::string file = fixture_copy(image);
    LoopDevice loop(file);
    ATTACH_OR_SKIP(loop);
    const int64_t writes = loop.writes();
    DeviceSession s(loop.Path);
    const auto drives = s.drives_on(loop.Path);
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0]->FileSystem, std::string(image) == "ntfs" ? "NTFS" : "FAT");
    start_scan(s.st);
    EXPECT_FALSE(s.st.Outcomes.any_failure());
    EXPECT_EQ(s.undelete_and_check(image), static_cast<int>(recoverable_truth(image).size()));
    EXPECT_FALSE(s.st.Outcomes.any_failure());

    const std::string dumps = temp_dir();
    s.st.AdminMode = true;
    s.host.SavePaths = {dumps + "/sector0.bin"};
    dump_first_sector(s.st);
    const std::vector<uint8_t> whole = read_file(file);
    EXPECT_EQ(read_file(dumps + "/sector0.bin"), std::vector<uint8_t>(whole.begin(), whole.begin() + 512));
    if (std::string(image) == "ntfs") {
      s.host.SavePaths = {dumps + "/record.bin"};
      for (FileInfo& f : s.st.Files) f.Checked = &f == &s.st.Files.front() ? 1 : 0;
      dump_mft(s.st);
      EXPECT_EQ(fs::file_size(dumps + "/record.bin"), 1024u);
    }
    EXPECT_EQ(loop.writes(), writes);
  }
}

TEST(LoopDevices, AWholeDiskIsListedByItsPartitionsOnce) {
  SKIP_WITHOUT_LINUX_TOOLS();
  // The 4k disks' tables count 4096-byte sectors, which their devices tell.
  const std::pair<const char*, std::string> disks[] = {
      {"disk-mbr", ""}, {"disk-gpt", ""}, {"disk-gpt-4k", "--sector-size 4096 "}, {"disk-mbr-4k", "--sector-size 4096 "}};
  for (const auto& [image, sector_size] : disks) {
    const std::string file = fixture_copy(image);
    Session from_file({file});  // the drives our partition-table reading gives for the image file
    std::multiset<std::pair<std::string, int64_t>> expected;
    for (const DriveInfo& d : from_file.state.Drives) expected.insert({d.FileSystem, d.TotalBytes});
    ASSERT_GE(expected.size(), 2u);
    for (const char* options : {"", "-P"}) {
      SCOPED_TRACE(std::string(image) + " " + options);
      LoopDevice loop(file, sector_size + options);
      ATTACH_OR_SKIP(loop);
      const std::string name = loop.Path.substr(5);
      if (!std::string(options).empty() && !fs::exists("/sys/block/" + name + "/" + name + "p1")) {
        std::cout << "The kernel lists no partitions of " << loop.Path << " here; only our own reading is tested.\n";
        continue;
      }
      DeviceSession s(loop.Path);
      // A bare disk gives its drives through our own reading; where the kernel lists the partitions,
      // they are the drives and the disk is not listed beside them.
      std::multiset<std::pair<std::string, int64_t>> listed;
      for (const DriveInfo* d : s.drives_on(loop.Path)) {
        listed.insert({d->FileSystem, d->TotalBytes});
        EXPECT_EQ(d->Source.Path == loop.Path, std::string(options).empty()) << d->Hint;
      }
      EXPECT_EQ(listed, expected);
      start_scan(s.st);
      EXPECT_FALSE(s.st.Outcomes.any_failure());
      EXPECT_FALSE(s.st.Files.empty());
    }
  }
}

TEST(LoopDevices, AReadOnlyDeviceIsScannedAndRecoveredButNotWiped) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const std::string file = fixture_copy("fat16");
  const std::vector<uint8_t> before = read_file(file);
  LoopDevice loop(file, "-r");
  ATTACH_OR_SKIP(loop);
  const int64_t writes = loop.writes();
  DeviceSession s(loop.Path);
  start_scan(s.st);
  EXPECT_EQ(s.undelete_and_check("fat16"), static_cast<int>(recoverable_truth("fat16").size()));

  for (FileInfo& f : s.st.Files) f.Checked = 1;
  s.host.Answer = true;
  start_wipe(s.st);
  EXPECT_EQ(s.st.WipedCount, 0);
  ASSERT_FALSE(s.st.Outcomes.Files.empty());
  for (const FileResult& r : s.st.Outcomes.Files) EXPECT_EQ(r.Outcome, FileOutcome::WipeRefused);
  ASSERT_EQ(s.host.Messages.size(), 1u);
  EXPECT_NE(s.host.Messages[0].Text.find(loop.Path + " is read-only"), std::string::npos)
      << s.host.Messages[0].Text;
  EXPECT_EQ(loop.writes(), writes);
  EXPECT_EQ(read_file(file), before);
}

// ntfs-3g serves the mounted volume: its cached copy would undo or be damaged by a wipe under it, and
// a recovery into it writes onto the device the files come from.
TEST(LoopDevices, AMountedNtfsDeviceAsksBeforeRecoveringOntoItAndRefusesAWipe) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const std::string file = fixture_copy("ntfs");
  LoopDevice loop(file);
  ATTACH_OR_SKIP(loop);
  DeviceSession s(loop.Path);
  start_scan(s.st);
  FileInfo* victim = s.find("one-cluster.bin");
  ASSERT_NE(victim, nullptr);

  const std::string folder = temp_dir();
  NtfsMount mount(loop.Path, folder);
  ASSERT_TRUE(mount.Mounted) << "ntfs-3g could not mount " << loop.Path;
  const std::vector<std::string> before = files_below(folder);
  for (FileInfo& f : s.st.Files) f.Checked = 1;
  s.st.TargetFolder = folder + "/docs";
  s.st.KeepFolders = false;
  s.host.Answer = false;
  start_undelete(s.st);
  ASSERT_EQ(s.host.Questions.size(), 1u);
  EXPECT_NE(s.host.Questions[0].find("lies on a volume that the ticked files are recovered from"), std::string::npos);
  EXPECT_EQ(files_below(folder), before);

  for (FileInfo& f : s.st.Files) f.Checked = &f == victim ? 1 : 0;
  s.host.Answer = true;
  const int64_t writes = loop.writes();
  start_wipe(s.st);
  EXPECT_EQ(s.st.WipedCount, 0);
  ASSERT_FALSE(s.host.Messages.empty());
  EXPECT_NE(s.host.Messages.back().Text.find(loop.Path + " is mounted at " + folder + "."), std::string::npos)
      << s.host.Messages.back().Text;
  EXPECT_NE(s.host.Messages.back().Text.find("Unmount it first"), std::string::npos);
  EXPECT_EQ(loop.writes(), writes);

  mount.unmount();
  start_scan(s.st);
  victim = s.find("one-cluster.bin");
  ASSERT_NE(victim, nullptr);  // still there: nothing was wiped
  for (FileInfo& f : s.st.Files) f.Checked = &f == victim ? 1 : 0;
  start_wipe(s.st);
  EXPECT_EQ(s.st.WipedCount, 1);
  start_scan(s.st);
  EXPECT_EQ(s.find("one-cluster.bin"), nullptr);
}

// The source is an image file, and the target folder lies on a file system mounted from that very image:
// served by ntfs-3g from the file, or by exfat-fuse or ntfs-3g from a loop device of it (a kernel file system
// on a loop device is found the same way, through the loop device's backing file). Recovering there would write over what is not recovered yet: the run asks, and a "no" writes
// nothing and says why, in the engine and in the CLI's exit code.
TEST(LoopDevices, RecoveringOntoTheImageBeingReadAsksAndADeclineSaysWhy) {
  SKIP_WITHOUT_LINUX_TOOLS();
  struct Case {
    std::string Label, Image;
    std::function<std::string(const std::string& image, const std::string& folder)> Mount;  // the command
  };
  const std::vector<Case> cases = {
      {"ntfs-3g on the image file", "ntfs", [](const std::string& image, const std::string& folder) {
         return "ntfs-3g '" + image + "' '" + folder + "'";
       }},
      {"exfat-fuse on a loop device of the image", "exfat", [](const std::string& image, const std::string& folder) {
         return "mount.exfat-fuse \"$(losetup -f --show '" + image + "')\" '" + folder + "'";
       }},
      {"ntfs-3g on a loop device of the image", "ntfs", [](const std::string& image, const std::string& folder) {
         return "ntfs-3g \"$(losetup -f --show '" + image + "')\" '" + folder + "'";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::string image = fixture_copy(c.Image), folder = temp_dir();
    if (std::system((c.Mount(image, folder) + " >/dev/null 2>&1").c_str()) != 0) {
      ADD_FAILURE() << "cannot mount: " << c.Mount(image, folder);
      continue;
    }
    Session s({image});
    s.scan();
    for (FileInfo& f : s.state.Files) f.Checked = 1;
    s.state.TargetFolder = folder;
    s.host.Answer = false;
    const std::vector<std::string> before = files_below(folder);
    start_undelete(s.state);
    EXPECT_EQ(s.host.Questions, std::vector<std::string>{s.state.text(kTextSameDeviceQuestion)});
    EXPECT_TRUE(s.host.logged(s.state.text(kTextSameDeviceDeclined)));
    EXPECT_TRUE(s.state.Outcomes.any_failure());
    EXPECT_EQ(files_below(folder), before);
    // Without a terminal to answer, the CLI takes it as a no.
    const CliResult r = run_cli({"undelete", "--quiet", "--out", folder, image});
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_NE(r.Err.find("Nothing was undeleted: the target folder lies on a volume that the ticked files are recovered from"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(files_below(folder), before);
    // The folder beside the mount is another file system: no question there.
    s.state.TargetFolder = temp_dir();
    s.host.Questions.clear();
    start_undelete(s.state);
    EXPECT_TRUE(s.host.Questions.empty());
    std::system(("umount '" + folder + "'; losetup -j '" + image + "' | cut -d: -f1 | xargs -r losetup -d").c_str());
  }
}

}  // namespace
}  // namespace vestrel::test
