#include "results/sorting.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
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

// Arrays of a million entries, in large pages: a sort fills each once and reads it out of order.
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

// Puts the records in the order of the sorted entries, each moved once into the spare store, or a new one,
// which then becomes the store (the known name ranks move with them). The records are read in that order,
// which is no order in memory, so each one is fetched a few entries ahead of its turn.
template <typename Key>
void move_records(std::vector<FileInfo>& files, std::vector<Keyed<Key>>& sorted, NameRanks* names, std::vector<FileInfo>* spare) {
  constexpr size_t kAhead = 16;
  const size_t count = sorted.size();
  std::vector<FileInfo> fresh;
  std::vector<FileInfo>& moved = spare ? *spare : fresh;
  moved.clear();
  if (moved.capacity() < count) moved = large_vector<FileInfo>(count);
  for (size_t k = 0; k < count; ++k) {
    if (k + kAhead < count) {
      // A record spans two or three cache lines.
      const char* ahead = reinterpret_cast<const char*>(&files[static_cast<size_t>(sorted[k + kAhead].at)]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + sizeof(FileInfo) - 1);
    }
    moved.push_back(std::move(files[static_cast<size_t>(sorted[k].at)]));
  }
  files.swap(moved);
  if (names && names->Rank.size() == count) {
    std::vector<int32_t> ranks = large_vector<int32_t>(count);
    for (const Keyed<Key>& k : sorted) ranks.push_back(names->Rank[static_cast<size_t>(k.at)]);
    names->Rank.swap(ranks);
  } else if (names) {
    names->drop();
  }
  sorted = {};
}

template <typename Key, typename MakeKey, typename Before>
void sort_keyed(std::vector<FileInfo>& files, MakeKey make_key, Before before, NameRanks* names, std::vector<FileInfo>* spare) {
  std::vector<Keyed<Key>> keyed = sorted_keys<Key>(files.size(), make_key, before);
  move_records(files, keyed, names, spare);
}

// a-z upper-cased in each byte of a word, every other byte kept.
uint64_t upper_bytes(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  const uint64_t low7 = w & (kOnes * 0x7f);
  // The top bit of each byte: from 'a' on, beyond 'z'; both sums stay within their byte.
  const uint64_t from_a = low7 + kOnes * (0x80 - 'a');
  const uint64_t past_z = low7 + kOnes * (0x80 - 'z' - 1);
  const uint64_t lower = from_a & ~past_z & ~w & (kOnes * 0x80);
  return w - (lower >> 2);
}

// count (at most eight) bytes of a text from offset at, upper-cased, as a big-endian number padded with
// zeros: of two such numbers over the same count, the smaller holds the texts' smaller bytes.
uint64_t upper_chunk(std::string_view text, size_t at, size_t count) {
  uint64_t w = 0;
  // A fixed count is one load.
  if (count == sizeof w)
    std::memcpy(&w, text.data() + at, sizeof w);
  else
    std::memcpy(&w, text.data() + at, count);
  w = upper_bytes(w);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}

// Texts compared as their a-z upper-cased bytes (unsigned), a text before the longer ones it begins:
// below zero when a comes first, zero when they are equal but for case.
int compare_upper(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t at = 0; at < common; at += 8) {
    const size_t count = std::min<size_t>(8, common - at);
    const uint64_t x = upper_chunk(a, at, count), y = upper_chunk(b, at, count);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The first sixteen upper-cased bytes of a text as one number, padded with zeros, and the text's length.
// Prefixes that differ order their texts as compare_upper does. Of two texts with equal prefixes, one of
// them sixteen bytes or shorter, that one begins the other; only longer texts need the whole texts.
struct Prefix {
  uint64_t high, low;
  uint32_t size;
  unsigned __int128 number() const { return static_cast<unsigned __int128>(high) << 64 | low; }
};

Prefix prefix_of(std::string_view text) {
  const size_t size = text.size();
  return {upper_chunk(text, 0, std::min<size_t>(size, 8)), size > 8 ? upper_chunk(text, 8, std::min<size_t>(size - 8, 8)) : 0,
          static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX))};
}

// Each record's place among the distinct paths, in their order: equal ranks for paths equal but for
// case, so comparing ranks gives what comparing the paths gives. A few thousand folders share the paths,
// and records holding the same path hold the same shared text.
std::vector<int32_t> path_ranks(const std::vector<FileInfo>& files) {
  std::unordered_map<const void*, int32_t> distinct;
  std::vector<std::string_view> paths;
  std::vector<int32_t> out(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const auto [at, added] = distinct.try_emplace(files[i].Path.id(), static_cast<int32_t>(paths.size()));
    if (added) paths.push_back(files[i].Path.str());
    out[i] = at->second;
  }
  std::vector<int32_t> order(paths.size());
  for (size_t p = 0; p < order.size(); ++p) order[p] = static_cast<int32_t>(p);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return compare_upper(paths[size_t(a)], paths[size_t(b)]) < 0; });
  std::vector<int32_t> rank(paths.size());
  for (size_t r = 0; r < order.size(); ++r) {
    const bool same = r > 0 && compare_upper(paths[size_t(order[r])], paths[size_t(order[r - 1])]) == 0;
    rank[size_t(order[r])] = same ? rank[size_t(order[r - 1])] : static_cast<int32_t>(r);
  }
  for (int32_t& p : out) p = rank[size_t(p)];
  return out;
}

