#include "fat/fat_names.h"

#include <cmath>

#include "base/ansi_text.h"

namespace vestrel {

namespace {

// Days from 1970-01-01 to a Gregorian date.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

unsigned days_in_month(unsigned year, unsigned month) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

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

DateTime DecodeFatDateTime(uint16_t date, uint16_t time) {
  if (date == 0) return 0.0;
  const unsigned day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
  if (day == 0 || month == 0 || month > 12 || year > 2050 || day > days_in_month(year, month)) return 0.0;
  const DateTime days = double(days_from_civil(year, month, day) - days_from_civil(1899, 12, 30));
  const unsigned seconds = 2 * (time & 0x1F), minutes = (time >> 5) & 0x3F, hours = time >> 11;
  if (seconds > 59 || minutes > 59 || hours > 23) return days;
  return days + (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
}

bool IsValidEntryName(std::string_view name) {
  if (name.empty() || name.find_first_of("\\/:*?\"<>|") != std::string_view::npos) return false;
  return name.front() != 0x14 && name.back() != 0x14;
}

bool AcceptAttributes(uint8_t a) {
  if (a & 0xC0) return false;
  return !(a & 0x08) || a == 0x0F;
}

std::string_view TrimmedField(const uint8_t* bytes, size_t width) {
  size_t end = 0;
  while (end < width && bytes[end] != 0) ++end;
  size_t begin = 0;
  while (begin < end && bytes[begin] <= 0x20) ++begin;
  while (end > begin && bytes[end - 1] <= 0x20) --end;
  return {reinterpret_cast<const char*>(bytes) + begin, end - begin};
}

std::string ShortEntryName(const uint8_t* entry) {
  std::string name(TrimmedField(entry, 8));
  std::string_view ext = TrimmedField(entry + 8, 3);
  if (!ext.empty()) name += "." + std::string(ext);
  return name;
}

std::string OemToUtf8(std::string_view bytes) {
  std::u16string units;
  for (unsigned char b : bytes) units += b < 0x80 ? char16_t(b) : kCp437High[b - 0x80];
  return to_ansi(units.data(), units.size());
}

}  // namespace vestrel
