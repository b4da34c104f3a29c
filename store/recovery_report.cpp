#include "store/recovery_report.h"

#include <filesystem>
#include <system_error>

namespace vestrel {

bool report_recovery(VolumeJob& job, const FileInfo& record, const std::string& target_path,
                     const RecoveryResult& result) {
  // Sectors read as zeros make a file of the right size that is not what was deleted.
  const int64_t unreadable = job.Unreadable.bytes();
  const bool complete = result.Problem.empty() && result.Written >= result.Size && unreadable == 0;
  const FileOutcome outcome = complete                ? FileOutcome::WrittenInFull
                              : job.StopRequested     ? FileOutcome::Stopped
                              : result.Written > 0    ? FileOutcome::WrittenInPart
                                                      : FileOutcome::NotWritten;
  job.record_outcome(record, outcome, result.Written, target_path);
  job.Outcomes.Files.back().Unreadable = unreadable;
  if (job.StopRequested) {
    out_text(job.host, job.text(kTextInterrupted) + target_path);
    return complete;
  }
  if (complete) {
    out_text(job.host, job.text(kTextUndeleted) + target_path);
    return true;
  }
  std::string line = job.text(kTextError) + target_path + ": " + std::to_string(result.Written) + " of " +
                     std::to_string(result.Size) + " bytes written";
  if (!result.Problem.empty()) line += ". " + result.Problem;
  if (unreadable > 0)
    line += ". " + byte_count_text(unreadable) + " (" + std::to_string(unreadable) +
            " bytes) on the drive could not be read and were written as zeros";
  out_text(job.host, line);
  return false;
}

bool create_recovery_target(VolumeJob& job, const FileInfo& record, OutputFile& out, const std::string& target_path) {
  job.Unreadable.clear();
  out.report_target_failure_to(&job.TargetFailure);
  std::string error;
  if (out.create(target_path, error)) return true;
  std::error_code ec;
  const std::string full = std::filesystem::absolute(target_path, ec).lexically_normal().string();
  out_text(job.host, job.text(kTextError) + "Cannot create file \"" + full + "\". " + error);
  job.record_outcome(record, FileOutcome::NotWritten);
  return false;
}

}  // namespace vestrel
