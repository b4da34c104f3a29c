#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "engine/commands.h"
#include "actions/raw_dumps.h"
#include "actions/wipe.h"
#include "results/sorting.h"
#include "tests/engine/engine_session.h"

namespace vestrel::test {
namespace {

struct Wipe : ::testing::TestWithParam<const char*> {};

TEST_P(Wipe, WipedFilesLeaveTheViewsAndANewScanNoLongerFindsThem) {
  Session s({fixture_copy(GetParam())});
  s.scan();
  const size_t found = s.state.Files.size();
  ASSERT_GE(found, 4u);
  std::vector<std::string> wiped;
  std::vector<int32_t> counts_before;
  for (const FileType& t : s.state.Types.Rows) counts_before.push_back(t.FileCount);
  std::vector<int32_t> expected_counts = counts_before;
  // The last three by name: once wiped, their empty names sort first, whatever the sort learnt before.
  ASSERT_TRUE(sort_view(s.state, kSortName));
  for (size_t i = found - 3; i < found; ++i) {
    FileInfo& f = s.state.Files[i];
    f.Checked = 1;
    wiped.push_back(f.Name);
    --expected_counts[f.TypeIndex];
  }

  // No at the confirmation changes nothing.
  s.host.Answer = false;
  const auto log_before = s.host.Log;
  start_wipe(s.state);
  EXPECT_EQ(s.host.Log, log_before);
  EXPECT_EQ(s.state.Files[found - 1].Checked, 1);

  s.host.Answer = true;
  start_wipe(s.state);
  EXPECT_EQ(s.log_from(" Start wipe").back(), " End Wipe");
  EXPECT_EQ(s.state.Visible.size(), found - 3);
  EXPECT_EQ(s.host.FileCountText, "Files: " + std::to_string(found - 3));
  EXPECT_EQ(s.state.WipedCount, 3);
  EXPECT_EQ(s.host.ProgressPosition, 3);
  ASSERT_TRUE(sort_view(s.state, kSortName));
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(s.state.Files[i].Name.empty() && s.state.Files[i].Checked == 0);
  for (const FileType& t : s.state.Types.Rows) EXPECT_EQ(t.FileCount, expected_counts[t.Index]) << t.TypeName;
  EXPECT_EQ(s.state.Controls.WipeCaption, "Start Wipe");
  EXPECT_EQ(s.state.Controls.Running, BusyAction::None);

  s.scan();
  EXPECT_EQ(s.state.Files.size(), found - 3);
  for (const std::string& name : wiped) EXPECT_EQ(s.find(name), nullptr) << name;
}

INSTANTIATE_TEST_SUITE_P(Volumes, Wipe, ::testing::Values("fat16", "fat32", "ntfs"));

// A wipe that wrote nothing is not reported as done: the file stays listed, ticked and counted.
TEST_P(Wipe, AWipeThatWroteNothingKeepsTheFileListed) {
  const std::string image = fixture_copy(GetParam());
  Session s({image});
  s.scan();
  const size_t found = s.state.Files.size();
  const std::vector<uint8_t> before = read_file(image);
  auto expect_kept = [&](const FileInfo& f, const std::string& name) {
    EXPECT_EQ(read_file(image), before);
    EXPECT_EQ(f.Name, name);
    EXPECT_EQ(f.Checked, 1);
    EXPECT_EQ(s.state.WipedCount, 0);
    EXPECT_EQ(s.state.Visible.size(), found);
    EXPECT_EQ(s.host.FileCountText, "Files: " + std::to_string(found));
  };

  FileInfo& changed = s.state.Files[0];
  const std::string name = changed.Name;
  changed.Checked = 1;
  changed.Size += 1;            // FAT: no longer the entry the scan found
  changed.RecordNo ^= 1;        // NTFS: the record at that place is another one
  start_wipe(s.state);
  expect_kept(changed, name);

  s.state.ScannedDrives[0].Source.Path += ".gone";  // the volume cannot be opened
  start_wipe(s.state);
  expect_kept(changed, name);
}

TEST(WipeRun, NothingTickedAsksThenReports) {
  Session s({fixture_copy("fat12")});
  s.scan();
  start_wipe(s.state);
  EXPECT_EQ(s.host.Questions, (std::vector<std::string>{"Are you sure? Press YES to proceed with wipe."}));
  ASSERT_EQ(s.host.Messages.size(), 1u);
  EXPECT_EQ(s.host.Messages[0].Text, " No files to wipe");
  EXPECT_EQ(s.host.Log.back(), " No files to wipe");
  EXPECT_EQ(s.state.Visible.size(), s.state.Files.size());
}

// A drive that cannot be written is said once, as read-only, and no reader of the wipe tries it.
TEST(WipeRun, AReadOnlyDriveIsSaidOnceAndNothingIsWritten) {
  const std::string image = fixture_copy("fat16");
  Session s({image});
  s.scan();
  size_t ticked = 0;
  for (FileInfo& f : s.state.Files) ticked += (f.Checked = ticked < 3 ? 1 : 0);
  const std::vector<uint8_t> before = read_file(image);
  const DeviceOpener real = s.state.OpenDevice;
  s.state.OpenDevice = [&](const VolumeSource& src, Access a, int& e) -> std::unique_ptr<Device> {
    if (a == Access::ReadWrite) {
      e = EROFS;
      return nullptr;
    }
    return real(src, a, e);
  };
  start_wipe(s.state);
  EXPECT_EQ(read_file(image), before);
  ASSERT_EQ(s.state.Outcomes.Files.size(), 3u);
  for (const FileResult& r : s.state.Outcomes.Files) EXPECT_EQ(r.Outcome, FileOutcome::WipeRefused);
  ASSERT_EQ(s.host.Messages.size(), 1u);
  EXPECT_EQ(s.host.Messages[0].Text, " Error: Drive C: (" + s.state.ScannedDrives[0].Source.Path +
                                         ") is read-only (Read-only file system), so nothing on it is wiped. Make "
                                         "it writable, then wipe again.");
  for (const std::string& line : s.host.Log) {
    EXPECT_EQ(line.find("Open disk error"), std::string::npos) << line;
    EXPECT_EQ(line.find("Unable to read drive"), std::string::npos) << line;
  }
}

TEST(Dumps, FirstSectorOfEachTickedDriveInTableOrder) {
  const std::string a = fixture_copy("fat12"), b = fixture_copy("ntfs");
  Session s({a, b});
  const std::string out = temp_dir();
  s.host.SavePaths = {"", out + "/d.bin"};  // the first question is cancelled
  dump_first_sector(s.state);
  EXPECT_EQ(s.host.SaveQuestions, (std::vector<std::string>{"c_sector0.bin", "d_sector0.bin"}));
  const std::vector<uint8_t> image = read_file(b);
  EXPECT_EQ(read_file(out + "/d.bin"), std::vector<uint8_t>(image.begin(), image.begin() + 512));

  s.state.Drives[0].Selected = s.state.Drives[1].Selected = 0;
  s.host.SaveQuestions.clear();
  dump_first_sector(s.state);
  EXPECT_TRUE(s.host.SaveQuestions.empty());
}

TEST(Dumps, MftRecordsOfTickedFilesFromTheirOwnVolume) {
  Session s({fixture_copy("fat16"), fixture_copy("ntfs-64k"), fixture_copy("ntfs")});
  s.scan();
  std::vector<const FileInfo*> ticked;
  for (int drive : {0, 1, 2})
    for (FileInfo& f : s.state.Files)
      if (f.DriveIndex == drive) {
        f.Checked = 1;
        ticked.push_back(&f);
        break;
      }
  ASSERT_EQ(ticked.size(), 3u);
  const std::string out = temp_dir();
  s.host.SavePaths = {out + "/64k.bin", out + "/ntfs.bin"};
  dump_mft(s.state);
  // The FAT file has no MFT record: no question, and the log says why.
  ASSERT_EQ(s.host.SaveQuestions.size(), 2u);
  EXPECT_TRUE(s.host.logged(" Error: " + std::string(ticked[0]->Path) + ticked[0]->Name +
                            ": FAT volumes have no MFT, so the file has no MFT record to save"));
  EXPECT_TRUE(s.state.Outcomes.any_failure());
  for (int i : {1, 2}) {
    const std::vector<uint8_t> rec = read_file(out + (i == 1 ? "/64k.bin" : "/ntfs.bin"));
    ASSERT_EQ(rec.size(), 1024u);
    EXPECT_EQ(std::string(rec.begin(), rec.begin() + 4), "FILE");
    const uint32_t number = rec[44] | rec[45] << 8 | rec[46] << 16 | uint32_t(rec[47]) << 24;
    EXPECT_EQ(number, static_cast<uint32_t>(ticked[static_cast<size_t>(i)]->RecordNo));
  }
  EXPECT_EQ(s.state.Files[0].Checked + ticked[1]->Checked + ticked[2]->Checked, 3);  // ticks unchanged
}

// Whether the image holds the bytes of data anywhere: what a carver looking for them would find.
bool image_holds(const std::string& image, const std::vector<uint8_t>& data) {
  const std::vector<uint8_t> bytes = read_file(image);
  return std::search(bytes.begin(), bytes.end(), data.begin(), data.end()) != bytes.end();
}

// A wipe clears, beside the entries, every free cluster the file's recovery would read, read back as zeros,
// so no carver finds the content again; a resident NTFS file's bytes go with its record. Live files keep
// every byte (The Sleuth Kit reads each one back), and a cluster another listed deleted file would read
// too is left, with a line that says so.
TEST(WipeRun, TheContentGoesWithTheEntriesButNoLiveOrSharedCluster) {
  SKIP_WITHOUT_LINUX_TOOLS();
  struct Case {
    std::string Image, Name;
    std::string SharedWith;  // a listed deleted file that reads some of the same clusters, or empty
  };
  const std::vector<Case> cases = {{"fat16", "many-clusters.txt", ""},
                                   {"exfat", "many-clusters.txt", ""},
                                   {"ntfs", "many-clusters.txt", ""},
                                   {"ntfs", "tiny resident.txt", ""},
                                   {"fat16", "D fragmented.txt", "_.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Image + " " + c.Name);
    const std::string image = fixture_copy(c.Image);
    Session s({image});
    s.scan();
    FileInfo* rec = s.find(c.Name);
    ASSERT_NE(rec, nullptr);
    rec->Checked = 1;
    s.state.TargetFolder = temp_dir();
    start_undelete(s.state);
    const std::vector<uint8_t> content = read_file(native_path(s.state.TargetFolder, c.Name));
    ASSERT_EQ(content.size(), static_cast<size_t>(rec->Size));
    // A piece from its start and one from its end, each as long as a carver would look for (and short
    // enough to lie between the update sequence numbers of a file record).
    const size_t piece = std::min<size_t>(content.size(), 96);
    const std::vector<uint8_t> head(content.begin(), content.begin() + std::ptrdiff_t(piece));
    const std::vector<uint8_t> tail(content.end() - std::ptrdiff_t(piece), content.end());
    ASSERT_TRUE(image_holds(image, head) && image_holds(image, tail));

    rec->Checked = 1;
    start_wipe(s.state);
    // The question says how many files, on which drive, and that it cannot be undone.
    EXPECT_EQ(s.host.Questions.back(), "Wipe 1 ticked file(s) on C:\\ (" + image +
                                           ")? Their entries, and the free clusters their recovery would read, are "
                                           "overwritten with zeros. This cannot be undone.");
    ASSERT_EQ(s.state.WipedCount, 1);
    // What is shared stays for the other file's sake; nothing else of the content does.
    EXPECT_EQ(image_holds(image, head) || image_holds(image, tail), !c.SharedWith.empty());
    const std::string left = " Left on the volume: ";
    const auto line = std::find_if(s.host.Log.begin(), s.host.Log.end(), [&](const std::string& l) { return l.rfind(left, 0) == 0; });
    EXPECT_EQ(line != s.host.Log.end(), !c.SharedWith.empty());
    if (line != s.host.Log.end()) {
      EXPECT_NE(line->find(c.Name + ", which the deleted file C:\\frag\\" + c.SharedWith + " would also read"),
                std::string::npos)
          << *line;
    }

    for (const TruthRow& row : read_truth(c.Image))
      if (!row.deleted() && row.Kind == "file" && row.Size > 0) {
        const std::string live = run_command("icat '" + image + "' " + row.Inode);
        EXPECT_EQ(sha256_hex(std::vector<uint8_t>(live.begin(), live.end())), row.Sha256) << row.Name;
      }
    s.scan();
    EXPECT_EQ(s.find(c.Name), nullptr);
  }
}

}  // namespace
}  // namespace vestrel::test
