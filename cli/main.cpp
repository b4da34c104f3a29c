// vestrel-cli: the recovery engine behind a terminal interface.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <clocale>
#include <iostream>
#include <vector>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/terminal_host.h"

// Rebuilds the arguments as UTF-8, registers the subcommands on one CLI11 parser, parses, and then
// calls Run of the subcommand that was named, whose return value becomes the exit code.
// Registration has to come before parsing, because each Command pairs the parser's Sub with the
// Run that is called afterwards. The interrupt handler goes in only once parsing has succeeded.
int main(int argc, char** argv) {
  using namespace vestrel::cli;
  prepare_console();
  std::vector<std::string> args = utf8_arguments(argc, argv);
  std::vector<char*> arg_pointers;
  // These pointers lead into the strings of args, so args must neither grow nor go away while argv
  // is in use.
  for (std::string& a : args) arg_pointers.push_back(a.data());
  argc = static_cast<int>(arg_pointers.size());
  argv = arg_pointers.data();
  // Folder and type trees sort their node texts in the user's collation order, as the window does.
  std::setlocale(LC_COLLATE, "");
  CLI::App app{"Vestrel: finds and recovers deleted files on FAT12, FAT16, FAT32, exFAT and NTFS volumes.", "vestrel-cli"};
  app.set_version_flag("--version", std::string("vestrel-cli ") + VESTREL_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Each command has --help. Results go to stdout; log lines, progress and errors to stderr.\n"
      "Exit codes: 0 done; 1 done, but a drive could not be scanned or read, a file could not be written\n"
      "or is probably overwritten, a question was answered no, or a wipe had nothing to wipe;\n"
      "2 usage error or a SOURCE that cannot be opened;\n"
      "130 stopped by Ctrl+C.");

  std::vector<Command> commands = {add_drives_command(app),    add_scan_command(app),     add_undelete_command(app),
                                   add_wipe_command(app),      add_dump_mft_command(app), add_dump_sector_command(app), add_cat_command(app)};
  // A mistyped first word, such as scna, is answered here with exit code 2 before the parser sees
  // it; words with a leading dash, like --version, go on to the parser.
  if (argc > 1 && argv[1][0] != '-' &&
      std::none_of(commands.begin(), commands.end(), [&](const Command& c) { return c.Sub->check_name(argv[1]); })) {
    std::cerr << "vestrel-cli: unknown command '" << argv[1] << "'\nRun with --help for the commands.\n";
    return kExitUsage;
  }
  app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
    std::string command;
    for (const CLI::App* sub : failed->get_subcommands()) command = " " + sub->get_name();
    return "vestrel-cli" + command + ": " + e.what() + "\nRun 'vestrel-cli" + command + " --help' for the options.\n";
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version also arrive as a ParseError, but exit returns 0 for them; the library's
    // other codes are folded into 2.
    return app.exit(e) == 0 ? kExitDone : kExitUsage;
  }
  install_interrupt_handler();
  for (const Command& c : commands)
    if (*c.Sub) return c.Run();
  return kExitUsage;
}
