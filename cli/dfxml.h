#pragma once
// The found files as Digital Forensics XML, as fiwalk and The Sleuth Kit write it: one volume per scanned drive,
// one fileobject per file with its name, size, times and the runs of the volume its content is read from.
#include <ostream>

#include "engine/app_state.h"

namespace vestrel::cli {

// The listed (ticked) files of state.
void write_dfxml(std::ostream& out, AppState& state);

}  // namespace vestrel::cli
