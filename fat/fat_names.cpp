/*
 * Turns the name bytes of directory entries into text. Short names are trimmed, put in their
 * flagged case and joined while still OEM bytes; OemToUtf8 is a separate, later step, because the
 * deletion mark 0xE5 in the first byte would otherwise become a Greek sigma. Long-name entries
 * yield raw UTF-16 units for the caller to join.
 */
#include "fat/fat_names.h"

#include <cmath>

#include "base/ansi_text.h"

namespace vestrel {

namespace {

// Indexed by the byte minus 0x80, so the order must not change. Each character fits one UTF-16
// unit.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF,
    0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0};

}  // namespace

bool AcceptAttributes(uint8_t a) {
  // The top two bits are reserved in FAT, so an entry that has either set is refused.
  if (a & 0xC0) return false;
  // The label bit is refused except as part of a long-name entry: 0x08 and 0x28 fail, 0x0F and
  // 0x20 pass.
  return !(a & 0x08) || a == 0x0F;
}

// The result points into bytes and is valid only as long as that buffer is. A field of spaces
// alone gives an empty view.
std::string_view TrimmedField(const uint8_t* bytes, size_t width) {
  size_t end = 0;
  while (end < width && bytes[end] != 0) ++end;
  size_t begin = 0;
  while (begin < end && bytes[begin] <= 0x20) ++begin;
  while (end > begin && bytes[end - 1] <= 0x20) --end;
  return {reinterpret_cast<const char*>(bytes) + begin, end - begin};
}

namespace {

// Windows keeps an all-lower-case base name or extension that fits 8.3 as a flag of byte 12 instead of a
// long name: bit 3 for the base, bit 4 for the extension.
std::string CasedField(std::string_view field, bool lower) {
  std::string out(field);
  if (lower)
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// README and TXT with byte 12 at 0x18 give readme.txt; with 0x08 they give readme.TXT.
std::string ShortEntryName(const uint8_t* entry) {
  std::string name = CasedField(TrimmedField(entry, 8), entry[12] & 0x08);
  std::string_view ext = TrimmedField(entry + 8, 3);
  if (!ext.empty()) name += "." + CasedField(ext, entry[12] & 0x10);
  return name;
}

std::string OemToUtf8(std::string_view bytes) {
  std::u16string units;
  // The unsigned loop variable keeps bytes from 0x80 up from turning into a negative index.
  for (unsigned char b : bytes) units += b < 0x80 ? char16_t(b) : kCp437High[b - 0x80];
  return to_ansi(units.data(), units.size());
}

// All 13 units are returned, including a terminating zero and whatever follows it, so cutting the
// name is left to the caller.
LongNamePart LongNameUnits(const uint8_t* e) {
  LongNamePart units;
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(le16(e + kLongNameUnitOffsets[i]));
  return units;
}

}  // namespace vestrel
