/*
 * Parses a version resource into a map of strings and a list of translations. The data is a tree
 * of length-prefixed blocks: read_block decodes one and checks its bounds, and walk descends from
 * the root through tables to strings, holding each block within its parent's end. GetValue
 * triggers the parse itself, but Translations does not, so Parse has to run before it.
 */
#include "app/version_info.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "base/ansi_text.h"

namespace vestrel {

namespace {

constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
size_t align4(size_t n) { return (n + 3) & ~size_t{3}; }

// Does no bounds check; callers make sure that both bytes exist.
uint16_t u16(const std::vector<uint8_t>& d, size_t at) { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }
uint32_t u32(const std::vector<uint8_t>& d, size_t at) { return u16(d, at) | static_cast<uint32_t>(u16(d, at + 2)) << 16; }

// One block of the layout: length, value length, type, key, value, then its children.
struct Block {
  std::string Key;
  size_t Value = 0;      // offset of the value
  size_t ValueBytes = 0;
  // May lie past End when there are no children; the loops over children then do not run.
  size_t Children = 0;   // offset of the first child
  size_t End = 0;        // offset just past the block
};

std::optional<Block> read_block(const std::vector<uint8_t>& d, size_t at, size_t limit) {
  if (at + 6 > limit) return std::nullopt;
  const size_t length = u16(d, at);
  const size_t value_length = u16(d, at + 2);
  const uint16_t type = u16(d, at + 4);
  // Refusing lengths below the 6 header bytes also guarantees that the sibling loops move forward.
  if (length < 6 || at + length > limit) return std::nullopt;
  Block b;
  b.End = at + length;
  size_t k = at + 6;
  while (k + 2 <= b.End && u16(d, k) != 0) k += 2;
  if (k + 2 > b.End) return std::nullopt;
  b.Key = to_ansi_le(d.data() + at + 6, (k - at - 6) / 2);
  // Skips the two-byte terminator, then aligns. For a block at 0 with a key of 3 units, k is 12
  // and the value starts at 16.
  b.Value = align4(k + 2);
  b.ValueBytes = type == 1 ? value_length * 2 : value_length;  // text values count UTF-16 units
  if (b.ValueBytes > 0 && b.Value + b.ValueBytes > b.End) return std::nullopt;
  b.Children = align4(b.Value + b.ValueBytes);
  return b;
}

}  // namespace

// Folds only a to z. Comparing as unsigned puts bytes from 0x80 up after ASCII whatever the sign
// of char.
bool TVersionInfo::CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return static_cast<unsigned char>(up(x)) < static_cast<unsigned char>(up(y));
  });
}

TVersionInfo::TVersionInfo(std::span<const uint8_t> resource) : data_(resource.begin(), resource.end()) {
  if (data_.empty()) throw std::runtime_error("Unable to load version info resource");
}

bool TVersionInfo::Parse() {
  if (!parsed_) {
    // Set before the walk, so a failed parse is remembered and not tried again.
    parsed_ = true;
    parse_ok_ = walk();
  }
  return parse_ok_;
}

bool TVersionInfo::walk() {
  const auto root = read_block(data_, 0, data_.size());
  if (!root) return false;
  // A root without a value is accepted; the size test keeps u32 inside the value.
  if (root->ValueBytes > 0 && (root->ValueBytes < 4 || u32(data_, root->Value) != kFixedInfoSignature)) return false;
  for (size_t at = root->Children; at < root->End;) {
    const auto child = read_block(data_, at, root->End);
    if (!child) return false;
    if (child->Key == "StringFileInfo") {
      for (size_t t = child->Children; t < child->End;) {
        const auto table = read_block(data_, t, child->End);
        // The key is two groups of four hex digits: "040904B0" gives language 0x0409 (1033) and
        // code page 0x04B0 (1200).
        if (!table || table->Key.size() != 8) return false;
        const int language = static_cast<int>(std::strtol(table->Key.substr(0, 4).c_str(), nullptr, 16));
        const int code_page = static_cast<int>(std::strtol(table->Key.substr(4, 4).c_str(), nullptr, 16));
        // Starts afresh for each table, so the strings kept are those of the last one.
        strings_.clear();
        for (size_t s = table->Children; s < table->End;) {
          const auto str = read_block(data_, s, table->End);
          if (!str) return false;
          std::string value = to_ansi_le(data_.data() + str->Value, str->ValueBytes / 2);
          // The stored length may include the terminator, so the text is cut at its first NUL.
          value.erase(std::find(value.begin(), value.end(), '\0'), value.end());
          strings_[str->Key] = TVersionStringValue{value, language, code_page};
          s = align4(str->End);
        }
        t = align4(table->End);
      }
    } else if (child->Key == "VarFileInfo") {
      for (size_t v = child->Children; v < child->End;) {
        const auto var = read_block(data_, v, child->End);
        if (!var) return false;
        translations_.clear();
        for (size_t e = 0; e + 4 <= var->ValueBytes; e += 4) translations_.push_back(u32(data_, var->Value + e));
        v = align4(var->End);
      }
    } else {
      // An unknown child ends the walk without failing it; what was read before stays valid.
      break;
    }
    at = align4(child->End);
  }
  return true;
}

std::string TVersionInfo::GetValue(const std::string& key) {
  if (Parse()) {
    const auto it = strings_.find(key);
    if (it != strings_.end()) return it->second.Value;
  }
  // A failed parse and a missing key end in the same error.
  throw std::runtime_error("Key not found");
}

}  // namespace vestrel
