/*
 * Checks the folder tree built from the scanned drives and the views its nodes select. Folders are
 * sorted by parent id, the tree is built from those lists, and a node's Ref leads back to its
 * drive or folder. folder_tree_change takes a path of child positions and fills st.Visible with
 * indexes into the store, passing over wiped files and those the filter rejects.
 */
#include <gtest/gtest.h>

#include "results/folder_tree.h"
#include "tests/results/results_store.h"

namespace vestrel::test {
namespace {

// "text[child,child]", a deleted folder marked with "*".
std::string outline(const TreeNode& n) {
  std::string s = n.Text + (n.Picture == 3 ? "*" : "");
  if (n.Children.empty()) return s;
  s += "[";
  for (size_t i = 0; i < n.Children.size(); ++i) s += (i ? "," : "") + outline(n.Children[i]);
  return s + "]";
}

TEST(FolderTree, SortFoldersOrdersByParent) {
  // Parent ids only: the cases cover an empty list, a single entry, equal keys, a descending list,
  // and a mix with repeats and a negative id.
  const std::vector<std::vector<int32_t>> cases = {
      {}, {7}, {3, 1, 2}, {5, 5, 5, 5}, {9, 8, 7, 6, 5, 4, 3, 2, 1}, {2, -1, 2, 0, 7, 7, 1, 2, 3, 2, 2, 9}};
  for (const auto& parents : cases) {
    std::vector<FolderInfo> list;
    for (size_t i = 0; i < parents.size(); ++i)
      list.push_back(make_folder('c', static_cast<int32_t>(100 + i), parents[i], "f" + std::to_string(i)));
    // The last argument is the index of the last element, so an empty list is passed as 0 and -1
    // and must be left alone. The order among equal parents is not checked.
    sort_folders(list, 0, static_cast<int>(list.size()) - 1);
    std::vector<int32_t> got, want = parents;
    std::sort(want.begin(), want.end());
    for (const FolderInfo& f : list) got.push_back(f.ParentId);
    EXPECT_EQ(got, want);
    for (const FolderInfo& f : list)  // whole records move
      EXPECT_EQ(f.Name, "f" + std::to_string(f.Id - 100));
  }
}

TEST(FolderTree, ShapeAndOrderOfTwoDrives) {
  TwoDriveScan s;
  const TreeNode& root = s.st.FolderTree;
  EXPECT_EQ(outline(root), "My Computer[C:\\[Alpha*[Beta],Docs,Newer[Moved]],D:\\[Shared[sub]]]");
  EXPECT_TRUE(root.Expanded);
  EXPECT_EQ(root.Children[0].Picture, 1);
  EXPECT_EQ(root.Children[1].Ref, 1);
  // A folder node refers to its record in the drive's sorted list.
  const TreeNode& beta = root.Children[0].Children[0].Children[0];
  // Ids repeat between drives: 40 is Beta on c: and Shared on d:. A Ref is therefore only
  // meaningful together with its own drive's list.
  EXPECT_EQ(s.st.ScannedDrives[0].Folders[static_cast<size_t>(beta.Ref)].Id, 40);
  EXPECT_EQ(beta.Picture, 2);
}

TEST(FolderTree, ListNamingTheRootOrAnAncestorStillEnds) {
  DriveInfo drive;
  drive.Letter = 'c';
  // Folder 5 is its own parent, and 10 and 20 are each other's. From root 5 the walk takes A (10),
  // then B (20), and must stop at "A again", whose id 10 is already on the path; "Root again" is
  // dropped because it has the root's id.
  drive.Folders = {make_folder('c', 5, 5, "Root again"), make_folder('c', 10, 5, "A"), make_folder('c', 20, 10, "B"),
                   make_folder('c', 10, 20, "A again")};
  sort_folders(drive.Folders, 0, 3);
  TreeNode node;
  node.Text = "C:\\";
  build_folder_subtree(node, drive, 5, 0, 5);
  EXPECT_EQ(outline(node), "C:\\[A[B]]");
}

TEST(FolderTree, ViewOfEachNode) {
  TwoDriveScan s;
  AppState& st = s.st;
  // {0, 2, 0} is the first child of the third child of the first drive. The names are listed
  // sorted, so the view is sorted for the comparison.
  const std::vector<std::pair<std::vector<int>, std::vector<std::string>>> cases = {
      {{}, {"archive.tar.gz", "file.", "lost.txt", "moved.txt", "old.wks", "page.shtml", "photo.JPEG", "photo.jpg",
            "readme", "report.doc", "x.torrent"}},
      {{0}, {"readme", "report.doc"}},      // files directly in c:\ only
      {{0, 0}, {"photo.JPEG"}},             // Alpha
      {{0, 0, 0}, {"photo.jpg"}},           // Beta, id 40 on c:
      {{0, 2, 0}, {"moved.txt"}},           // Moved, found below a newer folder
      {{1}, {"x.torrent"}},
      {{1, 0}, {"archive.tar.gz", "file."}},  // Shared, id 40 on d:
  };
  for (const auto& [path, names] : cases) {
    folder_tree_change(st, path);
    EXPECT_EQ(sorted(view_names(st)), names) << ::testing::PrintToString(path);
  }
  folder_tree_change(st, {1, 0});
  EXPECT_EQ(st.View.FolderId, 40);
  // Folder id 40 alone would also fit Beta on c:, so the view has to carry the drive letter.
  EXPECT_EQ(st.View.Letter, 'd');
  // The view keeps store order.
  EXPECT_TRUE(std::is_sorted(st.Visible.begin(), st.Visible.end()));
}

TEST(FolderTree, WipedRecordsLeaveEveryView) {
  TwoDriveScan s;
  AppState& st = s.st;
  s.wipe(0);  // report.doc in c:\ .
  s.wipe(7);  // archive.tar.gz in d:\Shared
  folder_tree_change(st, {});
  // 11 files less the two wiped ones.
  EXPECT_EQ(st.Visible.size(), 9u);
  folder_tree_change(st, {0});
  EXPECT_EQ(view_names(st), (std::vector<std::string>{"readme"}));
  folder_tree_change(st, {1, 0});
  EXPECT_EQ(view_names(st), (std::vector<std::string>{"file."}));
  set_folder_filter(st, 0, 0, 30);
  EXPECT_TRUE(st.Visible.empty());
  // With folder and letter 0, the last argument selects a type across the drives. Type 48 had only
  // archive.tar.gz, so nothing is left.
  set_folder_filter(st, 0, 0, 48);
  EXPECT_TRUE(st.Visible.empty());
  EXPECT_EQ(s.host.FileCountText, "Files: 9");
}

TEST(FolderTree, FilterNarrowsViewsButNotTheCount) {
  TwoDriveScan s;
  AppState& st = s.st;
  st.Filter.NameOn = 1;
  st.Filter.NameText = "nothing like it";
  // The root, a drive, and a folder on either drive: the filter matches no name, so each is empty.
  for (const std::vector<int>& path : std::vector<std::vector<int>>{{}, {0}, {0, 1}, {1, 0}}) {
    folder_tree_change(st, path);
    EXPECT_TRUE(st.Visible.empty());
  }
  EXPECT_EQ(s.host.FileCountText, "Files: 11");
}

}  // namespace
}  // namespace vestrel::test
