#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>

#include "base/ansi_text.h"
#include "results/quick_sort.h"
#include "results/sorting.h"
#include "tests/results/results_store.h"

namespace vestrel::test {
namespace {

FileInfo rec(int32_t no, const char* name, const char* path, int8_t status, int64_t size, DateTime created,
             DateTime modified) {
  FileInfo f;
  f.RecordNo = no;
  f.Name = name;
  f.Path = path;
  f.Status = status;
  f.Size = size;
  f.Created = created;
  f.Modified = modified;
  return f;
}

// The quicksort as first written: one compare and one branch per record scanned. Every faster sort must
// end with the same order, equal records included.
template <typename T, typename Before>
void plain_quick_sort(std::vector<T>& v, int first, int last, Before before) {
  int i = first, j = last;
  const T pivot = v[static_cast<size_t>((first + last) / 2)];
  do {
    while (before(v[static_cast<size_t>(i)], pivot)) ++i;
    while (before(pivot, v[static_cast<size_t>(j)])) --j;
    if (i <= j) std::swap(v[static_cast<size_t>(i++)], v[static_cast<size_t>(j--)]);
  } while (i <= j);
  if (first < j) plain_quick_sort(v, first, j, before);
  if (i < last) plain_quick_sort(v, i, last, before);
}

TEST(QuickSort, EndsAsThePlainQuicksortWithEqualKeysInEveryShape) {
  std::mt19937 gen(5);
  // Keys with many ties, all ties, ascending and descending runs; lengths around the block size and far
  // beyond it. Each entry keeps its starting place to tell equal keys apart.
  const std::function<int(int, int)> shapes[] = {
      [&](int, int) { return static_cast<int>(gen() % 7); },
      [&](int, int) { return static_cast<int>(gen() % 100000); },
      [](int, int) { return 3; },
      [](int i, int) { return i / 3; },
      [](int i, int n) { return n - i; },
      [](int i, int n) { return i < n / 2 ? i : n - i; },
  };
  for (const int n : {1, 2, 63, 64, 127, 128, 129, 200, 1000, 5000}) {
    for (const auto& shape : shapes) {
      std::vector<std::pair<int, int>> fast;
      for (int i = 0; i < n; ++i) fast.emplace_back(shape(i, n), i);
      std::vector<std::pair<int, int>> plain = fast;
      auto before = [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; };
      plain_quick_sort(plain, 0, n - 1, before);
      quick_sort(fast, 0, n - 1, before);
      ASSERT_EQ(fast, plain) << "n " << n;
    }
  }
}

TEST(QuickSort, OnTwoThreadsEndsAsThePlainQuicksort) {
  // Enough entries for the parts to be shared out between the threads.
  std::mt19937 gen(29);
  const int n = 150000;
  const std::function<int(int)> shapes[] = {
      [&](int) { return static_cast<int>(gen() % 5); },
      [&](int) { return static_cast<int>(gen()); },
      [](int) { return 1; },
      [](int i) { return i / 1000; },
      [](int i) { return n - i; },
  };
  for (const auto& shape : shapes) {
    std::vector<std::pair<int, int>> fast;
    for (int i = 0; i < n; ++i) fast.emplace_back(shape(i), i);
    std::vector<std::pair<int, int>> plain = fast;
    auto before = [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; };
    plain_quick_sort(plain, 0, n - 1, before);
    quick_sort_in_two(fast, 0, n - 1, before);
    ASSERT_EQ(fast, plain);
  }
}

std::vector<int32_t> numbers(const std::vector<FileInfo>& files) {
  std::vector<int32_t> out;
  for (const FileInfo& f : files) out.push_back(f.RecordNo);
  return out;
}

TEST(Sorting, EachKeyGivesItsOrder) {
  const std::vector<FileInfo> store = {
      rec(3, "beta.txt", "C:\\B\\", 50, 10, 100.5, 200.0),
      rec(0, "zeta.doc", "C:\\", 100, -5, 0.0, 300.0),
      rec(4, "\xc3\xa9t\xc3\xa9.txt", "C:\\a\\b\\", -3, 3000000000LL, 50.0, 100.0),
      rec(1, "Alpha.txt", "C:\\A\\", 0, 0, 400.25, 0.0),
      rec(2, "alpha.TXTX", "C:\\a\\c\\", -1, 7, 400.0, 250.0),
  };
  const std::pair<int, std::vector<int32_t>> cases[] = {
      {kSortNone, {0, 1, 2, 3, 4}},
      {kSortName, {1, 2, 3, 0, 4}},      // a prefix first; a byte above 127 after z
      {kSortPath, {0, 1, 4, 2, 3}},      // "C:\a\c\" before "C:\B\": case ignored
      {kSortStatus, {0, 3, 1, 2, 4}},    // 100 first, -3 last
      {kSortSize, {4, 3, 2, 1, 0}},
      {kSortCreated, {1, 2, 3, 4, 0}},   // 0.0 last
      {kSortModified, {0, 2, 3, 4, 1}},
      {7, {3, 0, 4, 1, 2}},              // nothing sorted
  };
  for (const auto& [key, want] : cases) {
    std::vector<FileInfo> files = store;
    sort_store(files, key);
    EXPECT_EQ(numbers(files), want) << "key " << key;
  }
}

TEST(Sorting, LargeStoresEndInOrderWithWholeRecordsMoved) {
  std::mt19937 gen(7);
  std::vector<FileInfo> files;
  for (int i = 0; i < 3000; ++i) {
    FileInfo f = rec(static_cast<int32_t>(gen() % 500), "", "", static_cast<int8_t>(gen() % 104) - 3,
                     static_cast<int64_t>(gen() % 50), (gen() % 30) * 0.5, (gen() % 20) * 0.25);
    f.Name = std::string(1, "aAbB"[gen() % 4]) + std::to_string(gen() % 40);
    f.Path = f.Name + "\\";  // ties each record's path to its name
    files.push_back(f);
  }
  auto up = [](std::string s) { return upper_ascii(std::move(s)); };
  for (int key = 0; key < 7; ++key) {
    sort_store(files, key);
    for (size_t i = 1; i < files.size(); ++i) {
      const FileInfo& a = files[i - 1];
      const FileInfo& b = files[i];
      switch (key) {
        case 0: ASSERT_LE(a.RecordNo, b.RecordNo); break;
        case 1: ASSERT_LE(up(a.Name), up(b.Name)); break;
        case 2: ASSERT_LE(up(a.Path), up(b.Path)); break;
        case 3: ASSERT_GE(a.Status, b.Status); break;
        case 4: ASSERT_GE(a.Size, b.Size); break;
        case 5: ASSERT_GE(a.Created, b.Created); break;
        case 6: ASSERT_GE(a.Modified, b.Modified); break;
      }
    }
    for (const FileInfo& f : files) ASSERT_EQ(f.Path, f.Name + "\\");
  }
  // Choosing the same key again keeps the order.
  sort_store(files, kSortSize);
  std::vector<int64_t> sizes;
  for (const FileInfo& f : files) sizes.push_back(f.Size);
  sort_store(files, kSortSize);
  for (size_t i = 0; i < files.size(); ++i) ASSERT_EQ(files[i].Size, sizes[i]);
}

// The plain quicksort over whole records, comparing the fields themselves: the order every sort of the
// store must give, equal keys included, whatever it does to be fast.
bool plain_before(int key, const FileInfo& a, const FileInfo& b) {
  switch (key) {
    case kSortNone: return a.RecordNo < b.RecordNo;
    case kSortName: return upper_ascii(a.Name) < upper_ascii(b.Name);
    case kSortPath: return upper_ascii(a.Path) < upper_ascii(b.Path);
    case kSortStatus: return a.Status > b.Status;
    case kSortSize: return a.Size > b.Size;
    case kSortCreated: return a.Created > b.Created;
    default: return a.Modified > b.Modified;
  }
}

bool plain_before_with_ties(int key, const FileInfo& a, const FileInfo& b) {
  if (plain_before(key, a, b) || plain_before(key, b, a)) return plain_before(key, a, b);
  return std::tuple(upper_ascii(a.Path), upper_ascii(a.Name), a.DriveIndex, a.RecordNo) <
         std::tuple(upper_ascii(b.Path), upper_ascii(b.Name), b.DriveIndex, b.RecordNo);
}

// Each record's own place in the starting order, to tell equal records apart.
std::vector<int32_t> origins(const std::vector<FileInfo>& files) {
  std::vector<int32_t> out;
  for (const FileInfo& f : files) out.push_back(f.EntryOffset);
  return out;
}

TEST(Sorting, EqualKeysEndWhereThePlainRecordQuicksortPutsThem) {
  // Texts that tie on long prefixes, differ only in case or past the sixteenth byte, are prefixes of each
  // other, or hold bytes above 127 and zero bytes; few distinct numbers and dates.
  static const std::string kStems[] = {"", "a", "A", "ab", "report 2024-01-", "REPORT 2024-01-0", "Report 2024-01-01",
                                       std::string("x\0y", 3), "\xc3\xa9t\xc3\xa9", "zz", "Zz\xff"};
  std::mt19937 gen(11);
  auto text = [&] { return kStems[gen() % std::size(kStems)] + (gen() % 3 ? std::string(1, "abAB\xe9"[gen() % 5]) : ""); };
  for (int round = 0; round < 40; ++round) {
    std::vector<FileInfo> store;
    const int n = 1 + static_cast<int>(gen() % 400);
    for (int i = 0; i < n; ++i) {
      FileInfo f = rec(static_cast<int32_t>(gen() % 20) - 5, "", "", static_cast<int8_t>(gen() % 8) - 3,
                       static_cast<int64_t>(gen() % 6) - 2, (gen() % 4) * 0.5, (gen() % 3) - 1.0);
      f.Name = text();
      f.Path = "C:\\" + text();
      f.DriveIndex = static_cast<int32_t>(gen() % 2);
      f.EntryOffset = i;
      store.push_back(f);
    }
    for (int key = kSortNone; key <= kSortModified; ++key) {
      std::vector<FileInfo> plain = store, files = store;
      plain_quick_sort(plain, 0, n - 1, [key](const FileInfo& a, const FileInfo& b) { return plain_before(key, a, b); });
      sort_store(files, key);
      ASSERT_EQ(origins(files), origins(plain)) << "round " << round << ", key " << key;

      plain = store, files = store;
      plain_quick_sort(plain, 0, n - 1, [key](const FileInfo& a, const FileInfo& b) { return plain_before_with_ties(key, a, b); });
      sort_store_with_ties(files, key);
      ASSERT_EQ(origins(files), origins(plain)) << "with ties, round " << round << ", key " << key;
    }
  }
}

TEST(Sorting, SortViewReordersTheStoreAndRebuildsTheView) {
  TwoDriveScan s;
  AppState& st = s.st;
  folder_tree_change(st, {1, 0});  // d:\Shared
  int anchor = 1;
  st.AnchorRow = anchor;
  ASSERT_TRUE(sort_view(st, kSortSize));
  EXPECT_EQ(view_names(st), (std::vector<std::string>{"archive.tar.gz", "file."}));
  EXPECT_EQ(st.Files[0].Name, "archive.tar.gz");  // every record moved, shown or not
  EXPECT_EQ(st.Files[1].Name, "photo.jpg");
  EXPECT_EQ(st.AnchorRow, anchor);
  ASSERT_TRUE(sort_view(st, kSortNone));
  for (size_t i = 0; i < st.Files.size(); ++i) EXPECT_EQ(st.Files[i].RecordNo, static_cast<int32_t>(i));

  // A view without rows sorts nothing, even with records in the store.
  set_folder_filter(st, 0, 0, 32);
  ASSERT_TRUE(st.Visible.empty());
  EXPECT_FALSE(sort_view(st, kSortName));
  EXPECT_EQ(st.Files[0].Name, "report.doc");
}

TEST(Sorting, NameRanksLearntByOneSortGiveTheSameOrdersLater) {
  // Names that tie, differ only in case or past the sixteenth byte; few distinct sizes.
  static const char* const kNames[] = {"a", "A", "b.txt", "B.TXT", "report 2024-01-01.txt", "REPORT 2024-01-01.TXT",
                                       "report 2024-01-02.txt", "\xc3\xa9t\xc3\xa9", ""};
  std::mt19937 gen(17);
  std::vector<FileInfo> store;
  for (int i = 0; i < 600; ++i) {
    FileInfo f = rec(i, kNames[gen() % std::size(kNames)], "C:\\", 0, static_cast<int64_t>(gen() % 4), 0, 0);
    f.EntryOffset = i;
    store.push_back(f);
  }
  std::vector<FileInfo> plain = store, files = store;
  NameRanks ranks;
  // The spare store the window keeps, here left larger by an earlier scan.
  std::vector<FileInfo> spare(store.begin(), store.end());
  spare.resize(1000);
  for (const int key : {kSortName, kSortSize, kSortName, kSortNone, kSortPath, kSortName}) {
    plain_quick_sort(plain, 0, static_cast<int>(plain.size()) - 1, [key](const FileInfo& a, const FileInfo& b) { return plain_before(key, a, b); });
    sort_store(files, key, &ranks, &spare);
    ASSERT_EQ(origins(files), origins(plain)) << "key " << key;
    ASSERT_EQ(ranks.Rank.size(), files.size());
  }
}

TEST(Sorting, ManyNamesSharingLongPrefixesEndWhereThePlainRecordQuicksortPutsThem) {
  // Enough names that runs of them share their first bytes, all sixteen and more, and part at every byte
  // up to the twentieth: by case, by a byte above 127 or zero, or by ending there.
  std::mt19937 gen(23);
  std::vector<FileInfo> store;
  for (int i = 0; i < 6000; ++i) {
    std::string name;
    const size_t size = gen() % 21;
    for (size_t k = 0; k < size; ++k) name += "aAbB\xe9\0"[gen() % (k < 14 ? 2 : 6)];
    FileInfo f = rec(i, "", "C:\\", 0, 0, 0, 0);
    f.Name = name;
    f.EntryOffset = i;
    store.push_back(f);
  }
  std::vector<FileInfo> plain = store, files = store;
  plain_quick_sort(plain, 0, static_cast<int>(plain.size()) - 1, [](const FileInfo& a, const FileInfo& b) { return plain_before(kSortName, a, b); });
  sort_store(files, kSortName);
  EXPECT_EQ(origins(files), origins(plain));
}

TEST(Sorting, WithTiesEqualKeysFollowPathThenNameInEveryStartingOrder) {
  // Sizes 10 and 7 twice each; one name in two folders; names equal but for case in one folder.
  std::vector<FileInfo> store = {
      rec(0, "b.txt", "C:\\x\\", 0, 10, 0, 0), rec(1, "B.TXT", "C:\\a\\", 0, 7, 0, 0),
      rec(2, "a.txt", "C:\\x\\", 0, 10, 0, 0), rec(3, "b.txt", "C:\\A\\", 0, 7, 0, 0),
      rec(4, "big", "C:\\", 0, 99, 0, 0),
  };
  std::mt19937 gen(3);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(store.begin(), store.end(), gen);
    std::vector<FileInfo> files = store;
    sort_store_with_ties(files, kSortSize);
    // "C:\A\" and "C:\a\" tie as well: the record number decides.
    EXPECT_EQ(numbers(files), (std::vector<int32_t>{4, 2, 0, 1, 3}));
  }
}

TEST(Sorting, LargeStoresSortedOnTwoThreadsEndWhereThePlainRecordQuicksortPutsThem) {
  // Enough records for the work to be split between threads: names that tie, differ in case only and share
  // long prefixes, few distinct sizes. Sorted by name with the ranks learnt aside, by size, then by name
  // again, the records moving into the spare store the sorts before left.
  std::mt19937 gen(31);
  std::vector<FileInfo> store;
  std::vector<std::string> upper;
  for (int i = 0; i < 100000; ++i) {
    const char* stem = gen() % 2 ? "IMG_" : gen() % 2 ? "img_" : "a very long name shared by many of them ";
    FileInfo f = rec(i, "", "C:\\", 0, static_cast<int64_t>(gen() % 8), 0, 0);
    f.Name = stem + std::to_string(gen() % 30000) + ".jpg";
    f.EntryOffset = i;
    upper.push_back(upper_ascii(f.Name));
    store.push_back(f);
  }
  auto name_before = [&](const FileInfo& a, const FileInfo& b) { return upper[size_t(a.EntryOffset)] < upper[size_t(b.EntryOffset)]; };
  auto size_before = [](const FileInfo& a, const FileInfo& b) { return a.Size > b.Size; };
  std::vector<FileInfo> plain = store, files = store, spare;
  NameRanks ranks;
  const int last = static_cast<int>(store.size()) - 1;
  learn_name_ranks_aside(files, ranks);
  plain_quick_sort(plain, 0, last, name_before);
  sort_store(files, kSortName, &ranks, &spare);
  ASSERT_EQ(origins(files), origins(plain));
  plain_quick_sort(plain, 0, last, size_before);
  sort_store(files, kSortSize, &ranks, &spare);
  ASSERT_EQ(origins(files), origins(plain));
  plain_quick_sort(plain, 0, last, name_before);
  sort_store(files, kSortName, &ranks, &spare);
  ASSERT_EQ(origins(files), origins(plain));
  for (size_t i = 0; i < files.size(); ++i) ASSERT_EQ(upper_ascii(files[i].Name), upper[size_t(files[i].EntryOffset)]);
}

}  // namespace
}  // namespace vestrel::test
