#pragma once
// What the result views add to a run: the visible list, the trees, the filter and the current view.
#include <cstdint>
#include <vector>

#include "results/file_types.h"
#include "results/filter_unit.h"
#include "results/folder_tree.h"
#include "results/sorting.h"
#include "results/tree_node.h"
#include "store/volume_job.h"

namespace vestrel {

struct ResultsState : VolumeJob {
  using VolumeJob::VolumeJob;

  std::vector<int32_t> Visible;
  int64_t WipedCount = 0;  // the file count shown is the record count minus this

  TypeTable Types;
  TreeNode TypeTree;
  TreeNode FolderTree;
  TCustomFilter Filter;
  CurrentView View;
  int32_t AnchorRow = -1;  // row of the last tick click in the results list; -1 none
  NameRanks SortNames;     // for the sorts of the list; dropped by a scan and a wipe
  std::vector<FileInfo> SortSpare;  // the room the sorts of the list move the records through; freed by a scan
};

}  // namespace vestrel
