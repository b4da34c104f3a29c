/*
 * Expands LZNT1 data into a buffer of fixed size, chunk by chunk. Lznt1Decompress walks the chunk
 * headers, copies stored chunks and passes compressed ones to decompress_chunk, whose back
 * references stay within that chunk's output. A chunk that does not fit or decode fails the whole
 * call and leaves the output zeroed.
 */
#include "ntfs/lznt1.h"

#include <cstring>

namespace vestrel {

namespace {

// One compressed chunk's data into out[0, out_size): false when a token points outside.
bool decompress_chunk(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  size_t i = 0, o = 0;
  while (i < in_size) {
    const uint8_t flags = in[i++];
    for (int bit = 0; bit < 8 && i < in_size; ++bit) {
      if (!(flags >> bit & 1)) {
        if (o >= out_size) return false;
        out[o++] = in[i++];
        continue;
      }
      if (i + 2 > in_size || o == 0) return false;
      const uint16_t token = static_cast<uint16_t>(in[i] | in[i + 1] << 8);
      i += 2;
      // The split between displacement and length bits grows with the position in the chunk.
      unsigned length_bits = 12;
      // With o = 33, at is 32 and then 16, which leaves 10 length bits and 6 displacement bits.
      for (size_t at = o - 1; at >= 0x10; at >>= 1) --length_bits;
      const size_t length = (token & ((1u << length_bits) - 1)) + 3;
      const size_t back = (token >> length_bits) + 1;
      if (back > o || length > out_size - o) return false;
      // Byte by byte on purpose: back 1 with length 5 repeats the last byte five times.
      for (size_t k = 0; k < length; ++k, ++o) out[o] = out[o - back];  // may overlap itself
    }
  }
  return true;
}

}  // namespace

bool Lznt1Decompress(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  std::memset(out, 0, out_size);
  size_t i = 0, chunk_out = 0;
  while (i + 2 <= in_size) {
    const uint16_t header = static_cast<uint16_t>(in[i] | in[i + 1] << 8);
    if (header == 0) break;
    // The low 12 bits hold the size less one: 0xB003 means 4 bytes.
    const size_t data = (header & 0x0FFF) + 1u;
    i += 2;
    bool ok = data <= in_size - i && chunk_out < out_size;
    if (ok) {
      const size_t room = out_size - chunk_out < kLznt1ChunkBytes ? out_size - chunk_out : kLznt1ChunkBytes;
      if (header & 0x8000) {
        ok = decompress_chunk(in + i, data, out + chunk_out, room);
      } else {
        ok = data <= room;
        if (ok) std::memcpy(out + chunk_out, in + i, data);
      }
    }
    if (!ok) {
      std::memset(out, 0, out_size);
      return false;
    }
    i += data;
    // A short chunk still takes a full slot, its tail left zero.
    chunk_out += kLznt1ChunkBytes;
  }
  return true;
}

}  // namespace vestrel
