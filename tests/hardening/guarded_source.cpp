/*
 * Runs scans and undeletes over image files through a device wrapper that counts traffic, so tests
 * can check how the source was used. The constructor installs the opener before listing the
 * drives, and each device it hands out shares one SourceUse with the session. Call scan() before
 * undelete_all(), which works on the files already in the session's list.
 */
#include "engine/commands.h"
#include "tests/hardening/guarded_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "actions/undelete.h"
#include "engine/scan_driver.h"
#include "base/text_table.h"
#include "base/utf8_path.h"

namespace vestrel::test {

namespace {

class CountingDevice : public Device {
 public:
  CountingDevice(std::unique_ptr<Device> inner, std::shared_ptr<SourceUse> use)
      : inner_(std::move(inner)), use_(std::move(use)) {}
  int64_t read(void* dest, size_t count, int64_t offset) override {
    const int64_t n = inner_->read(dest, count, offset);
    // A negative or zero result is not added, so a failed read cannot lower the total.
    if (n > 0) use_->BytesRead += n;
    return n;
  }
  int64_t write(const void* data, size_t count, int64_t offset) override {
    // Counted before the call is passed on, so a write that the inner device refuses still shows.
    ++use_->Writes;
    return inner_->write(data, count, offset);
  }
  int64_t size() const override { return inner_->size(); }

 private:
  std::unique_ptr<Device> inner_;
  std::shared_ptr<SourceUse> use_;
};

}  // namespace

GuardedSession::GuardedSession(const std::vector<std::string>& images) {
  st.LanguageBase = kEnglishBase;
  st.ImagePaths = images;
  st.ListSystemDevices = false;
  // The lambda holds its own shared_ptr to the counters rather than this. The access mode is
  // recorded before the open, so failed attempts are listed too.
  st.OpenDevice = [use = use](const VolumeSource& source, Access access, int& error) -> std::unique_ptr<Device> {
    use->Openings.push_back(access);
    auto device = open_file_device(source, access, error);
    if (!device) return nullptr;
    return std::make_unique<CountingDevice>(std::move(device), use);
  };
  get_drives(st);
  for (DriveInfo& d : st.Drives) d.Selected = 1;
}

void GuardedSession::scan() { start_scan(st); }

void GuardedSession::tick_all_files() {
  for (FileInfo& f : st.Files) f.Checked = 1;
}

std::string GuardedSession::undelete_all() {
  const std::string outer = temp_dir();
  st.TargetFolder = outer + "/target";
  st.KeepFolders = true;
  tick_all_files();
  start_undelete(st);
  return outer;
}

FileInfo* GuardedSession::find(const std::string& name) {
  // The first match wins when names repeat, and the pointer refers into st.Files.
  auto it = std::find_if(st.Files.begin(), st.Files.end(), [&](const FileInfo& f) { return f.Name == name; });
  return it == st.Files.end() ? nullptr : &*it;
}

std::vector<std::string> files_below(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.push_back(utf8_string(fs::relative(e.path(), folder).generic_u8string()));
  // Directory iteration has no specified order.
  std::sort(out.begin(), out.end());
  return out;
}

void patch_image(const std::string& path, int64_t offset, const std::vector<uint8_t>& bytes) {
  // Opening with in as well as out keeps the existing bytes; out alone would truncate the image.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f) << path;
  f.seekp(offset);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f) << path;
}

std::vector<uint8_t> le_bytes(uint64_t value, int count) {
  std::vector<uint8_t> out;
  // Lowest byte first: 0x1234 with count 2 gives 34 12.
  for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return out;
}

}  // namespace vestrel::test
