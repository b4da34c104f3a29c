#include "results/sorting.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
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

// Each record's place among the distinct texts, in their order: equal ranks for equal texts, so comparing
// ranks gives what comparing the texts gives. For paths, which a few thousand folders share.
std::vector<int32_t> ranks(const UpperTexts& texts, size_t count) {
  std::unordered_map<std::string_view, int32_t> distinct;
  for (size_t i = 0; i < count; ++i) distinct.try_emplace(texts.at(i), 0);
  std::vector<std::string_view> sorted;
  sorted.reserve(distinct.size());
  for (const auto& [text, rank] : distinct) sorted.push_back(text);
  std::sort(sorted.begin(), sorted.end());
  for (size_t r = 0; r < sorted.size(); ++r) distinct[sorted[r]] = static_cast<int32_t>(r);
  std::vector<int32_t> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = distinct.find(texts.at(i))->second;
  return out;
}

// The text keys: the prefixes first, the whole texts when those are equal, then tie_before(a, b) for records
// with equal texts.
template <typename Tie>
void sort_by_text(std::vector<FileInfo>& files, const UpperTexts& texts, Tie tie_before) {
  sort_keyed<Prefix>(files, [&](size_t i) { return texts.prefix(i); }, [&](const Keyed<Prefix>& a, const Keyed<Prefix>& b) {
    if (a.key != b.key) return a.key < b.key;
    const std::string_view ta = texts.at(static_cast<size_t>(a.at)), tb = texts.at(static_cast<size_t>(b.at));
    if (ta != tb) return ta < tb;
    return tie_before(a.at, b.at);
  });
}

const std::string& name_of(const FileInfo& f) { return f.Name; }
const std::string& path_of(const FileInfo& f) { return f.Path; }

}  // namespace

void sort_store(std::vector<FileInfo>& files, int key) {
  // key_of(i): the key of record i.
  auto by = [&files](auto key_of, auto key_before) {
    using Key = decltype(key_of(0));
    sort_keyed<Key>(files, key_of, [key_before](const Keyed<Key>& a, const Keyed<Key>& b) { return key_before(a.key, b.key); });
  };
  auto ascending = [](auto a, auto b) { return a < b; };
  auto descending = [](auto a, auto b) { return a > b; };
  switch (key) {
    case kSortNone: return by([&](size_t i) { return files[i].RecordNo; }, ascending);
    case kSortName: return sort_by_text(files, UpperTexts(files, name_of), [](int32_t, int32_t) { return false; });
    case kSortPath: {
      const std::vector<int32_t> rank = ranks(UpperTexts(files, path_of), files.size());
      return by([&](size_t i) { return rank[i]; }, ascending);
    }
    case kSortStatus: return by([&](size_t i) { return files[i].Status; }, descending);
    case kSortSize: return by([&](size_t i) { return files[i].Size; }, descending);
    case kSortCreated: return by([&](size_t i) { return files[i].Created; }, descending);
    case kSortModified: return by([&](size_t i) { return files[i].Modified; }, descending);
    default: return;
  }
}

void sort_store_with_ties(std::vector<FileInfo>& files, int key) {
  if (key < kSortNone || key > kSortModified) return;
  const std::vector<int32_t> path_rank = ranks(UpperTexts(files, path_of), files.size());
  const UpperTexts names(files, name_of);
  auto tie_before = [&](int32_t ia, int32_t ib) {
    const auto i = static_cast<size_t>(ia), j = static_cast<size_t>(ib);
    return std::tuple(path_rank[i], names.at(i), files[i].DriveIndex, files[i].RecordNo) <
           std::tuple(path_rank[j], names.at(j), files[j].DriveIndex, files[j].RecordNo);
  };
  // Records whose keys are not unequal follow by path, name, drive and record number.
  auto by = [&](auto key_of, auto key_before) {
    using Key = decltype(key_of(0));
    sort_keyed<Key>(files, key_of, [&](const Keyed<Key>& a, const Keyed<Key>& b) {
      if (a.key != b.key) return key_before(a.key, b.key);
      return tie_before(a.at, b.at);
    });
  };
  auto ascending = [](auto a, auto b) { return a < b; };
  auto descending = [](auto a, auto b) { return a > b; };
  switch (key) {
    case kSortNone: return by([&](size_t i) { return files[i].RecordNo; }, ascending);
    case kSortName: return sort_by_text(files, names, tie_before);
    case kSortPath: return by([&](size_t i) { return path_rank[i]; }, ascending);
    case kSortStatus: return by([&](size_t i) { return files[i].Status; }, descending);
    case kSortSize: return by([&](size_t i) { return files[i].Size; }, descending);
    case kSortCreated: return by([&](size_t i) { return files[i].Created; }, descending);
    default: return by([&](size_t i) { return files[i].Modified; }, descending);
  }
}

bool sort_view(ResultsState& state, int key) {
  if (state.Visible.empty()) return false;
  sort_store(state.Files, key);
  rebuild_view(state);
  return true;
}

}  // namespace vestrel
