#pragma once
// u_versioninfo: reads the program's own version resource (standard VS_VERSIONINFO layout).
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace vestrel {

struct TVersionStringValue {
  std::string Value;
  int Language = 0;
  int CodePage = 0;
};

class TVersionInfo {
 public:
  // Takes the resource's bytes; an empty resource fails with "Unable to load version info resource".
  explicit TVersionInfo(std::span<const uint8_t> resource);

  // Walks the resource once; later calls return the first result.
  bool Parse();
  // The string value of key (case-insensitive); fails with "Key not found".
  std::string GetValue(const std::string& key);

  const std::vector<uint32_t>& Translations() const { return translations_; }

 private:
  struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  bool walk();

  std::vector<uint8_t> data_;
  std::map<std::string, TVersionStringValue, CaseInsensitiveLess> strings_;
  std::vector<uint32_t> translations_;
  bool parsed_ = false;
  bool parse_ok_ = false;
};

// The version resource the program carries (linked in by the window's build).
std::span<const uint8_t> program_version_resource();

}  // namespace vestrel
