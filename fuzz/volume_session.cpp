/*
 * Drives the engine through a whole session on one input: list the drives, scan each volume,
 * recover files and, for NTFS, dump their records. Every device the engine opens is a window onto
 * one shared buffer. The stages pass their results through the AppState, so their order matters:
 * the drive list is settled before it is copied for scanning, and recovery works on the files the
 * scans found. The recovered output is deleted at the end.
 */
#include "engine/commands.h"
#include "fuzz/volume_session.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actions/raw_dumps.h"
#include "actions/undelete.h"
#include "engine/app_state.h"
#include "engine/scan_driver.h"
#include "base/text_table.h"

namespace vestrel::fuzz {

namespace {

// The window [Offset, Offset + Length) of the input, as the file binding gives a partition.
class SourceWindow : public Device {
 public:
  SourceWindow(std::shared_ptr<const std::vector<uint8_t>> bytes, const VolumeSource& source) : bytes_(std::move(bytes)) {
    const int64_t whole = static_cast<int64_t>(bytes_->size());
    // Clamping both ends keeps base_ + length_ within the input: of 1000 bytes, offset 600 with
    // length 500 gives the 400 bytes from 600. A negative Length means up to the end.
    base_ = source.Offset < 0 ? 0 : std::min(source.Offset, whole);
    length_ = whole - base_;
    if (source.Length >= 0 && source.Length < length_) length_ = source.Length;
  }
  int64_t read(void* dest, size_t count, int64_t offset) override {
    const size_t n = clamp_transfer(length_, count, offset);
    if (n) std::copy_n(bytes_->data() + base_ + offset, n, static_cast<uint8_t*>(dest));
    return static_cast<int64_t>(n);
  }
  int64_t write(const void*, size_t, int64_t) override { __builtin_trap(); }
  int64_t size() const override { return length_; }

 private:
  // Shared, so the input outlives each window onto it.
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  int64_t base_ = 0;
  int64_t length_ = 0;
};

// Recovery creates a file per record; past this many the same code only costs time.
constexpr size_t kMaxRecovered = 256;

// Made once per process and reused by later inputs; mkdtemp writes the final name into pattern,
// which therefore must be a writable string.
const std::string& scratch_folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/vestrel-fuzz-XXXXXX");
    if (!mkdtemp(pattern.data())) __builtin_trap();
    return pattern;
  }();
  return folder;
}

}  // namespace

void run_volume_session(const uint8_t* data, size_t size, Reader reader) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
  QuietHost host;
  AppState st(host);
  st.LanguageBase = kEnglishBase;
  st.ImagePaths = {"fuzz.img"};
  st.ListSystemDevices = false;
  st.OpenDevice = [bytes](const VolumeSource& source, Access access, int&) -> std::unique_ptr<Device> {
    if (access != Access::ReadOnly) __builtin_trap();
    return std::make_unique<SourceWindow>(bytes, source);
  };
  get_drives(st);

  // Each volume goes to this target's reader whatever the probe said, sized by the probe or its window.
  const bool fat32 = size > 0 && (data[0] & 1);
  for (DriveInfo& d : st.Drives) {
    const std::string wanted = reader == Reader::Ntfs    ? "NTFS"
                               : reader == Reader::Exfat ? "exFAT"
                               : d.FileSystem.starts_with("FAT") ? d.FileSystem
                               : fat32                   ? "FAT32"
                                                         : "FAT";
    if (d.FileSystem != wanted) {
      d.FileSystem = wanted;
      int error = 0;
      d.TotalBytes = st.OpenDevice(d.Source, Access::ReadOnly, error)->size();
    }
  }
  // Copied only after the loop above, so that the scans see the forced file system names and
  // sizes.
  st.ScannedDrives = st.Drives;
  for (size_t i = 0; i < st.ScannedDrives.size(); ++i) {
    st.CurrentDriveIndex = static_cast<int>(i);
    scan(st);
  }

  const std::string target = scratch_folder() + "/out";
  st.TargetFolder = target;
  st.KeepFolders = true;
  for (size_t i = 0; i < st.Files.size() && i < kMaxRecovered; ++i) st.Files[i].Checked = 1;
  start_undelete(st);
  if (reader == Reader::Ntfs) {
    MftRecordDump dump{};
    for (size_t i = 0; i < st.Files.size() && i < kMaxRecovered; ++i) read_mft_record(st, st.Files[i], dump);
  }
  // With an error code a failed removal does not throw; the scratch folder itself stays for the
  // next input.
  std::error_code ec;
  std::filesystem::remove_all(target, ec);
}

}  // namespace vestrel::fuzz
