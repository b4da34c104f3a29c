#pragma once
// Where a found file's content lies on its volume, as a recovery reads it.
#include <cstdint>
#include <vector>

namespace vestrel {

// The file's bytes from FileOffset on are Length bytes of the volume at Offset, in whole clusters; Free tells
// whether the volume's allocation map shows them free.
struct ContentRun {
  int64_t FileOffset = 0;
  int64_t Offset = 0;
  int64_t Length = 0;
  bool Free = false;
  bool operator==(const ContentRun&) const = default;
};

// Appends the next bytes of the file, joined to the last run when they follow it on the volume with the same Free.
inline void add_run(std::vector<ContentRun>& runs, int64_t file_offset, int64_t offset, int64_t length, bool free) {
  if (!runs.empty()) {
    ContentRun& last = runs.back();
    if (last.Free == free && last.Offset + last.Length == offset && last.FileOffset + last.Length == file_offset) {
      last.Length += length;
      return;
    }
  }
  runs.push_back({file_offset, offset, length, free});
}

}  // namespace vestrel
