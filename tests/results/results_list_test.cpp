/*
 * Tests the list that shows the current view: the texts of its cells, and the ticks set by mouse,
 * space key and selection commands. A row number is a position in st.Visible, which leads to a
 * record in st.Files, where the tick is kept. Ticks therefore outlast a change of view, and the
 * commands touch only the rows in view. AnchorRow holds the row where a later shift click starts
 * its range.
 */
#include <gtest/gtest.h>

#include "results/results_list.h"
#include "tests/results/results_store.h"

namespace vestrel::test {
namespace {

TEST(ResultsList, SizeText) {
  // Kb divides by 1024 and rounds: 1535 gives 1, 1537 gives 2. From 1000000 up, Mb divides by
  // 1000000, so 5242880 is 5.24. Negative sizes stay in bytes.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 b"},           {1023, "1023 b"},       {1024, "1 Kb"},          {999999, "977 Kb"},
      {1000000, "1.00 Mb"}, {5242880, "5.24 Mb"},   {-1, "-1 b"},            {-5000000, "-5000000 b"},
      {1535, "1 Kb"},       {1537, "2 Kb"},         {3000000000LL, "3000.00 Mb"},
  };
  for (const auto& [size, text] : cases) EXPECT_EQ(size_text(size), text) << size;
}

TEST(ResultsList, DateText) {
  // Days count from 1899-12-30. Seconds are cut off, so .999999 stays at 23:59, but a value
  // microseconds short of midnight becomes the next day. Below zero the fraction still counts
  // forward: -1.25 is 06:00 on the day before the start.
  const std::pair<DateTime, const char*> cases[] = {
      {0.0, "1899-12-30 00:00"},         {2.0, "1900-01-01 00:00"},         {45000.5, "2023-03-15 12:00"},
      {45000.999999, "2023-03-15 23:59"}, {45000.9999999999, "2023-03-16 00:00"}, {-1.25, "1899-12-29 06:00"},
      {-693593.0, "0001-01-01 00:00"},   {60.0, "1900-02-28 00:00"},        {61.0, "1900-03-01 00:00"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(date_text(value), text) << value;
}

TEST(ResultsList, RowTextsOfTheView) {
  TwoDriveScan s;
  AppState& st = s.st;
  FileInfo& f = st.Files[1];  // readme
  f.Path = "C:\\";
  f.Status = 67;
  f.Size = 5242880;
  f.Created = 0.0;
  f.Modified = 45000.5;
  f.Checked = 1;
  folder_tree_change(st, {0});  // c:\ : report.doc, readme
  auto row = list_row(st, 1);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Record, 1);
  EXPECT_EQ(row->Checked, 1);
  EXPECT_EQ(row->Cells, (std::array<std::string, kListColumns>{"readme", "C:\\", "Good", "5.24 Mb", "1899-12-30 00:00",
                                                                "2023-03-15 12:00", ""}));
  // The view is not rebuilt after this change, so the row must read the record afresh. Status 101
  // has no text.
  f.Status = 101;
  EXPECT_EQ(list_row(st, 1)->Cells[2], "");
  // The view has two rows, 0 and 1. Outside them list_row returns no value and list_cell an empty
  // text.
  EXPECT_FALSE(list_row(st, 2));
  EXPECT_FALSE(list_row(st, -1));
  EXPECT_EQ(list_cell(st, 1, 3), "5.24 Mb");
  EXPECT_EQ(list_cell(st, 2, 0), "");
}

// A store of n files on c:, the first `in_docs` of them in folder 30, the rest in the root.
struct ListStore {
  RecordingHost host;
  AppState st{host};
  ListStore(int n, int in_docs) {
    st.LanguageBase = kEnglishBase;
    for (int i = 0; i < n; ++i)
      append_file(st.Files, make_file(0, 'c', "f" + std::to_string(i) + ".txt", i < in_docs ? 30 : 5));
    set_folder_filter(st, 0, 0, 0);
  }
  // One digit per file in store order, including files outside the current view.
  std::string ticks() const {
    std::string s;
    for (const FileInfo& f : st.Files) s += f.Checked ? '1' : '0';
    return s;
  }
};

TEST(ResultsList, ClicksAndShiftRanges) {
  struct Click {
    int row, column;
    bool shift;
  };
  struct Case {
    const char* what;
    std::string start;
    std::vector<Click> clicks;
    std::string ticks;
    int anchor;
  };
  // In the fourth case row 5 is ticked and becomes the anchor; the shift click then turns row 2
  // off, and rows 2 to 5 all take that value. An anchor of -1 means none was set yet.
  const Case cases[] = {
      {"plain click flips", "00000000", {{2, 0, false}}, "00100000", 2},
      {"plain click elsewhere changes nothing", "00100000", {{4, 1, false}}, "00100000", -1},
      {"shift up to the anchor", "01000000", {{5, 0, false}, {2, 0, true}}, "01111100", 2},
      {"shift takes the clicked row's new value", "00100010", {{5, 0, false}, {2, 0, true}}, "00000010", 2},
      {"shift down to the anchor", "00000000", {{1, 0, false}, {4, 0, true}}, "01111000", 4},
      {"shift without anchor goes to row 0", "00000000", {{3, 0, true}}, "11110000", 3},
      {"shift in another column moves only the anchor", "00000000", {{3, 1, true}, {5, 0, true}}, "00011100", 5},
      {"shift on the anchor row flips it", "00000000", {{6, 0, false}, {6, 0, true}}, "00000000", 6},
  };
  for (const Case& c : cases) {
    ListStore s(8, 0);
    for (size_t i = 0; i < c.start.size(); ++i) s.st.Files[i].Checked = c.start[i] == '1';
    for (const Click& k : c.clicks) list_left_click_cell(s.st, k.row, k.column, k.shift);
    EXPECT_EQ(s.ticks(), c.ticks) << c.what;
    EXPECT_EQ(s.st.AnchorRow, c.anchor) << c.what;
  }
}

TEST(ResultsList, StaleAnchorFromALongerView) {
  ListStore s(50, 10);
  list_left_click_cell(s.st, 40, 0, false);  // view of 50 rows
  // The anchor stays at 40 although the view now has 10 rows. The range must end at the last row,
  // 9, since row 40 is no longer there.
  set_folder_filter(s.st, 30, 'c', 0);       // view of 10 rows: f0 to f9
  ASSERT_EQ(s.st.Visible.size(), 10u);
  list_left_click_cell(s.st, 3, 0, true);
  EXPECT_EQ(s.ticks(), std::string(3, '0') + std::string(7, '1') + std::string(30, '0') + "1" + std::string(9, '0'));
  EXPECT_EQ(s.st.AnchorRow, 3);
}

TEST(ResultsList, SpaceKeyAndSelectionCommandsStayInTheView) {
  ListStore s(6, 3);
  AppState& st = s.st;
  // -1 stands for no current row, so the key does nothing.
  list_key_down(st, ' ', -1);
  EXPECT_EQ(s.ticks(), "000000");
  list_left_click_cell(st, 4, 0, false);
  list_key_down(st, ' ', 1);
  list_key_down(st, 'A', 2);
  EXPECT_EQ(s.ticks(), "010010");
  // The space key ticked row 1 without moving the anchor from the clicked row.
  EXPECT_EQ(st.AnchorRow, 4);

  set_folder_filter(st, 30, 'c', 0);  // f0 to f2
  select_all_files(st);
  EXPECT_EQ(s.ticks(), "111010");
  st.Files[1].Checked = 0;
  // Among f0 to f2, 101 becomes 010. f4 is outside the view and keeps its tick throughout.
  reverse_selection(st);
  EXPECT_EQ(s.ticks(), "010010");
  unselect_all_files(st);
  EXPECT_EQ(s.ticks(), "000010");

  // The record stays in the store, so the indexes of the others do not shift and ticks still has
  // six digits.
  st.Files[5].Name.clear();  // wiped: no longer in any view
  set_folder_filter(st, 0, 0, 0);
  select_all_files(st);
  EXPECT_EQ(s.ticks(), "111110");
}

}  // namespace
}  // namespace vestrel::test
