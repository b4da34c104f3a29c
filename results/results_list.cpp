#include "results/results_list.h"

#include "app/app_state.h"

namespace vestrel {

std::optional<ListRow> list_row(const AppState&, int) { return std::nullopt; }
std::string size_text(int64_t) { return {}; }
std::string date_text(DateTime) { return {}; }
void list_left_click_cell(AppState&, int, int, bool) {}
void list_key_down(AppState&, int, int) {}
void select_all_files(AppState&) {}
void unselect_all_files(AppState&) {}
void reverse_selection(AppState&) {}

}  // namespace vestrel
