#pragma once
// The engine's date-times (days since 1899-12-30) as the command line reads and writes them.
#include <optional>
#include <string>

#include "store/found_files.h"

namespace vestrel::cli {

// "YYYY-MM-DD HH:MM:SS" to the nearest second, or nothing for 0.0 (no date), in place of out's text.
void format_date_time(DateTime value, std::string& out);

// 00:00 of a "YYYY-MM-DD" day that exists in the calendar; none for any other text.
std::optional<DateTime> parse_day(const std::string& text);

}  // namespace vestrel::cli
