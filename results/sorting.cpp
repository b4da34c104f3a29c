#include "results/sorting.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "results/results_state.h"
#include "results/folder_tree.h"
#include "results/quick_sort.h"
#include "base/two_lanes.h"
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
  quick_sort_in_two(keyed, 0, static_cast<int>(count) - 1, before);
  return keyed;
}

// Runs work(from, to) over the halves of 0 to count, one on another thread, or over all of it when short.
template <typename Work>
void in_halves(size_t count, Work work) {
  if (count < kWorthASecondThread) return work(size_t{0}, count);
  run_both([&] { work(size_t{0}, count / 2); }, [&] { work(count / 2, count); });
}

// The store the records move into: the spare one, or a new one. A large one is readied on a second lane
// while the keys are sorted, as a first sort faults in a whole store's memory. The spare keeps the records
// moved out of the last store; when they are as many, the records move into them as they stand.
struct MoveRoom {
  MoveRoom(std::vector<FileInfo>* spare, size_t count) : moved(spare ? *spare : fresh) {
    if (moved.size() == count) return;
    auto make = [this, count] {
      moved.clear();
      moved.reserve(count);
      moved.resize(count);
    };
    if (count < kWorthASecondThread)
      make();
    else
      ready.emplace(make);
  }
  void wait() {
    if (ready) ready->wait();
  }
  std::vector<FileInfo> fresh;
  std::vector<FileInfo>& moved;
  std::optional<SecondLane> ready;
};

// Puts the records in the order of the sorted entries, each moved once into the room, which then becomes
// the store (the known name ranks move with them). The records are read in no order in memory, so each
// one is fetched a few entries ahead of its turn.
template <typename Key>
void move_records(std::vector<FileInfo>& files, std::vector<Keyed<Key>>& sorted, NameRanks* names, MoveRoom& room) {
  constexpr size_t kAhead = 16;
  const size_t count = sorted.size();
  room.wait();
  std::vector<FileInfo>& moved = room.moved;
  in_halves(count, [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      if (k + kAhead < to) {
        // A record spans two or three cache lines.
        const char* ahead = reinterpret_cast<const char*>(&files[static_cast<size_t>(sorted[k + kAhead].at)]);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + sizeof(FileInfo) - 1);
      }
      moved[k] = std::move(files[static_cast<size_t>(sorted[k].at)]);
    }
  });
  files.swap(moved);
  if (names && names->Rank.size() == count) {
    std::vector<int32_t> ranks(count);
    in_halves(count, [&](size_t from, size_t to) {
      for (size_t k = from; k < to; ++k) ranks[k] = names->Rank[static_cast<size_t>(sorted[k].at)];
    });
    names->Rank.swap(ranks);
  } else if (names) {
    names->drop();
  }
  sorted = {};
}

template <typename Key, typename MakeKey, typename Before>
void sort_keyed(std::vector<FileInfo>& files, MakeKey make_key, Before before, NameRanks* names, MoveRoom& room) {
  std::vector<Keyed<Key>> keyed = sorted_keys<Key>(files.size(), make_key, before);
  move_records(files, keyed, names, room);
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

// A name's first sixteen upper-cased bytes as two numbers, padded with zeros, its length and its record.
// Prefixes that differ order their names as compare_upper does. Of two names with equal prefixes, one of
// them sixteen bytes or shorter, that one begins the other; only longer names need the whole names.
struct NameKey {
  uint64_t high, low;
  uint32_t size;
  int32_t at;
};

NameKey name_key(std::string_view text, size_t at) {
  const size_t size = text.size();
  return {upper_chunk(text, 0, std::min<size_t>(size, 8)), size > 8 ? upper_chunk(text, 8, std::min<size_t>(size - 8, 8)) : 0,
          static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX)), static_cast<int32_t>(at)};
}

// Ranks a run of keys, their records' names in order from place on: sorts them and gives each the place
// of the first one equal to it.
template <typename Before>
void rank_sorted_run(NameKey* keys, size_t count, size_t place, int32_t* rank, Before& before) {
  std::sort(keys, keys + count, before);
  size_t first_equal = place;
  for (size_t k = 0; k < count; ++k) {
    if (k > 0 && before(keys[k - 1], keys[k])) first_equal = place + k;
    rank[keys[k].at] = static_cast<int32_t>(first_equal);
  }
}

