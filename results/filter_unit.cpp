#include "results/filter_unit.h"

#include "app/app_state.h"

namespace vestrel {

std::string set_filter(AppState&, const FilterDialogValues&) { return {}; }

}  // namespace vestrel
