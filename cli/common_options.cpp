#include "cli/common_options.h"

namespace vestrel::cli {

void add_sources_option(CLI::App& command, CommonOptions& o, bool required) {
  CLI::Option* opt = command.add_option("SOURCE", o.Sources, "Volume image files or block devices (drives c:, d:, ...)");
  if (required) opt->required();
}

void add_quiet_option(CLI::App& command, CommonOptions& o) {
  command.add_flag("-q,--quiet", o.Quiet, "No progress bar and no log lines except errors");
}

void add_deep_option(CLI::App& command, CommonOptions& o) {
  command.add_flag("--deep", o.Deep,
                   "Also search the free space for folders no walk reaches (deleted folders' other clusters, "
                   "the folders of a quick-formatted FAT volume); takes as long as reading the free space");
}

void add_out_option(CLI::App& command, CommonOptions& o) {
  command.add_option("-o,--out", o.OutDir, "Folder to write to")->required()->check(CLI::ExistingDirectory);
}

}  // namespace vestrel::cli
