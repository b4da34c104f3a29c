#pragma once
// The preview pane's text for a found file.
#include <string>

#include "store/volume_job.h"

namespace vestrel {

// The preview label's HTML for the record: empty (a blank pane) for JPEG names, otherwise the
// centred "not available" message.
std::string check_preview(const VolumeJob& job, const FileInfo& record);

}  // namespace vestrel
