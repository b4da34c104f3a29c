/*
 * Inline getters and setters map fixed byte offsets of a raw entry to its little-endian fields,
 * without copying the entry or keeping state between calls. A setter changes only its own field in
 * the caller's buffer, so storing the entry is left to the caller.
 */
#pragma once
// One 32-byte FAT directory entry, read and written in place; the caller checks that its 32 bytes lie in
// the buffer.
#include <cstdint>

#include "base/little_endian.h"

namespace vestrel {

constexpr uint32_t kDirEntryBytes = 32;
constexpr uint8_t kLongNameEntry = 0x0F;
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kDeletedMark = 0xE5;

inline uint8_t EntryAttributes(const uint8_t* e) { return e[11]; }
// Compares the whole byte: 0x0F includes the kVolumeLabel bit, so testing that bit alone would
// match long-name entries too.
inline bool IsLongNameEntry(const uint8_t* e) { return e[11] == kLongNameEntry; }
inline bool IsDeletedEntry(const uint8_t* e) { return e[0] == kDeletedMark; }
// The number is split in two: a high half of 0x0001 and a low half of 0x0002 give cluster 0x10002.
inline uint32_t EntryFirstCluster(const uint8_t* e) { return uint32_t{le16(e + 20)} << 16 | le16(e + 26); }
inline uint32_t EntrySize(const uint8_t* e) { return le32(e + 28); }
inline uint8_t EntryCreatedHundredths(const uint8_t* e) { return e[13]; }
inline uint16_t EntryCreatedTime(const uint8_t* e) { return le16(e + 14); }
inline uint16_t EntryCreatedDate(const uint8_t* e) { return le16(e + 16); }
inline uint16_t EntryModifiedTime(const uint8_t* e) { return le16(e + 22); }
inline uint16_t EntryModifiedDate(const uint8_t* e) { return le16(e + 24); }

// Where a long-name entry keeps its 13 UTF-16 code units.
constexpr int kLongNameUnitOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

inline void SetEntryFirstCluster(uint8_t* e, uint32_t cluster) {
  put_le16(e + 20, static_cast<uint16_t>(cluster >> 16));
  put_le16(e + 26, static_cast<uint16_t>(cluster));
}
inline void SetEntrySize(uint8_t* e, uint32_t size) { put_le32(e + 28, size); }
inline void SetEntryCreatedDate(uint8_t* e, uint16_t date) { put_le16(e + 16, date); }
inline void SetEntryModifiedDate(uint8_t* e, uint16_t date) { put_le16(e + 24, date); }

}  // namespace vestrel