// Ranks a run of keys whose prefixes are equal before byte depth, their records' names taking the places
// from place on. The keys are spread by the first byte that differs into other (as large as keys), and each
// part is ranked the same way, from the next byte; keys in different parts have different names. Short
// runs, and runs whose prefixes are all equal, are sorted. In two, the parts are ranked by two threads.
template <typename Before>
void rank_names(NameKey* keys, NameKey* other, size_t count, int depth, size_t place, int32_t* rank, Before& before,
                bool in_two = false) {
  constexpr size_t kShort = 32;
  if (count <= kShort || depth == 16) return rank_sorted_run(keys, count, place, rank, before);
  // Counting and spreading go over two halves, by two threads in two: each half's keys of a byte take their
  // places after the first half's, as one pass over all keys would place them.
  const bool lanes = in_two && count >= kWorthASecondThread;
  const size_t half[3] = {0, lanes ? count / 2 : count, count};
  auto by_halves = [&](auto work) {
    if (lanes)
      run_both([&] { work(0); }, [&] { work(1); });
    else
      work(0);
  };
  auto byte_of = [&depth](const NameKey& key) { return (depth < 8 ? key.high : key.low) >> (56 - 8 * (depth % 8)) & 0xff; };
  uint32_t counts[2][256];
  uint64_t high_diff[2] = {}, low_diff[2] = {};
  auto count_bytes = [&] {
    by_halves([&](int h) {
      std::fill(counts[h], counts[h] + 256, 0);
      for (size_t k = half[h]; k < half[h + 1]; ++k) {
        ++counts[h][byte_of(keys[k])];
        high_diff[h] |= keys[k].high ^ keys[0].high;
        low_diff[h] |= keys[k].low ^ keys[0].low;
      }
    });
    if (!lanes) std::fill(counts[1], counts[1] + 256, 0);
  };
  count_bytes();
  auto all_alike = [&] {
    for (int b = 0; b < 256; ++b)
      if (counts[0][b] + counts[1][b] == count) return true;
    return false;
  };
  if (all_alike()) {
    // All keys hold the same byte there: on from the first byte that differs, if any.
    const uint64_t highs = high_diff[0] | high_diff[1], lows = low_diff[0] | low_diff[1];
    const int differs = highs ? std::countl_zero(highs) / 8 : lows ? 8 + std::countl_zero(lows) / 8 : 16;
    if (differs == 16) return rank_sorted_run(keys, count, place, rank, before);
    depth = differs;
    count_bytes();
  }
  uint32_t start[257];
  uint32_t next[2][256];
  start[0] = 0;
  for (int b = 0; b < 256; ++b) {
    next[0][b] = start[b];
    next[1][b] = start[b] + counts[0][b];
    start[b + 1] = next[1][b] + counts[1][b];
  }
  by_halves([&](int h) {
    for (size_t k = half[h]; k < half[h + 1]; ++k) other[next[h][byte_of(keys[k])]++] = keys[k];
  });
  auto rank_parts = [&](int from, int to, int lanes_for = -1) {
    for (int b = from; b < to; ++b) {
      const size_t first = start[b], size = start[b + 1] - first;
      if (size == 1)
        rank[other[first].at] = static_cast<int32_t>(place + first);
      else if (size > 1)
        rank_names(other + first, keys + first, size, depth + 1, place + first, rank, before, b == lanes_for);
    }
  };
  if (!lanes) return rank_parts(0, 256);
  // A part holding most keys is ranked in two itself; otherwise each thread takes about half the keys.
  int largest = 0;
  for (int b = 1; b < 256; ++b)
    if (start[b + 1] - start[b] > start[largest + 1] - start[largest]) largest = b;
  if (start[largest + 1] - start[largest] > count / 2) return rank_parts(0, 256, largest);
  const int middle = static_cast<int>(std::upper_bound(start, start + 256, count / 2) - start);
  run_both([&] { rank_parts(0, middle); }, [&] { rank_parts(middle, 256); });
}

