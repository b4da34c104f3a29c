#pragma once
// The reader of each file system, by the name a drive or a found file carries.
#include <string>
#include <vector>

#include "store/content_runs.h"
#include "store/free_space.h"
#include "store/opened_volume.h"
#include "store/recovery_report.h"
#include "store/volume_job.h"
#include "store/volume_probe.h"
#include "volume/device.h"

namespace vestrel {

// Carved records' reader has only Recover, Copy, Wipe and ContentRuns; the others are null there.
struct FileSystemReader {
  // Fills probe from the volume's boot sector (512 bytes): false when it is not this file system's.
  bool (*Probe)(Device& device, const uint8_t* boot_sector, VolumeProbe& probe);
  // Scans the drive at the job's current drive index: above 0 when the volume was walked (also when stopped).
  int (*Scan)(VolumeJob& job);
  // Lists what free space still holds that no walk reaches, after Scan: above 0 when the volume was read.
  int (*DeepScan)(VolumeJob& job);
  // Writes the record's content to target_path, a new file: 1 when written in full. Reads through the
  // record's volume as hold keeps it from an earlier file of the run, opening it there when it keeps none.
  int (*Recover)(VolumeJob& job, VolumeHold& hold, FileInfo& record, const std::string& target_path);
  // Copies the record's content into out, up to its size or until out is full, reading as Recover does.
  RecoveryResult (*Copy)(VolumeJob& job, VolumeHold& hold, const FileInfo& record, ByteSink& out);
  // Destroys the record's entries on its volume: 1 when written.
  int (*Wipe)(VolumeJob& job, FileInfo& record);
  // Gives the volume's free space not taken by a listed file, run by run: above 0 when its map was read.
  int (*FreeRuns)(VolumeJob& job, const FreeRunSink& sink);
  // The volume's bytes, whole clusters, that Copy reads for the record, in file order, each run telling
  // whether the allocation map shows it free (what a wipe zeroes). Reads through hold as Copy does.
  std::vector<ContentRun> (*ContentRuns)(VolumeJob& job, VolumeHold& hold, const FileInfo& record);
};

// The reader for "FAT", "FAT32", "exFAT", "NTFS" or carved records' "Carve"; null for any other name.
const FileSystemReader* reader_for(const std::string& file_system);

// Recognises the volume at the start of a source by asking each reader; an empty FileSystemName when
// none knows it.
VolumeProbe probe_device(Device& device);
VolumeProbe probe_volume(const VolumeSource& source, const DeviceOpener& opener);

}  // namespace vestrel
