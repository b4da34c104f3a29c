#pragma once
// A node of the drive, folder and type trees, as the core computes them and the window draws them.
#include <string>
#include <vector>

namespace vestrel {

struct TreeNode {
  std::string Text;
  int Picture = 0;      // folder image list: 0 root, 1 drive, 2 folder, 3 deleted folder
  int State = 0;        // tick box: 0 none, 1 ticked, 2 not ticked
  int Ref = -1;         // drive index, folder position or type row, as the tree defines it
  bool Expanded = false;
  std::vector<TreeNode> Children;
};

}  // namespace vestrel
