#pragma once
// The pieces a recovery copies a file in. They grow from one cluster to kCopyPieceBytes: a short file, a
// stop or a failed write costs little more than one cluster, and a large file moves in few reads and writes.
// Larger pieces copy slower (measured: 1 MiB takes 1.7 times the system time of 256 KiB), as the buffer
// no longer stays in the processor's cache between the read and the write.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace vestrel {

constexpr uint64_t kCopyPieceBytes = 256u << 10;

class CopyPieces {
 public:
  explicit CopyPieces(uint64_t cluster_bytes, uint64_t most_bytes = kCopyPieceBytes)
      : cluster_bytes_(cluster_bytes), most_(std::max<uint64_t>(1, most_bytes / cluster_bytes)) {}

  // The clusters of the next piece, at least one; buffer() holds that many.
  uint64_t next() {
    const uint64_t n = clusters_;
    if (buffer_.size() < n * cluster_bytes_) buffer_.resize(n * cluster_bytes_);
    clusters_ = std::min(clusters_ * 2, most_);
    return n;
  }
  uint8_t* buffer() { return buffer_.data(); }

 private:
  uint64_t cluster_bytes_;
  uint64_t most_;
  uint64_t clusters_ = 1;
  std::vector<uint8_t> buffer_;
};

}  // namespace vestrel
