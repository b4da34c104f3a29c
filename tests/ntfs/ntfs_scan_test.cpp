#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "ntfs/ntfs_scan.h"
#include "ntfs/ntfs_probe.h"
#include "ntfs/ntfs_unit.h"
#include "tests/ntfs/ntfs_test_volume.h"

namespace vestrel::test {
namespace {

// The record's $STANDARD_INFORMATION time with this label, as istat prints it in UTC.
DateTime istat_time(const std::string& image, int64_t record, const std::string& label) {
  std::istringstream text(run_command("TZ=UTC istat '" + image + "' " + std::to_string(record)));
  std::string line;
  std::smatch m;
  const std::regex re(label + ":\\s+(\\d+)-(\\d+)-(\\d+) (\\d+):(\\d+):(\\d+)");
  while (std::getline(text, line)) {
    if (!std::regex_search(line, m, re) || m.position(0) != 0) continue;
    std::tm t{};
    t.tm_year = std::stoi(m[1]) - 1900;
    t.tm_mon = std::stoi(m[2]) - 1;
    t.tm_mday = std::stoi(m[3]);
    t.tm_hour = std::stoi(m[4]);
    t.tm_min = std::stoi(m[5]);
    t.tm_sec = std::stoi(m[6]);
#ifdef _WIN32
    const time_t utc = ::_mkgmtime(&t);
#else
    const time_t utc = ::timegm(&t);
#endif
    return static_cast<double>(utc) / 86400.0 + 25569.0;
  }
  return -1;
}

TEST(NtfsScan, ListsEveryDeletedFileOfTheTruth) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const std::string& image : kNtfsImages) {
    SCOPED_TRACE(image);
    NtfsRun run(fixture_copy(image));
    ASSERT_EQ(run.scan(), 1);
    EXPECT_TRUE(run.host.Messages.empty());
    const std::set<int64_t> free = free_clusters(run.image);
    int listed = 0;
    for (const TruthRow& row : read_truth(image)) {
      if (!row.deleted() || row.Kind != "file") continue;
      SCOPED_TRACE(row.Name);
      const FileInfo* f = run.find_record(std::stoll(row.Inode));
      ASSERT_NE(f, nullptr);
      ++listed;
      EXPECT_EQ(f->Name, row.Name);
      EXPECT_EQ(f->Size, row.Size);
      EXPECT_EQ(f->FileSystem, "NTFS");
      EXPECT_EQ(f->DriveLetter, 'c');
      if (!row.has_flag("reused-parent")) {
        EXPECT_EQ(f->Path, windows_path(row.Path));
      }
      uint64_t n_free = 0, n_used = 0;
      for (int64_t c : data_clusters(run.image, f->RecordNo)) ++(free.count(c) ? n_free : n_used);
      EXPECT_EQ(f->Status, row.has_flag("resident") ? 100 : StatusPercent(n_free, n_used));
      EXPECT_NEAR(f->Created, istat_time(run.image, f->RecordNo, "Created"), 1.0 / 86400);
      EXPECT_NEAR(f->Modified, istat_time(run.image, f->RecordNo, "MFT Modified"), 1.0 / 86400);
    }
    EXPECT_GE(listed, 18);
  }
}

// The same deleted, named file records as fls -rdp (its OrphanFile-N entries have no name).
TEST(NtfsScan, AgreesWithFlsOnWhichRecordsAreDeletedFiles) {
  for (const std::string& image : kNtfsImages) {
    SCOPED_TRACE(image);
    NtfsRun run(fixture_copy(image));
    ASSERT_EQ(run.scan(), 1);
    std::map<int64_t, std::string> fls;
    const std::vector<uint8_t> listing = read_file(fixture_path(image + ".fls.txt"));
    std::istringstream text(std::string(listing.begin(), listing.end()));
    const std::regex re("^-/r \\* (\\d+)(-128-\\d+)?:\\t(.*)$");
    std::smatch m;
    for (std::string line; std::getline(text, line);)
      if (std::regex_match(line, m, re) && m[3].str().find("$OrphanFiles/OrphanFile-") != 0)
        fls[std::stoll(m[1])] = m[3].str().substr(m[3].str().rfind('/') + 1);
    std::map<int64_t, std::string> ours;
    for (const FileInfo& f : run.st.Files) ours[f.RecordNo] = f.Name;
    EXPECT_EQ(ours, fls);
  }
}

