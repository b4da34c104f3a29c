#include "results/sorting.h"

#include "app/app_state.h"

namespace vestrel {

void sort_store(std::vector<FileInfo>&, int) {}
bool sort_view(AppState&, int) { return false; }

}  // namespace vestrel
