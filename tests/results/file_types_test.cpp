/*
 * Checks how file names are sorted into types and how the types are shown as a tree.
 * build_type_table supplies rows of types and a list of extensions that point to them, and
 * type_of_name looks names up in it. The later tests use the TwoDriveScan store, whose files are
 * already counted and drawn, and follow a wipe through the counts, the tree and the view chosen by
 * a node.
 */
#include <gtest/gtest.h>

#include <map>

#include "results/file_types.h"
#include "tests/results/results_store.h"

namespace vestrel::test {
namespace {

TEST(FileTypes, TableHasEveryRowInOrder) {
  TypeTable t = build_type_table();
  ASSERT_EQ(t.Rows.size(), 67u);
  ASSERT_EQ(t.Extensions.size(), 115u);  // entry 0 and rows 1 to 114
  for (uint16_t i = 0; i < t.Rows.size(); ++i) {
    // A row's index equals its place, so a TypeRow or a node's Ref can index Rows directly.
    EXPECT_EQ(t.Rows[i].Index, i);
    EXPECT_EQ(t.Rows[i].FileCount, 0);
  }
  EXPECT_EQ(t.Rows[21].TypeName, "Lotus 123");
  EXPECT_EQ(t.Rows[62].TypeName, "Generic Email");
  EXPECT_EQ(t.Rows[66].TypeName, "Adobe Photoshop");
  EXPECT_EQ(t.Extensions[1].Extension, ".DWG");
  EXPECT_EQ(t.Extensions[113].Extension, "");
  EXPECT_EQ(t.Extensions[113].TypeRow, 65);
  EXPECT_EQ(t.Extensions[114].Extension, ".PSD");
  EXPECT_EQ(t.Extensions[114].TypeRow, 66);

  std::map<uint16_t, int> per_type;
  for (size_t i = 1; i < t.Extensions.size(); ++i) {
    ++per_type[t.Extensions[i].TypeRow];
    if (i > 1) {
      // Type rows never decrease along the list, so the extensions of one type stand together.
      EXPECT_LE(t.Extensions[i - 1].TypeRow, t.Extensions[i].TypeRow) << "row " << i;
    }
  }
  // count is used here because operator[] would insert the missing key. Rows 0 and 62 have no
  // extension.
  EXPECT_EQ(per_type.count(0), 0u);
  EXPECT_EQ(per_type.count(62), 0u);
  EXPECT_EQ(per_type[21], 8);
  EXPECT_EQ(per_type[20], 5);
  EXPECT_EQ(per_type[13], 4);
  EXPECT_EQ(per_type[32], 3);
}

TEST(FileTypes, NameGivesTypeByLastExtension) {
  TypeTable t = build_type_table();
  // The whole last extension decides, in either case of letters: archive.tar.gz goes by .gz to 48,
  // while .jpegjpeg is no match for .jpeg and falls to 65, the row for other files.
  const std::pair<const char*, uint16_t> cases[] = {
      {"photo.JPEG", 9}, {"photo.jpg", 9},      {"page.shtml", 20},  {"archive.tar.gz", 48}, {"readme", 65},
      {"file.", 65},     {"x.torrent", 65},     {"old.wks", 21},     {"OLD.WKS", 21},        {"a.Psd", 66},
      {"b.wps", 32},     {"sheet.123", 21},     {"c.$$$", 43},       {"song.mP3", 57},       {"x.éjpg", 65},
      {"dir.jpg.txt", 42}, {"longname.jpegjpeg", 65},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(type_of_name(t, name), type) << name;
}

TEST(FileTypes, AssignCountsAndDrawsOneNodePerTypeWithFiles) {
  TwoDriveScan s;
  const AppState& st = s.st;
  EXPECT_EQ(st.Files[2].TypeIndex, 21);  // old.wks
  EXPECT_EQ(st.Types.Rows[9].FileCount, 2);
  EXPECT_EQ(st.Types.Rows[42].FileCount, 2);
  EXPECT_EQ(st.Types.Rows[65].FileCount, 3);  // readme, file., x.torrent
  EXPECT_EQ(st.Types.Rows[32].FileCount, 0);

  const TreeNode& root = st.TypeTree;
  EXPECT_EQ(root.Text, "My Computer");
  EXPECT_EQ(root.Picture, 0);
  EXPECT_TRUE(root.Expanded);
  std::vector<std::string> texts;
  for (const TreeNode& n : root.Children) {
    texts.push_back(n.Text);
    // Picture 0 is the root's, so type 9 shows picture 10.
    EXPECT_EQ(n.Picture, n.Ref + 1);
    EXPECT_GT(st.Types.Rows[static_cast<size_t>(n.Ref)].FileCount, 0);
  }
  // Nodes stand in order of name, not of row: HTML, row 20, comes before JPEG, row 9. The counts
  // add up to the store's 11 files.
  EXPECT_EQ(texts, (std::vector<std::string>{"GZIP compression (1)", "HTML Documents (1)", "JPEG Standard Graphics (2)",
                                             "Lotus 123 (1)", "MS Word Documents (1)", "Other Files (3)",
                                             "Text Documents (2)"}));
}

TEST(FileTypes, WipeCountsRedrawAndEmptyTypeLosesItsNode) {
  TwoDriveScan s;
  s.wipe(2);  // old.wks, the only Lotus 123 file
  draw_types(s.st);
  for (const TreeNode& n : s.st.TypeTree.Children) EXPECT_NE(n.Ref, 21);
  // Seven types had files before the wipe.
  EXPECT_EQ(s.st.TypeTree.Children.size(), 6u);
}

TEST(FileTypes, TypeNodeShowsItsFilesAndRootShowsAll) {
  TwoDriveScan s;
  AppState& st = s.st;
  s.wipe(3);  // photo.JPEG
  const auto& kids = st.TypeTree.Children;
  // The tree takes a path of child positions, and a position is not a type row, so the node is
  // looked up by its Ref.
  auto jpeg = std::find_if(kids.begin(), kids.end(), [](const TreeNode& n) { return n.Ref == 9; });
  ASSERT_NE(jpeg, kids.end());
  type_tree_change(st, {static_cast<int>(jpeg - kids.begin())});
  EXPECT_EQ(view_names(st), (std::vector<std::string>{"photo.jpg"}));
  EXPECT_EQ(st.View.TypeRow, 9);
  // An empty path means the root, which shows the 11 files less the wiped one.
  type_tree_change(st, {});
  EXPECT_EQ(st.Visible.size(), 10u);
  EXPECT_EQ(s.host.FileCountText, "Files: 10");
}

}  // namespace
}  // namespace vestrel::test
