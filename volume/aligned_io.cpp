/*
 * Splits each request into spans of whole blocks and moves them one at a time through a single
 * aligned buffer. The capacity is fixed before the loop, and each pass recomputes its span from
 * the bytes already done, so only the first can start inside a block. Reads copy out the wanted
 * part; writes first load the span when the data does not fill it. A block size of 0 or 1 bypasses
 * all this.
 */
#include "volume/aligned_io.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace vestrel {

namespace {

constexpr size_t kBounceBytes = 1 << 20;

struct AlignedDelete {
  size_t align;
  void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t(align)); }
};
using AlignedBuffer = std::unique_ptr<uint8_t[], AlignedDelete>;

AlignedBuffer aligned_buffer(size_t bytes, size_t block) {
  return AlignedBuffer(static_cast<uint8_t*>(::operator new[](bytes, std::align_val_t(block))), AlignedDelete{block});
}

// The aligned span of whole blocks that holds [pos, pos + left), at most one bounce buffer long.
struct Span {
  int64_t start;
  size_t skip;   // bytes of the first block before pos
  size_t bytes;  // whole blocks
  size_t used;   // bytes of [pos, pos + left) inside the span
};

// With block 512, pos 1000 and left 100, skip is 488, start 512, wanted 588, bytes 1024 and used
// 100. Capacity must be a nonzero multiple of block: then bytes never exceeds it and used stays
// above zero, so the callers' loops advance.
Span span_at(int64_t pos, size_t left, size_t block, size_t capacity) {
  Span s{};
  s.skip = static_cast<size_t>(pos % static_cast<int64_t>(block));
  s.start = pos - static_cast<int64_t>(s.skip);
  const size_t wanted = std::min(s.skip + left, capacity);
  s.bytes = (wanted + block - 1) / block * block;
  s.used = std::min(left, wanted - s.skip);
  return s;
}

// Leaves room for a start inside a block: 2 bytes can straddle two 512-byte blocks, and this gives
// 1024.
size_t bounce_capacity(size_t count, size_t block) {
  const size_t whole = (count + 2 * block - 1) / block * block;
  return std::min(whole, std::max(block, kBounceBytes / block * block));
}

}  // namespace

int64_t read_aligned(const RawTransfer& raw_read, size_t block, void* dest, size_t count, int64_t offset) {
  if (block <= 1) return raw_read(dest, count, offset);
  if (offset < 0) return -1;
  const size_t capacity = bounce_capacity(count, block);
  AlignedBuffer bounce = aligned_buffer(capacity, block);
  size_t done = 0;
  while (done < count) {
    const Span s = span_at(offset + static_cast<int64_t>(done), count - done, block, capacity);
    const int64_t got = raw_read(bounce.get(), s.bytes, s.start);
    if (got < 0) return done ? static_cast<int64_t>(done) : -1;
    // A short read may end before the wanted bytes begin; the test keeps the unsigned subtraction
    // from wrapping.
    const size_t avail = static_cast<size_t>(got) > s.skip ? static_cast<size_t>(got) - s.skip : 0;
    const size_t n = std::min(avail, s.used);
    std::memcpy(static_cast<uint8_t*>(dest) + done, bounce.get() + s.skip, n);
    done += n;
    if (n < s.used) break;
  }
  return static_cast<int64_t>(done);
}

int64_t write_aligned(const RawTransfer& raw_read, const RawTransfer& raw_write, size_t block, const void* data,
                      size_t count, int64_t offset) {
  if (block <= 1) return raw_write(const_cast<void*>(data), count, offset);
  if (offset < 0) return -1;
  const size_t capacity = bounce_capacity(count, block);
  AlignedBuffer bounce = aligned_buffer(capacity, block);
  size_t done = 0;
  while (done < count) {
    const Span s = span_at(offset + static_cast<int64_t>(done), count - done, block, capacity);
    // A block written only in part keeps the bytes around the data.
    if ((s.skip != 0 || s.used != s.bytes) &&
        raw_read(bounce.get(), s.bytes, s.start) != static_cast<int64_t>(s.bytes))
      return -1;
    std::memcpy(bounce.get() + s.skip, static_cast<const uint8_t*>(data) + done, s.used);
    // Unlike a read, a failure here returns -1 even when earlier spans have already reached the
    // device.
    if (raw_write(bounce.get(), s.bytes, s.start) != static_cast<int64_t>(s.bytes)) return -1;
    done += s.used;
  }
  return static_cast<int64_t>(done);
}

}  // namespace vestrel
