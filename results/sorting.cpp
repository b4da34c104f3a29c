#include "results/sorting.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "results/results_state.h"
#include "results/folder_tree.h"
#include "results/quick_sort.h"

namespace vestrel {

namespace {

// A record's sort key beside its position. The quicksort runs over these small entries, so that a
// comparison reads no record and a swap moves a few bytes; its comparisons and swaps are those of sorting
// the records themselves, which gives the same order, equal keys included.
template <typename Key>
struct Keyed {
  Key key;
  int32_t at;
};

// Puts every record where the sorted entries say, moving each one once, cycle by cycle. The records a
// cycle reaches next are fetched a few steps ahead, as each one is a cache miss in a large store.
template <typename Key>
void move_records(std::vector<FileInfo>& files, std::vector<Keyed<Key>>& sorted) {
  constexpr int kAhead = 8;
  std::vector<int32_t> order(sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) order[i] = sorted[i].at;
  sorted = {};
  // A position already placed points to itself.
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] == static_cast<int32_t>(i)) continue;
    size_t ahead = i;
    for (int k = 0; k < kAhead && (k == 0 || ahead != i); ++k) ahead = static_cast<size_t>(order[ahead]);
    FileInfo held = std::move(files[i]);
    size_t at = i;
    while (static_cast<size_t>(order[at]) != i) {
      if (ahead != i) {
        ahead = static_cast<size_t>(order[ahead]);
        __builtin_prefetch(&files[ahead]);
      }
      const size_t from = static_cast<size_t>(order[at]);
      files[at] = std::move(files[from]);
      order[at] = static_cast<int32_t>(at);
      at = from;
    }
    files[at] = std::move(held);
    order[at] = static_cast<int32_t>(at);
  }
}

template <typename Key, typename MakeKey, typename Before>
void sort_keyed(std::vector<FileInfo>& files, MakeKey make_key, Before before) {
  std::vector<Keyed<Key>> keyed(files.size());
  for (size_t i = 0; i < files.size(); ++i) keyed[i] = {make_key(i), static_cast<int32_t>(i)};
  quick_sort(keyed, 0, static_cast<int>(keyed.size()) - 1, before);
  move_records(files, keyed);
}

// The first sixteen bytes of a text as two big-endian numbers, padded with zeros. Prefixes that differ
// order their texts as the texts themselves (unsigned bytes, a prefix first), so only equal prefixes need
// the whole texts.
struct Prefix {
  uint64_t high, low;
  friend bool operator==(const Prefix&, const Prefix&) = default;
  friend bool operator<(const Prefix& a, const Prefix& b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }
};

// The records' names or paths with a-z upper-cased, in one block.
class UpperTexts {
 public:
  template <typename Text>
  UpperTexts(const std::vector<FileInfo>& files, Text text) {
    size_t total = 0;
    for (const FileInfo& f : files) total += text(f).size();
    bytes_.resize(total);
    starts_.resize(files.size() + 1);
    size_t at = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      starts_[i] = at;
      for (char c : text(files[i])) bytes_[at++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    starts_[files.size()] = at;
  }

  std::string_view at(size_t i) const { return std::string_view(bytes_).substr(starts_[i], starts_[i + 1] - starts_[i]); }

  Prefix prefix(size_t i) const {
    const std::string_view t = at(i);
    uint64_t half[2] = {0, 0};
    for (size_t k = 0; k < 16; ++k) half[k / 8] = (half[k / 8] << 8) | (k < t.size() ? static_cast<uint8_t>(t[k]) : 0u);
    return {half[0], half[1]};
  }

 private:
  std::string bytes_;
  std::vector<size_t> starts_;
};

// The text keys: the prefixes first, the whole texts when those are equal.
void sort_by_text(std::vector<FileInfo>& files, const UpperTexts& texts) {
  sort_keyed<Prefix>(files, [&](size_t i) { return texts.prefix(i); }, [&](const Keyed<Prefix>& a, const Keyed<Prefix>& b) {
    if (a.key != b.key) return a.key < b.key;
    return texts.at(static_cast<size_t>(a.at)) < texts.at(static_cast<size_t>(b.at));
  });
}

}  // namespace

