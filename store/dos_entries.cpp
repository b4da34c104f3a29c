/*
 * Turns packed FAT date and time words into days since 1899-12-30 and screens entry names,
 * answering bad input with 0.0 or false.
 */
#include "store/dos_entries.h"

namespace vestrel {

namespace {

// Days from 1970-01-01 to a Gregorian date.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day falls last and the month formula needs no leap
  // case.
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

}  // namespace

DateTime DecodeFatDateTime(uint16_t date, uint16_t time, uint8_t hundredths) {
  if (date == 0) return 0.0;
  const unsigned day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
  // The month is checked before days_in_month, which indexes its table with month - 1.
  if (day == 0 || month == 0 || month > 12 || year > 2050 || day > days_in_month(year, month)) return 0.0;
  // Date word 0x0021 is 1980-01-01 and gives 29221.
  const DateTime days = double(days_from_civil(year, month, day) - days_from_civil(1899, 12, 30));
  const unsigned seconds = 2 * (time & 0x1F), minutes = (time >> 5) & 0x3F, hours = time >> 11;
  // An impossible time keeps the date, at midnight: a seconds field of 31 gives 62.
  if (seconds > 59 || minutes > 59 || hours > 23) return days;
  // 150 hundredths add 1.5 seconds, reaching the odd second the time word cannot hold.
  const double fraction = hundredths < 200 ? hundredths / 100.0 : 0.0;
  return days + (hours * 3600.0 + minutes * 60.0 + seconds + fraction) / 86400.0;
}

bool IsValidEntryName(std::string_view name) {
  if (name.empty()) return false;
  // A loop, not find_first_of: that searches the name once per character of the set.
  for (const char c : name)
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': return false;
      default: break;
    }
  return name.front() != 0x14 && name.back() != 0x14;
}

}  // namespace vestrel
