#pragma once
// The first bytes of a file, read without moving its access time where the system allows it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vestrel {

// Up to count bytes from the start of the file at path; fewer when it is shorter or cannot be read.
std::vector<uint8_t> read_file_head(const std::string& path, size_t count);

}  // namespace vestrel
