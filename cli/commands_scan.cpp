#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "cli/commands.h"
#include "cli/common_options.h"
#include "cli/date_text.h"
#include "cli/dfxml.h"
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

// CSV and JSON rows end with the file's source, which the table leaves out for its width.
const std::vector<Column> kResultColumns = {
    {"drive"}, {"fs"},      {"record", true}, {"name"},     {"path"},  {"status", true}, {"status_text"},
    {"size", true}, {"created"}, {"modified"},     {"mtime"}, {"type"}, {"source"}};
constexpr size_t kTableColumns = 12;

// The status word of every status a record can hold, looked up once instead of for every row.
using StatusWords = std::array<std::string, 256>;
StatusWords status_words() {
  StatusWords words;
  for (int status = INT8_MIN; status <= INT8_MAX; ++status)
    words[static_cast<uint8_t>(status)] = status_text(kEnglishBase, status);
  return words;
}

// The texts of one row: views of what the record and the listing hold, with its numbers and dates written
// into the row's own buffers.
class ResultRow {
 public:
  ResultRow(const AppState& state, const StatusWords& words) : state_(state), words_(words) {}

  std::span<const std::string_view> texts(const FileInfo& rec) {
    drive_ = static_cast<char>(std::toupper(static_cast<unsigned char>(rec.DriveLetter)));
    cells_[0] = {&drive_, 1};
    cells_[1] = rec.FileSystem.str();
    cells_[2] = number(record_number(state_, rec), record_);
    cells_[3] = rec.Name;
    cells_[4] = rec.Path.str();
    cells_[5] = number(rec.Status, status_);
    cells_[6] = words_[static_cast<uint8_t>(rec.Status)];
    cells_[7] = number(rec.Size, size_);
    // The dates of a file are often one and the same: each is formatted once.
    cells_[8] = created_.text(rec.Created);
    cells_[9] = rec.Modified == rec.Created ? cells_[8] : modified_.text(rec.Modified);
    const DateTime mtime = modification_time(rec);
    cells_[10] = mtime == rec.Modified ? cells_[9] : mtime_.text(mtime);
    cells_[11] = rec.TypeIndex < state_.Types.Rows.size() ? std::string_view(state_.Types.Rows[rec.TypeIndex].TypeName)
                                                          : std::string_view();
    cells_[12] = state_.ScannedDrives.at(static_cast<size_t>(rec.DriveIndex)).Source.Path;
    return cells_;
  }

 private:
  // A date column: the files of a folder were often written in one second, so a date like the last one
  // is not formatted again.
  class DateCell {
   public:
    std::string_view text(DateTime value) {
      if (value_ != value) {
        value_ = value;
        shown_ = format_date_time(value, text_);
      }
      return shown_;
    }

   private:
    std::optional<DateTime> value_;
    DateText text_;
    std::string_view shown_;
  };
  using Digits = std::array<char, 24>;
  static std::string_view number(int64_t n, Digits& digits) {
    return {digits.data(), static_cast<size_t>(std::to_chars(digits.begin(), digits.end(), n).ptr - digits.data())};
  }

  const AppState& state_;
  const StatusWords& words_;
  std::array<std::string_view, 13> cells_;
  char drive_ = 0;
  Digits record_, status_, size_;
  DateCell created_, modified_, mtime_;
};

int run_scan(const ScanOptions& o) {
  Session& session = Session::of_this_run(o.Common);
  session.state().DeepScan = o.Common.Deep;
  session.state().Carve = o.Common.Carve;
  // A stopped scan still lists what it found; the exit code tells it was stopped.
  if (session.open_and_scan() == kExitUsage) return kExitUsage;
  AppState& state = session.state();
  if (o.Sorted) sort_store_with_ties(state.Files, o.SortKey);
  select_files(state, make_selection(o.Select));
  if (o.Format == OutputFormat::Dfxml) {
    write_dfxml(std::cout, state);
    std::cout.flush();
    return session.finish_code(std::cout.good());
  }
  const bool table = o.Format == OutputFormat::Table;
  const std::vector<Column> columns(kResultColumns.begin(), kResultColumns.begin() + std::ptrdiff_t(table ? kTableColumns : kResultColumns.size()));
  RowWriter rows(std::cout, o.Format, columns);
  const StatusWords words = status_words();
  ResultRow row(state, words);
  for (const FileInfo& rec : state.Files)
    if (rec.Checked && !rec.Name.empty()) rows.add_row(row.texts(rec).first(columns.size()));
  rows.finish();
  std::cout.flush();
  return session.finish_code(std::cout.good());
}

}  // namespace

Command add_scan_command(CLI::App& app) {
  auto o = std::make_shared<ScanOptions>();
  CLI::App* sub = app.add_subcommand("scan", "Scan the SOURCEs and list the deleted files found, one row per file.");
  add_format_option(*sub, o->Format, true);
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
  add_carve_option(*sub, o->Common);
  add_quiet_option(*sub, o->Common);
  add_sources_option(*sub, o->Common, true);
  return {sub, [o] { return run_scan(*o); }};
}

}  // namespace vestrel::cli