void sort_store(std::vector<FileInfo>& files, int key) {
  auto by = [&files](auto field, auto field_before) {
    using Key = decltype(field(files.front()));
    sort_keyed<Key>(files, [&](size_t i) { return field(files[i]); },
                    [field_before](const Keyed<Key>& a, const Keyed<Key>& b) { return field_before(a.key, b.key); });
  };
  auto ascending = [](auto a, auto b) { return a < b; };
  auto descending = [](auto a, auto b) { return a > b; };
  switch (key) {
    case kSortNone: return by([](const FileInfo& f) { return f.RecordNo; }, ascending);
    case kSortName: return sort_by_text(files, UpperTexts(files, [](const FileInfo& f) -> const std::string& { return f.Name; }));
    case kSortPath: return sort_by_text(files, UpperTexts(files, [](const FileInfo& f) -> const std::string& { return f.Path; }));
    case kSortStatus: return by([](const FileInfo& f) { return f.Status; }, descending);
    case kSortSize: return by([](const FileInfo& f) { return f.Size; }, descending);
    case kSortCreated: return by([](const FileInfo& f) { return f.Created; }, descending);
    case kSortModified: return by([](const FileInfo& f) { return f.Modified; }, descending);
    default: return;
  }
}

void sort_store_with_ties(std::vector<FileInfo>& files, int key) {
  if (key < kSortNone || key > kSortModified) return;
  const UpperTexts paths(files, [](const FileInfo& f) -> const std::string& { return f.Path; });
  const UpperTexts names(files, [](const FileInfo& f) -> const std::string& { return f.Name; });
  auto tie_before = [&](int32_t ia, int32_t ib) {
    const auto i = static_cast<size_t>(ia), j = static_cast<size_t>(ib);
    return std::tuple(paths.at(i), names.at(i), files[i].DriveIndex, files[i].RecordNo) <
           std::tuple(paths.at(j), names.at(j), files[j].DriveIndex, files[j].RecordNo);
  };
  // Records whose keys are not unequal follow by path, name, drive and record number.
  auto by = [&](auto field, auto field_before) {
    using Key = decltype(field(files.front()));
    sort_keyed<Key>(files, [&](size_t i) { return field(files[i]); }, [&](const Keyed<Key>& a, const Keyed<Key>& b) {
      if (a.key != b.key) return field_before(a.key, b.key);
      return tie_before(a.at, b.at);
    });
  };
  auto ascending = [](auto a, auto b) { return a < b; };
  auto descending = [](auto a, auto b) { return a > b; };
  auto by_text = [&](const UpperTexts& texts) {
    sort_keyed<Prefix>(files, [&](size_t i) { return texts.prefix(i); }, [&](const Keyed<Prefix>& a, const Keyed<Prefix>& b) {
      if (a.key != b.key) return a.key < b.key;
      const std::string_view ta = texts.at(static_cast<size_t>(a.at)), tb = texts.at(static_cast<size_t>(b.at));
      if (ta != tb) return ta < tb;
      return tie_before(a.at, b.at);
    });
  };
  switch (key) {
    case kSortNone: return by([](const FileInfo& f) { return f.RecordNo; }, ascending);
    case kSortName: return by_text(names);
    case kSortPath: return by_text(paths);
    case kSortStatus: return by([](const FileInfo& f) { return f.Status; }, descending);
    case kSortSize: return by([](const FileInfo& f) { return f.Size; }, descending);
    case kSortCreated: return by([](const FileInfo& f) { return f.Created; }, descending);
    default: return by([](const FileInfo& f) { return f.Modified; }, descending);
  }
}

bool sort_view(ResultsState& state, int key) {
  if (state.Visible.empty()) return false;
  sort_store(state.Files, key);
  rebuild_view(state);
  return true;
}

}  // namespace vestrel