TEST(NtfsScan, DeletedFolderChainBecomesFolderEntries) {
  NtfsRun run(fixture_copy("ntfs"));
  ASSERT_EQ(run.scan(), 1);
  const FileInfo* deep = run.find("level three – deep.txt");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->Path, "C:\\dir1\\dir2\\dir3\\");
  // Walk the chain from the file to the root: every level is a deleted folder.
  std::vector<std::string> names;
  for (int32_t id = static_cast<int32_t>(deep->ParentRecord); id != 5;) {
    const FolderInfo* f = run.folder(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Deleted, 1);
    EXPECT_EQ(f->DriveLetter, 'c');
    names.insert(names.begin(), f->Name);
    id = f->ParentId;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"dir1", "dir2", "dir3"}));
  // A live folder on a path is listed as not deleted.
  const FileInfo* notes = run.find("notes.txt");
  ASSERT_NE(notes, nullptr);
  ASSERT_NE(run.folder(static_cast<int32_t>(notes->ParentRecord)), nullptr);
  EXPECT_EQ(run.folder(static_cast<int32_t>(notes->ParentRecord))->Deleted, 0);
}

TEST(NtfsScan, FolderRecordTakenByAFileShowsAsDeletedNumber) {
  for (const std::string& image : kNtfsImages) {
    SCOPED_TRACE(image);
    NtfsRun run(fixture_copy(image));
    ASSERT_EQ(run.scan(), 1);
    std::string folder_record;
    for (const TruthRow& row : read_truth(image))
      if (row.Kind == "dir" && row.Name == "reuse") folder_record = row.Inode;
    for (const char* name : {"orphan one.txt", "orphan two.bin"}) {
      const FileInfo* f = run.find(name);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->Path, "C:\\Deleted " + folder_record + "\\");
    }
    const FolderInfo* entry = run.folder(std::stoi(folder_record));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ParentId, 5);
    EXPECT_EQ(entry->Deleted, 1);
  }
}

// A deleted file with a name in each of two folders (a hard link made by ntfs-3g, then freed with both
// names kept) is listed under one of its names, in that name's folder, as fls lists them.
TEST(NtfsScan, HardLinkIsListedInTheFolderOfTheNameShown) {
  SKIP_WITHOUT_LINUX_TOOLS();
  NtfsRun run(fixture_copy("ntfs-attrlist"));
  const int64_t record = std::stoll(truth_row("ntfs-attrlist", "linked.txt").Inode);
  free_records(run.image, {record});
  std::set<std::string> fls;
  std::istringstream text(run_command("fls -rp '" + run.image + "'"));
  // Its folders still index both names, so fls shows them as allocated names.
  const std::regex re("^r/r (\\* )?" + std::to_string(record) + "-128-\\d+:\\t(.*)$");
  std::smatch m;
  for (std::string line; std::getline(text, line);)
    if (std::regex_match(line, m, re)) fls.insert(windows_path("/" + m[2].str()));
  ASSERT_EQ(fls.size(), 2u);
  ASSERT_EQ(run.scan(), 1);
  const FileInfo* f = run.find_record(record);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(fls.count(f->Path + f->Name)) << f->Path + f->Name;
}

TEST(NtfsScan, StopKeepsWhatWasFound) {
  NtfsRun run(fixture_copy("ntfs"));
  int pumps = 0;
  run.host.OnPump = [&] {
    if (++pumps == 2) run.st.StopRequested = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(11));  // lets the next record pump too
  };
  ASSERT_EQ(run.scan(), 1);
  EXPECT_LT(run.st.Files.size(), 5u);
  EXPECT_EQ(run.host.ProgressPosition, run.host.ProgressMax);
}

// The table is read ahead in pieces; a piece with a sector that fails to read gives none of its records:
// each is read alone, so the failing sector is met and reported, and the other records read as before.
TEST(NtfsScan, RecordWithAnUnreadableSectorIsReadAloneAndReported) {
  NtfsRun run(fixture_copy("ntfs"));
  ASSERT_EQ(run.scan(), 1);
  std::map<int32_t, std::string> before;
  for (const FileInfo& f : run.st.Files) before[f.RecordNo] = f.Path + f.Name;
  ASSERT_GT(before.size(), 2u);
  // The second sector of a deleted file's record in the middle of the list: its first one still says FILE.
  const FileInfo& victim = run.st.Files[run.st.Files.size() / 2];
  const int32_t victim_no = victim.RecordNo;
  const ByteRange bad{victim.EntryCluster * 4096 + victim.EntryOffset + 512, 512};

  run.st.OpenDevice = failing_opener({bad});
  ASSERT_EQ(run.scan(), 1);
  EXPECT_EQ(run.st.Unreadable.ranges(), std::vector<ByteRange>{bad});
  std::map<int32_t, std::string> after;
  for (const FileInfo& f : run.st.Files) after[f.RecordNo] = f.Path + f.Name;
  before.erase(victim_no);
  after.erase(victim_no);
  EXPECT_EQ(after, before);
}

