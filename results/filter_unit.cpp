/*
 * Copies the dialog's values into the current filter and at once recomputes the view with it.
 */
#include "results/filter_unit.h"

#include <cmath>

#include "results/results_state.h"
#include "results/folder_tree.h"

namespace vestrel {

std::string set_filter(ResultsState& state, const FilterDialogValues& values) {
  TCustomFilter& f = state.Filter;
  f.NameOn = values.NameChecked ? 1 : 0;
  f.DateOn = values.DateChecked ? 1 : 0;
  f.SizeOn = values.SizeChecked ? 1 : 0;
  f.NameText = values.NameText;
  f.DateKind = static_cast<uint8_t>(values.DateKind);
  f.DateFrom = std::trunc(values.From);
  // Whole days are meant: with both dates on day 45000, times between 45000 and 45000.99999999
  // pass, the end lying about a millisecond before midnight.
  f.DateTo = std::trunc(values.To) + 0.99999999;
  f.SizeAtMost = static_cast<uint8_t>(values.SizeKind);
  // The kilobytes times 1024 in 32 bits, then widened with the sign.
  f.SizeLimit = static_cast<int32_t>(static_cast<uint32_t>(values.SizeKb) * 1024u);
  std::string status = state.text(f.NameOn || f.DateOn || f.SizeOn ? 7 : 8);
  rebuild_view(state);
  return status;
}

}  // namespace vestrel
