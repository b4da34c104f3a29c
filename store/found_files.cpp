#include "store/found_files.h"

#include <algorithm>
#include <iterator>

#include "base/ansi_text.h"
#include "base/text_table.h"
#include "store/drive_info.h"
#include "volume/large_pages.h"

namespace vestrel {

namespace {

// Moves the records into a new array of this capacity, which asks for large pages before they move in:
// page faults are most of an append's cost in a large store.
template <typename T>
void move_to_capacity(std::vector<T>& v, size_t capacity) {
  std::vector<T> grown;
  grown.reserve(capacity);
  prefer_large_pages(grown.data(), grown.capacity() * sizeof(T));
  std::move(v.begin(), v.end(), std::back_inserter(grown));
  v.swap(grown);
}

// Grows by the step, or by half the size once that is more: a fixed step alone would move the whole
// store again every few thousand records of a large scan.
template <typename T>
void append_stepped(std::vector<T>& v, T item, size_t step) {
  if (v.size() == v.capacity()) move_to_capacity(v, v.size() + std::max(step, v.size() / 2));
  v.push_back(std::move(item));
}

}  // namespace

void set_drive_fields(FileInfo& record, int32_t drive_index, const DriveInfo& drive) {
  record.DriveIndex = drive_index;
  record.FileSystem = cut_text(drive.FileSystem, kMaxFileSystem);
  record.DriveLetter = drive.Letter;
}

void append_file(std::vector<FileInfo>& files, FileInfo record) { append_stepped(files, std::move(record), 5000); }

void make_room(std::vector<FileInfo>& files, size_t more) {
  if (files.capacity() - files.size() < more) move_to_capacity(files, files.size() + more);
}

void append_folder(std::vector<FolderInfo>& folders, FolderInfo folder) {
  append_stepped(folders, std::move(folder), 1000);
}

std::vector<int32_t> ticked_records(const std::vector<FileInfo>& files) {
  std::vector<int32_t> ticked;
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i].Checked == 1) ticked.push_back(static_cast<int32_t>(i));
  return ticked;
}

DateTime modification_time(const FileInfo& file) {
  return file.FileSystem == "NTFS" ? file.ContentModified : file.Modified;
}

int status_text_number(int status) {
  if (status == 100) return 50;
  if (status >= 67 && status <= 99) return 49;
  if (status >= 34 && status <= 66) return 48;
  if (status >= 1 && status <= 33) return 47;
  if (status == 0) return 46;
  if (status >= -3 && status <= -1) return 42 - status;
  return -1;
}

std::string status_text(int base, int status) {
  int n = status_text_number(status);
  return n < 0 ? std::string() : get_text(base, n);
}

}  // namespace vestrel
