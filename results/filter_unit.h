#pragma once
// The current filter and the filter dialog's Set.
#include <cstdint>
#include <string>

#include "store/found_files.h"

namespace vestrel {

struct ResultsState;

// The current filter; a test counts only while its On field is set.
struct TCustomFilter {
  uint8_t NameOn = 0;
  std::string NameText;
  uint8_t DateOn = 0;
  uint8_t DateKind = 0;   // 0 Modified, 1 Created
  DateTime DateFrom = 0;  // exclusive
  DateTime DateTo = 0;    // exclusive
  uint8_t SizeOn = 0;
  uint8_t SizeAtMost = 0;  // 0 "at least", 1 "at most"
  int64_t SizeLimit = 0;   // bytes, exclusive
};

// What the filter dialog's controls hold when Set is pressed.
struct FilterDialogValues {
  bool NameChecked = false;
  std::string NameText;
  bool DateChecked = false;
  int DateKind = 0;  // item of the date list
  DateTime From = 0;
  DateTime To = 0;
  bool SizeChecked = false;
  int SizeKind = 0;     // item of the size list
  int32_t SizeKb = 0;   // the size field
};

// Writes the current filter from the dialog, rebuilds the current view and returns the filter panel's text.
std::string set_filter(ResultsState& state, const FilterDialogValues& values);

}  // namespace vestrel
