/*
 * Wipes the file record of a deleted file on a fresh image copy and checks the result three ways:
 * the return value, the log and the raw record bytes. Each test scans first, because the wipe and
 * read_record both find the record through the scanned FileInfo. The refusal tests then change the
 * image, the FileInfo or the device between scan and wipe, and expect 0 and an unchanged record.
 */
#include <gtest/gtest.h>

#include <map>

#include "ntfs/ntfs_unit.h"
#include "tests/ntfs/ntfs_test_volume.h"

namespace vestrel::test {
namespace {

struct Listed {
  std::string Name, Path;
  int64_t Size;
  int Status;
  bool operator==(const Listed&) const = default;
};

// Keyed by record number, so two scans compare equal whatever order they list the files in.
std::map<int32_t, Listed> listing(const NtfsRun& run) {
  std::map<int32_t, Listed> out;
  for (const FileInfo& f : run.st.Files) out[f.RecordNo] = {f.Name, f.Path, f.Size, f.Status};
  return out;
}

TEST(NtfsWipe, WipedFileIsGoneAndTheRestUnchanged) {
  for (const std::string& image : kNtfsImages) {
    SCOPED_TRACE(image);
    NtfsRun run(fixture_copy(image));
    ASSERT_EQ(run.scan(), 1);
    std::map<int32_t, Listed> before = listing(run);
    FileInfo* f = run.find("notes.txt");
    ASSERT_NE(f, nullptr);
    // Copied now, because the second scan clears st.Files and leaves f dangling. For the same
    // reason the record is read back before that scan.
    const int32_t record = f->RecordNo;
    ASSERT_EQ(wipe_ntfs_record(run.st, *f), 1);
    EXPECT_TRUE(run.host.logged(" Wiped successfully: notes.txt ."));
    EXPECT_EQ(read_record(run.image, *f), std::vector<uint8_t>(1024, 0));
    ASSERT_EQ(run.scan(), 1);
    before.erase(record);
    EXPECT_EQ(listing(run), before);
  }
}

// A record taken again since the scan (here: marked in use, or another record number) is left alone.
TEST(NtfsWipe, RecordChangedSinceTheScanIsNotWiped) {
  // Each entry is an offset in the record and the bytes put there. The record number is stored low
  // byte first, so 00 10 00 00 reads as 4096.
  const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> changes = {
      {22, {0x01, 0x00}},            // in use again
      {44, {0x00, 0x10, 0x00, 0x00}},  // holds another record number
      {0, {'B', 'A', 'A', 'D'}},     // no longer a file record
  };
  for (const auto& [offset, bytes] : changes) {
    SCOPED_TRACE(offset);
    NtfsRun run(fixture_copy("ntfs"));
    ASSERT_EQ(run.scan(), 1);
    FileInfo* f = run.find("notes.txt");
    ASSERT_NE(f, nullptr);
    patch_record(run.image, *f, offset, bytes);
    // Taken after the patch: a refused wipe must keep the changed record, not the one that was
    // scanned.
    const std::vector<uint8_t> patched = read_record(run.image, *f);
    EXPECT_EQ(wipe_ntfs_record(run.st, *f), 0);
    EXPECT_EQ(read_record(run.image, *f), patched);
    EXPECT_FALSE(run.host.logged(" Wiped successfully: notes.txt ."));
  }
}

// Reads the image; every write fails as a device error does.
class WriteFailingDevice : public Device {
 public:
  explicit WriteFailingDevice(std::unique_ptr<Device> inner) : inner_(std::move(inner)) {}
  int64_t read(void* dest, size_t count, int64_t offset) override { return inner_->read(dest, count, offset); }
  // Only writes fail, so whatever the wipe reads through this device still comes from the image.
  int64_t write(const void*, size_t, int64_t) override { return -1; }
  int64_t size() const override { return inner_->size(); }

 private:
  std::unique_ptr<Device> inner_;
};

// A wipe that wrote nothing is reported as an error and leaves the file listed and its record as it was.
TEST(NtfsWipe, WipeThatWroteNothingIsAnError) {
  struct Case {
    const char* what;
    void (*prepare)(NtfsRun&, FileInfo&);
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"record never located", [](NtfsRun&, FileInfo& f) { f.EntryCluster = 0; },
       ": the place of its file record is not known, nothing was wiped"},
      {"device write fails",
       [](NtfsRun& run, FileInfo&) {
         // Replaced after the scan, which therefore ran on the ordinary device. A failed open is
         // passed on as null rather than wrapped.
         run.st.OpenDevice = [](const VolumeSource& source, Access access, int& error) -> std::unique_ptr<Device> {
           auto inner = open_file_device(source, access, error);
           return inner ? std::make_unique<WriteFailingDevice>(std::move(inner)) : nullptr;
         };
       },
       ": its file record could not be written, it is not wiped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NtfsRun run(fixture_copy("ntfs"));
    ASSERT_EQ(run.scan(), 1);
    // A copy, so that clearing its EntryCluster leaves the listed entry intact. The last check
    // finds that entry again and uses it to locate the record.
    FileInfo f = *run.find("notes.txt");
    const std::vector<uint8_t> before = read_record(run.image, f);
    c.prepare(run, f);
    EXPECT_EQ(wipe_ntfs_record(run.st, f), 0);
    EXPECT_TRUE(run.host.logged(" Error: notes.txt" + c.problem));
    EXPECT_FALSE(run.host.logged(" Wiped successfully: notes.txt ."));
    EXPECT_EQ(read_record(run.image, *run.find("notes.txt")), before);
  }
}

}  // namespace
}  // namespace vestrel::test
