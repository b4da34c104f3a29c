#pragma once
// The entry set of a found file, read again where the scan met it before anything acts on it.
#include <cstdint>
#include <string>
#include <vector>

#include "exfat/exfat_entries.h"
#include "exfat/exfat_volume.h"

namespace vestrel {

struct ExfatRecordSet {
  ExfatEntrySet Set;
  std::vector<int64_t> Offsets;  // of each entry of the set on the volume
};

// The record of a file whose entry set was found, with its status; the caller adds where it lies.
FileInfo ExfatFileRecord(VolumeJob& job, ExfatVolume& vol, const ExfatEntrySet& set, const std::string& name);

// False when the entries at the record's place no longer form the set the scan listed: its name,
// first cluster and size.
bool LocateExfatSet(ExfatVolume& vol, const FileInfo& record, ExfatRecordSet& out);

}  // namespace vestrel
