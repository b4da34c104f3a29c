// vestrel-cli: the recovery engine behind a terminal interface.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "app/app_state.h"
#include "app/volume_probe.h"
#include "cli/terminal_host.h"

namespace {

using namespace vestrel;

constexpr int kExitUsage = 2;

// A SOURCE that cannot be opened is named with the reason, before any work starts.
bool check_sources(const std::vector<std::string>& sources, const DeviceOpener& opener) {
  for (const std::string& s : sources) {
    int error = 0;
    VolumeSource src;
    src.Path = s;
    if (!opener(src, Access::ReadOnly, error)) {
      std::cerr << "vestrel-cli: cannot open '" << s << "': " << std::strerror(error) << "\n";
      return false;
    }
  }
  if (sources.size() > 24) {
    std::cerr << "vestrel-cli: at most 24 sources can be given (drive letters c to z)\n";
    return false;
  }
  return true;
}

int run_drives(AppState& state) {
  draw_drives(state);
  for (const DriveInfo& d : state.Drives) {
    std::cout << static_cast<char>(std::toupper(static_cast<unsigned char>(d.Letter))) << ":\t"
              << (d.FileSystem.empty() ? "-" : d.FileSystem) << "\t" << drive_size_text(d.SizeMB).substr(1) << "\t"
              << d.Hint << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Vestrel: finds and recovers deleted files on FAT12, FAT16, FAT32 and NTFS volumes."};
  app.set_version_flag("--version", std::string("vestrel-cli 2.55"));
  app.require_subcommand(1);

  std::vector<std::string> drive_sources;
  CLI::App* drives = app.add_subcommand("drives", "List the drives: the SOURCEs given, or the system's block devices.");
  drives->add_option("SOURCE", drive_sources, "Volume image files or block devices");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : kExitUsage;
  }

  TerminalHost host;
  AppState state(host);
  state.LanguageBase = kEnglishBase;
  if (*drives) {
    if (!check_sources(drive_sources, state.OpenDevice)) return kExitUsage;
    state.ImagePaths = drive_sources;
    state.ListSystemDevices = drive_sources.empty();
    return run_drives(state);
  }
  return 0;
}
