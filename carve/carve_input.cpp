#include "carve/carve_input.h"

#include <algorithm>

namespace vestrel {

namespace {

// Most signatures that match are no file: the first read is small, and only a file that goes on past it
// is read in large windows.
constexpr size_t kFirstWindowBytes = 64u << 10;
constexpr size_t kWindowBytes = 1u << 20;
constexpr size_t kMostAt = 64u << 10;

}  // namespace

CarveInput::CarveInput(Device& device, int64_t start, int64_t limit)
    : device_(device), start_(start), limit_(std::max<int64_t>(0, limit)) {}

bool CarveInput::fill(int64_t pos, size_t n) {
  if (pos < 0 || pos >= limit_) return false;
  if (pos >= window_pos_ && pos + int64_t(n) <= window_pos_ + int64_t(window_bytes_)) return true;
  // Sector-aligned reads: a block device takes nothing else.
  const int64_t from = pos - (start_ + pos) % 512;
  window_.resize(window_.empty() && pos + int64_t(n) <= int64_t(kFirstWindowBytes) ? kFirstWindowBytes : kWindowBytes);
  const size_t want = size_t(std::min<int64_t>(int64_t(window_.size()), limit_ - from));
  const int64_t got = device_.read(window_.data(), want, start_ + from);
  window_pos_ = from;
  window_bytes_ = got > 0 ? size_t(got) : 0;
  return pos + int64_t(n) <= window_pos_ + int64_t(window_bytes_) && pos >= window_pos_;
}

const uint8_t* CarveInput::at(int64_t pos, size_t n) {
  if (n > kMostAt || pos < 0 || pos + int64_t(n) > limit_ || !fill(pos, n)) return nullptr;
  return window_.data() + (pos - window_pos_);
}

size_t CarveInput::view(int64_t pos, const uint8_t*& p) {
  if (!fill(pos, 1)) return 0;
  p = window_.data() + (pos - window_pos_);
  return size_t(window_pos_ + int64_t(window_bytes_) - pos);
}

int64_t CarveInput::find(int64_t from, std::string_view pattern, int64_t to) {
  to = std::min(to, limit_);
  const size_t m = pattern.size();
  while (from + int64_t(m) <= to) {
    const uint8_t* p = nullptr;
    size_t n = view(from, p);
    if (n < m) {
      // The window's tail holds less than the pattern: start the next window here.
      if (!fill(from, m)) return -1;
      n = view(from, p);
    }
    n = size_t(std::min<int64_t>(int64_t(n), to - from));
    if (n < m) return -1;
    const size_t hit = std::string_view(reinterpret_cast<const char*>(p), n).find(pattern);
    if (hit != std::string_view::npos) return from + int64_t(hit);
    from += int64_t(n - m + 1);
  }
  return -1;
}

}  // namespace vestrel
