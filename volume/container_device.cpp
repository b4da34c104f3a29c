/*
 * Presents a window of a container's media as a read-only device. Reads are clamped to the
 * window's length, then repeated until filled, since one media read may return less than asked.
 */
#include "volume/container_device.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace vestrel {

int64_t ContainerDevice::read(void* dest, size_t count, int64_t offset) {
  const size_t n = clamp_transfer(length_, count, offset);
  size_t done = 0;
  while (done < n) {
    const int64_t r = read_media(static_cast<char*>(dest) + done, n - done, media_offset(offset) + static_cast<int64_t>(done), error_);
    // An error after some progress returns the bytes already read; error_ keeps the cause.
    if (r < 0) return done ? static_cast<int64_t>(done) : -1;
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(done);
}

int64_t ContainerDevice::write(const void*, size_t, int64_t) {
  error_ = EROFS;
  return -1;
}

bool ContainerDevice::ends_readable() {
  uint8_t sector[512];
  const int64_t whole = media_size();
  const size_t first = static_cast<size_t>(std::min<int64_t>(whole, sizeof sector));
  // Media under 512 bytes is read whole both times.
  const int64_t last = std::max<int64_t>(0, whole - static_cast<int64_t>(sizeof sector));
  int error = 0;
  return whole > 0 && read_media(sector, first, 0, error) == static_cast<int64_t>(first) &&
         read_media(sector, static_cast<size_t>(whole - last), last, error) == whole - last;
}

// A negative length means up to the media's end: with 1000 bytes, offset 300 and length -1 give
// 700.
void ContainerDevice::set_window(int64_t offset, int64_t length) {
  const int64_t whole = media_size();
  base_ = offset < 0 ? 0 : offset;
  length_ = base_ > whole ? 0 : whole - base_;
  if (length >= 0 && length < length_) length_ = length;
}

}  // namespace vestrel
