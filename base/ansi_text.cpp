/*
 * Turns UTF-16 names into UTF-8 and cuts or upper-cases the result. Both converters share one
 * template and differ only in how they fetch a unit, so arrays and raw bytes give the same text.
 * Both cuts likewise share one rule for where a character ends.
 */
#include "base/ansi_text.h"

#include <utility>

namespace vestrel {

namespace {

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Units come from a char16_t array or from little-endian bytes; both convert alike.
template <typename Unit>
std::string units_to_utf8(size_t count, Unit unit) {
  // Names are mostly ASCII: one byte a unit, written in place up to the first other unit.
  std::string out(count, '\0');
  size_t i = 0;
  for (; i < count && unit(i) < 0x80; ++i) out[i] = static_cast<char>(unit(i));
  if (i == count) return out;
  // Drops the unused zero bytes after the ASCII prefix, as the loop below appends from unit i on.
  out.resize(i);
  for (; i < count; ++i) {
    uint32_t u = unit(i);
    if (u < 0x80) {
      out += static_cast<char>(u);
      continue;
    }
    // A high surrogate in the last place sees 0 here, which is no low surrogate, so it counts as
    // unpaired.
    const uint32_t next = i + 1 < count ? unit(i + 1) : 0;
    if (u >= 0xD800 && u <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step of i skips the low
      // half.
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
      ++i;
    } else if ((u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFF) {
      out += '?';
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace

std::string to_ansi(const char16_t* units, size_t count) {
  return units_to_utf8(count, [units](size_t i) -> uint32_t { return units[i]; });
}

std::string to_ansi_le(const uint8_t* bytes, size_t count) {
  return units_to_utf8(count, [bytes](size_t i) -> uint32_t { return bytes[2 * i] | (bytes[2 * i + 1] << 8); });
}

namespace {

size_t cut_end(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  // text[end] is the first byte dropped; while it is a continuation byte, the cut would split a
  // character. "aé" (61 C3 A9) cut to 2 bytes steps back from A9 to C3 and leaves "a".
  size_t end = max_bytes;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace

std::string cut_text(std::string_view text, size_t max_bytes) { return std::string(text.substr(0, cut_end(text, max_bytes))); }

std::string cut_text(std::string&& text, size_t max_bytes) {
  text.resize(cut_end(text, max_bytes));
  return std::move(text);
}

std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace vestrel
