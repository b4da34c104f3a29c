/*
 * Builds the folder tree from each drive's folder list and computes which records are visible. The
 * tree starts with reset_folder_tree, gets one node per drive with its folders below, and is
 * sorted by finish_folder_tree at the end. Nodes refer to drives and folders by position, so those
 * lists must keep their order while the tree is in use. Choosing a folder or type and changing the
 * filter all end in set_folder_filter, which remembers its arguments for rebuild_view.
 */
#include "results/folder_tree.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "results/results_state.h"
#include "base/ansi_text.h"
#include "results/quick_sort.h"

namespace vestrel {

namespace {

// ancestors holds the ids from the drive's root down to id; a record naming one of them again would
// make the tree endless, so it is passed over.
void add_subtree(TreeNode& node, const std::vector<FolderInfo>& list, int32_t id, int position, int32_t parent_id,
                 std::vector<int32_t>& ancestors) {
  const int count = static_cast<int>(list.size());
  auto add = [&](int k) {
    const FolderInfo& f = list[static_cast<size_t>(k)];
    if (std::find(ancestors.begin(), ancestors.end(), f.Id) != ancestors.end()) return;
    TreeNode child;
    child.Text = f.Name;
    child.Picture = f.Deleted ? 3 : 2;
    child.Ref = k;
    node.Children.push_back(std::move(child));
    ancestors.push_back(f.Id);
    // The reference to the new child stays valid during the recursion, because deeper calls append
    // only below that child and not to this node's own list.
    add_subtree(node.Children.back(), list, f.Id, k, id, ancestors);
    ancestors.pop_back();
  };
  // A folder lies among the entries sharing its parent's id, and its children among those whose
  // ParentId is its own id. Folder 40 under parent 30 therefore has its children further on,
  // folder 20 under parent 30 further back. Either loop stops once ParentId has passed id, so an
  // unsorted list would lose children.
  if (parent_id <= id) {
    // The children's run lies after the folder's own position (at it for the root, which is not listed).
    for (int k = std::max(parent_id < id ? position + 1 : position, 0); k < count && list[static_cast<size_t>(k)].ParentId <= id; ++k)
      if (list[static_cast<size_t>(k)].ParentId == id) add(k);
  } else {
    // This direction adds the children in reverse list order, which does not matter once sort_tree
    // has run.
    for (int k = std::min(position - 1, count - 1); k >= 0 && list[static_cast<size_t>(k)].ParentId >= id; --k)
      if (list[static_cast<size_t>(k)].ParentId == id) add(k);
  }
}

const TreeNode* node_at(const TreeNode& root, const std::vector<int>& path) {
  const TreeNode* node = &root;
  for (int i : path) {
    if (i < 0 || static_cast<size_t>(i) >= node->Children.size()) return nullptr;
    node = &node->Children[static_cast<size_t>(i)];
  }
  return node;
}

}  // namespace

// Siblings may end in any order; add_subtree only needs them side by side. Sort before building
// the tree, since the nodes keep list positions.
void sort_folders(std::vector<FolderInfo>& list, int first, int last) {
  quick_sort(list, first, last, [](const FolderInfo& a, const FolderInfo& b) { return a.ParentId < b.ParentId; });
}

void build_folder_subtree(TreeNode& node, const DriveInfo& drive, int32_t id, int position, int32_t parent_id) {
  // Starting with id itself keeps out a root record that names itself as its own parent.
  std::vector<int32_t> ancestors{id};
  add_subtree(node, drive.Folders, id, position, parent_id, ancestors);
}

void sort_tree(TreeNode& node) {
  std::stable_sort(node.Children.begin(), node.Children.end(), [](const TreeNode& a, const TreeNode& b) {
    return std::strcoll(a.Text.c_str(), b.Text.c_str()) < 0;
  });
  for (TreeNode& child : node.Children) sort_tree(child);
}

void reset_folder_tree(ResultsState& state) {
  state.FolderTree = TreeNode{};
  state.FolderTree.Text = state.text(kTextMyComputer);
  state.FolderTree.Picture = 0;
}

// Fill the returned node before adding another drive or sorting, as both may move it. An index
// outside ScannedDrives throws.
TreeNode& add_drive_node(ResultsState& state, int drive_index) {
  TreeNode node;
  char letter = state.ScannedDrives.at(static_cast<size_t>(drive_index)).Letter;
  node.Text = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) + ":\\";
  node.Picture = 1;
  node.Ref = drive_index;
  state.FolderTree.Picture = 0;
  state.FolderTree.Children.push_back(std::move(node));
  return state.FolderTree.Children.back();
}

