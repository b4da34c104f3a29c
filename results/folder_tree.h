#pragma once
// The folder tree, the filter test and the view computation (the visible-index list).
#include <cstdint>
#include <string>
#include <vector>

#include "results/filter_unit.h"
#include "store/found_files.h"
#include "results/tree_node.h"

namespace vestrel {

struct ResultsState;
struct DriveInfo;

// The arguments of the last set_folder_filter, so that sort, filter and wipe rebuild the same view.
struct CurrentView {
  int32_t FolderId = 0;  // 0: no folder
  char Letter = 0;       // counts only with a folder
  uint16_t TypeRow = 0;  // 0: no type
};

// Sorts positions first to last of a folder list by ParentId, in place.
void sort_folders(std::vector<FolderInfo>& list, int first, int last);

// Adds under node the folders of the drive whose ParentId is id, each with its own subtree. The list must
// be sorted by ParentId; position is where folder id lies in it and parent_id its ParentId (5, 0, 5 for
// the drive's root). Folder nodes refer to their position in drive.Folders.
void build_folder_subtree(TreeNode& node, const DriveInfo& drive, int32_t id, int position, int32_t parent_id);

// Sorts the children of node and of every node below it by text, in the locale's order.
void sort_tree(TreeNode& node);

// The folder tree as a scan starts it: the root alone.
void reset_folder_tree(ResultsState& state);
// Adds the node of scanned drive drive_index under the root and returns it.
TreeNode& add_drive_node(ResultsState& state, int drive_index);
// After the last drive: the root expanded, every level sorted.
void finish_folder_tree(ResultsState& state);

// Whether the record passes every test of the filter that is on.
bool filter_match(const TCustomFilter& filter, const FileInfo& rec);

// Rebuilds the visible-index list for a folder (with its drive letter) or a type row, through the
// current filter, and shows the count of found files that are not wiped.
void set_folder_filter(ResultsState& state, int32_t folder_id, char letter, uint16_t type_row);
// set_folder_filter with the current view.
void rebuild_view(ResultsState& state);

// The folder tree's node at this path of child positions (empty: the root) was chosen.
void folder_tree_change(ResultsState& state, const std::vector<int>& node_path);

}  // namespace vestrel
