#pragma once
// Pieces of the NTFS deleted-file scan that tests reach directly.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ntfs/ntfs_extents.h"
#include "ntfs/ntfs_volume.h"
#include "store/found_files.h"
#include "store/volume_job.h"

namespace vestrel {

// Seconds since 1970-01-01 UTC of a count of 100 ns since 1601-01-01, truncated toward zero.
int64_t FileTimeToUnix(int64_t t);
// The store's date-time (days since 1899-12-30, UTC) of a file time.
DateTime FileTimeToDateTime(int64_t t);

// 100 x free / (free + used), halves to the even neighbour; 0 when nothing was counted.
int8_t StatusPercent(uint64_t free, uint64_t used);

// The status of a deleted file from its data extents: 100 resident, -3 encrypted, else the share of its
// clusters still free; -1 when it has no unnamed data attribute to recover from.
int8_t RecordStatus(NtfsVolume& volume, const DataExtents& extents);

// How the scan walks the master file table: in chunks of records taken in turn by one lane or two, merged
// in table order.
struct MftWalkPlan {
  int64_t ChunkRecords = 2048;
  int Lanes = 0;  // 1 or 2; 0: two once the table has four chunks
};
// ScanNtfsVolume with the walk planned as plan says.
int ScanNtfsVolume(VolumeJob& job, const MftWalkPlan& plan);

// A name of nothing but blanks and control characters is not listed.
bool blank(const std::string& name);

// The status, size and times of a deleted file from its record and data extents.
void SetRecordData(NtfsVolume& volume, std::span<const uint8_t> record, const DataExtents& extents, FileInfo& f);

}  // namespace vestrel
