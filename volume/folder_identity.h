#pragma once
// What tells one folder from another whatever its name: the same identity is the same folder.
#include <cstdint>
#include <string>

namespace vestrel {

struct FolderIdentity {
  uint64_t Device = 0;
  uint64_t File = 0;
  bool operator==(const FolderIdentity&) const = default;
};

// False when path is not a folder (or cannot be looked at).
bool folder_identity(const std::string& path, FolderIdentity& identity);

}  // namespace vestrel
