// Names from disk to UTF-8, and names cut to the store's limit.
#include <gtest/gtest.h>

#include <vector>

#include "base/ansi_text.h"

namespace vestrel {
namespace {

TEST(AnsiText, Utf16BecomesUtf8WithQuestionMarksForWhatIsNoCharacter) {
  const struct {
    std::u16string units;
    const char* utf8;
  } cases[] = {
      {u"a.txt", "a.txt"},
      {u"Gr\u00fc\u00dfe \u65e5", "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5"},
      {u"\U0001F600x", "\xF0\x9F\x98\x80x"},
      {std::u16string{u'a', 0xD83D}, "a?"},               // high surrogate at the end
      {std::u16string{0xDE00, u'b', 0xD83D, u'c'}, "?b?c"},  // unpaired either way
      {std::u16string{0xFFFF, 0x7F, 0x80, 0x7FF, 0x800}, "?\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_ansi(c.units.data(), c.units.size()), c.utf8);
    std::vector<uint8_t> le;
    for (char16_t u : c.units) le.insert(le.end(), {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)});
    EXPECT_EQ(to_ansi_le(le.data(), c.units.size()), c.utf8);
  }
}

TEST(AnsiText, CutKeepsWholeCharactersFromEitherKindOfText) {
  const std::string text = "ab\xE6\x97\xA5" "c";  // a three-byte character at bytes 2..4
  for (size_t max : {0, 2, 3, 4, 5, 6, 9}) {
    const size_t expected = max >= 6 ? 6 : max >= 5 ? 5 : max >= 2 ? 2 : max;
    EXPECT_EQ(cut_text(std::string_view(text), max), text.substr(0, expected)) << max;
    EXPECT_EQ(cut_text(std::string(text), max), text.substr(0, expected)) << max;
  }
}

}  // namespace
}  // namespace vestrel
