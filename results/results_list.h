#pragma once
// The results list's logic: row texts, ticking by mouse and keyboard, the selection commands.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "store/found_files.h"

namespace vestrel {

struct ResultsState;

constexpr int kListColumns = 7;  // Filename, Path, Status, Size, Date Created, Date Modified, a blank one

struct ListRow {
  uint8_t Checked = 0;
  int32_t Record = 0;  // store index
  std::array<std::string, kListColumns> Cells;
};

// The row r of the current view; none when r is not a row.
std::optional<ListRow> list_row(const ResultsState& state, int row);
// The text of one cell of row r, as list_row gives it, without the other cells; empty when r is not a row.
std::string list_cell(const ResultsState& state, int row, int column);

// "0 b", "1023 b", "977 Kb", "5.24 Mb".
std::string size_text(int64_t size);
// "yyyy-mm-dd hh:nn".
std::string date_text(DateTime value);

// A left click on a cell; shift tells whether Shift was down.
void list_left_click_cell(ResultsState& state, int row, int column, bool shift);
// A key pressed in the list; selected_row is the list's selected row or -1.
void list_key_down(ResultsState& state, int key, int selected_row);

// Over the current view only.
void select_all_files(ResultsState& state);
void unselect_all_files(ResultsState& state);
void reverse_selection(ResultsState& state);

}  // namespace vestrel
