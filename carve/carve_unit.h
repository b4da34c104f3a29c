#pragma once
// Carving: files found by their content where no file-system structure is left to lead to them; their
// recovery and wipe.
#include <functional>
#include <string>

#include "store/content_runs.h"
#include "store/free_space.h"
#include "store/opened_volume.h"
#include "store/recovery_report.h"
#include "store/volume_job.h"
#include "volume/byte_sink.h"

namespace vestrel {

// The file-system name carved records carry, which leads their actions to this reader.
inline constexpr const char* kCarvedFileSystem = "Carve";
// The folder under the drive's root that holds them, one subfolder per type.
inline constexpr const char* kCarvedFilesName = "Carved files";

// Walks a volume's free space: calls the sink once per run, in order; above 0 when the map was read.
using FreeSpaceWalk = std::function<int(const FreeRunSink&)>;

// Searches the runs walk gives on the drive at the current drive index for files by their content, and
// lists each under "Carved files\<type>\": 1 when the space was read (also when stopped), else 0.
int CarveFreeSpace(VolumeJob& job, const FreeSpaceWalk& walk);
// The same over the whole source of the drive, for one whose file system is gone.
int CarveWholeSource(VolumeJob& job);

// Copies the bytes the end-finder took into out, until out is full; through the source hold keeps,
// opening it there when hold is empty.
RecoveryResult CopyCarvedFile(VolumeJob& job, VolumeHold& hold, const FileInfo& record, ByteSink& out);
// Writes them to target_path, a new file: 1 when written in full.
int RecoverCarvedFile(VolumeJob& job, VolumeHold& hold, FileInfo& record, const std::string& target_path);
// Where they lie, whole sectors, as one run the wipe plan leaves to WipeCarvedFile (not free).
std::vector<ContentRun> CarvedContentRuns(VolumeJob& job, VolumeHold& hold, const FileInfo& record);
// Overwrites them with zeros, when the file still begins with a known signature: 1 when written.
int WipeCarvedFile(VolumeJob& job, FileInfo& record);

}  // namespace vestrel
