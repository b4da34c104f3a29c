#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/common_options.h"
#include "cli/exit_codes.h"
#include "cli/output_formats.h"
#include "cli/session.h"
#include "cli/size_text.h"

namespace vestrel::cli {

namespace {

struct DrivesOptions {
  CommonOptions Common;
  OutputFormat Format = OutputFormat::Table;
  bool All = false;
};

const std::vector<Column> kDriveColumns = {{"drive"}, {"source"},     {"partition"}, {"fs"},
                                           {"size", true}, {"free", true}, {"note"}};

int run_drives(const DrivesOptions& o) {
  Session& session = Session::of_this_run(o.Common);
  if (!session.check_sources() || !session.list_drives()) return kExitUsage;
  RowWriter rows(std::cout, o.Format, kDriveColumns);
  // Sizes for people in the table; bytes in CSV and JSON.
  auto bytes = [&](int64_t n) { return o.Format == OutputFormat::Table ? size_text(n) : std::to_string(n); };
  int code = kExitDone;
  for (const DriveInfo* d : session.chosen_drives()) {
    const bool known = !d->FileSystem.empty();
    // Among the system's devices, those without a file system to scan are many and mostly not volumes.
    if (!known && o.Common.Sources.empty() && !o.All) continue;
    std::string note = known ? std::string() : no_file_system_text(*d);
    if (d->cut_short()) {
      note = missing_part_text(*d);
      std::cerr << "vestrel-cli: warning: " << note << "\n";
      code = kExitPartly;
    }
    rows.add({drive_column(d->Letter),
              d->Source.Path, d->Partition, d->FileSystem,
              known ? bytes(d->TotalBytes) : d->SourceBytes > 0 ? bytes(d->SourceBytes) : std::string(),
              known ? bytes(d->FreeBytes) : std::string(), note});
  }
  rows.finish();
  std::cout.flush();
  return std::cout.good() ? code : kExitPartly;
}

}  // namespace

Command add_drives_command(CLI::App& app) {
  auto o = std::make_shared<DrivesOptions>();
  CLI::App* sub = app.add_subcommand(
      "drives", "List the drives: those the SOURCEs give, or the system's block devices when none is given.");
  add_format_option(*sub, o->Format);
  sub->add_flag("-a,--all", o->All, "Also list the system's block devices that hold no FAT, exFAT or NTFS file system");
  add_drive_option(*sub, o->Common);
  add_quiet_option(*sub, o->Common);
  add_sources_option(*sub, o->Common, false);
  return {sub, [o] { return run_drives(*o); }};
}

}  // namespace vestrel::cli
