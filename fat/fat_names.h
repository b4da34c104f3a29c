#pragma once
// The parts of a FAT directory entry that become a record's name and dates.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fat/fat_dir_entry.h"
#include "store/dos_entries.h"
#include "store/found_files.h"

namespace vestrel {

bool AcceptAttributes(uint8_t attributes);

// A name field up to its first zero byte, without leading and trailing bytes of code 0x20 and below.
std::string_view TrimmedField(const uint8_t* bytes, size_t width);
// The 8.3 name of an entry, as its bytes: name, then "." and extension when there is one, each in lower
// case (A to Z) when byte 12 flags it so.
std::string ShortEntryName(const uint8_t* entry);
// Short-name bytes (OEM code page 437) as UTF-8.
std::string OemToUtf8(std::string_view bytes);

// The 13 UTF-16 code units of a long-name entry. A name is decoded only once whole: a surrogate pair
// may straddle the entry's groups or two entries.
using LongNamePart = std::array<char16_t, 13>;
LongNamePart LongNameUnits(const uint8_t* e);

// A name as an entry gives it: a long name is UTF-8 already, a short name is still OEM bytes whose
// first byte may be the deletion mark.
struct EntryName {
  std::string text;
  bool is_long = false;

  // The name a record or folder shows; the deletion mark becomes "_" when the name is longer than min_length.
  std::string shown(size_t min_length) const {
    if (is_long) return text;
    std::string bytes = text;
    if (bytes.size() > min_length && static_cast<uint8_t>(bytes[0]) == kDeletedMark) bytes[0] = '_';
    return OemToUtf8(bytes);
  }
};

}  // namespace vestrel
