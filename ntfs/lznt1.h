#pragma once
// LZNT1, the compression of NTFS compressed files: one compression unit at a time.
#include <cstddef>
#include <cstdint>

namespace vestrel {

constexpr size_t kLznt1ChunkBytes = 4096;

// Decompresses in[0, in_size) into out[0, out_size). Each chunk fills its own 4096 bytes of out;
// what no chunk fills is zero. False, with out all zeros, when the stream is corrupt or does not fit.
bool Lznt1Decompress(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);

}  // namespace vestrel
