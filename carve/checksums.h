#pragma once
// The checksums formats keep of their parts.
#include <cstddef>
#include <cstdint>

namespace vestrel {

// CRC-32 as zip, PNG and 7z keep it: start with 0xFFFFFFFF, feed the pieces, and invert the result.
uint32_t crc32_update(uint32_t crc, const uint8_t* p, size_t n);
// The CRC of an Ogg page (polynomial 0x04C11DB7, not reflected, starting at 0).
uint32_t ogg_crc_update(uint32_t crc, const uint8_t* p, size_t n);
// The CRC-8 of a FLAC frame header (polynomial 0x07) and the CRC-16 of a frame (0x8005), both starting at 0.
uint8_t crc8_update(uint8_t crc, const uint8_t* p, size_t n);
uint16_t crc16_update(uint16_t crc, uint8_t byte);

}  // namespace vestrel
