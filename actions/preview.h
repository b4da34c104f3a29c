#pragma once
// The preview pane's text for a found file.
#include <string>

#include "app/app_state.h"

namespace vestrel {

// The preview label's HTML for the record: empty (a blank pane) for JPEG names, otherwise the
// centred "not available" message.
std::string check_preview(const AppState& state, const FileInfo& record);

}  // namespace vestrel
