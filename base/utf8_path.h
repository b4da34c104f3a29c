#pragma once
// Paths to and from the engine's UTF-8 text. A path built from a plain std::string is read in the
// system's narrow encoding, which on Windows is not UTF-8: every non-ASCII name would be garbled.
#include <filesystem>
#include <string>

namespace vestrel {

inline std::filesystem::path utf8_path(const std::string& text) { return std::u8string(text.begin(), text.end()); }

inline std::string utf8_string(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vestrel
