#pragma once
// What FAT and exFAT directory entries share: their date and time words, and the names they may hold.
#include <cstdint>
#include <string_view>

#include "store/found_files.h"

namespace vestrel {

// A date and time word pair as a date-time; 0 when the date is missing or impossible.
DateTime DecodeFatDateTime(uint16_t date, uint16_t time);
// False for an empty name, one with a character no file name may hold, or one that begins or ends with 0x14.
bool IsValidEntryName(std::string_view name);

}  // namespace vestrel
