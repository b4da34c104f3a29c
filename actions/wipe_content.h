#pragma once
// The content a wipe overwrites: the free clusters each ticked file's recovery would read, less those that
// another listed deleted file, not wiped with it, would read as well.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "actions/action_state.h"

namespace vestrel {

struct ContentPlan {
  std::vector<ByteRange> Zero;  // volume bytes to overwrite, in ascending order
  // The other listed deleted files (store indices) that would read some of the file's free clusters too,
  // with how many bytes of them.
  std::vector<std::pair<int32_t, int64_t>> Shared;
};

// What the wipe overwrites of each ticked record's content, by store index. Only reads the volumes.
std::map<int32_t, ContentPlan> plan_content_wipe(ActionState& state);

// Overwrites the ranges of the record's volume with zeros and reads them back: empty when every byte reads
// back as zero, else what went wrong.
std::string zero_content(ActionState& state, const FileInfo& record, const std::vector<ByteRange>& ranges);

}  // namespace vestrel
