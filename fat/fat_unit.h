#pragma once
// The FAT reader: deleted-entry scan, recovery and wipe of FAT12, FAT16 and FAT32 volumes.
#include <string>
#include <vector>

#include "store/content_runs.h"
#include "store/free_space.h"
#include "store/opened_volume.h"
#include "store/recovery_report.h"
#include "store/volume_job.h"
#include "volume/byte_sink.h"

namespace vestrel {

// Scans the drive at the current drive index: 1 when the volume was opened and walked (also when stopped), else 0.
int ScanFatVolume(VolumeJob& job);
// Copies the record's content into out, up to its size or until out is full; writes nothing else. Reads
// through the volume hold keeps, opening it there when hold is empty.
RecoveryResult CopyFatFile(VolumeJob& job, VolumeHold& hold, const FileInfo& record, ByteSink& out);
// Reads the free clusters of the drive at the current drive index for directory clusters that no walk
// reaches and lists their files: 1 when the volume was read (also when stopped), else 0.
int DeepScanFatVolume(VolumeJob& job);
// Gives the runs of free clusters of the drive at the current drive index, leaving out those a listed
// file's recovery would take: 1 when the FAT was read, else 0.
int FatFreeRuns(VolumeJob& job, const FreeRunSink& sink);
// Writes the record's content to target_path, a new file, reading as CopyFatFile does.
int RecoverFatFile(VolumeJob& job, VolumeHold& hold, FileInfo& record, const std::string& target_path);
// Overwrites the record's directory entries on its volume.
int WipeFatFile(VolumeJob& job, FileInfo& record);
// The clusters that CopyFatFile reads for the record, as volume bytes; free where the FAT shows them free.
std::vector<ContentRun> FatContentRuns(VolumeJob& job, VolumeHold& hold, const FileInfo& record);

}  // namespace vestrel
