#pragma once
// The one log line that ends a file's recovery, whichever reader wrote it.
#include <cstdint>
#include <string>

#include "store/volume_job.h"
#include "volume/output_file.h"

namespace vestrel {

// How one file's recovery ended. Problem is empty when nothing went wrong; Written counts the bytes
// stored in the output file.
struct RecoveryResult {
  int64_t Written = 0;
  int64_t Size = 0;
  std::string Problem;
  // The file took its final name before it was closed (see finish_output_file).
  bool Named = false;
};

// The most bytes a name may have on a target: Linux file systems take 255; Windows counts UTF-16 units, of
// which a name has no more than it has bytes.
constexpr size_t kMaxTargetName = 255;

// name + tail when that fits max_bytes; else name cut on a character boundary, a mark made from the whole
// name ("~" and eight hex digits, so that names cut alike stay apart), then tail.
std::string fit_name(const std::string& name, size_t max_bytes, const std::string& tail);

// The name a file carries while it is written: "PATH.part", renamed to PATH once complete. A name too long
// for ".part" is cut to make room (see fit_name).
std::string partial_path(const std::string& target_path);

// Creates the output file for target_path while its partial name is free: without a name where the
// system can (it appears only once complete, under its final name), else under the partial name.
// false with the system's message in error when the partial name is taken or nothing can be created.
// partial_free: the caller knows that nothing has the partial name, which is then not looked up.
bool create_partial_file(const std::string& target_path, OutputFile& out, std::string& error, bool partial_free = false);

// Ends the copy into out before it is closed: a complete file takes the record's modification time,
// and a file without a name takes target_path when complete, else its partial name.
void finish_output_file(const VolumeJob& job, const FileInfo& record, const std::string& target_path,
                        RecoveryResult& result, OutputFile& out);

// Logs " Undeleted successfully: PATH" only for a file written in full, after giving it its final name,
// unless the job's OverwrittenNote has words for it, which are logged as an error instead;
// a stop logs the interruption,
// anything else an error line with the bytes written of the size and the reason. Records the outcome;
// false when the file is not complete.
bool report_recovery(VolumeJob& job, const FileInfo& record, const std::string& target_path,
                     const RecoveryResult& result);

// Starts a file's recovery: clears the job's record of unreadable sectors (any met from now on make the
// file written in part) and has a full or read-only target noted in the job's TargetFailure.
// Creates the output file under its partial name, or takes the one the job holds created for target_path
// (see VolumeJob::CreatedTarget); when it cannot, logs " Error: Cannot create file "FULL PATH". "
// with the system's reason, records the file as not written and returns false.
bool create_recovery_target(VolumeJob& job, const FileInfo& record, OutputFile& out, const std::string& target_path);

}  // namespace vestrel
