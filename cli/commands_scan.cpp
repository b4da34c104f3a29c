#include <iostream>
#include <map>
#include <memory>

#include "cli/commands.h"
#include "cli/common_options.h"
#include "cli/date_text.h"
#include "cli/exit_codes.h"
#include "cli/output_formats.h"
#include "cli/selection.h"
#include "cli/session.h"
#include "results/sorting.h"

namespace vestrel::cli {

namespace {

struct ScanOptions {
  CommonOptions Common;
  SelectionOptions Select;
  OutputFormat Format = OutputFormat::Table;
  int SortKey = kSortNone;
  bool Sorted = false;
};

ResultRow result_row(const AppState& state, const FileInfo& rec) {
  ResultRow row;
  row.Drive = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(rec.DriveLetter))));
  row.FileSystem = rec.FileSystem;
  row.Record = record_number(state, rec);
  row.Name = rec.Name;
  row.Path = rec.Path;
  row.Status = rec.Status;
  row.StatusText = status_text(kEnglishBase, rec.Status);
  row.Size = rec.Size;
  row.Created = format_date_time(rec.Created);
  row.Modified = format_date_time(rec.Modified);
  if (rec.TypeIndex < state.Types.Rows.size()) row.Type = state.Types.Rows[rec.TypeIndex].TypeName;
  return row;
}

int run_scan(const ScanOptions& o) {
  Session session(o.Common.Sources, o.Common.host_options());
  session.state().DeepScan = o.Common.Deep;
  // A stopped scan still lists what it found; the exit code tells it was stopped.
  if (session.open_and_scan() == kExitUsage) return kExitUsage;
  AppState& state = session.state();
  if (o.Sorted) sort_store(state.Files, o.SortKey);
  select_files(state, make_selection(o.Select));
  RowWriter rows(std::cout, o.Format);
  for (const FileInfo& rec : state.Files)
    if (rec.Checked && !rec.Name.empty()) rows.add(result_row(state, rec));
  rows.finish();
  std::cout.flush();
  return session.finish_code(std::cout.good());
}

}  // namespace

Command add_scan_command(CLI::App& app) {
  auto o = std::make_shared<ScanOptions>();
  CLI::App* sub = app.add_subcommand("scan", "Scan the SOURCEs and list the deleted files found, one row per file.");
  const std::map<std::string, OutputFormat> formats = {
      {"table", OutputFormat::Table}, {"csv", OutputFormat::Csv}, {"json", OutputFormat::Json}};
  sub->add_option("-f,--format", o->Format, "table (aligned, the default), csv (RFC 4180) or json")
      ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case).description(""))
      ->type_name("FORMAT");
  const std::map<std::string, int> keys = {{"none", kSortNone},         {"name", kSortName},
                                           {"path", kSortPath},         {"status", kSortStatus},
                                           {"size", kSortSize},         {"created", kSortCreated},
                                           {"modified", kSortModified}};
  sub->add_option("-s,--sort", o->SortKey,
                  "Row order: none (record number), name, path (ascending, a-z case ignored), status, size, "
                  "created, modified (highest or newest first); without it, the order found")
      ->transform(CLI::CheckedTransformer(keys, CLI::ignore_case).description(""))
      ->type_name("KEY")
      ->each([o](const std::string&) { o->Sorted = true; });
  add_selection_options(*sub, o->Select);
  add_deep_option(*sub, o->Common);
  add_quiet_option(*sub, o->Common);
  add_sources_option(*sub, o->Common, true);
  return {sub, [o] { return run_scan(*o); }};
}

}  // namespace vestrel::cli
