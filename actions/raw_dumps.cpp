/*
 * Saves raw sectors and MFT records to files the user names, one ticked item at a time. Each loop
 * reads into a buffer, asks for a path and writes through save_dump, which logs a failure and adds
 * it to the job's outcomes.
 */
#include "actions/raw_dumps.h"

#include "volume/output_file.h"

namespace vestrel {

namespace {

// Writes the dump to the path the user chose, replacing a file there: the save dialog asked.
bool save_dump(VolumeJob& job, const std::string& path, const uint8_t* data, size_t count) {
  std::string error;
  if (replace_file(path, data, count, error)) return true;
  out_text(job.host, job.text(kTextError) + path + ": " + error, MessageKind::Error, true);
  job.Outcomes.Files.push_back({-1, 0, FileOutcome::NotWritten, 0, path});
  return false;
}

}  // namespace

// Judges by the file system name alone and reads nothing from the volume. A refusal leaves a log
// line and an outcome, so call it once per record.
bool has_mft_record(VolumeJob& job, const FileInfo& record) {
  if (record.FileSystem == "NTFS") return true;
  out_text(job.host,
           job.text(kTextError) + record.Path + record.Name + ": " + record.FileSystem +
               " volumes have no MFT, so the file has no MFT record to save",
           MessageKind::Error);
  job.record_outcome(record, FileOutcome::NotWritten);
  return false;
}

void read_first_sector(VolumeJob& job, const DriveInfo& drive, SectorDump& buffer) {
  job.host.pump_messages();
  auto current = job.open_buffer(drive, job.BufferSectors);
  if (current->InitError == 0) current->ReadBytes(kSectorBytes, buffer.data(), 0);
}

void dump_mft_records(VolumeJob& job) {
  for (const FileInfo& record : job.Files) {
    // The tick is tested first: has_mft_record would otherwise log and record a failure for files
    // nobody chose.
    if (record.Checked != 1 || !has_mft_record(job, record)) continue;
    // A new zeroed buffer for each record keeps bytes of the previous one out of this dump.
    MftRecordDump buffer{};
    read_mft_record(job, record, buffer);
    const std::string path = job.host.ask_save_path(std::string(1, record.DriveLetter) + "_mft_" +
                                                      std::to_string(record.RecordNo) + ".bin");
    // An empty path skips just this record, while a failed write ends the loop, with no question
    // for the records after it.
    if (!path.empty() && !save_dump(job, path, buffer.data(), buffer.size())) return;
  }
}

void dump_first_sectors(VolumeJob& job, const std::vector<DriveInfo>& drives) {
  for (const DriveInfo& drive : drives) {
    if (drive.Selected != 1) continue;
    SectorDump buffer{};
    read_first_sector(job, drive, buffer);
    const std::string path = job.host.ask_save_path(std::string(1, drive.Letter) + "_sector0.bin");
    if (!path.empty() && !save_dump(job, path, buffer.data(), buffer.size())) return;
  }
}

}  // namespace vestrel
