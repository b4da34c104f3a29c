#pragma once
// The pieces a recovery copies a file in: the whole file in one piece when it fits kCopyPieceBytes, else
// pieces of that size, so that a file of a few clusters costs one read and one write, and a stop or a
// failed write costs no more than one piece. Larger pieces copy slower (measured: 1 MiB takes 1.7 times the
// system time of 256 KiB), as the buffer no longer stays in the processor's cache between the read and the
// write.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace vestrel {

constexpr uint64_t kCopyPieceBytes = 256u << 10;

class CopyPieces {
 public:
  CopyPieces(uint64_t cluster_bytes, uint64_t file_bytes, uint64_t most_bytes = kCopyPieceBytes)
      : cluster_bytes_(cluster_bytes),
        clusters_(std::clamp<uint64_t>(file_bytes / cluster_bytes + (file_bytes % cluster_bytes != 0), 1,
                                       std::max<uint64_t>(1, most_bytes / cluster_bytes))) {}

  // The clusters of a piece, at least one.
  uint64_t clusters() const { return clusters_; }
  // Room for a piece, made at the first call: a piece the system copies needs none.
  uint8_t* buffer() {
    if (buffer_.empty()) buffer_.resize(clusters_ * cluster_bytes_);
    return buffer_.data();
  }

 private:
  uint64_t cluster_bytes_;
  uint64_t clusters_;
  std::vector<uint8_t> buffer_;
};

}  // namespace vestrel