void finish_folder_tree(ResultsState& state) {
  state.FolderTree.Expanded = true;
  sort_tree(state.FolderTree);
}

namespace {

// filter_match with the filter's name text already upper-cased, so a view rebuild does it once.
bool passes(const TCustomFilter& filter, std::string_view upper_text, const FileInfo& rec) {
  if (filter.NameOn) {
    // An empty text is found nowhere: the test then lets no file pass.
    if (upper_text.empty()) return false;
    // Only the name's side is folded here, so the text must already be upper case. The search
    // accepts a match anywhere: "REPORT" is found in "My Report.doc".
    auto same = [](char name_char, char text_char) {
      return (name_char >= 'a' && name_char <= 'z' ? static_cast<char>(name_char - 'a' + 'A') : name_char) == text_char;
    };
    if (std::search(rec.Name.begin(), rec.Name.end(), upper_text.begin(), upper_text.end(), same) == rec.Name.end())
      return false;
  }
  if (filter.DateOn) {
    DateTime d = filter.DateKind == 0 ? rec.Modified : rec.Created;
    // Written as a negation so that a date that is not a number fails too.
    if (!(filter.DateFrom < d && d < filter.DateTo)) return false;
  }
  // Both directions exclude the limit itself: with 1024, "at most" accepts 1023 and "at least"
  // starts at 1025. This returns directly, so a further test has to go before it.
  if (filter.SizeOn) return filter.SizeAtMost == 1 ? rec.Size < filter.SizeLimit : rec.Size > filter.SizeLimit;
  return true;
}

}  // namespace

bool filter_match(const TCustomFilter& filter, const FileInfo& rec) {
  return passes(filter, upper_ascii(filter.NameText), rec);
}

void set_folder_filter(ResultsState& state, int32_t folder_id, char letter, uint16_t type_row) {
  state.View = {folder_id, letter, type_row};
  state.Visible.clear();
  const std::string upper_text = upper_ascii(state.Filter.NameText);
  for (size_t i = 0; i < state.Files.size(); ++i) {
    const FileInfo& rec = state.Files[i];
    // Records without a name are never listed, though the count shown below still includes them.
    if (rec.Name.empty() || !passes(state.Filter, upper_text, rec)) continue;
    if (folder_id != 0) {
      // The letter is compared as well because folder ids can repeat from drive to drive. Only
      // files directly in the folder match, not those in its subfolders, and type_row is ignored
      // here.
      if (rec.ParentRecord != static_cast<uint32_t>(folder_id) || rec.DriveLetter != letter) continue;
    } else if (type_row != 0 && rec.TypeIndex != type_row) {
      continue;
    }
    // The list holds positions in Files, so it must be rebuilt whenever Files is reordered.
    state.Visible.push_back(static_cast<int32_t>(i));
  }
  // Kept on purpose: the count shown is every record of the scan less the wiped ones, whatever the view.
  state.host.set_file_count_text(state.text(kTextFilesCount) +
                                 std::to_string(static_cast<int64_t>(state.Files.size()) - state.WipedCount));
}

void rebuild_view(ResultsState& state) { set_folder_filter(state, state.View.FolderId, state.View.Letter, state.View.TypeRow); }

void folder_tree_change(ResultsState& state, const std::vector<int>& node_path) {
  const TreeNode* node = node_at(state.FolderTree, node_path);
  if (!node) return;
  if (node_path.empty()) return set_folder_filter(state, 0, 0, 0);
  // node_at has already checked each step of the path. The drive comes from Ref, as sorting may
  // have moved its node away from the scan order.
  int drive_index = state.FolderTree.Children[static_cast<size_t>(node_path[0])].Ref;
  if (drive_index < 0 || static_cast<size_t>(drive_index) >= state.ScannedDrives.size()) return;
  const DriveInfo& drive = state.ScannedDrives[static_cast<size_t>(drive_index)];
  if (node_path.size() == 1) return set_folder_filter(state, static_cast<int32_t>(kRootFolderId), drive.Letter, 0);
  if (node->Ref < 0 || static_cast<size_t>(node->Ref) >= drive.Folders.size()) return;
  const FolderInfo& folder = drive.Folders[static_cast<size_t>(node->Ref)];
  set_folder_filter(state, folder.Id, folder.DriveLetter, 0);
}

}  // namespace vestrel
