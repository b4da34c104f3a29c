#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/ansi_text.h"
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

}  // namespace
}  // namespace vestrel::test
