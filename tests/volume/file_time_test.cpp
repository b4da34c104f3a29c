#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/test_support.h"
#include "volume/output_file.h"

namespace vestrel {
namespace {

// POSIX zone rules and timegm: not on Windows.
#ifndef _WIN32
int64_t clock_seconds(int year, int month, int day, int hour, int minute) {
  tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = hour, t.tm_min = minute;
  return static_cast<int64_t>(timegm(&t));
}

// A local clock reading becomes the instant at which the zone's clocks showed it, as mktime gives it.
TEST(SetFileTime, ALocalClockReadingIsTheInstantTheZoneShowedIt) {
  const char* old = std::getenv("TZ");
  const std::string kept = old ? old : "";
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  const std::string file = test::temp_dir() + "/f";
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.create(file, error)) << error;
  const struct {
    const char* what;
    int64_t clock;
  } cases[] = {
      {"winter", clock_seconds(2024, 1, 15, 12, 30)},
      {"summer", clock_seconds(2024, 7, 1, 8, 0)},
      {"the last hour before clocks go forward", clock_seconds(2024, 3, 31, 1, 59)},
      {"the hour skipped when clocks go forward", clock_seconds(2024, 3, 31, 2, 30)},
      {"the first hour after clocks go back", clock_seconds(2024, 10, 27, 3, 0)},
      {"before 1970", clock_seconds(1965, 6, 1, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    time_t when = static_cast<time_t>(c.clock);
    tm fields{};
    ::gmtime_r(&when, &fields);
    fields.tm_isdst = -1;
    const time_t expected = std::mktime(&fields);
    ASSERT_TRUE(out.set_time(c.clock, true));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, expected);
    EXPECT_EQ(st.st_atime, expected);
  }
  // In the hour shown twice when clocks go back, either instant shows the reading.
  ASSERT_TRUE(out.set_time(clock_seconds(2024, 10, 27, 2, 30), true));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  tm shown{};
  ::localtime_r(&st.st_mtime, &shown);
  EXPECT_EQ(shown.tm_hour * 60 + shown.tm_min, 2 * 60 + 30);
  ASSERT_TRUE(out.set_time(clock_seconds(2024, 1, 15, 12, 30), false));
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, clock_seconds(2024, 1, 15, 12, 30));
  // Closing the file keeps the time set through it.
  ASSERT_TRUE(out.close(error)) << error;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, clock_seconds(2024, 1, 15, 12, 30));

  if (old) ::setenv("TZ", kept.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}
#endif

}  // namespace
}  // namespace vestrel
