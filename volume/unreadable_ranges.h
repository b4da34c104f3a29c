#pragma once
// The parts of a volume that could not be read, as ranges of volume bytes merged where they touch.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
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

class RangeSet {
 public:
  // Records [offset, offset + length); a part already recorded is not counted again.
  void add(int64_t offset, int64_t length);
  bool overlaps(int64_t offset, int64_t length) const;
  // The first recorded range that reaches into [offset, offset + length), whole; Length 0 when none does.
  ByteRange first_in(int64_t offset, int64_t length) const;
  std::vector<ByteRange> ranges() const;
  int64_t bytes() const { return bytes_; }
  bool empty() const { return ends_.empty(); }
  void clear();

 private:
  std::map<int64_t, int64_t> ends_;  // start -> end, disjoint and not touching
  int64_t bytes_ = 0;
};

// What the reads of one run learned of a failing source: a sector that failed once is not read again,
// and the time failed reads took is bounded.
struct ReadFailures {
  RangeSet Bad;
  std::chrono::steady_clock::duration Lost{};
  // Past this, a failing read is no longer narrowed down: all it asked for is taken as unreadable.
  std::chrono::steady_clock::duration Budget = std::chrono::minutes(2);
  bool BudgetSpentSaid = false;
  bool budget_spent() const { return Lost >= Budget; }
};

// The ranges read as zeros that callers were given. clear() forgets only them: a device that is gone stays
// gone, and the sectors known to fail stay known.
class UnreadableRanges : public RangeSet {
 public:
  // The device stopped answering (it was removed): the system's error number, 0 while it answers.
  int DeviceGone = 0;
  // Shared by the readers of one run, and by the records that copy this one.
  std::shared_ptr<ReadFailures> Failures = std::make_shared<ReadFailures>();
};

// "4 KiB", "1.5 MiB" or "512 bytes".
std::string byte_count_text(int64_t bytes);

}  // namespace vestrel
