/*
 * Turns the visible records into the list's text cells and handles their check marks. A row is a
 * position in state.Visible, which holds the record's position in state.Files. The marks sit on
 * the records themselves, so they survive a rebuild of the view. Clicks share state.AnchorRow, the
 * far end of the next shift-click range.
 */
#include "results/results_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "results/results_state.h"

namespace vestrel {

namespace {

constexpr int kSpaceKey = 32;

bool is_row(const ResultsState& state, int row) { return row >= 0 && static_cast<size_t>(row) < state.Visible.size(); }

// Does no checking of its own: the row must have passed is_row or come from a clamped range.
FileInfo& record_of_row(ResultsState& state, int row) {
  return state.Files[static_cast<size_t>(state.Visible[static_cast<size_t>(row)])];
}

// Year, month and day of a day count from 1970-01-01 in the proleptic Gregorian calendar.
void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // Counts from 0000-03-01, so that a leap day falls at the end of its year. Day 0 becomes 719468,
  // which is era 4, year 369 of the era and day 306 of the March-based year; month 10 of that year
  // is January, giving 1970-01-01.
  z += 719468;
  // The adjustment makes the division round down for days before the starting point too.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

}  // namespace

std::optional<ListRow> list_row(const ResultsState& state, int row) {
  if (!is_row(state, row)) return std::nullopt;
  ListRow out;
  out.Record = state.Visible[static_cast<size_t>(row)];
  out.Checked = state.Files[static_cast<size_t>(out.Record)].Checked;
  for (int column = 0; column < kListColumns; ++column) out.Cells[static_cast<size_t>(column)] = list_cell(state, row, column);
  return out;
}

std::string list_cell(const ResultsState& state, int row, int column) {
  if (!is_row(state, row)) return std::string();
  const FileInfo& rec = state.Files[static_cast<size_t>(state.Visible[static_cast<size_t>(row)])];
  switch (column) {
    case 0: return rec.Name;
    case 1: return rec.Path;
    case 2: return status_text(state.LanguageBase, rec.Status);
    case 3: return size_text(rec.Size);
    case 4: return date_text(rec.Created);
    case 5: return date_text(rec.Modified);
    default: return std::string();
  }
}

std::string size_text(int64_t size) {
  char buf[64];
  if (size >= 1000000)
    std::snprintf(buf, sizeof buf, "%.2f Mb", static_cast<double>(size) / 1000000.0);
  else if (size < 1024)
    std::snprintf(buf, sizeof buf, "%lld b", static_cast<long long>(size));
  else
    std::snprintf(buf, sizeof buf, "%.0f Kb", static_cast<double>(size) / 1024.0);
  return buf;
}

std::string date_text(DateTime value) {
  // Far beyond any time a volume can hold (about 58,000 years either way).
  if (!std::isfinite(value) || std::fabs(value) > 3e7) return std::string();
  const double whole = std::trunc(value);
  // The whole part gives the day and the fraction's size the time: -1.25 is day -1 at 06:00, or
  // 1899-12-29 06:00.
  int64_t days = static_cast<int64_t>(whole);
  // The time of day counts forward from the day's start, also before 1899-12-30.
  int64_t ms = std::llround(std::fabs(value - whole) * 86400000.0);
  // Rounding can reach a full 24 hours, which must show as 00:00 of the next day.
  if (ms >= 86400000) {
    ms -= 86400000;
    ++days;
  }
  int64_t y;
  unsigned m, d;
  civil_from_days(days - 25569, y, m, d);  // 1899-12-30 lies 25569 days before 1970-01-01
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d", static_cast<long long>(y), m, d,
                static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60));
  return buf;
}

// A shift click gives every row from the clicked one to the anchor the opposite of the clicked
// row's mark. With the anchor at 2 and row 5 unchecked, rows 5 down to 2 become checked and 5 is
// the new anchor.
void list_left_click_cell(ResultsState& state, int row, int column, bool shift) {
  if (shift) {
    if (column == 0 && is_row(state, row)) {
      const int anchor = state.AnchorRow;
      const int step = anchor >= 0 && anchor >= row ? 1 : -1;
      // The anchor may stem from a longer view: rows past the end are passed over.
      const int last_row = static_cast<int>(state.Visible.size()) - 1;
      // A negative anchor makes the range run up to row 0.
      const int end = step > 0 ? std::min(anchor, last_row) : std::max(anchor, 0);
      // Read before the loop, whose first step already changes this row.
      const uint8_t value = record_of_row(state, row).Checked ? 0 : 1;
      for (int r = row; step > 0 ? r <= end : r >= end; r += step) record_of_row(state, r).Checked = value;
    }
    state.AnchorRow = row;
    return;
  }
  if (column == 0 && is_row(state, row)) {
    FileInfo& rec = record_of_row(state, row);
    rec.Checked = rec.Checked ? 0 : 1;
    state.AnchorRow = row;
  }
}

void list_key_down(ResultsState& state, int key, int selected_row) {
  if (key != kSpaceKey || !is_row(state, selected_row)) return;
  FileInfo& rec = record_of_row(state, selected_row);
  // Unlike a click, the key leaves the anchor where it is.
  rec.Checked = rec.Checked ? 0 : 1;
}

// Records outside the current view keep their marks, here and in the two functions below.
void select_all_files(ResultsState& state) {
  for (int32_t i : state.Visible) state.Files[static_cast<size_t>(i)].Checked = 1;
}

void unselect_all_files(ResultsState& state) {
  for (int32_t i : state.Visible) state.Files[static_cast<size_t>(i)].Checked = 0;
}

void reverse_selection(ResultsState& state) {
  // set_folder_filter lists a record at most once, so no mark is flipped twice.
  for (int32_t i : state.Visible) {
    FileInfo& rec = state.Files[static_cast<size_t>(i)];
    rec.Checked = rec.Checked == 1 ? 0 : 1;
  }
}

}  // namespace vestrel
