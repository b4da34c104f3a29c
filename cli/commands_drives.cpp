#include <cctype>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/common_options.h"
#include "cli/exit_codes.h"
#include "cli/session.h"

namespace vestrel::cli {

Command add_drives_command(CLI::App& app) {
  auto opts = std::make_shared<CommonOptions>();
  CLI::App* sub = app.add_subcommand("drives", "List the drives: the SOURCEs given, or the system's block devices.");
  add_sources_option(*sub, *opts, false);
  add_quiet_option(*sub, *opts);
  return {sub, [opts] {
            Session session(opts->Sources, opts->host_options());
            if (!session.check_sources()) return kExitUsage;
            session.list_drives();
            int code = kExitDone;
            for (const DriveInfo& d : session.state().Drives) {
              std::string size = drive_size_text(d.SizeMB);
              std::cout << static_cast<char>(std::toupper(static_cast<unsigned char>(d.Letter))) << ":\t"
                        << (d.FileSystem.empty() ? "-" : d.FileSystem) << "\t" << size.substr(1) << "\t" << d.Hint
                        << "\n";
              if (d.cut_short()) {
                std::cerr << "vestrel-cli: warning: " << missing_part_text(d) << "\n";
                code = kExitPartly;
              }
            }
            return code;
          }};
}

}  // namespace vestrel::cli
