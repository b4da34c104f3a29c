// Carving: files found by their content where no file-system structure leads to them, on images whose
// files were written by real implementations before their structures were destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "carve/carve_formats.h"
#include "carve/carve_unit.h"
#include "store/volume_job.h"
#include "tests/engine/engine_session.h"
#include "volume/byte_sink.h"

namespace vestrel::test {
namespace {

std::string Extension(const std::string& name) { return name.substr(name.rfind('.') + 1); }

std::vector<uint8_t> Recovered(AppState& state, const FileInfo& record) {
  VolumeHold hold;
  MemorySink sink(size_t(record.Size) + 1);
  const RecoveryResult r = CopyCarvedFile(state, hold, record, sink);
  EXPECT_TRUE(r.Problem.empty()) << record.Name << ": " << r.Problem;
  return sink.bytes();
}

// Formats whose structure walks to a stop but holds no end marker nor checksum to check it by are graded
// one step lower.
CarveGrade WholeGrade(const std::string& type) {
  for (const char* t : {"ppm", "pgm", "mp3", "mpg", "exe"})
    if (type == t) return kCarveEnded;
  return kCarveChecked;
}

// Formats whose end the structure marks: cut short, nothing after the cut can pass for their end.
bool MarksItsEnd(const std::string& type) {
  for (const char* t : {"jpg", "png", "gif", "zip", "docx", "odt", "epub", "pdf", "ogg", "flac", "mkv", "webm", "gz", "7z"})
    if (type == t) return true;
  return false;
}

std::vector<TruthRow> TruthFiles(const std::string& image) {
  std::vector<TruthRow> rows;
  for (const TruthRow& r : read_truth(image))
    if (r.Kind == "file") rows.push_back(r);
  return rows;
}

// The end-finder of the format whose signature starts the bytes and which takes them, as carving tries them.
bool FindEnd(Device& device, int64_t start, int64_t limit, CarveFind& find) {
  uint8_t first[16] = {};
  if (device.read(first, sizeof first, start) != int64_t(sizeof first)) return false;
  for (const CarveFormat& f : carve_formats()) {
    if (std::memcmp(first + f.MagicOffset, f.Magic.data(), f.Magic.size()) != 0) continue;
    CarveInput in(device, start, limit);
    find = {};
    if (f.FindEnd(in, find)) return true;
  }
  return false;
}

TEST(Carving, EveryFileComesBackByteForByteWhereTheFileSystemIsGoneOrFormattedOver) {
  // FAT16 with its boot sector, FATs and root folder zeroed: the whole source is searched. NTFS quick-
  // formatted after the files were written: its free space is.
  for (const char* image : {"carve-fat16", "carve-ntfs-formatted"}) {
    SCOPED_TRACE(image);
    Session s({fixture_copy(image)});
    s.state.Carve = true;
    s.scan();
    ASSERT_EQ(s.state.Outcomes.Drives.size(), 1u);
    EXPECT_EQ(s.state.Outcomes.Drives[0].Outcome, DriveOutcome::Scanned);
    std::map<std::string, const FileInfo*> by_content;
    for (const FileInfo& f : s.state.Files) {
      EXPECT_EQ(f.FileSystem, kCarvedFileSystem);
      EXPECT_EQ(f.Path.str(), "C:\\Carved files\\" + Extension(f.Name) + "\\");
      EXPECT_EQ(f.Name, "f" + std::string(7 - std::min<size_t>(7, std::to_string(f.FirstCluster).size()), '0') +
                            std::to_string(f.FirstCluster) + "." + Extension(f.Name));
      by_content[sha256_hex(Recovered(s.state, f))] = &f;
    }
    const std::vector<TruthRow> truth = TruthFiles(image);
    EXPECT_EQ(s.state.Files.size(), truth.size());
    for (const TruthRow& t : truth) {
      SCOPED_TRACE(t.Name);
      const auto found = by_content.find(t.Sha256);
      ASSERT_NE(found, by_content.end());
      EXPECT_EQ(Extension(found->second->Name), Extension(t.Name));
      EXPECT_EQ(found->second->Size, t.Size);
      EXPECT_EQ(found->second->Status, WholeGrade(Extension(t.Name)));
      // The camera's photo tells when it was taken: 2020-09-12 11:49:38.
      if (t.Name == "camera.jpg") {
        EXPECT_NEAR(found->second->Modified, 44086 + (11 * 3600 + 49 * 60 + 38) / 86400.0, 1e-6);
      }
    }
  }
}

TEST(Carving, LeavesOutWhatAListedFileTakes) {
  // The deep scan lists every file of the volume before the format, with the clusters it begins at.
  Session s({fixture_copy("carve-ntfs-formatted")});
  s.state.Carve = true;
  s.state.DeepScan = true;
  s.scan();
  EXPECT_EQ(s.state.Files.size(), TruthFiles("carve-ntfs-formatted").size());
  for (const FileInfo& f : s.state.Files) EXPECT_EQ(f.FileSystem, "NTFS") << f.Name;
}

TEST(Carving, SignaturesInNoiseAreNoFiles) {
  // Every format's signature at the start of every third sector of random bytes: none holds up as a file.
  std::mt19937 random(36);
  auto bytes = std::make_shared<std::vector<uint8_t>>(8u << 20);
  for (uint8_t& b : *bytes) b = uint8_t(random());
  const auto formats = carve_formats();
  for (size_t sector = 0, i = 0; sector < bytes->size() / 512; sector += 3, ++i) {
    const CarveFormat& f = formats[i % formats.size()];
    std::memcpy(bytes->data() + sector * 512 + f.MagicOffset, f.Magic.data(), f.Magic.size());
  }
  MemoryDevice device(bytes);
  RecordingHost host;
  VolumeJob job(host);
  job.OpenDevice = lend_device(device);
  DriveInfo drive;
  drive.Letter = 'c';
  drive.SourceBytes = int64_t(bytes->size());
  job.ScannedDrives = {drive};
  job.CurrentDriveIndex = 0;
  ASSERT_EQ(CarveWholeSource(job), 1);
  for (const FileInfo& f : job.Files) ADD_FAILURE() << f.Name << " " << f.Size << " " << int(f.Status);
}

TEST(CarveEndFinders, TakeTheirRealFileWholeAndNotOneCutShort) {
  const std::string path = fixture_copy("carve-fat16");
  Session s({path});
  s.state.Carve = true;
  s.scan();
  ASSERT_EQ(s.state.Files.size(), TruthFiles("carve-fat16").size());
  auto bytes = std::make_shared<std::vector<uint8_t>>(read_file(path));
  MemoryDevice device(bytes);
  for (const FileInfo& f : s.state.Files) {
    SCOPED_TRACE(f.Name);
    const int64_t start = f.FirstCluster * 512;
    CarveFind find;
    ASSERT_TRUE(FindEnd(device, start, f.Size, find));
    EXPECT_EQ(find.Length, f.Size);
    EXPECT_EQ(find.Grade, WholeGrade(Extension(f.Name)));
    // The space ends halfway: what is taken is at most what is there, and graded as cut short.
    const int64_t cut = f.Size / 2;
    if (FindEnd(device, start, cut, find)) {
      EXPECT_LE(find.Length, cut);
      EXPECT_EQ(find.Grade, kCarveTruncated);
    }
  }
}

TEST(Carving, AFileCutShortTakesNoneOfTheEmptySpaceAfterIt) {
  // Each file with an end marker, its second half overwritten with zeros: carving the whole source lists
  // at most its first half, graded as cut short, and never the zeros as part of it.
  const std::string path = fixture_copy("carve-fat16");
  Session s({path});
  s.state.Carve = true;
  s.scan();
  const std::vector<uint8_t> image = read_file(path);
  for (const FileInfo& f : std::vector<FileInfo>(s.state.Files)) {
    if (!MarksItsEnd(Extension(f.Name))) continue;
    SCOPED_TRACE(f.Name);
    const int64_t start = f.FirstCluster * 512, half = (f.Size / 2 + 511) / 512 * 512;
    auto bytes = std::make_shared<std::vector<uint8_t>>(image.begin() + start, image.begin() + start + half);
    bytes->resize(size_t(half + (1 << 20)), 0);
    MemoryDevice device(bytes);
    RecordingHost host;
    VolumeJob job(host);
    job.OpenDevice = lend_device(device);
    DriveInfo drive;
    drive.Letter = 'c';
    drive.SourceBytes = int64_t(bytes->size());
    job.ScannedDrives = {drive};
    job.CurrentDriveIndex = 0;
    ASSERT_EQ(CarveWholeSource(job), 1);
    for (const FileInfo& got : job.Files) {
      EXPECT_EQ(got.FirstCluster, 0);
      EXPECT_LE(got.Size, half);
      EXPECT_EQ(got.Status, kCarveTruncated);
    }
  }
}

TEST(CarveEndFinders, TakeTheSampleVideosAndADocumentWhole) {
  SKIP_ON_WINDOWS("the samples lie in a Debian package's folder, which wine's drives do not reach");
  // Too large for a committed image: read where forensics-samples-files installs them.
  const std::string samples = "/usr/share/forensics-samples/original-files/";
  struct Case {
    std::string path;
    const char* type;
  };
  const Case cases[] = {{samples + "movie2/movie-hello.mp4", "mp4"},
                        {samples + "movie1/VID_20191220_170832.mp4", "mp4"},
                        {samples + "movie2/movie-hello.avi", "avi"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto bytes = std::make_shared<std::vector<uint8_t>>(read_file(c.path));
    ASSERT_FALSE(bytes->empty());
    const int64_t size = int64_t(bytes->size());
    bytes->resize(bytes->size() + 65536, 0);
    MemoryDevice device(bytes);
    CarveFind find;
    ASSERT_TRUE(FindEnd(device, 0, int64_t(bytes->size()), find));
    EXPECT_EQ(find.Length, size);
    EXPECT_EQ(find.Grade, kCarveChecked);
    EXPECT_STREQ(find.Type, c.type);
  }
  // An RTF document as a word processor writes it: braces escaped in the text, a picture's bytes in \bin.
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0 a \\{ brace \\} {\\b bold}"
                          "{\\*\\blip\\bin4 }}}{}\\par}\r\n";
  auto bytes = std::make_shared<std::vector<uint8_t>>(rtf.begin(), rtf.end());
  bytes->resize(bytes->size() + 1024, 0);
  MemoryDevice device(bytes);
  CarveFind find;
  ASSERT_TRUE(FindEnd(device, 0, int64_t(bytes->size()), find));
  EXPECT_EQ(find.Length, int64_t(rtf.size()));
  EXPECT_EQ(find.Grade, kCarveEnded);
  EXPECT_FALSE(FindEnd(device, 0, int64_t(rtf.size()) - 8, find) && find.Grade != kCarveTruncated);
}

}  // namespace
}  // namespace vestrel::test
