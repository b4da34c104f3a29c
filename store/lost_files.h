#pragma once
// Where a deep scan puts what it found in free space but could not place in a folder.
namespace vestrel {

// The folder under the drive's root that holds them, one subfolder per cluster or record they came from.
inline constexpr const char* kLostFilesName = "Lost files";

}  // namespace vestrel
