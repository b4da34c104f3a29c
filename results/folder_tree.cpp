#include "results/folder_tree.h"

#include "app/app_state.h"

namespace vestrel {

void sort_folders(std::vector<FolderInfo>&, int, int) {}
void build_folder_subtree(TreeNode&, const DriveInfo&, int32_t, int, int32_t) {}
void sort_tree(TreeNode&) {}
void reset_folder_tree(AppState&) {}
TreeNode& add_drive_node(AppState& state, int) { return state.FolderTree; }
void finish_folder_tree(AppState&) {}
bool filter_match(const TCustomFilter&, const FileInfo&) { return true; }
void set_folder_filter(AppState&, int32_t, char, uint16_t) {}
void rebuild_view(AppState&) {}
void folder_tree_change(AppState&, const std::vector<int>&) {}

}  // namespace vestrel