// Each record's rank among the distinct names (a-z case ignored), by store position: the place the first
// name equal to it takes in their order.
std::vector<int32_t> name_ranks(const std::vector<FileInfo>& files, bool in_two) {
  const size_t count = files.size();
  auto before = [&files](const NameKey& a, const NameKey& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (std::min(a.size, b.size) <= 16) return a.size < b.size;
    return compare_upper(files[static_cast<size_t>(a.at)].Name, files[static_cast<size_t>(b.at)].Name) < 0;
  };
  const auto keys = std::make_unique_for_overwrite<NameKey[]>(count);
  const auto other = std::make_unique_for_overwrite<NameKey[]>(count);
  auto make_keys = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      // The records are read in order, but each name only after its record: both are fetched ahead.
      if (i + 16 < to) __builtin_prefetch(&files[i + 16]);
      if (i + 4 < to) __builtin_prefetch(files[i + 4].Name.data());
      keys[i] = name_key(files[i].Name, i);
    }
  };
  if (in_two)
    in_halves(count, make_keys);
  else
    make_keys(0, count);
  std::vector<int32_t> rank(count);
  rank_names(keys.get(), other.get(), count, 0, 0, rank.data(), before, in_two);
  return rank;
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

}  // namespace

void NameRanks::settle() {
  if (!Learning) return;
  try {
    Learning->wait();
  } catch (...) {
    Learning.reset();
    Rank = {};
    throw;
  }
  Learning.reset();
}

void NameRanks::drop() {
  try {
    settle();
  } catch (const std::exception&) {
    // What failed to be learnt is dropped anyway.
  }
  Rank = {};
}

void learn_name_ranks_aside(const std::vector<FileInfo>& files, NameRanks& names) {
  names.drop();
  if (files.size() < kWorthASecondThread) return;
  // One thread: the window goes on with the other.
  names.Learning.emplace([&files, &names] { names.Rank = name_ranks(files, false); });
}

void sort_store(std::vector<FileInfo>& files, int key, NameRanks* names, std::vector<FileInfo>* spare) {
  if (key < kSortNone || key > kSortModified) return;
  if (names) names->settle();
  MoveRoom room(spare, files.size());
  // key_of(i): the key of record i.
  auto by = [&files, names, &room](auto key_of, auto key_before) {
    using Key = decltype(key_of(0));
    sort_keyed<Key>(files, key_of, [key_before](const Keyed<Key>& a, const Keyed<Key>& b) { return key_before(a.key, b.key); }, names, room);
  };
  auto ascending = [](auto a, auto b) { return a < b; };
  auto descending = [](auto a, auto b) { return a > b; };
  switch (key) {
    case kSortNone: return by([&](size_t i) { return files[i].RecordNo; }, ascending);
    case kSortName: {
      // Ranks compare as the names do, so sorting them gives the order sorting the names gives.
      std::vector<int32_t> learnt;
      std::vector<int32_t>& rank = names ? names->Rank : learnt;
      if (rank.size() != files.size()) rank = name_ranks(files, true);
      return by([&](size_t i) { return rank[i]; }, ascending);
    }
    case kSortPath: {
      const std::vector<int32_t> rank = path_ranks(files);
      return by([&](size_t i) { return rank[i]; }, ascending);
    }
    case kSortStatus: return by([&](size_t i) { return files[i].Status; }, descending);
    case kSortSize: return by([&](size_t i) { return files[i].Size; }, descending);
    case kSortCreated: return by([&](size_t i) { return files[i].Created; }, descending);
    case kSortModified: return by([&](size_t i) { return files[i].Modified; }, descending);
  }
}

void sort_store_with_ties(std::vector<FileInfo>& files, int key) {
  if (key < kSortNone || key > kSortModified) return;
  MoveRoom room(nullptr, files.size());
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
    }, nullptr, room);
  };
  auto ascending = [](auto a, auto b) { return a < b; };
  auto descending = [](auto a, auto b) { return a > b; };
  switch (key) {
    case kSortNone: return by([&](size_t i) { return files[i].RecordNo; }, ascending);
    case kSortName: {
      const std::vector<int32_t> name_rank = name_ranks(files, true);
      return by([&](size_t i) { return name_rank[i]; }, ascending);
    }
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
