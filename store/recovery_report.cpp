#include "store/recovery_report.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/utf8_path.h"

namespace vestrel {

namespace {

constexpr double kDays1899To1970 = 25569.0;

// Gives a complete file its final name and the record's modification time; the problem when it cannot
// be named. A file whose time cannot be set is still complete.
std::string finish_file(const FileInfo& record, const std::string& target_path) {
  std::string error;
  if (!rename_no_replace(partial_path(target_path), target_path, error))
    return "It is complete but keeps the name \"" + partial_path(target_path) + "\": " + error;
  const DateTime when = modification_time(record);
  if (when != 0.0 && std::isfinite(when) && std::fabs(when) < 1e7)
    // NTFS keeps UTC; FAT and exFAT keep the local time of the machine that wrote the entry.
    set_file_time(target_path, std::llround((when - kDays1899To1970) * 86400.0), record.FileSystem != "NTFS");
  return {};
}

}  // namespace

std::string partial_path(const std::string& target_path) { return target_path + ".part"; }

bool report_recovery(VolumeJob& job, const FileInfo& record, const std::string& target_path,
                     const RecoveryResult& given) {
  RecoveryResult result = given;
  // Sectors read as zeros make a file of the right size that is not what was deleted.
  const int64_t unreadable = job.Unreadable.bytes();
  bool complete = result.Problem.empty() && result.Written >= result.Size && unreadable == 0;
  if (complete) {
    result.Problem = finish_file(record, target_path);
    complete = result.Problem.empty();
  }
  const std::string written_path = complete ? target_path : partial_path(target_path);
  const FileOutcome outcome = complete                ? FileOutcome::WrittenInFull
                              : job.StopRequested     ? FileOutcome::Stopped
                              : result.Written > 0    ? FileOutcome::WrittenInPart
                                                      : FileOutcome::NotWritten;
  job.record_outcome(record, outcome, result.Written, written_path);
  job.Outcomes.Files.back().Unreadable = unreadable;
  if (job.StopRequested) {
    out_text(job.host, job.text(kTextInterrupted) + written_path);
    return complete;
  }
  if (complete) {
    out_text(job.host, job.text(kTextUndeleted) + target_path);
    return true;
  }
  std::string line = job.text(kTextError) + written_path + ": " + std::to_string(result.Written) + " of " +
                     std::to_string(result.Size) + " bytes written";
  if (!result.Problem.empty()) line += ". " + result.Problem;
  if (unreadable > 0)
    line += ". " + byte_count_text(unreadable) + " (" + std::to_string(unreadable) +
            " bytes) on the drive could not be read and were written as zeros";
  out_text(job.host, line, MessageKind::Error);
  return false;
}

bool create_recovery_target(VolumeJob& job, const FileInfo& record, OutputFile& out, const std::string& target_path) {
  job.Unreadable.clear();
  out.report_target_failure_to(&job.TargetFailure);
  std::string error;
  std::error_code ec;
  // The final name is checked first too: a file there would only stop the rename at the end.
  const bool final_taken = std::filesystem::exists(std::filesystem::symlink_status(utf8_path(target_path), ec));
  if (final_taken) error = std::generic_category().message(EEXIST);
  const std::string created = final_taken ? target_path : partial_path(target_path);
  if (!final_taken && out.create(created, error)) return true;
  const std::string full = utf8_string(std::filesystem::absolute(utf8_path(created), ec).lexically_normal());
  out_text(job.host, job.text(kTextError) + "Cannot create file \"" + full + "\". " + error, MessageKind::Error);
  job.record_outcome(record, FileOutcome::NotWritten);
  return false;
}

}  // namespace vestrel
