#include "results/file_types.h"

#include "app/app_state.h"

namespace vestrel {

TypeTable build_type_table() { return {}; }
uint16_t type_of_name(const TypeTable&, const std::string&) { return kOtherFilesType; }
void assign_types(AppState&) {}
void draw_types(AppState&) {}
void type_tree_change(AppState&, const std::vector<int>&) {}

}  // namespace vestrel
