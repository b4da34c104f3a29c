// What the preview makes of a file's name and first bytes: image, text or hex dump.
#include <gtest/gtest.h>

#include "actions/preview.h"

namespace vestrel {
namespace {

// Taking a string_view keeps the length, so bytes after a NUL are carried over too.
std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// Only the part after the last dot counts, in either case: "a.b.Png" is a PNG, while "jpg" has no
// dot and promises nothing.
TEST(Preview, NamesPromiseImagesAndText) {
  struct Case {
    const char* name;
    PreviewKind kind;
    const char* format;
  } cases[] = {{"photo.jpg", PreviewKind::Image, "JPEG"}, {"PHOTO.JPEG", PreviewKind::Image, "JPEG"},
               {"a.b.Png", PreviewKind::Image, "PNG"},    {"x.webp", PreviewKind::Image, "WebP"},
               {"notes.TXT", PreviewKind::Text, ""},      {"page.html", PreviewKind::Text, ""},
               {"photo.jpe", PreviewKind::Other, ""},     {"README", PreviewKind::Other, ""},
               {"archive.zip", PreviewKind::Other, ""},   {"jpg", PreviewKind::Other, ""}};
  for (const Case& c : cases) {
    const ExpectedContent e = expected_content(c.name);
    EXPECT_EQ(e.Kind, c.kind) << c.name;
    EXPECT_EQ(e.Format, c.format) << c.name;
  }
}

TEST(Preview, TextByContentInUtf8OrLatin1) {
  struct Case {
    // A std::string, since a plain char pointer would end the "nul\0inside" row at its NUL instead
    // of its 10 bytes.
    std::string bytes;
    bool text;
    std::string shown;  // as UTF-8
  } cases[] = {
      {"plain words\r\n\ttabbed\n", true, "plain words\r\n\ttabbed\n"},
      {"caf\xc3\xa9 \xe5\x90\x8d", true, "caf\xc3\xa9 \xe5\x90\x8d"},
      {"caf\xe9 cr\xe8me", true, "caf\xc3\xa9 cr\xc3\xa8me"},        // Latin-1
      {"ends inside \xe5\x90", true, "ends inside "},                 // a sequence cut by the cap
      {std::string("nul\0inside", 10), false, std::string("nul\0inside", 10)},
      {"\x01\x02\x03\x04 binary \x05\x06", false, "\x01\x02\x03\x04 binary \x05\x06"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(looks_like_text(bytes_of(c.bytes)), c.text) << c.bytes;
    // Checked for the non-text rows too: their bytes come through unchanged. In the Latin-1 row,
    // e9 before a space is not valid UTF-8, so it is read as one character and becomes c3 a9.
    EXPECT_EQ(preview_text(bytes_of(c.bytes)), c.shown) << c.bytes;
  }
  // Only the first bytes are shown.
  EXPECT_EQ(preview_text(std::vector<uint8_t>(kPreviewTextBytes * 2, 'a')).size(), kPreviewTextBytes);
}

TEST(Preview, HexDumpShowsOffsetsBytesAndAscii) {
  // 20 bytes make one full line of 16 and a short one of 4, whose hex column is padded so that the
  // ASCII column stays aligned.
  std::vector<uint8_t> data(20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(0x41 + i);
  data[1] = 0x00;
  EXPECT_EQ(hex_dump(data),
            "00000000  41 00 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  |A.CDEFGHIJKLMNOP|\n"
            "00000010  51 52 53 54                                       |QRST|\n");
  // A full line is 79 characters: 8 offset, 2 spaces, 48 for the bytes and their gaps, 2 spaces,
  // 18 for the ASCII between bars, and the newline. The 100 bytes past the limit must add nothing.
  EXPECT_EQ(hex_dump(std::vector<uint8_t>(kPreviewDumpBytes + 100)).size(), kPreviewDumpBytes / 16 * 79);  // 256 full lines
}

}  // namespace
}  // namespace vestrel
