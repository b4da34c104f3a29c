#include "store/recovery_report.h"

namespace vestrel {

bool report_recovery(VolumeJob& job, const std::string& target_path, const RecoveryResult& result) {
  const bool complete = result.Problem.empty() && result.Written >= result.Size;
  if (job.StopRequested) {
    out_text(job.host, job.text(73) + target_path);
    return complete;
  }
  if (complete) {
    out_text(job.host, job.text(74) + target_path);
    return true;
  }
  std::string line = job.text(72) + target_path + ": " + std::to_string(result.Written) + " of " +
                     std::to_string(result.Size) + " bytes written";
  if (!result.Problem.empty()) line += ". " + result.Problem;
  out_text(job.host, line);
  return false;
}

}  // namespace vestrel
