#pragma once
// The undelete manifest: one row per file the run worked on, with hashes of what was written.
#include <string>

#include "engine/app_state.h"

namespace vestrel::cli {

// Whether path names a manifest form: ".csv" or ".json" at its end.
bool manifest_path_ok(const std::string& path);

// Writes the rows of the last undelete's outcomes to path (CSV or JSON by its extension), replacing a
// file there; false with the reason in error.
bool write_manifest(const AppState& state, const std::string& path, std::string& error);

}  // namespace vestrel::cli
