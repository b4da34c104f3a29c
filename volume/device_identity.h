#pragma once
// Whether a folder lies on a block device that volumes are read from.
#include <string>
#include <vector>

namespace vestrel {

// True when writing below folder writes onto one of the block devices named in sources (the same
// device, or the disk of the partition that holds folder). Image files never match.
bool folder_on_source_device(const std::string& folder, const std::vector<std::string>& sources);

}  // namespace vestrel
