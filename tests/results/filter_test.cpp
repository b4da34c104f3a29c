/*
 * Tests the result filter at two levels. The first test gives filter_match single records, with
 * one kind of condition switched on at a time. The second goes through set_filter, which turns the
 * dialog's values into st.Filter, returns the ON or OFF text and rebuilds the view that
 * folder_tree_change chose before.
 */
#include <gtest/gtest.h>

#include "results/filter_unit.h"
#include "results/folder_tree.h"
#include "tests/results/results_store.h"

namespace vestrel::test {
namespace {

constexpr DateTime kDay = 45000.0;  // 2023-03-15

TEST(Filter, TestsOfTheFilterRecord) {
  FileInfo rec;
  auto named = [](const char* name) {
    FileInfo f;
    f.Name = name;
    return f;
  };
  TCustomFilter name_doc;
  name_doc.NameOn = 1;
  name_doc.NameText = "DOC";
  TCustomFilter name_empty;
  name_empty.NameOn = 1;
  TCustomFilter name_accent;
  name_accent.NameOn = 1;
  name_accent.NameText = "é";
  struct Case {
    const char* what;
    // Held by reference, so the filters must be declared before the cases and outlive them.
    const TCustomFilter& filter;
    FileInfo rec;
    bool pass;
  };
  // Case is ignored for plain letters only: "DOC" finds "report.doc", but "é" does not find "É".
  const Case name_cases[] = {
      {"upper text in lower name", name_doc, named("report.doc"), true},
      {"mixed case", name_doc, named("Doc1.txt"), true},
      {"inside", name_doc, named("mydocs.pdf"), true},
      {"absent", name_doc, named("readme.txt"), false},
      {"empty text passes nothing", name_empty, named("report.doc"), false},
      {"accent same case", name_accent, named("café.txt"), true},
      {"accent other case", name_accent, named("CAFÉ.TXT"), false},
  };
  for (const Case& c : name_cases) EXPECT_EQ(filter_match(c.filter, c.rec), c.pass) << c.what;

  // Date bounds as Set makes them: From the day's start, To the day + 0.99999999; both exclusive.
  TCustomFilter date;
  date.DateOn = 1;
  date.DateFrom = kDay;
  // The bound lies just under a millisecond before midnight, so day + 0.999 passes and day + 1.0
  // does not.
  date.DateTo = kDay + 0.99999999;
  const std::pair<DateTime, bool> modified_cases[] = {
      {kDay + 0.5, true}, {kDay, false}, {0.0, false}, {kDay + 0.999, true}, {kDay + 1.0, false}, {kDay - 0.5, false}};
  for (const auto& [d, pass] : modified_cases) {
    rec.Modified = d;
    // Kept inside the bounds, so a rejection can only come from Modified. Further down the two
    // dates swap roles.
    rec.Created = kDay + 0.5;
    EXPECT_EQ(filter_match(date, rec), pass) << d;
  }
  date.DateKind = 1;  // Created is tested now
  rec.Modified = kDay + 0.5;
  rec.Created = 0.0;
  EXPECT_FALSE(filter_match(date, rec));
  rec.Created = kDay + 0.25;
  EXPECT_TRUE(filter_match(date, rec));
  // No date is both after From and before this To, so the Created value that has just passed now
  // fails.
  date.DateTo = kDay - 1;  // To before From
  EXPECT_FALSE(filter_match(date, rec));

  TCustomFilter size;
  size.SizeOn = 1;
  size.SizeLimit = 1024;
  // Each case is SizeAtMost, limit, size and result. Both directions are strict: with a limit of
  // 1024, a size of 1024 fails either way, while 1025 passes the first kind and 1023 the second.
  const std::tuple<uint8_t, int64_t, int64_t, bool> size_cases[] = {
      {0, 1024, 1024, false}, {0, 1024, 1025, true}, {1, 1024, 1023, true}, {1, 1024, 1024, false},
      {1, 0, 0, false},       {0, 0, 0, false},      {0, -1, 0, true},
  };
  for (const auto& [at_most, limit, sz, pass] : size_cases) {
    size.SizeAtMost = at_most;
    size.SizeLimit = limit;
    rec.Size = sz;
    EXPECT_EQ(filter_match(size, rec), pass) << int(at_most) << " " << limit << " " << sz;
  }
}

TEST(Filter, SetWritesTheRecordAndRebuildsTheCurrentView) {
  TwoDriveScan s;
  AppState& st = s.st;
  folder_tree_change(st, {1, 0});  // d:\Shared: archive.tar.gz (7000 b), file. (8 b)

  FilterDialogValues v;
  EXPECT_EQ(set_filter(st, v), "Filter OFF");
  EXPECT_EQ(st.Visible.size(), 2u);

  v.SizeChecked = true;
  v.SizeKind = 0;
  // The dialog counts in units of 1024 bytes, so 7000 b passes and 8 b does not.
  v.SizeKb = 1;
  v.NameText = "zzz";  // copied, but its box is not ticked
  // The time of day is cut off both dates: From becomes the day's start, and To becomes day 2 plus
  // 0.99999999. They are stored even though the date box is not ticked.
  v.From = kDay + 0.75;
  v.To = kDay + 2.5;
  EXPECT_EQ(set_filter(st, v), "Filter ON");
  EXPECT_EQ(st.Filter.SizeLimit, 1024);
  EXPECT_EQ(st.Filter.NameText, "zzz");
  EXPECT_EQ(st.Filter.DateFrom, kDay);
  EXPECT_DOUBLE_EQ(st.Filter.DateTo, kDay + 2.99999999);
  EXPECT_EQ(view_names(st), (std::vector<std::string>{"archive.tar.gz"}));
  EXPECT_EQ(st.View.FolderId, 40);  // the same view, narrowed

  v.NameChecked = true;  // now the text counts
  set_filter(st, v);
  EXPECT_TRUE(st.Visible.empty());
  // The count is of the files in the store, so an empty view still reports 11.
  EXPECT_EQ(s.host.FileCountText, "Files: 11");

  v = FilterDialogValues{};
  v.SizeChecked = true;
  v.SizeKind = 1;
  // Gives a limit of 1023998976 bytes, far above both files, so the view is whole again.
  v.SizeKb = 999999;
  set_filter(st, v);
  EXPECT_EQ(st.Filter.SizeLimit, 999999LL * 1024);
  EXPECT_EQ(st.Filter.SizeAtMost, 1);
  EXPECT_EQ(st.Visible.size(), 2u);
}

}  // namespace
}  // namespace vestrel::test
