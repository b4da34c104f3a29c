/*
 * Decides how a file's first bytes can be shown, without decoding any image. expected_content
 * judges by the name alone; starts_like_image and looks_like_text then test the bytes themselves.
 * preview_text and hex_dump build the two printable forms. The text functions share utf8_prefix,
 * whose npos result means that the bytes are taken as Latin-1 instead.
 */
#include "actions/preview.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "actions/recycle_bin.h"
#include "base/ansi_text.h"

namespace vestrel {

namespace {

constexpr std::array<std::pair<const char*, const char*>, 8> kImageExtensions{{{".JPG", "JPEG"},
                                                                               {".JPEG", "JPEG"},
                                                                               {".PNG", "PNG"},
                                                                               {".GIF", "GIF"},
                                                                               {".BMP", "BMP"},
                                                                               {".TIF", "TIFF"},
                                                                               {".TIFF", "TIFF"},
                                                                               {".WEBP", "WebP"}}};

// Text Documents, HTML Documents, XML Documents and Rich Text Document of the type table, and a
// few more that are text too.
constexpr std::array<const char*, 17> kTextExtensions{".TXT", ".HTM", ".HTML", ".SHTML", ".PHTML", ".PHP",
                                                      ".XML", ".XSL",  ".SVG",  ".RTF",   ".CSV",  ".LOG",
                                                      ".INI", ".JSON", ".MD",   ".C",     ".H"};

// Length of the UTF-8 sequence at bytes[i], 0 when it is not one; cut is set when the bytes end
// inside it.
size_t utf8_sequence(const uint8_t* p, size_t left, bool& cut) {
  cut = false;
  const uint8_t b = p[0];
  // The lead byte's high bits give the length; a continuation byte (0x80 to 0xBF) or 0xF8 and
  // above gives 0.
  const size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  // 0xC0 and 0xC1 could only start overlong forms, and 0xF4 followed by more than 0x8F would pass
  // U+10FFFF, the last code point.
  if (n == 0 || (n == 2 && b < 0xC2) || (b == 0xF4 && left > 1 && p[1] > 0x8F) || b > 0xF4) return 0;
  for (size_t k = 1; k < n; ++k) {
    // Bounds come before the byte test, so E2 82 at the very end is cut (k is 2), while E2 41 is
    // invalid.
    if (k >= left) {
      cut = true;
      return k;
    }
    if ((p[k] & 0xC0) != 0x80) return 0;
  }
  // The loop has shown that p[1] exists. E0 9F BF, for example, would spell U+07FF, which fits in
  // two bytes.
  if ((n == 3 && b == 0xE0 && p[1] < 0xA0) || (n == 4 && b == 0xF0 && p[1] < 0x90)) return 0;  // overlong
  return n;
}

// The length of the valid UTF-8 prefix of data, a sequence cut by the end excluded; npos when
// something before the end is not UTF-8.
size_t utf8_prefix(const uint8_t* data, size_t count) {
  size_t i = 0;
  while (i < count) {
    bool cut = false;
    const size_t n = utf8_sequence(data + i, count - i, cut);
    if (cut) return i;
    if (n == 0) return std::string::npos;
    i += n;
  }
  return i;
}

// Bytes 0x80 to 0x9F are controls in Latin-1 but ordinary continuation bytes in UTF-8, so they
// count only when latin1 is set.
bool is_control(uint8_t b, bool latin1) {
  if (b == '\t' || b == '\n' || b == '\r' || b == '\f' || b == 0x1B) return false;
  return b < 0x20 || b == 0x7F || (latin1 && b >= 0x80 && b < 0xA0);
}

}  // namespace

ExpectedContent expected_content(const FileInfo& record) {
  return is_recycle_info(record) ? ExpectedContent{} : expected_content(record.Name);
}

ExpectedContent expected_content(const std::string& name) {
  // The last dot decides, and the extension keeps it as the tables do: "notes.txt.jpg" gives
  // ".JPG", an image.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  const std::string ext = upper_ascii(name.substr(dot));
  for (const auto& [e, format] : kImageExtensions)
    if (ext == e) return {PreviewKind::Image, format};
  for (const char* e : kTextExtensions)
    if (ext == e) return {PreviewKind::Text, {}};
  return {};
}

bool starts_like_image(const std::string& format, const std::vector<uint8_t>& bytes) {
  // The size test keeps the comparison inside bytes. The cast matters where char is signed: '\xFF'
  // would be -1 and never equal 255.
  const auto starts = [&](std::string_view magic, size_t at = 0) {
    return bytes.size() >= at + magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin() + std::ptrdiff_t(at),
                                                           [](char m, uint8_t b) { return uint8_t(m) == b; });
  };
  if (format == "JPEG") return starts("\xFF\xD8\xFF");
  if (format == "PNG") return starts("\x89PNG\r\n\x1A\n");
  if (format == "GIF") return starts("GIF87a") || starts("GIF89a");
  if (format == "BMP") return starts("BM");
  // The explicit lengths keep the NULs in the signatures; without them "MM\0*" would end after
  // "MM" and match far too much.
  if (format == "TIFF") return starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4));
  if (format == "WebP") return starts("RIFF") && starts("WEBP", 8);
  // A format without a signature here is not held against the bytes.
  return true;
}

bool looks_like_text(const std::vector<uint8_t>& bytes) {
  const size_t n = std::min(bytes.size(), kPreviewDumpBytes);
  if (n == 0) return false;
  // A sequence cut by the end of the window still counts as UTF-8; an invalid one anywhere makes
  // the whole window Latin-1.
  const bool latin1 = utf8_prefix(bytes.data(), n) == std::string::npos;
  size_t controls = 0;
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] == 0) return false;
    if (is_control(bytes[i], latin1)) ++controls;
  }
  // One control character in 64 bytes is tolerated: 4096 bytes may hold 64 of them, fewer than 64
  // bytes none.
  return controls * 64 <= n;
}

std::string preview_text(const std::vector<uint8_t>& bytes) {
  const size_t n = std::min(bytes.size(), kPreviewTextBytes);
  const size_t valid = utf8_prefix(bytes.data(), n);
  if (valid != std::string::npos) return std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(valid));
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = bytes[i];
    if (b < 0x80) {
      out += char(b);
    } else {
      // A Latin-1 byte equals its code point, so it needs two UTF-8 bytes at most: 0xE9 becomes C3
      // A9.
      out += char(0xC0 | (b >> 6));
      out += char(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::string hex_dump(const std::vector<uint8_t>& bytes) {
  const size_t n = std::min(bytes.size(), kPreviewDumpBytes);
  std::string out;
  char cell[16];
  for (size_t line = 0; line < n; line += 16) {
    std::snprintf(cell, sizeof cell, "%08zx ", line);
    out += cell;
    std::string ascii;
    for (size_t i = line; i < line + 16; ++i) {
      // Adds a gap before the first and the ninth byte of a line, as line is a multiple of 16.
      if (i % 8 == 0) out += ' ';
      if (i < n) {
        std::snprintf(cell, sizeof cell, "%02x ", bytes[i]);
        out += cell;
        ascii += bytes[i] >= 0x20 && bytes[i] < 0x7F ? char(bytes[i]) : '.';
      } else {
        // Blank cells as wide as a hex pair keep the ASCII column aligned: with 20 bytes, the
        // second line has 4 pairs and 12 blanks.
        out += "   ";
      }
    }
    out += " |" + ascii + "|\n";
  }
  return out;
}

}  // namespace vestrel
