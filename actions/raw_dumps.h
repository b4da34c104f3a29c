#pragma once
// Administrator dumps: the raw MFT record of each ticked NTFS file, sector 0 of each ticked drive.
#include <array>
#include <cstdint>

#include <vector>

#include "ntfs/ntfs_unit.h"
#include "store/volume_job.h"

namespace vestrel {

using MftRecordDump = std::array<uint8_t, kMftDumpBytes>;
using SectorDump = std::array<uint8_t, kSectorBytes>;

// The record's MFT record as stored on its volume, through the NTFS reader; untouched for a FAT record.
inline void read_mft_record(VolumeJob& job, const FileInfo& record, MftRecordDump& buffer) {
  read_mft_record(job, record, buffer.data());
}

// True for a record of an NTFS volume; for any other, logs that the file has no MFT record, records it as
// not saved and returns false.
bool has_mft_record(VolumeJob& job, const FileInfo& record);

// Sector 0 of the drive; left as it is when the volume cannot be opened.
void read_first_sector(VolumeJob& job, const DriveInfo& drive, SectorDump& buffer);

// One save question per ticked record, in store order, and its MFT record written where the user chose.
void dump_mft_records(VolumeJob& job);
// One save question per ticked drive of drives, in table order, and its sector 0 written there.
void dump_first_sectors(VolumeJob& job, const std::vector<DriveInfo>& drives);

}  // namespace vestrel
