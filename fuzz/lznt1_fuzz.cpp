// LZNT1: the first byte picks the output size (1 to 16 chunks, or a size that is not a chunk multiple).
#include <vector>

#include "ntfs/lznt1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunks = (data[0] & 0x0F) + 1;
  const size_t out_size = data[0] & 0x80 ? chunks * vestrel::kLznt1ChunkBytes - (data[0] >> 4 & 7) * 37 : chunks * vestrel::kLznt1ChunkBytes;
  std::vector<uint8_t> out(out_size, 0xCC);
  std::vector<uint8_t> in(data + 1, data + size);  // exact size, so a read past it is seen
  if (!vestrel::Lznt1Decompress(in.data(), in.size(), out.data(), out.size())) {
    for (uint8_t b : out)
      if (b != 0) __builtin_trap();
  }
  return 0;
}
