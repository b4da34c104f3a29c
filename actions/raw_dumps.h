#pragma once
// Administrator dumps: the raw MFT record of each ticked NTFS file, sector 0 of each ticked drive.
#include <array>
#include <cstdint>

#include "app/app_state.h"
#include "ntfs/ntfs_unit.h"

namespace vestrel {

using MftRecordDump = std::array<uint8_t, kMftDumpBytes>;
using SectorDump = std::array<uint8_t, kSectorBytes>;

// The record's MFT record as stored on its volume, through the NTFS reader; untouched for a FAT record.
inline void read_mft_record(AppState& state, const FileInfo& record, MftRecordDump& buffer) {
  read_mft_record(state, record, buffer.data());
}

// Sector 0 of the drive; left as it is when the volume cannot be opened.
void read_first_sector(AppState& state, const DriveInfo& drive, SectorDump& buffer);

// "Read selected MFT": one save question per ticked record, in store order.
void ReadMFTClick(AppState& state);
// "Read 1st Sector": one save question per ticked drive of the drive table, in table order.
void Read1stSectorClick(AppState& state);

}  // namespace vestrel
