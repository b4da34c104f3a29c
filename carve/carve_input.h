#pragma once
// What an end-finder reads: the bytes of the source from a file's first sector on, up to a limit (the end of
// the free run or the source, or the most its format may take), through a window that moves forward.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "volume/device.h"

namespace vestrel {

class CarveInput {
 public:
  // start: where the file begins on the device; limit: the bytes it may take from there.
  CarveInput(Device& device, int64_t start, int64_t limit);

  int64_t limit() const { return limit_; }
  // The n bytes at pos (counted from the file's start), n at most 64 KiB: null when they reach past the
  // limit or the device does not give them.
  const uint8_t* at(int64_t pos, size_t n);
  // The bytes from pos on that the window holds, at least one unless pos lies at or past what can be read.
  size_t view(int64_t pos, const uint8_t*& p);
  // Where pattern first occurs at or after from and before to: -1 when nowhere.
  int64_t find(int64_t from, std::string_view pattern, int64_t to);

 private:
  bool fill(int64_t pos, size_t n);

  Device& device_;
  int64_t start_;
  int64_t limit_;
  std::vector<uint8_t> window_;
  int64_t window_pos_ = 0;  // file position of window_[0]
  size_t window_bytes_ = 0;
};

}  // namespace vestrel
