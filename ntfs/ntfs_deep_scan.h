#pragma once
// File records that a deep scan found in free space, outside the master file table: how they are
// recognised, and how a recovery reads them again where they lie.
#include <cstdint>
#include <vector>

#include "ntfs/ntfs_extents.h"
#include "ntfs/ntfs_volume.h"
#include "store/found_files.h"

namespace vestrel {

// Whether size bytes (one record size) are a file record that names its own number: signature, header,
// fix-ups that check, attributes that parse. Applies the fix-ups when they are.
bool IsFileRecord(std::vector<uint8_t>& bytes);

// The file record a scan listed: from the master file table, or, when the record lies elsewhere (the
// deep scan found it in free space), read again where it lies. in_table tells which.
bool ReadListedRecord(NtfsVolume& volume, const FileInfo& record, std::vector<uint8_t>& bytes, bool& in_table);

// The data extents of a record found in free space: its own. Extents it kept in extension records went
// with the master file table that held them. Replaces what out held.
void FoundRecordExtents(const std::vector<uint8_t>& record, uint32_t cluster_bytes, DataExtents& out);

}  // namespace vestrel