// By name: the prefixes first, the whole names when those are equal, then tie_before(a, b) for records with
// equal names. With ranks given, learns them on the way.
template <typename Tie>
void sort_by_name(std::vector<FileInfo>& files, Tie tie_before, NameRanks* names, std::vector<FileInfo>* spare) {
  auto order = [&](int32_t a, int32_t b) { return compare_upper(files[static_cast<size_t>(a)].Name, files[static_cast<size_t>(b)].Name); };
  auto sorted = sorted_keys<Prefix>(files.size(), [&](size_t i) { return prefix_of(files[i].Name); }, [&](const Keyed<Prefix>& a, const Keyed<Prefix>& b) {
    const unsigned __int128 x = a.key.number(), y = b.key.number();
    if (x != y) return x < y;
    if (std::min(a.key.size, b.key.size) <= 16) return a.key.size != b.key.size ? a.key.size < b.key.size : tie_before(a.at, b.at);
    const int c = order(a.at, b.at);
    return c != 0 ? c < 0 : tie_before(a.at, b.at);
  });
  if (!names) return move_records(files, sorted, nullptr, spare);
  // In sorted order, a name's rank is the place of the first name equal to it.
  std::vector<int32_t> rank = large_vector<int32_t>(sorted.size());
  for (size_t k = 0; k < sorted.size(); ++k) {
    const Keyed<Prefix>* a = k > 0 ? &sorted[k - 1] : nullptr;
    const Keyed<Prefix>& b = sorted[k];
    const bool same = a && a->key.number() == b.key.number() && a->key.size == b.key.size && (b.key.size <= 16 || order(a->at, b.at) == 0);
    rank.push_back(same ? rank.back() : static_cast<int32_t>(k));
  }
  move_records(files, sorted, nullptr, spare);
  names->Rank = std::move(rank);
}

}  // namespace

void sort_store(std::vector<FileInfo>& files, int key, NameRanks* names, std::vector<FileInfo>* spare) {
  // key_of(i): the key of record i.
  auto by = [&files, names, spare](auto key_of, auto key_before) {
    using Key = decltype(key_of(0));
    sort_keyed<Key>(files, key_of, [key_before](const Keyed<Key>& a, const Keyed<Key>& b) { return key_before(a.key, b.key); }, names, spare);
  };
  auto ascending = [](auto a, auto b) { return a < b; };
  auto descending = [](auto a, auto b) { return a > b; };
  switch (key) {
    case kSortNone: return by([&](size_t i) { return files[i].RecordNo; }, ascending);
    case kSortName:
      if (names && names->Rank.size() == files.size()) return by([&](size_t i) { return names->Rank[i]; }, ascending);
      return sort_by_name(files, [](int32_t, int32_t) { return false; }, names, spare);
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
  auto tie_before = [&](int32_t ia, int32_t ib) {
    const auto i = static_cast<size_t>(ia), j = static_cast<size_t>(ib);
    if (path_rank[i] != path_rank[j]) return path_rank[i] < path_rank[j];
    if (const int c = compare_upper(files[i].Name, files[j].Name)) return c < 0;
    return std::tuple(files[i].DriveIndex, files[i].RecordNo) < std::tuple(files[j].DriveIndex, files[j].RecordNo);
  };
  // Records whose keys are not unequal follow by path, name, drive and record number.
  auto by = [&](auto key_of, auto key_before) {
    using Key = decltype(key_of(0));
    sort_keyed<Key>(files, key_of, [&](const Keyed<Key>& a, const Keyed<Key>& b) {
      if (a.key != b.key) return key_before(a.key, b.key);
      return tie_before(a.at, b.at);
    }, nullptr, nullptr);
  };
  auto ascending = [](auto a, auto b) { return a < b; };
  auto descending = [](auto a, auto b) { return a > b; };
  switch (key) {
    case kSortNone: return by([&](size_t i) { return files[i].RecordNo; }, ascending);
    case kSortName: return sort_by_name(files, tie_before, nullptr, nullptr);
    case kSortPath: return by([&](size_t i) { return path_rank[i]; }, ascending);
    case kSortStatus: return by([&](size_t i) { return files[i].Status; }, descending);
    case kSortSize: return by([&](size_t i) { return files[i].Size; }, descending);
    case kSortCreated: return by([&](size_t i) { return files[i].Created; }, descending);
    default: return by([&](size_t i) { return files[i].Modified; }, descending);
  }
}

bool sort_view(ResultsState& state, int key) {
  if (state.Visible.empty()) return false;
  sort_store(state.Files, key, &state.SortNames, &state.SortSpare);
  rebuild_view(state);
  return true;
}

}  // namespace vestrel
