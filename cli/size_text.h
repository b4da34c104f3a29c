#pragma once
// Byte counts for people, in binary units labelled as such.
#include <cstdint>
#include <string>

namespace vestrel::cli {

// "512 B", "1.50 KiB", "7.98 MiB", "1.02 GiB", "2.00 TiB".
std::string size_text(int64_t bytes);

}  // namespace vestrel::cli
