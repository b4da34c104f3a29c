#include "results/sorting.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "results/results_state.h"
#include "results/folder_tree.h"
#include "results/quick_sort.h"
#include "volume/large_pages.h"

namespace vestrel {

namespace {

// Scratch arrays of a million entries, in large pages: a sort fills each once and reads it out of order.
template <typename T>
std::vector<T> large_vector(size_t count) {
  std::vector<T> v;
  v.reserve(count);
  prefer_large_pages(v.data(), count * sizeof(T));
  return v;
}

// A record's sort key beside its position. The quicksort runs over these small entries, so that a
// comparison reads no record and a swap moves a few bytes; its comparisons and swaps are those of sorting
// the records themselves, which gives the same order, equal keys included.
template <typename Key>
struct Keyed {
  Key key;
  int32_t at;
};

template <typename Key, typename MakeKey, typename Before>
std::vector<Keyed<Key>> sorted_keys(size_t count, MakeKey make_key, Before before) {
  std::vector<Keyed<Key>> keyed = large_vector<Keyed<Key>>(count);
  for (size_t i = 0; i < count; ++i) keyed.push_back({make_key(i), static_cast<int32_t>(i)});
  quick_sort(keyed, 0, static_cast<int>(count) - 1, before);
  return keyed;
}

// Puts every record where the sorted entries say, moving each one once, cycle by cycle, and the known
// name ranks with them. The records a cycle reaches next are fetched a few steps ahead, as each one is a
// cache miss in a large store.
template <typename Key>
void move_records(std::vector<FileInfo>& files, std::vector<Keyed<Key>>& sorted, NameRanks* names) {
  constexpr int kAhead = 8;
  std::vector<int32_t> order = large_vector<int32_t>(sorted.size());
  for (const Keyed<Key>& k : sorted) order.push_back(k.at);
  sorted = {};
  if (names && names->Rank.size() == order.size()) {
    std::vector<int32_t> moved = large_vector<int32_t>(order.size());
    for (int32_t from : order) moved.push_back(names->Rank[static_cast<size_t>(from)]);
    names->Rank.swap(moved);
  } else if (names) {
    names->drop();
  }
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
        // A record spans two or three cache lines.
        __builtin_prefetch(&files[ahead]);
        __builtin_prefetch(reinterpret_cast<const char*>(&files[ahead]) + sizeof(FileInfo) - 1);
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
void sort_keyed(std::vector<FileInfo>& files, MakeKey make_key, Before before, NameRanks* names) {
  std::vector<Keyed<Key>> keyed = sorted_keys<Key>(files.size(), make_key, before);
  move_records(files, keyed, names);
}

// The first sixteen bytes of a text as two big-endian numbers, padded with zeros, and the text's length.
// Prefixes that differ order their texts as the texts themselves (unsigned bytes, a prefix first). Of two
// texts of at most sixteen bytes with equal prefixes, the shorter is the other's beginning; only longer
// texts with equal prefixes need the whole texts.
struct Prefix {
  uint64_t high, low;
  uint32_t size;
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Texts with a-z upper-cased, in one block.
class UpperTexts {
 public:
  template <typename Text>
  UpperTexts(size_t count, Text text) : starts_(large_vector<size_t>(count + 1)) {
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
      starts_.push_back(total);
      total += text(i).size();
    }
    starts_.push_back(total);
    bytes_ = std::make_unique_for_overwrite<char[]>(total);
    prefer_large_pages(bytes_.get(), total);
    for (size_t i = 0; i < count; ++i) std::ranges::transform(text(i), bytes_.get() + starts_[i], upper);
  }

  std::string_view at(size_t i) const { return {bytes_.get() + starts_[i], starts_[i + 1] - starts_[i]}; }

  Prefix prefix(size_t i) const {
    const std::string_view t = at(i);
    unsigned char head[16] = {};
    std::memcpy(head, t.data(), std::min(t.size(), sizeof head));
    uint64_t high, low;
    std::memcpy(&high, head, 8);
    std::memcpy(&low, head + 8, 8);
    if constexpr (std::endian::native == std::endian::little) {
      high = __builtin_bswap64(high);
      low = __builtin_bswap64(low);
    }
    return {high, low, static_cast<uint32_t>(std::min<size_t>(t.size(), UINT32_MAX))};
  }

 private:
  std::vector<size_t> starts_;
  std::unique_ptr<char[]> bytes_;
};

UpperTexts names_of(const std::vector<FileInfo>& files) {
  return UpperTexts(files.size(), [&](size_t i) -> const std::string& { return files[i].Name; });
}

// Each record's place among the distinct paths, in their order: equal ranks for paths equal but for
// case, so comparing ranks gives what comparing the paths gives. A few thousand folders share the paths,
// and records holding the same path hold the same shared text.
std::vector<int32_t> path_ranks(const std::vector<FileInfo>& files) {
  std::unordered_map<const void*, int32_t> distinct;
  std::vector<const std::string*> paths;
  std::vector<int32_t> out(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const auto [at, added] = distinct.try_emplace(files[i].Path.id(), static_cast<int32_t>(paths.size()));
    if (added) paths.push_back(&files[i].Path.str());
    out[i] = at->second;
  }
  const UpperTexts texts(paths.size(), [&](size_t p) -> const std::string& { return *paths[p]; });
  std::vector<int32_t> order(paths.size());
  for (size_t p = 0; p < order.size(); ++p) order[p] = static_cast<int32_t>(p);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return texts.at(size_t(a)) < texts.at(size_t(b)); });
  std::vector<int32_t> rank(paths.size());
  for (size_t r = 0; r < order.size(); ++r) {
    const bool same = r > 0 && texts.at(size_t(order[r])) == texts.at(size_t(order[r - 1]));
    rank[size_t(order[r])] = same ? rank[size_t(order[r - 1])] : static_cast<int32_t>(r);
  }
  for (int32_t& p : out) p = rank[size_t(p)];
  return out;
}

// The text keys: the prefixes first, the whole texts when those are equal, then tie_before(a, b) for records
// with equal texts. With names, the texts are the names and their ranks are learnt on the way.
template <typename Tie>
void sort_by_text(std::vector<FileInfo>& files, const UpperTexts& texts, Tie tie_before, NameRanks* names) {
  auto sorted = sorted_keys<Prefix>(files.size(), [&](size_t i) { return texts.prefix(i); }, [&](const Keyed<Prefix>& a, const Keyed<Prefix>& b) {
    if (a.key.high != b.key.high) return a.key.high < b.key.high;
    if (a.key.low != b.key.low) return a.key.low < b.key.low;
    if (a.key.size <= 16 && b.key.size <= 16) return a.key.size != b.key.size ? a.key.size < b.key.size : tie_before(a.at, b.at);
    const std::string_view ta = texts.at(static_cast<size_t>(a.at)), tb = texts.at(static_cast<size_t>(b.at));
    if (ta != tb) return ta < tb;
    return tie_before(a.at, b.at);
  });
  if (!names) return move_records(files, sorted, nullptr);
  // In sorted order, a text's rank is the place of the first text equal to it.
  std::vector<int32_t> rank = large_vector<int32_t>(sorted.size());
  for (size_t k = 0; k < sorted.size(); ++k) {
    const Keyed<Prefix>* a = k > 0 ? &sorted[k - 1] : nullptr;
    const Keyed<Prefix>& b = sorted[k];
    const bool same = a && a->key.high == b.key.high && a->key.low == b.key.low && a->key.size == b.key.size &&
                      (b.key.size <= 16 || texts.at(static_cast<size_t>(a->at)) == texts.at(static_cast<size_t>(b.at)));
    rank.push_back(same ? rank.back() : static_cast<int32_t>(k));
  }
  move_records(files, sorted, nullptr);
  names->Rank = std::move(rank);
}

}  // namespace

