#pragma once
// Partition tables at the start of a whole-disk source: MBR (with the extended chain) and GPT.
#include <cstdint>
#include <string>
#include <vector>

#include "volume/device.h"

namespace vestrel {

struct PartitionEntry {
  int Number = 0;       // MBR: 1-4 primary, 5 on logical; GPT: entry index + 1
  int64_t Start = 0;    // bytes from the start of the source
  int64_t Length = 0;   // bytes, cut to what the source holds
  bool Truncated = false;
  std::string Scheme;   // "MBR" or "GPT"
};

// The data partitions of a source that starts with a partition table; empty when it starts with
// anything else. Loops, overlaps and entries outside the source are left out.
std::vector<PartitionEntry> read_partition_table(Device& device);

uint32_t crc32(const uint8_t* data, size_t size);

}  // namespace vestrel
