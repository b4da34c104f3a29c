/*
 * Turns command-line tests into filter records and applies them to the found files.
 * add_selection_options binds the options to a SelectionOptions and attaches validators; after
 * parsing, make_selection converts the texts without checking them again, so it depends on those
 * validators having run. select_files then sets or clears the tick of each file in state.Files.
 */
#include "cli/selection.h"

#include <algorithm>
#include <cctype>

#include "cli/common_options.h"
#include "cli/date_text.h"
#include "results/folder_tree.h"

namespace vestrel::cli {

namespace {

// The last moment that a date range without an upper bound still takes: 9999-12-31.
constexpr DateTime kLastDay = 2958465.0;
// The filter dialog's To bound: the To day plus this, exclusive.
constexpr DateTime kDayEnd = 0.99999999;

// Takes exactly one letter, a colon and decimal digits: C:12 gives letter c and record 12, while
// c:, cc:12 and c:-1 give nothing.
std::optional<RecordRef> parse_record(const std::string& text) {
  size_t colon = text.find(':');
  if (colon != 1 || !std::isalpha(static_cast<unsigned char>(text[0])) || text.size() < 3) return std::nullopt;
  std::string digits = text.substr(2);
  // Ten digits at most keeps stoll within range; the INT32_MAX test below then refuses values such
  // as 9999999999.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 10)
    return std::nullopt;
  long long n = std::stoll(digits);
  if (n > INT32_MAX) return std::nullopt;
  return RecordRef{static_cast<char>(std::tolower(static_cast<unsigned char>(text[0]))), static_cast<int32_t>(n)};
}

// An empty string tells CLI11 that the value passed; any other text is its error message.
std::string check_day(const std::string& text) {
  return parse_day(text) ? std::string() : "'" + text + "' is not a date of the form YYYY-MM-DD";
}

std::string check_record(const std::string& text) {
  return parse_record(text) ? std::string() : "'" + text + "' is not a drive letter and record number like c:12";
}

std::optional<TCustomFilter> date_filter(uint8_t kind, const std::optional<std::string>& from,
                                         const std::optional<std::string>& to) {
  if (!from && !to) return std::nullopt;
  TCustomFilter f;
  f.DateOn = 1;
  f.DateKind = kind;
  // Without a From day the range starts at 0.0, which also keeps out files that have no date.
  f.DateFrom = from ? *parse_day(*from) : 0.0;
  // A To day of D becomes D + 0.99999999, so times during that day still fall below the exclusive
  // bound.
  f.DateTo = (to ? *parse_day(*to) : kLastDay) + kDayEnd;
  return f;
}

TCustomFilter size_filter(uint8_t at_most, int64_t limit) {
  TCustomFilter f;
  f.SizeOn = 1;
  f.SizeAtMost = at_most;
  f.SizeLimit = limit;
  return f;
}

}  // namespace

int32_t record_number(const AppState& state, const FileInfo& file) {
  if (file.FileSystem == "NTFS") return file.RecordNo;
  // With FirstRecord 100, a file whose RecordNo is 120 gets number 20. at throws if DriveIndex
  // names no scanned drive.
  return file.RecordNo - state.ScannedDrives.at(static_cast<size_t>(file.DriveIndex)).FirstRecord;
}

// Looks at whether options are present, not at their values, so --larger-than 0 counts as given.
bool SelectionOptions::given() const {
  return Name || ModifiedFrom || ModifiedTo || CreatedFrom || CreatedTo || LargerThan || SmallerThan || MinStatus ||
         !Records.empty();
}

// The options keep references to the fields of o, which therefore has to stay in place until
// parsing is over.
void add_selection_options(CLI::App& command, SelectionOptions& o) {
  const char* group = "Selection (a file must pass every test given)";
  command.add_option("--name", o.Name, "Name contains TEXT (a-z case ignored)")->group(group);
  auto day = [&](const char* name, std::optional<std::string>& field, const char* help) {
    command.add_option(name, field, help)->type_name("YYYY-MM-DD")->check(check_day, "")->group(group);
  };
  day("--modified-from", o.ModifiedFrom, "Modified after 00:00 of that day");
  day("--modified-to", o.ModifiedTo, "Modified before the end of that day");
  day("--created-from", o.CreatedFrom, "Created after 00:00 of that day");
  day("--created-to", o.CreatedTo, "Created before the end of that day");
  command.add_option("--larger-than", o.LargerThan, "Size above BYTES (K, M, G and KiB, MiB, GiB: 1024s; KB, MB, GB: 1000s)")
      ->type_name("BYTES")
      ->transform(byte_count_check())
      ->group(group);
  command.add_option("--smaller-than", o.SmallerThan, "Size below BYTES")
      ->type_name("BYTES")
      ->transform(byte_count_check())
      ->group(group);
  command.add_option("--min-status", o.MinStatus, "Status number at least N (0 to 100; 100 is Very Good)")
      ->type_name("N")
      ->check(status_number_check())
      ->group(group);
  command.add_option("--record", o.Records, "Drive letter and record number, e.g. c:12 (repeatable)")
      ->type_name("L:N")
      ->allow_extra_args(false)  // one value per --record, so the SOURCEs that follow stay SOURCEs
      ->check(check_record, "")
      ->group(group);
}

Selection make_selection(const SelectionOptions& o) {
  Selection s;
  if (o.Name) {
    TCustomFilter f;
    f.NameOn = 1;
    f.NameText = *o.Name;
    s.Filters.push_back(f);
  }
  if (auto f = date_filter(0, o.ModifiedFrom, o.ModifiedTo)) s.Filters.push_back(*f);
  if (auto f = date_filter(1, o.CreatedFrom, o.CreatedTo)) s.Filters.push_back(*f);
  if (o.LargerThan) s.Filters.push_back(size_filter(0, *o.LargerThan));
  if (o.SmallerThan) s.Filters.push_back(size_filter(1, *o.SmallerThan));
  s.MinStatus = o.MinStatus;
  // check_record has already accepted each text; dereferencing an empty result here would be
  // undefined.
  for (const std::string& r : o.Records) s.Records.push_back(*parse_record(r));
  return s;
}

int64_t select_files(AppState& state, const Selection& selection) {
  int64_t count = 0;
  for (FileInfo& rec : state.Files) {
    // With no filters all_of is true, so an empty selection takes every file that has a name.
    bool take = !rec.Name.empty() && std::all_of(selection.Filters.begin(), selection.Filters.end(),
                                                 [&](const TCustomFilter& f) { return filter_match(f, rec); });
    if (selection.MinStatus && rec.Status < *selection.MinStatus) take = false;
    // Records are alternatives among themselves but a further condition beside the other tests:
    // c:12 and c:15 take either file, provided it also passes the filters and the minimum status.
    if (!selection.Records.empty() &&
        std::none_of(selection.Records.begin(), selection.Records.end(), [&](const RecordRef& r) {
          return r.Letter == rec.DriveLetter && r.RecordNo == record_number(state, rec);
        }))
      take = false;
    // Checked is written for refused files too, so ticks from an earlier selection do not survive.
    rec.Checked = take ? 1 : 0;
    count += take;
  }
  return count;
}

}  // namespace vestrel::cli
