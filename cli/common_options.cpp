#include "cli/common_options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vestrel::cli {

namespace {

bool all_digits(const std::string& text) {
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "c", "C" or "c:".
bool drive_letter(const std::string& text) {
  return (text.size() == 1 || (text.size() == 2 && text[1] == ':')) &&
         std::isalpha(static_cast<unsigned char>(text[0]));
}

}  // namespace

std::vector<char> CommonOptions::drive_letters() const {
  std::vector<char> letters;
  for (const std::string& d : Drives) letters.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(d[0]))));
  return letters;
}

void add_sources_option(CLI::App& command, CommonOptions& o, bool required) {
  CLI::Option* opt = command.add_option("SOURCE", o.Sources, "Volume or disk image files (raw, split raw .001, E01, VHD, VHDX, VMDK, qcow2) or block devices (drives c:, d:, ...)");
  if (required) opt->required();
}

void add_drive_option(CLI::App& command, CommonOptions& o) {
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
                   "Also search the free space for folders no walk reaches (deleted folders' other clusters, "
                   "the folders of a quick-formatted FAT volume); takes as long as reading the free space");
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

void add_format_option(CLI::App& command, OutputFormat& format) {
  add_choice_option(command, "-f,--format", format,
                    {{"table", static_cast<int>(OutputFormat::Table)},
                     {"csv", static_cast<int>(OutputFormat::Csv)},
                     {"json", static_cast<int>(OutputFormat::Json)}},
                    "table (aligned, the default), csv (RFC 4180) or json")
      ->type_name("FORMAT");
}

CLI::Validator byte_count_check() {
  return CLI::Validator(
      [](std::string& v) { return all_digits(v) ? std::string() : "'" + v + "' is not a number of bytes (0 or more)"; },
      "", "");
}

CLI::Validator whole_number_check() {
  return CLI::Validator(
      [](std::string& v) {
        const bool ok = all_digits(v) || (v.size() > 1 && v[0] == '-' && all_digits(v.substr(1)));
        return ok ? std::string() : "'" + v + "' is not a whole number";
      },
      "", "");
}

}  // namespace vestrel::cli
