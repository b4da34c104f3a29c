#pragma once
// What FAT and exFAT directory entries share: their date and time words, and the names they may hold.
#include <cstdint>
#include <string_view>

#include "store/found_files.h"

namespace vestrel {

// A date and time word pair as a date-time; 0 when the date is missing or impossible. hundredths: the
// 10 ms units (0 to 199) past the time's two-second step, as FAT's creation time and exFAT's times keep.
DateTime DecodeFatDateTime(uint16_t date, uint16_t time, uint8_t hundredths = 0);
// False for an empty name, one with a character no file name may hold, or one that begins or ends with 0x14.
bool IsValidEntryName(std::string_view name);

}  // namespace vestrel
