#pragma once
// Whether a folder lies on a block device that volumes are read from.
#include <string>
#include <vector>

namespace vestrel {

// True when writing below folder writes onto one of the volumes named in sources: the same block device or
// the disk of the partition that holds folder, or an image file that the file system of folder is mounted
// from (through a loop device, or served by a program such as ntfs-3g or exfat-fuse).
bool folder_on_source_device(const std::string& folder, const std::vector<std::string>& sources);

}  // namespace vestrel