// Everything a scan leaves: the found files in store order, the folders in list order, what could not be read.
std::vector<std::string> scan_outcome(NtfsRun& run, const MftWalkPlan& plan) {
  run.st.Files.clear();
  run.st.ScannedDrives.at(0).Folders.clear();
  run.st.Unreadable.clear();
  EXPECT_EQ(ScanNtfsVolume(run.st, plan), 1);
  std::vector<std::string> out;
  for (const FileInfo& f : run.st.Files) {
    std::ostringstream row;
    row << f.RecordNo << '|' << f.DriveIndex << f.DriveLetter << '|' << f.FileSystem << '|' << f.Path << f.Name << '|'
        << f.ParentRecord << '|' << f.Size << '|' << int{f.Status} << '|' << f.Created << '|' << f.Modified << '|'
        << f.ContentModified << '|' << f.EntryCluster << '|' << f.EntryOffset;
    out.push_back(row.str());
  }
  for (const FolderInfo& d : run.st.ScannedDrives.at(0).Folders)
    out.push_back("folder " + std::to_string(d.Id) + '|' + d.Name + '|' + std::to_string(d.ParentId) + '|' +
                  std::to_string(d.Deleted));
  for (const ByteRange& r : run.st.Unreadable.ranges())
    out.push_back("unreadable " + std::to_string(r.Offset) + '+' + std::to_string(r.Length));
  return out;
}

// Opens through opener, slowly on this thread: the first lane of a walk opens its reader at its first chunk,
// late, so that the second lane takes most chunks.
DeviceOpener slow_on_this_thread(DeviceOpener opener) {
  const std::thread::id here = std::this_thread::get_id();
  return [=](const VolumeSource& source, Access access, int& error) {
    if (std::this_thread::get_id() == here) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return opener(source, access, error);
  };
}

// Two lanes taking chunks of a few records in turn list what one lane lists, in the same order, with the
// folders in the same order, also when a sector the second lane meets cannot be read.
TEST(NtfsScan, TwoLanesListWhatOneLaneLists) {
  for (const std::string& image : kNtfsImages) {
    SCOPED_TRACE(image);
    NtfsRun run(fixture_copy(image));
    const std::vector<std::string> one = scan_outcome(run, {4, 1});
    ASSERT_GT(run.st.Files.size(), 10u);
    ASSERT_GT(run.st.ScannedDrives.at(0).Folders.size(), 2u);
    EXPECT_EQ(scan_outcome(run, {}), one);
    EXPECT_EQ(scan_outcome(run, {4, 2}), one);
    run.st.OpenDevice = slow_on_this_thread(open_file_device);
    EXPECT_EQ(scan_outcome(run, {4, 2}), one);
  }
  // The first lane reads folder records a cluster at a time, so it never meets the bad sector itself.
  NtfsRun run(fixture_copy("ntfs"));  // 4 KiB clusters
  run.st.BufferSectors = 8;
  scan_outcome(run, {4, 1});
  const FileInfo& late = run.st.Files.back();
  run.st.OpenDevice = failing_opener({{late.EntryCluster * 4096 + late.EntryOffset + 512, 512}});
  const std::vector<std::string> one = scan_outcome(run, {4, 1});
  ASSERT_EQ(one.back().rfind("unreadable ", 0), 0u);
  run.st.OpenDevice = slow_on_this_thread(run.st.OpenDevice);
  EXPECT_EQ(scan_outcome(run, {4, 2}), one);
}

TEST(NtfsScan, FileTimesAndStatusRounding) {
  EXPECT_EQ(FileTimeToUnix(116444736000000000), 0);
  EXPECT_EQ(FileTimeToUnix(116444736000000000 + 15 * 10000000LL + 9999999), 15);
  EXPECT_EQ(FileTimeToUnix(116444736000000000 - 15 * 10000000LL - 9999999), -15);  // toward zero
  EXPECT_DOUBLE_EQ(FileTimeToDateTime(116444736000000000 + 86400LL * 10000000), 25570.0);
  const std::vector<std::tuple<uint64_t, uint64_t, int>> cases = {
      {0, 0, 0}, {8, 0, 100}, {7, 1, 88}, {1, 7, 12}, {3, 5, 38}, {1, 2, 33}, {2, 1, 67}, {0, 9, 0}};
  for (const auto& [free, used, want] : cases) EXPECT_EQ(StatusPercent(free, used), want) << free << "/" << used;
}

TEST(NtfsSpace, FreeClustersMatchBlkls) {
  SKIP_WITHOUT_LINUX_TOOLS();
  for (const std::string& image : kNtfsImages) {
    SCOPED_TRACE(image);
    const std::string copy = fixture_copy(image);
    int error = 0;
    auto device = open_file_device(VolumeSource{copy}, Access::ReadOnly, error);
    ASSERT_NE(device, nullptr);
    int64_t free = -1;
    ASSERT_TRUE(NtfsFreeClusters(*device, free));
    EXPECT_EQ(free, static_cast<int64_t>(free_clusters(copy).size()));
  }
}

}  // namespace
}  // namespace vestrel::test
