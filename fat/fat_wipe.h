#pragma once
// Overwriting one 32-byte directory entry so that it names nothing and points nowhere.
#include <cstdint>

namespace vestrel {

// Wipes the entry at position of block: mark 0xE5 and "ZZZZZZZZZZ", no first cluster, size 0; the
// attribute byte stays. Returns the entry.
uint8_t* WipeDirEntry(uint8_t* block, uint32_t position);

}  // namespace vestrel
