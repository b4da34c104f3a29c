#pragma once
// Names as records keep them: UTF-8, cut to a byte limit on a character boundary.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vestrel {

// One name: 255 UTF-16 units, the most FAT, exFAT and NTFS hold, take at most 765 bytes of UTF-8. Paths
// are kept whole.
constexpr size_t kMaxName = 765;
constexpr size_t kMaxFileSystem = 5;   // file-system names

// UTF-16 code units to UTF-8; what has no character (U+FFFF, unpaired surrogates) becomes "?".
std::string to_ansi(const char16_t* units, size_t count);
// Reads count little-endian UTF-16 units from raw bytes and converts them as to_ansi does.
std::string to_ansi_le(const uint8_t* bytes, size_t count);

// The longest prefix of text of at most max_bytes that does not split a UTF-8 character.
std::string cut_text(std::string_view text, size_t max_bytes = kMaxName);
// The same, keeping the text's own storage.
std::string cut_text(std::string&& text, size_t max_bytes = kMaxName);

// a-z upper-cased, every other byte kept: how names, paths and extensions are compared ignoring case.
std::string upper_ascii(std::string text);

}  // namespace vestrel
