// Dates as the command line writes them, across the whole range it accepts.
#include <gtest/gtest.h>

#include "cli/date_text.h"

namespace vestrel::cli {
namespace {

// Days count from 1899-12-30 with the time as the fraction, also below zero: -0.25 is 18:00 on the
// day before. Zero and a value beyond the range give empty text.
TEST(DateText, FormatsTheNearestSecondFromYearMinus25000To29000) {
  const struct {
    DateTime value;
    const char* text;
  } cases[] = {
      {0.0, ""},
      {1.0, "1899-12-31 00:00:00"},
      {25569.5, "1970-01-01 12:00:00"},
      {45000.0 + 86399.4 / 86400, "2023-03-15 23:59:59"},
      {45000.0 + 86399.6 / 86400, "2023-03-16 00:00:00"},
      {-0.25, "1899-12-29 18:00:00"},
      {-693959.0, "0000-01-01 00:00:00"},
      {-694000.0, "-001-11-21 00:00:00"},
      {-9999999.0, "-25480-12-05 00:00:00"},
      {2958466.0, "10000-01-01 00:00:00"},
      {9999999.0, "29279-01-23 00:00:00"},
      {1e7 + 1, ""},
  };
  DateText text;
  // The one buffer serves every case, so characters left from the fill or a longer date would
  // show.
  text.fill('x');
  for (const auto& c : cases) EXPECT_EQ(format_date_time(c.value, text), c.text) << c.value;
}

}  // namespace
}  // namespace vestrel::cli
