#pragma once
// Overwriting one 32-byte exFAT directory entry so that it names nothing and points nowhere.
#include <cstdint>

namespace vestrel {

// Keeps the entry's type byte, so that it still reads as an unused entry and not as the folder's end;
// zeroes the other 31 bytes.
void WipeExfatEntry(uint8_t* entry);

}  // namespace vestrel
