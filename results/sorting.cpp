#include "results/sorting.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "results/results_state.h"
#include "base/ansi_text.h"
#include "results/folder_tree.h"
#include "results/quick_sort.h"

namespace vestrel {

namespace {

// The quicksort runs over record positions, so a swap moves four bytes and each name is upper-cased once;
// the comparisons and swaps are those of sorting the records themselves, which gives the same order.
template <typename Before>
void sort_all(std::vector<FileInfo>& files, Before before) {
  std::vector<int32_t> order(files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  quick_sort(order, 0, static_cast<int>(order.size()) - 1, before);
  // Moves each record once, cycle by cycle; a position already placed points to itself.
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] == static_cast<int32_t>(i)) continue;
    FileInfo held = std::move(files[i]);
    size_t at = i;
    while (static_cast<size_t>(order[at]) != i) {
      const size_t from = static_cast<size_t>(order[at]);
      files[at] = std::move(files[from]);
      order[at] = static_cast<int32_t>(at);
      at = from;
    }
    files[at] = std::move(held);
    order[at] = static_cast<int32_t>(at);
  }
}

// a-z case ignored, then unsigned bytes (as std::string compares), a prefix first.
template <typename Text>
void sort_by_text(std::vector<FileInfo>& files, Text text) {
  std::vector<std::string> keys;
  keys.reserve(files.size());
  for (const FileInfo& f : files) keys.push_back(upper_ascii(text(f)));
  sort_all(files, [&keys](int32_t a, int32_t b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
}

}  // namespace

void sort_store(std::vector<FileInfo>& files, int key) {
  auto by = [&files](auto field_before) {
    sort_all(files, [&files, field_before](int32_t a, int32_t b) {
      return field_before(files[static_cast<size_t>(a)], files[static_cast<size_t>(b)]);
    });
  };
  switch (key) {
    case kSortNone:
      return by([](const FileInfo& a, const FileInfo& b) { return a.RecordNo < b.RecordNo; });
    case kSortName:
      return sort_by_text(files, [](const FileInfo& f) -> const std::string& { return f.Name; });
    case kSortPath:
      return sort_by_text(files, [](const FileInfo& f) -> const std::string& { return f.Path; });
    case kSortStatus:
      return by([](const FileInfo& a, const FileInfo& b) { return a.Status > b.Status; });
    case kSortSize:
      return by([](const FileInfo& a, const FileInfo& b) { return a.Size > b.Size; });
    case kSortCreated:
      return by([](const FileInfo& a, const FileInfo& b) { return a.Created > b.Created; });
    case kSortModified:
      return by([](const FileInfo& a, const FileInfo& b) { return a.Modified > b.Modified; });
    default:
      return;
  }
}

void sort_store_with_ties(std::vector<FileInfo>& files, int key) {
  if (key < kSortNone || key > kSortModified) return;
  std::vector<std::string> paths, names;
  paths.reserve(files.size());
  names.reserve(files.size());
  for (const FileInfo& f : files) {
    paths.push_back(upper_ascii(f.Path));
    names.push_back(upper_ascii(f.Name));
  }
  sort_all(files, [&](int32_t ia, int32_t ib) {
    const auto i = static_cast<size_t>(ia), j = static_cast<size_t>(ib);
    const FileInfo &a = files[i], &b = files[j];
    switch (key) {
      case kSortNone: if (a.RecordNo != b.RecordNo) return a.RecordNo < b.RecordNo; break;
      case kSortName: if (names[i] != names[j]) return names[i] < names[j]; break;
      case kSortPath: if (paths[i] != paths[j]) return paths[i] < paths[j]; break;
      case kSortStatus: if (a.Status != b.Status) return a.Status > b.Status; break;
      case kSortSize: if (a.Size != b.Size) return a.Size > b.Size; break;
      case kSortCreated: if (a.Created != b.Created) return a.Created > b.Created; break;
      default: if (a.Modified != b.Modified) return a.Modified > b.Modified; break;
    }
    return std::tie(paths[i], names[i], a.DriveIndex, a.RecordNo) < std::tie(paths[j], names[j], b.DriveIndex, b.RecordNo);
  });
}

bool sort_view(ResultsState& state, int key) {
  if (state.Visible.empty()) return false;
  sort_store(state.Files, key);
  rebuild_view(state);
  return true;
}

}  // namespace vestrel
