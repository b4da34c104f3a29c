#pragma once
// The options that several commands share: the SOURCEs, --drive, --quiet, --out, --format, and the
// checks that give every option the tool's own error message.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/output_formats.h"
#include "cli/terminal_host.h"

namespace vestrel::cli {

struct CommonOptions {
  std::vector<std::string> Sources;
  std::vector<std::string> Drives;  // --drive letters as given; empty: every drive
  bool Quiet = false;
  bool Yes = false;
  bool Deep = false;
  bool Carve = false;
  std::string OutDir;

  HostOptions host_options() const { return {Quiet, Yes}; }
  // The --drive letters, lower case.
  std::vector<char> drive_letters() const;
};

void add_sources_option(CLI::App& command, CommonOptions& options, bool required);
// --drive L, repeatable.
void add_drive_option(CLI::App& command, CommonOptions& options);
void add_quiet_option(CLI::App& command, CommonOptions& options);
// --deep: the scan also searches each volume's free space for files no folder leads to.
void add_deep_option(CLI::App& command, CommonOptions& options);
// --carve: the scan also searches each volume's free space, or the whole of a drive with no file system,
// for files by their content.
void add_carve_option(CLI::App& command, CommonOptions& options);
// --out DIR, a folder that must exist.
void add_out_option(CLI::App& command, CommonOptions& options);
// --format table|csv|json, and dfxml where asked.
void add_format_option(CLI::App& command, OutputFormat& format, bool dfxml = false);

// An option that takes one of the words of choices, spelled exactly so, and stores its number.
template <typename T>
CLI::Option* add_choice_option(CLI::App& command, const std::string& name, T& target,
                               const std::map<std::string, int>& choices, const std::string& help) {
  std::string words;
  for (const auto& [word, value] : choices) words += (words.empty() ? "" : ", ") + word;
  CLI::Option* opt = command.add_option(name, target, help);
  opt->transform(CLI::Validator(
      [choices, words](std::string& value) -> std::string {
        const auto found = choices.find(value);
        if (found == choices.end()) return "'" + value + "' is not one of " + words;
        value = std::to_string(found->second);
        return {};
      },
      "", ""));
  return opt;
}

// Checks for numbers: a size in bytes (0 or more) and a whole number (a sign allowed).
// A count of bytes, with a unit after it or none; nothing when the text is none.
std::optional<int64_t> parse_byte_count(const std::string& text);
// Takes a count of bytes and hands it on in bytes.
CLI::Validator byte_count_check();
CLI::Validator status_number_check();

}  // namespace vestrel::cli
