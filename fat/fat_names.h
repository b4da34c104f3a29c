#pragma once
// The parts of a FAT directory entry that become a record's name and dates.
#include <cstdint>
#include <string>
#include <string_view>

#include "store/dos_entries.h"
#include "store/found_files.h"

namespace vestrel {

bool AcceptAttributes(uint8_t attributes);

// A name field up to its first zero byte, without leading and trailing bytes of code 0x20 and below.
std::string_view TrimmedField(const uint8_t* bytes, size_t width);
// The 8.3 name of an entry, as its bytes: name, then "." and extension when there is one.
std::string ShortEntryName(const uint8_t* entry);
// Short-name bytes (OEM code page 437) as UTF-8.
std::string OemToUtf8(std::string_view bytes);

}  // namespace vestrel
