#pragma once
// The options that several commands share: the SOURCEs, --quiet, --out.
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/terminal_host.h"

namespace vestrel::cli {

struct CommonOptions {
  std::vector<std::string> Sources;
  bool Quiet = false;
  bool Yes = false;
  bool Deep = false;
  std::string OutDir;

  HostOptions host_options() const { return {Quiet, Yes}; }
};

void add_sources_option(CLI::App& command, CommonOptions& options, bool required);
void add_quiet_option(CLI::App& command, CommonOptions& options);
// --deep: the scan also searches each volume's free space for files no folder leads to.
void add_deep_option(CLI::App& command, CommonOptions& options);
// --out DIR, a folder that must exist.
void add_out_option(CLI::App& command, CommonOptions& options);

}  // namespace vestrel::cli
