#pragma once
// The NTFS reader: deleted-file scan, recovery and wipe of NTFS volumes.
#include <cstdint>
#include <string>
#include <vector>

#include "store/content_runs.h"
#include "store/free_space.h"
#include "store/opened_volume.h"
#include "store/recovery_report.h"
#include "store/volume_job.h"
#include "volume/byte_sink.h"

namespace vestrel {

// Scans the drive at the current drive index: 1 when the volume could be opened, else 0.
int ScanNtfsVolume(VolumeJob& job);
// Reads the free clusters outside the master file table of the drive at the current drive index for file
// records of files no longer in it, and lists them: 1 when the volume was read (also when stopped), else 0.
int DeepScanNtfsVolume(VolumeJob& job);
// Gives the runs of free clusters outside the master file table of the drive at the current drive index:
// 1 when the cluster bitmap was read, else 0.
int NtfsFreeRuns(VolumeJob& job, const FreeRunSink& sink);
// Copies the record's content into out, up to its size or until out is full; writes nothing else. Reads
// through the volume hold keeps, opening it there when hold is empty.
RecoveryResult CopyNtfsFile(VolumeJob& job, VolumeHold& hold, const FileInfo& record, ByteSink& out);
// Writes the record's content to target_path, a new file, reading as CopyNtfsFile does.
int RecoverNtfsFile(VolumeJob& job, VolumeHold& hold, FileInfo& record, const std::string& target_path);
// Zeroes the record's file record on its volume: 1 when written.
int wipe_ntfs_record(VolumeJob& job, FileInfo& record);
// The clusters that CopyNtfsFile reads for the record, as volume bytes; free where the volume's bitmap shows
// them free; none for data kept in the file record or for sparse clusters.
std::vector<ContentRun> NtfsContentRuns(VolumeJob& job, VolumeHold& hold, const FileInfo& record);

constexpr size_t kMftDumpBytes = 1024;
// Fills buffer (kMftDumpBytes) with the bytes of the record's file record as stored on its volume,
// from the start of the sector holding it; leaves it untouched for a FAT record or one never located.
void read_mft_record(VolumeJob& job, const FileInfo& record, uint8_t* buffer);

}  // namespace vestrel
