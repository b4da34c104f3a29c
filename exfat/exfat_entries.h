#pragma once
// exFAT directory entries: the entry set of a file or folder, its name and its times.
#include <cstdint>
#include <functional>
#include <string>

#include "store/found_files.h"

namespace vestrel {

constexpr uint8_t kExfatInUse = 0x80;
constexpr uint8_t kExfatEndOfDirectory = 0x00;
constexpr uint8_t kExfatBitmapEntry = 0x81;
constexpr uint32_t kExfatNameUnitsPerEntry = 15;

// A File entry, its Stream Extension and its File Name entries, as far as a reader uses them.
struct ExfatEntrySet {
  bool Deleted = false;  // the in-use bit of every entry is clear
  uint32_t Entries = 0;  // the File entry and its secondaries
  uint16_t Attributes = 0;
  uint8_t StreamFlags = 0;
  uint64_t ValidDataLength = 0;
  uint64_t DataLength = 0;
  uint32_t FirstCluster = 0;
  std::string Name;  // UTF-8
  DateTime Created = 0.0;
  DateTime Modified = 0.0;

  bool directory() const { return Attributes & 0x10; }
  // The data lies in consecutive clusters and the FAT does not describe it.
  bool no_fat_chain() const { return StreamFlags & 0x02; }
};

// Copies entry k of a set (0 = its File entry) into 32 bytes; false when the folder holds no such entry.
using ExfatEntryReader = std::function<bool(uint32_t k, uint8_t* entry)>;

// The set whose File entry read gives as entry 0. False when entry 0 is no File entry, or its
// secondaries are not a stream and a name of its own in-use job, or the name holds control characters.
// Only the first `present` entries are read when the set has more (a set cut by the end of a cluster
// whose folder went on elsewhere): its name is then what its name entries among them hold, and
// Entries counts them.
bool ReadExfatEntrySet(const ExfatEntryReader& read, ExfatEntrySet& set, uint32_t present = UINT32_MAX);

// The name a record or folder shows: without trailing "?"; empty when no file system could hold it.
std::string ExfatShownName(std::string name);

// A timestamp with its 10 ms increment, in the local time it was stored in; 0 when the date is missing or
// impossible.
DateTime DecodeExfatTime(uint32_t stamp, uint8_t ten_ms);

}  // namespace vestrel
