#include "store/recovery_report.h"

#include <filesystem>
#include <system_error>

#include "base/utf8_path.h"

namespace vestrel {

bool report_recovery(VolumeJob& job, const FileInfo& record, const std::string& target_path,
                     const RecoveryResult& result) {
  const bool complete = result.Problem.empty() && result.Written >= result.Size;
  const FileOutcome outcome = complete                ? FileOutcome::WrittenInFull
                              : job.StopRequested     ? FileOutcome::Stopped
                              : result.Written > 0    ? FileOutcome::WrittenInPart
                                                      : FileOutcome::NotWritten;
  job.record_outcome(record, outcome, result.Written, target_path);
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
  out_text(job.host, line);
  return false;
}

bool create_recovery_target(VolumeJob& job, const FileInfo& record, OutputFile& out, const std::string& target_path) {
  std::string error;
  if (out.create(target_path, error)) return true;
  std::error_code ec;
  const std::string full = utf8_string(std::filesystem::absolute(utf8_path(target_path), ec).lexically_normal());
  out_text(job.host, job.text(kTextError) + "Cannot create file \"" + full + "\". " + error);
  job.record_outcome(record, FileOutcome::NotWritten);
  return false;
}

}  // namespace vestrel
