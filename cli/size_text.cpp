/*
 * Formats a byte count in the largest binary unit that fits, up to PiB.
 */
#include "cli/size_text.h"

#include <cstdio>

namespace vestrel::cli {

std::string size_text(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  // 1572864 bytes start as 1536 KiB, and one turn gives 1.50 MiB.
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %s", value, units[unit]);
  return text;
}

}  // namespace vestrel::cli
