#pragma once
// The exFAT reader: deleted-file scan, recovery and wipe of exFAT volumes.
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
int ScanExfatVolume(VolumeJob& job);
// Reads the free clusters of the drive at the current drive index for entry sets that no walk reaches and
// lists their files: 1 when the volume was read (also when stopped), else 0.
int DeepScanExfatVolume(VolumeJob& job);
// Gives the runs of free clusters of the drive at the current drive index, leaving out those a listed
// file's recovery would take: 1 when the allocation bitmap was read, else 0.
int ExfatFreeRuns(VolumeJob& job, const FreeRunSink& sink);
// Copies the record's content into out, up to its size or until out is full; writes nothing else. Reads
// through the volume hold keeps, opening it there when hold is empty.
RecoveryResult CopyExfatFile(VolumeJob& job, VolumeHold& hold, const FileInfo& record, ByteSink& out);
// Writes the record's content to target_path, a new file, reading as CopyExfatFile does: 1 when written in
// full, else 0.
int RecoverExfatFile(VolumeJob& job, VolumeHold& hold, FileInfo& record, const std::string& target_path);
// Overwrites the record's entry set on its volume: 1 when written, else 0.
int WipeExfatFile(VolumeJob& job, FileInfo& record);
// The clusters that CopyExfatFile reads for the record, as volume bytes; free where the allocation bitmap
// shows them free.
std::vector<ContentRun> ExfatContentRuns(VolumeJob& job, VolumeHold& hold, const FileInfo& record);

}  // namespace vestrel
