/*
 * Lists drives as rows on standard output and sends warnings to standard error. run_drives has the
 * session check the sources and build the list, then turns each chosen drive into a row with a
 * note. A drive that cannot be read or is cut short does not end the listing; it only changes the
 * exit code to kExitPartly.
 */
#include <iostream>
#include <map>
#include <memory>

#include "cli/commands.h"
#include "cli/common_options.h"
#include "cli/exit_codes.h"
#include "cli/output_formats.h"
#include "cli/session.h"
#include "cli/size_text.h"
#include "volume/system_error.h"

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
  // A SOURCE that cannot be read is listed with the reason.
  if (!session.check_sources(false) || !session.list_drives()) return kExitUsage;
  RowWriter rows(std::cout, o.Format, kDriveColumns);
  // Sizes for people in the table; bytes in CSV and JSON.
  auto bytes = [&](int64_t n) { return o.Format == OutputFormat::Table ? size_text(n) : std::to_string(n); };
  int code = kExitDone;
  // Keyed by error, so that three drives failing for the same reason share one warning after the
  // rows, with their letters joined by commas.
  std::map<int, std::string> unreadable;  // drive letters by the system's reason
  for (const DriveInfo* d : session.chosen_drives()) {
    const bool known = !d->FileSystem.empty();
    // Among the system's devices, those without a file system to scan are many and mostly not volumes; those
    // that cannot be read may well hold one.
    if (!known && d->SourceError == 0 && o.Common.Sources.empty() && !o.All) continue;
    // A read error goes before the missing file system, since nothing can be said about the
    // content of a source that could not be read.
    std::string note = known                 ? std::string()
                       : d->SourceError != 0 ? "cannot be read: " + system_error_text(d->SourceError)
                                             : "no FAT, exFAT or NTFS file system";
    if (d->SourceError != 0) {
      std::string& letters = unreadable[d->SourceError];
      letters += std::string(letters.empty() ? "" : ", ") + drive_column(d->Letter);
      code = kExitPartly;
    }
    // This note replaces the one chosen above, and its warning is printed at once, not grouped,
    // because the text belongs to this drive alone.
    if (d->cut_short()) {
      note = missing_part_text(*d);
      std::cerr << "vestrel-cli: warning: " << note << "\n";
      code = kExitPartly;
    }
    // Without a known file system the size is that of the source, or blank when that is not above
    // 0, and the free space is blank too, so an unknown figure is not shown as 0.
    rows.add({drive_column(d->Letter),
              d->Source.Path, d->Partition, d->FileSystem,
              known ? bytes(d->TotalBytes) : d->SourceBytes > 0 ? bytes(d->SourceBytes) : std::string(),
              known ? bytes(d->FreeBytes) : std::string(), note});
  }
  rows.finish();
  for (const auto& [error, letters] : unreadable)
    std::cerr << "vestrel-cli: warning: " << letters << " cannot be read: " << source_problem_text(error) << "\n";
  std::cout.flush();
  // The flush comes first because a full disk or closed pipe may show only then; failed output
  // gives kExitPartly even when every drive was read.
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
  // Unlike cat, this command passes false: it also runs without a SOURCE and then lists the
  // system's block devices.
  add_sources_option(*sub, o->Common, false);
  return {sub, [o] { return run_drives(*o); }};
}

}  // namespace vestrel::cli
