#pragma once
// The engine's date-times (days since 1899-12-30) as the command line reads and writes them.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "store/found_files.h"

namespace vestrel::cli {

// Room for the text of any date the store can hold.
using DateText = std::array<char, 32>;
// "YYYY-MM-DD HH:MM:SS" to the nearest second, or nothing for 0.0 (no date), written into text.
std::string_view format_date_time(DateTime value, DateText& text);

// 00:00 of a "YYYY-MM-DD" day that exists in the calendar; none for any other text.
std::optional<DateTime> parse_day(const std::string& text);

}  // namespace vestrel::cli
