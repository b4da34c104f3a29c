/*
 * Creates an undelete's output file and turns the copy's result into a log line and a success
 * flag.
 */
#include "actions/recovery_report.h"

#include <filesystem>

namespace vestrel {

bool create_recovery_target(AppState& state, OutputFile& out, const std::string& target_path) {
  std::string error;
  if (out.create(target_path, error)) return true;
  std::error_code ec;
  // The error_code overload keeps a path that cannot be resolved from throwing while a failure is
  // being reported.
  const std::string full = std::filesystem::absolute(target_path, ec).lexically_normal().string();
  out_text(state.host, state.text(72) + "Cannot create file \"" + full + "\". " + error);
  return false;
}

bool report_recovery(AppState& state, const std::string& target_path, const RecoveryResult& result) {
  // Both tests are needed: an empty file is complete with 0 of 0 bytes, unless a problem was
  // noted.
  const bool complete = result.Problem.empty() && result.Written >= result.Size;
  if (state.StopRequested) {
    out_text(state.host, state.text(73) + target_path);
    // A file already complete when the stop came still counts as recovered.
    return complete;
  }
  if (complete) {
    out_text(state.host, state.text(74) + target_path);
    return true;
  }
  std::string line = state.text(72) + target_path + ": " + std::to_string(result.Written) + " of " +
                     std::to_string(result.Size) + " bytes written";
  if (!result.Problem.empty()) line += ". " + result.Problem;
  out_text(state.host, line);
  return false;
}

}  // namespace vestrel
