/*
 * Converts between day counts with a fraction, where day 0 is 1899-12-30, and calendar text. Both
 * directions go through whole days since 1970-01-01, shifted by a constant, and a pair of integer
 * calendar functions that undo each other. Formatting writes into the caller's buffer and returns
 * a view of it, so the view holds only as long as that buffer lives unchanged.
 */
#include "cli/date_text.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace vestrel::cli {

namespace {

constexpr int64_t kDays1899To1970 = 25569;

// Civil dates to and from days since 1970-01-01, proleptic Gregorian.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // The year is taken to start in March, which puts the leap day at its end; January and February
  // belong to the year before. 1970-01-01 becomes year 1969 with doy 306, doe 135080 and era 4,
  // and 584388 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  // Division rounds toward zero, so negative days are shifted first to land in the era below.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

// The number in decimal at p, zeros in front up to the width: the end of what was written.
char* put_digits(char* p, uint64_t n, int width) {
  // Twenty digits hold the largest uint64_t. They are collected last digit first and then copied
  // in reverse.
  char digits[20];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  for (; width > len; --width) *p++ = '0';
  while (len > 0) *p++ = digits[--len];
  return p;
}

// A number below 100 as two digits.
char* put_two(char* p, unsigned n) {
  p[0] = static_cast<char>('0' + n / 10);
  p[1] = static_cast<char>('0' + n % 10);
  return p + 2;
}

}  // namespace

std::string_view format_date_time(DateTime value, DateText& text) {
  // The limit of 1e7 days keeps the seconds below at most 8.64e11, well within int64_t.
  if (value == 0.0 || !std::isfinite(value) || std::fabs(value) > 1e7) return {};
  // Rounding comes before the split into days and seconds, so 23:59:59.7 carries into the next day
  // instead of showing 24:00:00.
  auto total = static_cast<int64_t>(std::llround(value * 86400.0));
  int64_t days = total / 86400, secs = total % 86400;
  // The remainder of a negative total is negative. -0.25 is -21600 seconds: day 0 becomes day -1
  // with 64800 seconds, so 1899-12-29 18:00:00.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  int64_t y;
  unsigned m, d;
  civil_from_days(days - kDays1899To1970, y, m, d);
  // Written by hand: a scan formats three dates per row.
  char* p = text.data();
  if (y < 0) *p++ = '-';
  // The sign takes one of the four places, so year -5 is written -005.
  p = put_digits(p, static_cast<uint64_t>(y < 0 ? -y : y), y < 0 ? 3 : 4);
  *p++ = '-';
  p = put_two(p, m);
  *p++ = '-';
  p = put_two(p, d);
  *p++ = ' ';
  p = put_two(p, static_cast<unsigned>(secs / 3600));
  *p++ = ':';
  p = put_two(p, static_cast<unsigned>(secs / 60 % 60));
  *p++ = ':';
  p = put_two(p, static_cast<unsigned>(secs % 60));
  return {text.data(), static_cast<size_t>(p - text.data())};
}

std::optional<DateTime> parse_day(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  unsigned y = std::stoul(text.substr(0, 4)), m = std::stoul(text.substr(5, 2)), d = std::stoul(text.substr(8, 2));
  if (m < 1 || m > 12 || d < 1) return std::nullopt;
  // A day that does not exist (2023-02-29) would land in the next month.
  int64_t days = days_from_civil(y, m, d);
  int64_t cy;
  unsigned cm, cd;
  civil_from_days(days, cy, cm, cd);
  // Converting back shows whether the day was real: 2023-02-29 returns as month 3, day 1, and is
  // refused.
  if (cm != m || cd != d) return std::nullopt;
  return static_cast<DateTime>(days + kDays1899To1970);
}

}  // namespace vestrel::cli
