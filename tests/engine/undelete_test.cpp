#include "engine/commands.h"
#include "actions/undelete.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>

#include "base/ansi_text.h"
#include "base/utf8_path.h"
#include "results/folder_tree.h"
#include "tests/engine/engine_session.h"

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

// A short name loses its first character on deletion: "notes.txt" is found as "_otes.txt".
bool same_file(const FileInfo& rec, const TruthRow& row) {
  if (rec.Size != row.Size) return false;
  if (rec.Name == row.Name) return true;
  return rec.Name.size() == row.Name.size() && rec.Name[0] == '_' && row.Name.substr(1) == rec.Name.substr(1);
}

std::vector<std::string> files_below(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.push_back(utf8_string(fs::relative(e.path(), folder).generic_u8string()));
  std::sort(out.begin(), out.end());
  return out;
}

// Ticks the first files that hold bytes, at most most of them.
std::vector<FileInfo*> tick_files(Session& s, size_t most) {
  std::vector<FileInfo*> ticked;
  for (FileInfo& f : s.state.Files)
    if (f.Size > 0 && ticked.size() < most) {
      f.Checked = 1;
      ticked.push_back(&f);
    }
  return ticked;
}

struct Undelete : ::testing::TestWithParam<const char*> {};

TEST_P(Undelete, TickedFilesFlatAndBelowTheirFoldersMatchTheTruth) {
  const std::string image = GetParam();
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keep folders" : "flat");
    Session s({fixture_copy(image)});
    s.scan();
    s.state.TargetFolder = temp_dir();
    s.state.KeepFolders = keep;
    const auto truth = recoverable_truth(image);
    std::vector<std::pair<const FileInfo*, const TruthRow*>> pairs;
    for (const TruthRow& row : truth)
      for (FileInfo& rec : s.state.Files)
        if (same_file(rec, row)) {
          rec.Checked = 1;
          pairs.push_back({&rec, &row});
        }
    ASSERT_EQ(pairs.size(), truth.size());
    // A filter that hides every file: ticked files are undeleted all the same.
    s.state.Filter.NameOn = 1;
    s.state.Filter.NameText = "no such name";
    rebuild_view(s.state);
    ASSERT_TRUE(s.state.Visible.empty());

    start_undelete(s.state);

    EXPECT_EQ(s.host.Log.back(), " End undelete");
    EXPECT_EQ(s.host.ProgressPosition, 100);
    EXPECT_EQ(s.state.Controls.Running, BusyAction::None);
    for (auto [rec, row] : pairs) {
      EXPECT_EQ(rec->Checked, 0);
      std::string below;
      if (keep)
        for (size_t start = 3, end; start < rec->Path.size(); start = end + 1)
          below += rec->Path.substr(start, (end = rec->Path.str().find('\\', start)) - start) + "/";
      const std::string path = native_path(s.state.TargetFolder, below + rec->Name);
      ASSERT_TRUE(fs::exists(utf8_path(path))) << path;
      EXPECT_EQ(sha256_hex(read_file(path)), row->Sha256) << path;
      EXPECT_TRUE(s.host.logged(" Undeleted successfully: " + path));
    }
    EXPECT_EQ(files_below(s.state.TargetFolder).size(), pairs.size());
    // Each file is recorded as written in full, with the bytes and the path written.
    ASSERT_EQ(s.state.Outcomes.Files.size(), pairs.size());
    for (const FileResult& r : s.state.Outcomes.Files) {
      EXPECT_EQ(r.Outcome, FileOutcome::WrittenInFull) << r.Path;
      EXPECT_EQ(static_cast<int64_t>(fs::file_size(utf8_path(r.Path))), r.Written) << r.Path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, Undelete, ::testing::Values("fat12", "fat16", "fat32", "ntfs", "ntfs-512", "ntfs-64k"));

TEST(UndeleteRun, NothingToUndeleteShowsTheMessageAndWritesNothing) {
  Session s({fixture_copy("fat12")});
  s.scan();
  s.state.TargetFolder = temp_dir();
  start_undelete(s.state);  // nothing ticked
  for (FileInfo& f : s.state.Files)
    if (f.Size == 0) f.Checked = 1;
  start_undelete(s.state);  // only empty files ticked
  ASSERT_EQ(s.host.Messages.size(), 2u);
  for (const auto& m : s.host.Messages) {
    EXPECT_EQ(m.Kind, MessageKind::Error);
    EXPECT_EQ(m.Text, " No files to undelete");
  }
  EXPECT_TRUE(files_below(s.state.TargetFolder).empty());
  EXPECT_EQ(s.state.Controls.UndeleteCaption, "Start Undelete");
}

TEST(UndeleteRun, StopDuringTheThirdOfFiveFiles) {
  Session s({fixture_copy("exfat-128k")});
  s.scan();
  s.state.TargetFolder = temp_dir();
  // The third is larger than one piece of a copy, so that a stop can cut it.
  std::vector<FileInfo*> ticked;
  for (const char* name : {"notes.txt", "OLDNAME.TXT", "in turns one.txt", "B.txt", "D fragmented.txt"}) {
    ticked.push_back(s.find(name));
    ASSERT_NE(ticked.back(), nullptr) << name;
    ticked.back()->Checked = 1;
  }
  // The stop arrives as the third file's data is read, through a second press of the command.
  bool pressed = false;
  s.state.OpenDevice = watched_opener(s.state.OpenDevice, [&] {
    auto done = std::count_if(s.host.Log.begin(), s.host.Log.end(),
                              [](const std::string& l) { return l.rfind(" Undeleted successfully: ", 0) == 0; });
    if (done == 2 && !pressed) {
      pressed = true;
      start_undelete(s.state);
    }
  });
  start_undelete(s.state);

  // Only the files written in full lose their ticks; the interrupted one can be tried again.
  EXPECT_EQ(ticked[0]->Checked + ticked[1]->Checked, 0);
  EXPECT_EQ(ticked[2]->Checked + ticked[3]->Checked + ticked[4]->Checked, 3);
  EXPECT_TRUE(s.host.logged(" Process interrupted: " + native_path(s.state.TargetFolder, ticked[2]->Name + ".part")));
  EXPECT_EQ(s.host.Log.back(), " Undelete process interrupted");
  EXPECT_EQ(s.host.ProgressPosition, 100);
  EXPECT_EQ(files_below(s.state.TargetFolder).size(), 3u);
  EXPECT_EQ(s.state.Controls.Running, BusyAction::None);
}

// A run opens and reads the start of each volume once, not once a file.
TEST(UndeleteRun, EachVolumeIsOpenedOnceForAllItsFiles) {
  for (const char* image : {"fat16", "ntfs", "exfat"}) {
    SCOPED_TRACE(image);
    Session s({fixture_copy(image)});
    s.scan();
    s.state.TargetFolder = temp_dir();
    const size_t ticked = tick_files(s, SIZE_MAX).size();
    ASSERT_GE(ticked, 8u);
    int openings = 0;
    const DeviceOpener real = s.state.OpenDevice;
    s.state.OpenDevice = [&](const VolumeSource& src, Access a, int& e) {
      ++openings;
      return real(src, a, e);
    };
    start_undelete(s.state);
    ASSERT_EQ(s.state.Outcomes.Files.size(), ticked);
    for (const FileResult& r : s.state.Outcomes.Files) EXPECT_EQ(r.Outcome, FileOutcome::WrittenInFull) << r.Path;
    // Its readers: data, and FAT or bitmap or a read-ahead of the file records.
    EXPECT_LE(openings, 3);
  }
}

// A volume that cannot be opened fails each of its files as it would alone, and is tried again at the next.
TEST(UndeleteRun, AVolumeThatCannotBeOpenedFailsEachFileAndIsTriedAgain) {
  const struct {
    const char* what;
    int failing;  // openings that fail before the source opens again
    std::vector<FileOutcome> outcomes;
  } cases[] = {
      {"never opens", 1000, {FileOutcome::NotWritten, FileOutcome::NotWritten, FileOutcome::NotWritten}},
      {"opens at the second file", 1, {FileOutcome::NotWritten, FileOutcome::WrittenInFull, FileOutcome::WrittenInFull}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Session s({fixture_copy("fat16")});
    s.scan();
    s.state.TargetFolder = temp_dir();
    const std::vector<FileInfo*> ticked = tick_files(s, 3);
    int failed = 0;
    const DeviceOpener real = s.state.OpenDevice;
    s.state.OpenDevice = [&](const VolumeSource& src, Access a, int& e) -> std::unique_ptr<Device> {
      if (failed < k.failing) {
        ++failed;
        e = EACCES;
        return nullptr;
      }
      return real(src, a, e);
    };
    start_undelete(s.state);
    ASSERT_EQ(s.state.Outcomes.Files.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(s.state.Outcomes.Files[i].Outcome, k.outcomes[i]) << i;
      if (k.outcomes[i] != FileOutcome::NotWritten) continue;
      const std::string part = native_path(s.state.TargetFolder, ticked[i]->Name + ".part");
      EXPECT_TRUE(s.host.logged(" Error: " + part + ": 0 of " + std::to_string(ticked[i]->Size) +
                                " bytes written. The volume could not be read."));
    }
    // Each failing file reports the opening's failure again.
    const auto opening_errors = std::count(s.host.Log.begin(), s.host.Log.end(), "Open disk error - " + std::to_string(EACCES));
    EXPECT_EQ(opening_errors, std::count(k.outcomes.begin(), k.outcomes.end(), FileOutcome::NotWritten));
  }
}

TEST(UndeleteRun, AnExistingFileIsNeverReplaced) {
  Session s({fixture_copy("fat16")});
  s.scan();
  s.state.TargetFolder = temp_dir();
  FileInfo* rec = s.find("many-clusters.txt");
  ASSERT_NE(rec, nullptr);
  const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
  write_file(s.state.TargetFolder + "/many-clusters.txt", mine);

  for (int run = 0; run < 2; ++run) {
    rec->Checked = 1;
    start_undelete(s.state);
  }
  EXPECT_EQ(read_file(s.state.TargetFolder + "/many-clusters.txt"), mine);
  for (const char* copy : {"many-clusters (2).txt", "many-clusters (3).txt"}) {
    const std::string path = native_path(s.state.TargetFolder, copy);
    EXPECT_EQ(read_file(path).size(), 204800u) << path;
    EXPECT_TRUE(s.host.logged(" Undeleted successfully: " + path));
  }
}

// A resumed run writes a file that a power cut left short again under its own name, not beside it.
TEST(UndeleteRun, AResumedRunWritesAFileLeftShortAgainInItsPlace) {
  Session s({fixture_copy("fat16")});
  s.scan();
  s.state.TargetFolder = temp_dir();
  s.state.SkipExisting = true;
  FileInfo* rec = s.find("many-clusters.txt");
  ASSERT_NE(rec, nullptr);
  const std::string path = native_path(s.state.TargetFolder, "many-clusters.txt");
  write_file(path, {});
  rec->Checked = 1;
  start_undelete(s.state);
  EXPECT_EQ(read_file(path).size(), 204800u);
  EXPECT_EQ(files_below(s.state.TargetFolder), std::vector<std::string>{"many-clusters.txt"});
  EXPECT_TRUE(s.host.logged(" Written again, its earlier copy was cut short: " + path));
  EXPECT_TRUE(s.host.logged(" Undeleted successfully: " + path));
}

// A run looks at each folder once; one removed after that is made again for the next file in it.
TEST(UndeleteRun, AFolderRemovedDuringTheRunIsMadeAgain) {
  Session s({fixture_copy("fat16")});
  s.scan();
  s.state.TargetFolder = temp_dir();
  FileInfo* rec = s.find("many-clusters.txt");
  ASSERT_NE(rec, nullptr);
  rec->Path = "C:\\kept\\";
  ASSERT_EQ(undelete_file(s.state, *rec, true, SingleFileHold()), 1);
  fs::remove_all(s.state.TargetFolder + "/kept");
  EXPECT_EQ(undelete_file(s.state, *rec, true, SingleFileHold()), 1);
  EXPECT_EQ(read_file(native_path(s.state.TargetFolder, "kept/many-clusters.txt")).size(), 204800u);
}

size_t undeleted_count(const RecordingHost& host) {
  return static_cast<size_t>(std::count_if(host.Log.begin(), host.Log.end(), [](const std::string& l) {
    return l.rfind(" Undeleted successfully: ", 0) == 0;
  }));
}

size_t error_lines(const RecordingHost& host) {
  return static_cast<size_t>(
      std::count_if(host.Log.begin(), host.Log.end(), [](const std::string& l) { return l.rfind(" Error: ", 0) == 0; }));
}

// A source that stops answering mid-run, by saying so or by failing every read, stops the undelete at the
// file it was reading: one message names the drive, and the files written before keep their names.
TEST(UndeleteRun, ASourceThatGoesAwayStopsTheRunOnce) {
  // A run that goes well: the reads done when the device is first read after a file was written, and the
  // files written by then.
  size_t reads_then = 0, written_then = 0;
  {
    Session s({fixture_copy("fat16")});
    s.scan();
    s.state.TargetFolder = temp_dir();
    tick_files(s, SIZE_MAX);
    size_t reads = 0;
    s.state.OpenDevice = watched_opener(s.state.OpenDevice, [&] {
      ++reads;
      if (written_then == 0 && undeleted_count(s.host) > 0) {
        written_then = undeleted_count(s.host);
        reads_then = reads - 1;
      }
    });
    start_undelete(s.state);
    ASSERT_GT(written_then, 0u);
  }
  std::vector<int> errors = {ENODEV, ENOTCONN, EIO};
#ifdef ESHUTDOWN
  errors.push_back(ESHUTDOWN);
#endif
  for (int error : errors) {
    SCOPED_TRACE(std::strerror(error));
    Session s({fixture_copy("fat16")});
    s.scan();
    s.state.TargetFolder = temp_dir();
    const std::vector<FileInfo*> ticked = tick_files(s, SIZE_MAX);
    ASSERT_GE(ticked.size(), written_then + 3);
    s.state.OpenDevice = dying_opener(static_cast<int>(reads_then), error);
    start_undelete(s.state);

    // The files written, and the one it was reading.
    ASSERT_EQ(s.state.Outcomes.Files.size(), written_then + 1);
    for (size_t i = 0; i < written_then; ++i) {
      EXPECT_EQ(s.state.Outcomes.Files[i].Outcome, FileOutcome::WrittenInFull);
      EXPECT_EQ(read_file(s.state.Outcomes.Files[i].Path).size(), static_cast<size_t>(ticked[i]->Size));
      EXPECT_EQ(ticked[i]->Checked, 0);
    }
    for (size_t i = written_then; i < ticked.size(); ++i) EXPECT_EQ(ticked[i]->Checked, 1) << ticked[i]->Name;
    ASSERT_EQ(s.host.Messages.size(), 1u);
    EXPECT_EQ(s.host.Messages[0].Text.rfind("Drive C: no longer answers (", 0), 0u) << s.host.Messages[0].Text;
    EXPECT_LE(error_lines(s.host), 2u);  // the file it was reading, and the stop
    const std::string stop = " Error: The undelete stops because drive C: (" + s.state.ScannedDrives[0].Source.Path +
                             ") no longer answers; " + std::to_string(ticked.size() - written_then) +
                             " ticked files are not written and stay ticked.";
    EXPECT_TRUE(std::any_of(s.host.Log.begin(), s.host.Log.end(),
                            [&](const std::string& l) { return l.rfind(stop, 0) == 0; }))
        << stop;
  }
}

// A target folder removed during the run stops it at the next file with one message, and is not made
// again for the files that would have followed, with their folders or without.
TEST(UndeleteRun, ATargetFolderRemovedDuringTheRunStopsItOnce) {
  SKIP_ON_WINDOWS("Windows does not remove a folder that holds an open file");
  const struct {
    bool keep;
    size_t ticks;
    const char* left;
  } cases[] = {{false, 2, "1 ticked file is not written and stays ticked."},
               {true, SIZE_MAX, " ticked files are not written and stay ticked."}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.keep ? "keeping folders" : "flat");
    Session s({fixture_copy("fat16")});
    s.scan();
    const std::string target = temp_dir() + "/target";
    fs::create_directories(target);
    s.state.TargetFolder = target;
    s.state.KeepFolders = k.keep;
    const std::vector<FileInfo*> ticked = tick_files(s, k.ticks);
    bool removed = false;
    s.state.OpenDevice = watched_opener(s.state.OpenDevice, [&] {
      if (!removed && undeleted_count(s.host) == 1) removed = fs::remove_all(target) > 0;
    });
    start_undelete(s.state);

    ASSERT_TRUE(removed);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(s.state.Outcomes.Files.size(), 2u);
    for (size_t i = 1; i < ticked.size(); ++i) EXPECT_EQ(ticked[i]->Checked, 1) << ticked[i]->Name;
    EXPECT_LE(error_lines(s.host), 2u);  // the file being written, and the stop
    ASSERT_EQ(s.host.Messages.size(), 1u);
    const std::string& stop = s.host.Messages[0].Text;
    EXPECT_EQ(stop.rfind(" Error: The target folder \"" + target + "\" is gone. The undelete stops; ", 0), 0u) << stop;
    EXPECT_NE(stop.find(k.left), std::string::npos) << stop;
  }
}

// exFAT keeps files in one piece without a FAT chain: an unreadable FAT leaves them whole, and only the
// file that follows the FAT is written in part.
TEST(UndeleteRun, AnUnreadableExfatFatHarmsOnlyTheFilesThatFollowIt) {
  const std::string image = fixture_copy("exfat");
  const std::vector<uint8_t> bytes = read_file(image);
  ASSERT_GE(bytes.size(), 512u);
  const auto le32 = [&](size_t at) {
    return int64_t{bytes[at]} | int64_t{bytes[at + 1]} << 8 | int64_t{bytes[at + 2]} << 16 | int64_t{bytes[at + 3]} << 24;
  };
  const int64_t sector = int64_t{1} << bytes[108];
  Session s({image});
  s.scan();
  s.state.TargetFolder = temp_dir();
  s.state.OpenDevice = failing_opener({{le32(80) * sector, le32(84) * sector}});
  std::map<std::string, std::string> sha_of;
  for (const TruthRow& row : read_truth("exfat"))
    if (row.deleted() && row.Kind == "file") sha_of[row.Name] = row.Sha256;
  const struct {
    const char* name;
    bool whole;
  } cases[] = {{"many-clusters.txt", true}, {"notes.txt", true}, {"photo 名前 😀.jpg", true}, {"in turns one.txt", false}};
  for (const auto& k : cases) {
    FileInfo* rec = s.find(k.name);
    ASSERT_NE(rec, nullptr) << k.name;
    rec->Checked = 1;
  }
  start_undelete(s.state);
  ASSERT_EQ(s.state.Outcomes.Files.size(), std::size(cases));
  for (const FileResult& r : s.state.Outcomes.Files) {
    const FileInfo& rec = s.state.Files[static_cast<size_t>(r.RecordNo)];
    SCOPED_TRACE(rec.Name);
    const bool whole = std::find_if(std::begin(cases), std::end(cases), [&](const auto& k) {
                         return rec.Name == k.name;
                       })->whole;
    EXPECT_EQ(r.Outcome, whole ? FileOutcome::WrittenInFull : FileOutcome::WrittenInPart);
    if (whole) {
      EXPECT_EQ(sha256_hex(read_file(r.Path)), sha_of[rec.Name]);
    }
  }
}

// What the disk was asked to keep, and the files the target held at that moment.
struct SyncCall {
  bool folder;
  int64_t size;
  std::vector<std::string> names;
};
std::vector<SyncCall>* g_syncs = nullptr;
std::string g_sync_target;
int g_sync_error = 0;

int watch_sync(int fd) {
  struct stat st {};
  ::fstat(fd, &st);
  g_syncs->push_back({S_ISDIR(st.st_mode), static_cast<int64_t>(st.st_size), files_below(g_sync_target)});
  errno = g_sync_error;
  return g_sync_error ? -1 : 0;
}

// Each file's bytes are put on the disk before it takes its final name, and its folder once the run has
// named them all: a power cut leaves a final name only on a whole file. A file whose bytes cannot be put
// there keeps its partial name.
TEST(UndeleteRun, BytesReachTheDiskBeforeTheNameAndTheFolderAfter) {
  if (kWindows) GTEST_SKIP() << "Windows keeps a folder's names itself";
  for (int error : {0, EIO}) {
    SCOPED_TRACE(error);
    Session s({fixture_copy("fat16")});
    s.scan();
    s.state.TargetFolder = temp_dir();
    const std::vector<FileInfo*> ticked = tick_files(s, 3);
    std::vector<SyncCall> syncs;
    g_syncs = &syncs;
    g_sync_target = s.state.TargetFolder;
    g_sync_error = error;
    int (*const real)(int) = sync_to_disk;
    sync_to_disk = watch_sync;
    start_undelete(s.state);
    sync_to_disk = real;

    ASSERT_EQ(s.state.Outcomes.Files.size(), 3u);
    ASSERT_EQ(syncs.size(), 4u);
    const SyncCall& folder = syncs[3];
    EXPECT_TRUE(folder.folder);
    for (size_t i = 0; i < 3; ++i) {
      const std::string name = ticked[i]->Name;
      const SyncCall& data = syncs[i];
      EXPECT_FALSE(data.folder);
      EXPECT_EQ(data.size, ticked[i]->Size);
      EXPECT_EQ(std::count(data.names.begin(), data.names.end(), name), 0) << name;
      const FileResult& r = s.state.Outcomes.Files[i];
      if (error) {
        EXPECT_EQ(r.Outcome, FileOutcome::WrittenInPart);
        EXPECT_EQ(r.Path, native_path(s.state.TargetFolder, name + ".part"));
        EXPECT_NE(std::find_if(s.host.Log.begin(), s.host.Log.end(),
                               [&](const std::string& l) {
                                 return l.find(name + ".part: " + std::to_string(ticked[i]->Size) + " of ") !=
                                            std::string::npos &&
                                        l.find("The file could not be written: Input/output error") != std::string::npos;
                               }),
                  s.host.Log.end());
        continue;
      }
      EXPECT_EQ(std::count(folder.names.begin(), folder.names.end(), name), 1) << name;
      EXPECT_EQ(r.Outcome, FileOutcome::WrittenInFull);
    }
  }
}

// Rewrites the 13 characters of the deleted long-name entry that begins with `from`; its checksum, taken
// over the short name, still holds.
void patch_long_name(const std::string& image, const std::u16string& from, const std::u16string& to) {
  ASSERT_EQ(to.size(), 13u);
  std::vector<uint8_t> bytes = read_file(image);
  static const int kUnitOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  for (size_t entry = 0; entry + 32 <= bytes.size(); entry += 32) {
    uint8_t* e = bytes.data() + entry;
    if (e[0] != 0xe5 || e[11] != 0x0f) continue;
    bool match = true;
    for (size_t i = 0; i < from.size() && match; ++i) match = (e[kUnitOffsets[i]] | e[kUnitOffsets[i] + 1] << 8) == from[i];
    if (!match) continue;
    for (size_t i = 0; i < 13; ++i) {
      e[kUnitOffsets[i]] = uint8_t(to[i] & 0xff);
      e[kUnitOffsets[i] + 1] = uint8_t(to[i] >> 8);
    }
    write_file(image, bytes);
    return;
  }
  FAIL() << "long name not found";
}

TEST(UndeleteRun, NamesFromTheDiskNeverLeaveTheTargetFolder) {
  const std::string image = fixture_copy("fat16");
  const char16_t pad = 0xffff;
  patch_long_name(image, u"level", std::u16string({'.', '.', 0, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad}));
  patch_long_name(image, u"one-c", u"ctrl\x01names\x1f.b");
  Session s({image});
  s.scan();
  FileInfo* dots = s.find("..");
  FileInfo* ctl = s.find("ctrl\x01names\x1f.bin");
  ASSERT_NE(dots, nullptr);
  ASSERT_NE(ctl, nullptr);
  // No FAT short entry can name a folder "..", so hostile folders are given to the record itself.
  dots->Path = "C:\\..\\..\\" + std::string(1, '\0') + "\\sub/..\\";
  dots->Checked = ctl->Checked = 1;
  const std::string outer = temp_dir();
  s.state.TargetFolder = outer + "/target";
  s.state.KeepFolders = true;

  start_undelete(s.state);

  const std::string sub = kWindows ? "sub___" : "sub_..";  // Windows would drop the trailing dots
  EXPECT_EQ(files_below(outer), (std::vector<std::string>{"target/__/__/_/" + sub + "/__", "target/ctrl_names_.bin"}));
  EXPECT_TRUE(s.host.logged(" Undeleted successfully: " + native_path(s.state.TargetFolder, "__/__/_/" + sub + "/__")));
  EXPECT_EQ(dots->Name, "..");  // the listing keeps the name as found
}

// Beside the grade, the content check the preview makes: a photo graded above 0 whose first cluster holds
// another file, and bytes that are no text under a text's name, are written but probably overwritten.
TEST(UndeleteRun, AFileWhoseContentIsNotOfItsKindIsWrittenButProbablyOverwritten) {
  struct Case {
    std::string Image, Name;
    int8_t Status;         // -1: as the scan graded it
    std::string ShownAs;   // the name the record is given, empty to keep it
    std::string Line;      // the log line's words before the path; empty for a file undeleted
  };
  const std::vector<Case> cases = {
      {"preview-exfat", "first cluster taken.jpg", 83, "",
       " Written, but probably overwritten (the content is no JPEG image): "},
      {"preview-fat16", "sensor data.bin", -1, "sensor data.txt",
       " Written, but probably overwritten (the content is not text): "},
      {"preview-exfat", "holiday photo.jpg", -1, "", ""},
      {"preview-fat16", "meeting notes.txt", -1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Session s({fixture_copy(c.Image)});
    s.scan();
    FileInfo* rec = s.find(c.Name);
    ASSERT_NE(rec, nullptr);
    if (c.Status >= 0) rec->Status = c.Status;
    if (!c.ShownAs.empty()) rec->Name = c.ShownAs;
    rec->Checked = 1;
    s.state.TargetFolder = temp_dir();
    start_undelete(s.state);
    const std::string path = native_path(s.state.TargetFolder, rec->Name);
    ASSERT_EQ(s.state.Outcomes.Files.size(), 1u);
    EXPECT_EQ(s.state.Outcomes.Files[0].Outcome, c.Line.empty() ? FileOutcome::WrittenInFull : FileOutcome::Overwritten);
    EXPECT_EQ(fs::file_size(utf8_path(path)), static_cast<uintmax_t>(rec->Size));
    EXPECT_TRUE(s.host.logged((c.Line.empty() ? " Undeleted successfully: " : c.Line) + path)) << path;
    EXPECT_EQ(s.state.Outcomes.any_failure(), !c.Line.empty());
  }
}

}  // namespace
}  // namespace vestrel::test
