#pragma once
// The parts of a volume that could not be read, as ranges of volume bytes merged where they touch.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vestrel {

struct ByteRange {
  int64_t Offset = 0;
  int64_t Length = 0;
  bool operator==(const ByteRange&) const = default;
};

// Appends [offset, offset + length) to ranges, joined to the last one when it begins where that one ends.
inline void add_range(std::vector<ByteRange>& ranges, int64_t offset, int64_t length) {
  if (!ranges.empty() && ranges.back().Offset + ranges.back().Length == offset)
    ranges.back().Length += length;
  else
    ranges.push_back({offset, length});
}

class UnreadableRanges {
 public:
  // Records [offset, offset + length); a part already recorded is not counted again.
  void add(int64_t offset, int64_t length);
  bool overlaps(int64_t offset, int64_t length) const;
  std::vector<ByteRange> ranges() const;
  int64_t bytes() const { return bytes_; }
  bool empty() const { return ends_.empty(); }
  // Forgets the ranges; a device that is gone stays gone.
  void clear();

  // The device stopped answering (it was removed): the system's error number, 0 while it answers.
  int DeviceGone = 0;

 private:
  std::map<int64_t, int64_t> ends_;  // start -> end, disjoint and not touching
  int64_t bytes_ = 0;
};

// "4 KiB", "1.5 MiB" or "512 bytes".
std::string byte_count_text(int64_t bytes);

}  // namespace vestrel
