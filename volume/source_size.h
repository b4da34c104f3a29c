#pragma once
// The size of an image file or block device as the system tells it, without opening it.
#include <cstdint>
#include <string>

namespace vestrel {

// Bytes of the file or block device at path; 0 when the system does not tell.
int64_t size_without_opening(const std::string& path);

}  // namespace vestrel
