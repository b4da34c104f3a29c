#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "fat/fat_names.h"
#include "tests/engine/engine_session.h"

namespace vestrel {
namespace {

uint16_t date(int y, int m, int d) { return uint16_t(((y - 1980) << 9) | (m << 5) | d); }
uint16_t time(int h, int m, int s) { return uint16_t((h << 11) | (m << 5) | (s / 2)); }

TEST(FatNames, DecodesDatesAndRefusesImpossibleOnes) {
  struct Case {
    uint16_t date, time;
    double expected;
  } cases[] = {
      {date(1990, 3, 15), time(12, 30, 10), 32947 + (12 * 3600 + 30 * 60 + 10) / 86400.0},
      {date(2000, 2, 29), 0, 36585},
      {0, time(12, 0, 0), 0},
      {date(1990, 2, 30), 0, 0},
      {date(2001, 2, 29), 0, 0},
      {uint16_t((10 << 9) | (13 << 5) | 1), 0, 0},  // month 13
      {uint16_t((10 << 9) | (1 << 5)), 0, 0},        // day 0
      {date(2051, 1, 1), 0, 0},
      {date(1990, 3, 15), time(24, 0, 0), 32947},     // a bad time keeps the date
      {date(1990, 3, 15), uint16_t(time(1, 0, 0) | 30), 32947},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(DecodeFatDateTime(c.date, c.time), c.expected) << c.date;
}

TEST(FatNames, NameAndAttributeChecks) {
  for (const char* bad : {"", "a?b", "a*b", "a:b", "a/b", "a\\b", "a\"b", "a<b", "a>b", "a|b", "\x14x", "x\x14"})
    EXPECT_FALSE(IsValidEntryName(bad)) << bad;
  for (const char* good : {"A", "_OTES.TXT", "level three \xE2\x80\x93 deep.txt", "a\x14z"})
    EXPECT_TRUE(IsValidEntryName(good)) << good;

  for (uint8_t a : {0x00, 0x01, 0x10, 0x20, 0x0F, 0x27}) EXPECT_TRUE(AcceptAttributes(a)) << int(a);
  for (uint8_t a : {0x08, 0x18, 0x40, 0x80, 0x4F, 0x28}) EXPECT_FALSE(AcceptAttributes(a)) << int(a);
}

TEST(FatNames, ShortNamesAreTrimmedAndDecoded) {
  const uint8_t entry[32] = {0xE5, 'B', 'C', ' ', ' ', ' ', ' ', ' ', 'T', 'X', 'T'};
  EXPECT_EQ(ShortEntryName(entry), "\xE5" "BC.TXT");
  const uint8_t no_ext[32] = {' ', 'R', 'E', 'A', 'D', 0, 'X', 'X', ' ', ' ', ' '};
  EXPECT_EQ(ShortEntryName(no_ext), "READ");
  EXPECT_EQ(OemToUtf8("CAF\x90.TXT"), "CAF\xC3\x89.TXT");  // 0x90 is E acute in code page 437
}

// mtools, as Windows, keeps "lied.mp3" as the short entry LIED MP3 with the lower-case flags of byte 12:
// the scan shows the names as The Sleuth Kit lists them, the deleted first character as before.
TEST(FatNames, LowerCaseFlagsOfShortNamesAsFlsListsThem) {
  const std::string image = test::fixture_copy("fat12-case");
  test::Session s({image});
  s.scan();
  std::set<std::string> found;
  for (const FileInfo& f : s.state.Files) found.insert(f.Name);
  std::set<std::string> listed;
  std::ifstream fls(test::fixture_path("fat12-case.fls.txt"));
  for (std::string line; std::getline(fls, line);) listed.insert(line.substr(line.find('\t') + 1));
  EXPECT_EQ(found, listed);
  EXPECT_EQ(found, (std::set<std::string>{"_ied.mp3", "_eadme.TXT", "_OTES.txt", "Mixed.Mp3"}));
}

}  // namespace
}  // namespace vestrel
