/*
 * Defines the options that several commands share and turns their text into values. The add
 * functions bind each option to a variable of the caller, which must still exist when the command
 * line is parsed. The validators run during parsing: an empty string accepts the text, any other
 * string is the error message shown. A bad value is therefore refused before a command starts its
 * work.
 */
#include "cli/common_options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <utility>

namespace vestrel::cli {

namespace {

bool all_digits(const std::string& text) {
  // Up to 18 digits stay below the int64_t limit of about 9.22e18, so std::stoll cannot overflow
  // on a text accepted here. Signs, spaces and the empty text are refused.
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "c", "C" or "c:".
bool drive_letter(const std::string& text) {
  // The size is tested first, so text[0] and text[1] exist when they are read.
  return (text.size() == 1 || (text.size() == 2 && text[1] == ':')) &&
         std::isalpha(static_cast<unsigned char>(text[0]));
}

}  // namespace

std::vector<char> CommonOptions::drive_letters() const {
  std::vector<char> letters;
  // Taking d[0] needs a text that is not empty, which the check on --drive ensures; "C:" gives
  // 'c'.
  for (const std::string& d : Drives) letters.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(d[0]))));
  return letters;
}

void add_sources_option(CLI::App& command, CommonOptions& o, bool required) {
  CLI::Option* opt = command.add_option("SOURCE", o.Sources, "Volume or disk image files (raw, split raw .001, E01, VHD, VHDX, VMDK, qcow2) or block devices (drives c:, d:, ...)");
  if (required) opt->required();
}

void add_drive_option(CLI::App& command, CommonOptions& o) {
  // Drives is a vector, and such an option would take all the words that follow it. With
  // allow_extra_args(false) each --drive takes one, so in "--drive d disk.img" the image remains a
  // SOURCE.
  command
      .add_option("-d,--drive", o.Drives,
                  "Only drive L of those the SOURCEs give, as drives lists them (repeatable), e.g. --drive d")
      ->type_name("L")
      ->allow_extra_args(false)
      ->check(CLI::Validator(
          [](std::string& v) { return drive_letter(v) ? std::string() : "'" + v + "' is not a drive letter like d"; },
          "", ""));
}

void add_quiet_option(CLI::App& command, CommonOptions& o) {
  command.add_flag("-q,--quiet", o.Quiet, "No progress bar and no log lines except errors");
}

void add_deep_option(CLI::App& command, CommonOptions& o) {
  command.add_flag("--deep", o.Deep,
                   "Also search the free space for what no walk reaches: deleted folders' other clusters, the "
                   "folders of a quick-formatted FAT or exFAT volume, the file records of a quick-formatted NTFS "
                   "volume; takes as long as reading the free space");
}

void add_carve_option(CLI::App& command, CommonOptions& o) {
  command.add_flag("--carve", o.Carve,
                   "Also search for files by their content (photos, videos, documents, archives) where no file "
                   "system entry is left: the free space of each volume, or the whole of a drive whose file "
                   "system is gone; they are listed under \"Carved files\\<type>\\\"; takes as long as reading "
                   "that space");
}

void add_out_option(CLI::App& command, CommonOptions& o) {
  command.add_option("-o,--out", o.OutDir, "Folder to write to (it must exist)")
      ->required()
      ->type_name("DIR")
      ->check(CLI::Validator(
          [](std::string& v) {
            std::error_code ec;
            return std::filesystem::is_directory(v, ec) ? std::string() : "'" + v + "' is not an existing folder";
          },
          "", ""));
}

void add_format_option(CLI::App& command, OutputFormat& format, bool dfxml) {
  std::map<std::string, int> choices = {{"table", static_cast<int>(OutputFormat::Table)},
                                                      {"csv", static_cast<int>(OutputFormat::Csv)},
                                                      {"json", static_cast<int>(OutputFormat::Json)}};
  // Only a command that can write DFXML offers the word, so elsewhere it is refused like any
  // unknown format.
  if (dfxml) choices.emplace("dfxml", static_cast<int>(OutputFormat::Dfxml));
  add_choice_option(command, "-f,--format", format, choices,
                    dfxml ? "table (aligned, the default), csv (RFC 4180), json, or dfxml (Digital Forensics XML with "
                            "each file's byte runs)"
                          : "table (aligned, the default), csv (RFC 4180) or json")
      ->type_name("FORMAT");
}

// Splits the text at the first character that is neither a digit nor a point and looks up the
// rest, in upper case, as the unit. "1.5K" becomes 1.5 and K, so 1536; "10kb" becomes 10 and KB,
// so 10000.
std::optional<int64_t> parse_byte_count(const std::string& text) {
  size_t end = 0;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
  const std::string number = text.substr(0, end);
  std::string unit = text.substr(end);
  for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Without a unit the number must be whole, so "1.5" is refused. It is converted as an integer,
  // since a double cannot hold every 18-digit number exactly.
  if (unit.empty()) return all_digits(number) ? std::optional<int64_t>(std::stoll(number)) : std::nullopt;
  // K, M, G and KiB, MiB, GiB count in 1024s, KB, MB, GB in 1000s, as the GNU tools take them.
  static const std::pair<const char*, double> kUnits[] = {
      {"K", 1024.0},   {"KIB", 1024.0},   {"KB", 1e3}, {"M", 1048576.0}, {"MIB", 1048576.0},
      {"MB", 1e6},     {"G", 1073741824.0}, {"GIB", 1073741824.0}, {"GB", 1e9}, {"B", 1.0}};
  const auto found = std::find_if(std::begin(kUnits), std::end(kUnits), [&](const auto& u) { return unit == u.first; });
  const size_t dot = number.find('.');
  const std::string whole = number.substr(0, dot), part = dot == std::string::npos ? "" : number.substr(dot + 1);
  // Digits are needed on both sides of a point: ".5M" and "5.M" are refused, and so is "1.2.3M",
  // whose second part "2.3" still holds a point. A space before the unit makes it unknown. This
  // test must come before std::stod, which throws on a text without a number.
  if (found == std::end(kUnits) || !all_digits(whole) || (dot != std::string::npos && !all_digits(part)))
    return std::nullopt;
  const double bytes = std::stod(number) * found->second;
  // The bound lies just under the int64_t maximum of about 9.223e18; converting a double beyond
  // that maximum is undefined behaviour.
  if (!(bytes < 9.2e18)) return std::nullopt;
  // A fraction of a byte is cut off: "1.0001K" is 1024.1024 and gives 1024.
  return static_cast<int64_t>(bytes);
}

CLI::Validator byte_count_check() {
  return CLI::Validator(
      [](std::string& v) {
        const std::optional<int64_t> bytes = parse_byte_count(v);
        if (!bytes) return "'" + v + "' is not a number of bytes (0 or more, with K, M, G or KiB, MiB, GiB after it)";
        // The text is replaced by the plain count, so that the option's number conversion never
        // sees a unit: "2K" is handed on as "2048".
        v = std::to_string(*bytes);
        return std::string();
      },
      "", "");
}

CLI::Validator status_number_check() {
  return CLI::Validator(
      [](std::string& v) {
        // The length test keeps std::stoi within range. Leading zeros pass, so "007" is 7, while
        // "-1" fails for its sign.
        const bool ok = all_digits(v) && v.size() <= 3 && std::stoi(v) <= 100;
        return ok ? std::string() : "'" + v + "' is not a status number from 0 to 100";
      },
      "", "");
}

}  // namespace vestrel::cli
