#pragma once
// What the commands did, recorded beside their log lines: front ends decide from these (the CLI's exit
// code), never from the log's text.
#include <cstdint>
#include <string>
#include <vector>

#include "volume/unreadable_ranges.h"

namespace vestrel {

enum class DriveOutcome { Scanned, Stopped, CutShort, DriveError };
// Skipped: an undelete that resumes found the file written before. Overwritten: written in full, but its
// grade or its content says other files have taken its clusters.
enum class FileOutcome { WrittenInFull, Overwritten, WrittenInPart, NotWritten, Stopped, Wiped, WipeRefused, Skipped };

struct DriveResult {
  int32_t DriveIndex = -1;
  DriveOutcome Outcome = DriveOutcome::Scanned;
  std::string Reason;                 // why a drive error happened
  std::vector<ByteRange> Unreadable;  // parts of the volume read as zeros
};

struct FileResult {
  int32_t DriveIndex = -1;
  int32_t RecordNo = 0;
  FileOutcome Outcome = FileOutcome::NotWritten;
  int64_t Written = 0;     // bytes stored in the output file
  std::string Path;        // the output file, when there is one (ending in .part when not complete)
  int64_t Unreadable = 0;  // bytes of unreadable sectors met, written as zeros
};

struct CommandOutcomes {
  std::vector<DriveResult> Drives;  // of the last scan
  std::vector<FileResult> Files;    // of the last undelete or wipe, and the dumps since
  bool Declined = false;            // the last undelete was not confirmed and wrote nothing

  // A drive not scanned in full or not read in full, a file not written or not wiped, or an undelete declined.
  bool any_failure() const {
    if (Declined) return true;
    for (const DriveResult& d : Drives)
      if (d.Outcome == DriveOutcome::CutShort || d.Outcome == DriveOutcome::DriveError || !d.Unreadable.empty())
        return true;
    for (const FileResult& f : Files)
      if (f.Outcome == FileOutcome::Overwritten || f.Outcome == FileOutcome::WrittenInPart ||
          f.Outcome == FileOutcome::NotWritten || f.Outcome == FileOutcome::WipeRefused)
        return true;
    return false;
  }
};

}  // namespace vestrel
