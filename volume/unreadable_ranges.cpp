#include "volume/unreadable_ranges.h"

#include <cstdio>
#include <iterator>

namespace vestrel {

void RangeSet::add(int64_t offset, int64_t length) {
  if (length <= 0) return;
  int64_t start = offset, end = offset + length;
  auto it = ends_.upper_bound(start);
  if (it != ends_.begin() && std::prev(it)->second >= start) --it;
  while (it != ends_.end() && it->first <= end) {
    start = std::min(start, it->first);
    end = std::max(end, it->second);
    bytes_ -= it->second - it->first;
    it = ends_.erase(it);
  }
  ends_[start] = end;
  bytes_ += end - start;
}

bool RangeSet::overlaps(int64_t offset, int64_t length) const {
  auto it = ends_.upper_bound(offset);
  if (it != ends_.begin() && std::prev(it)->second > offset) return true;
  return it != ends_.end() && it->first < offset + length;
}

ByteRange RangeSet::first_in(int64_t offset, int64_t length) const {
  auto it = ends_.upper_bound(offset);
  if (it != ends_.begin() && std::prev(it)->second > offset) --it;
  if (it == ends_.end() || it->first >= offset + length) return {};
  return {it->first, it->second - it->first};
}

std::vector<ByteRange> RangeSet::ranges() const {
  std::vector<ByteRange> out;
  for (const auto& [start, end] : ends_) out.push_back({start, end - start});
  return out;
}

void RangeSet::clear() {
  ends_.clear();
  bytes_ = 0;
}

std::string byte_count_text(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char buf[32];
  if (value == static_cast<double>(static_cast<int64_t>(value)))
    std::snprintf(buf, sizeof buf, "%lld %s", static_cast<long long>(value), units[unit]);
  else
    std::snprintf(buf, sizeof buf, "%.1f %s", value, units[unit]);
  return buf;
}

}  // namespace vestrel
