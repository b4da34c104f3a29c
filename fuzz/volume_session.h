#pragma once
// One fuzz input as a source: the scan of every volume in it by one reader, then the recovery of the
// files found into a temporary folder. Any write to the source, or an opening for writing, aborts.
#include <cstddef>
#include <cstdint>

namespace vestrel::fuzz {

enum class Reader { Fat, Ntfs, Exfat };

void run_volume_session(const uint8_t* data, size_t size, Reader reader);

}  // namespace vestrel::fuzz
