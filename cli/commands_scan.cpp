#include <array>
#include <cstdint>
#include <iostream>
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

const std::vector<Column> kResultColumns = {
    {"drive"}, {"fs"},      {"record", true}, {"name"},     {"path"},  {"status", true}, {"status_text"},
    {"size", true}, {"created"}, {"modified"},     {"mtime"}, {"type"}};

// The status word of every status a record can hold, looked up once instead of for every row.
using StatusWords = std::array<std::string, 256>;
StatusWords status_words() {
  StatusWords words;
  for (int status = INT8_MIN; status <= INT8_MAX; ++status)
    words[static_cast<uint8_t>(status)] = status_text(kEnglishBase, status);
  return words;
}

// Assigned into the cells of the last row: their storage serves every row.
void result_row(const AppState& state, const StatusWords& words, const FileInfo& rec, std::vector<std::string>& cells) {
  cells[0] = drive_column(rec.DriveLetter);
  cells[1] = rec.FileSystem;
  cells[2] = std::to_string(record_number(state, rec));
  cells[3] = rec.Name;
  cells[4] = rec.Path;
  cells[5] = std::to_string(rec.Status);
  cells[6] = words[static_cast<uint8_t>(rec.Status)];
  cells[7] = std::to_string(rec.Size);
  // The dates of a file are often one and the same: each is formatted once.
  format_date_time(rec.Created, cells[8]);
  if (rec.Modified == rec.Created)
    cells[9] = cells[8];
  else
    format_date_time(rec.Modified, cells[9]);
  const DateTime mtime = modification_time(rec);
  if (mtime == rec.Modified)
    cells[10] = cells[9];
  else
    format_date_time(mtime, cells[10]);
  if (rec.TypeIndex < state.Types.Rows.size())
    cells[11] = state.Types.Rows[rec.TypeIndex].TypeName;
  else
    cells[11].clear();
}

int run_scan(const ScanOptions& o) {
  Session session(o.Common);
  session.state().DeepScan = o.Common.Deep;
  // A stopped scan still lists what it found; the exit code tells it was stopped.
  if (session.open_and_scan() == kExitUsage) return kExitUsage;
  AppState& state = session.state();
  if (o.Sorted) sort_store_with_ties(state.Files, o.SortKey);
  select_files(state, make_selection(o.Select));
  RowWriter rows(std::cout, o.Format, kResultColumns);
  const StatusWords words = status_words();
  for (const FileInfo& rec : state.Files)
    if (rec.Checked && !rec.Name.empty()) {
      result_row(state, words, rec, rows.cells());
      rows.add_cells();
    }
  rows.finish();
  std::cout.flush();
  return session.finish_code(std::cout.good());
}

}  // namespace

Command add_scan_command(CLI::App& app) {
  auto o = std::make_shared<ScanOptions>();
  CLI::App* sub = app.add_subcommand("scan", "Scan the SOURCEs and list the deleted files found, one row per file.");
  add_format_option(*sub, o->Format);
  add_choice_option(*sub, "-s,--sort", o->SortKey,
                    {{"none", kSortNone},
                     {"name", kSortName},
                     {"path", kSortPath},
                     {"status", kSortStatus},
                     {"size", kSortSize},
                     {"created", kSortCreated},
                     {"modified", kSortModified}},
                    "Row order: none (record number), name, path (ascending, a-z case ignored), status, size, "
                    "created, modified (highest or newest first); ties follow path and name. Without it, the "
                    "order found")
      ->type_name("KEY")
      ->each([o](const std::string&) { o->Sorted = true; });
  add_selection_options(*sub, o->Select);
  add_drive_option(*sub, o->Common);
  add_deep_option(*sub, o->Common);
  add_quiet_option(*sub, o->Common);
  add_sources_option(*sub, o->Common, true);
  return {sub, [o] { return run_scan(*o); }};
}

}  // namespace vestrel::cli
