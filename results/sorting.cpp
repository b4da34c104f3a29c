#include "results/sorting.h"

#include <algorithm>

#include "app/app_state.h"
#include "results/folder_tree.h"
#include "results/quick_sort.h"

namespace vestrel {

namespace {

// a-z case ignored, then unsigned bytes; a prefix comes first.
bool text_before(const std::string& a, const std::string& b) {
  auto up = [](char c) { return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); };
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (up(a[i]) != up(b[i])) return up(a[i]) < up(b[i]);
  return a.size() < b.size();
}

template <typename Before>
void sort_all(std::vector<FileInfo>& files, Before before) {
  quick_sort(files, 0, static_cast<int>(files.size()) - 1, before);
}

}  // namespace

void sort_store(std::vector<FileInfo>& files, int key) {
  switch (key) {
    case kSortNone:
      return sort_all(files, [](const FileInfo& a, const FileInfo& b) { return a.RecordNo < b.RecordNo; });
    case kSortName:
      return sort_all(files, [](const FileInfo& a, const FileInfo& b) { return text_before(a.Name, b.Name); });
    case kSortPath:
      return sort_all(files, [](const FileInfo& a, const FileInfo& b) { return text_before(a.Path, b.Path); });
    case kSortStatus:
      return sort_all(files, [](const FileInfo& a, const FileInfo& b) { return a.Status > b.Status; });
    case kSortSize:
      return sort_all(files, [](const FileInfo& a, const FileInfo& b) { return a.Size > b.Size; });
    case kSortCreated:
      return sort_all(files, [](const FileInfo& a, const FileInfo& b) { return a.Created > b.Created; });
    case kSortModified:
      return sort_all(files, [](const FileInfo& a, const FileInfo& b) { return a.Modified > b.Modified; });
    default:
      return;
  }
}

bool sort_view(AppState& state, int key) {
  if (state.Visible.empty()) return false;
  sort_store(state.Files, key);
  rebuild_view(state);
  return true;
}

}  // namespace vestrel
