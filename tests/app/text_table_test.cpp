/*
 * Checks the lookup of interface texts by language base and number, the words for a file's status
 * code, and the growth of the list of found files. English serves both as a language of its own
 * and as the fallback the other lookups are compared with. The tests share no state.
 */
#include <gtest/gtest.h>

#include "base/text_table.h"
#include "store/found_files.h"

namespace vestrel {
namespace {

TEST(GetText, EnglishBlockAndFallback) {
  EXPECT_EQ(get_text(kEnglishBase, kTextFilesCount), "Files: ");
  EXPECT_EQ(get_text(kEnglishBase, kTextMainTitle), " -  Main");
  EXPECT_EQ(get_text(kEnglishBase, kTextKeepFolders), "Keep folder structure");
  // No language applied yet, or a base that names no language: English.
  for (int base : {0, 9990, 12345})
    for (int n : {0, 15, 57, 90, 91, 96}) EXPECT_EQ(get_text(base, n), get_text(kEnglishBase, n)) << base << " " << n;
  EXPECT_EQ(get_text(kEnglishBase, kTextDeepScan), "Deep scan");
  EXPECT_EQ(get_text(30000, kTextDeepScan), "Tiefensuche");
  // An unknown language falls back to English, but an unknown number gives an empty text:
  // kTextCount lies just past the last one, -1 before the first.
  EXPECT_EQ(get_text(kEnglishBase, kTextCount), "");
  EXPECT_EQ(get_text(kEnglishBase, -1), "");
}

TEST(GetText, EveryLanguageHasItsOwnNameAndItsOwnNewerTexts) {
  for (const Language& lang : languages()) {
    EXPECT_FALSE(get_text(lang.Base, kTextLanguageName).empty()) << lang.Name;
    // English would be compared with itself below, so only its name is checked.
    if (lang.Base == kEnglishBase) continue;
    EXPECT_NE(get_text(lang.Base, kTextLanguageName), "English") << lang.Name;
    for (int n : {kTextKeepFolders, kTextPreviewEmptyFile, kTextDeepScan, kTextOpenImage, kTextDeepScanHint})
      EXPECT_NE(get_text(lang.Base, n), get_text(kEnglishBase, n)) << lang.Name << " " << n;
  }
  EXPECT_EQ(get_text(25000, kTextHelp), "Aide");  // French
  EXPECT_NE(get_text(25000, 12), get_text(kEnglishBase, kTextStartScan));
}

// Both edges of each band are tried: 67 to 99 is Good, 34 to 66 Middle, 1 to 33 Bad. Codes outside
// -3 to 100 give an empty text.
TEST(StatusText, CodesAndBoundaries) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{100, "Very Good"}, {99, "Good"},   {67, "Good"},    {66, "Middle"}, {34, "Middle"},
               {33, "Bad"},        {1, "Bad"},     {0, "Overwritten"}, {-1, "Error"}, {-2, "Compressed"},
               {-3, "Encrypted"},  {101, ""},      {-4, ""},        {127, ""}};
  for (const Case& c : cases) EXPECT_EQ(status_text(kEnglishBase, c.code), c.text) << c.code;
}

TEST(FoundFileStore, GrowsInStepsAndKeepsRecords) {
  std::vector<FileInfo> files;
  for (int i = 0; i < 5000; ++i) {
    FileInfo f;
    f.RecordNo = i;
    append_file(files, f);
  }
  // Capacity grows by 5000 at a time: 5000 records fill the first step exactly, and record 5001
  // brings it to 10000.
  EXPECT_EQ(files.capacity(), 5000u);
  FileInfo extra;
  extra.RecordNo = 5000;
  append_file(files, extra);
  EXPECT_EQ(files.capacity(), 10000u);
  // Runs over the old records too, since growing moved them to new memory.
  for (int i = 0; i <= 5000; ++i) ASSERT_EQ(files[static_cast<size_t>(i)].RecordNo, i);
}

}  // namespace
}  // namespace vestrel
