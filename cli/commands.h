#pragma once
// The commands of vestrel-cli. Each adds its subcommand with its options and returns what runs it.
#include <CLI/CLI.hpp>

#include <functional>

namespace vestrel::cli {

using CommandRun = std::function<int()>;

struct Command {
  CLI::App* Sub = nullptr;
  CommandRun Run;
};

Command add_drives_command(CLI::App& app);
Command add_scan_command(CLI::App& app);
Command add_undelete_command(CLI::App& app);
Command add_wipe_command(CLI::App& app);
Command add_dump_mft_command(CLI::App& app);
Command add_dump_sector_command(CLI::App& app);
Command add_cat_command(CLI::App& app);

}  // namespace vestrel::cli