void sort_store(std::vector<FileInfo>& files, int key, NameRanks* names) {
  // key_of(i): the key of record i.
  auto by = [&files, names](auto key_of, auto key_before) {
    using Key = decltype(key_of(0));
    sort_keyed<Key>(files, key_of, [key_before](const Keyed<Key>& a, const Keyed<Key>& b) { return key_before(a.key, b.key); }, names);
  };
  auto ascending = [](auto a, auto b) { return a < b; };
  auto descending = [](auto a, auto b) { return a > b; };
  switch (key) {
    case kSortNone: return by([&](size_t i) { return files[i].RecordNo; }, ascending);
    case kSortName:
      if (names && names->Rank.size() == files.size()) return by([&](size_t i) { return names->Rank[i]; }, ascending);
      return sort_by_text(files, names_of(files), [](int32_t, int32_t) { return false; }, names);
    case kSortPath: {
      const std::vector<int32_t> rank = path_ranks(files);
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
  const std::vector<int32_t> path_rank = path_ranks(files);
  const UpperTexts names = names_of(files);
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
    }, nullptr);
  };
  auto ascending = [](auto a, auto b) { return a < b; };
  auto descending = [](auto a, auto b) { return a > b; };
  switch (key) {
    case kSortNone: return by([&](size_t i) { return files[i].RecordNo; }, ascending);
    case kSortName: return sort_by_text(files, names, tie_before, nullptr);
    case kSortPath: return by([&](size_t i) { return path_rank[i]; }, ascending);
    case kSortStatus: return by([&](size_t i) { return files[i].Status; }, descending);
    case kSortSize: return by([&](size_t i) { return files[i].Size; }, descending);
    case kSortCreated: return by([&](size_t i) { return files[i].Created; }, descending);
    default: return by([&](size_t i) { return files[i].Modified; }, descending);
  }
}

bool sort_view(ResultsState& state, int key) {
  if (state.Visible.empty()) return false;
  sort_store(state.Files, key, &state.SortNames);
  rebuild_view(state);
  return true;
}

}  // namespace vestrel
