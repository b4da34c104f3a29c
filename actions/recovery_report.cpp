#include "actions/recovery_report.h"

namespace vestrel {

bool report_recovery(AppState& state, const std::string& target_path, const RecoveryResult& result) {
  const bool complete = result.Problem.empty() && result.Written >= result.Size;
  if (state.StopRequested) {
    out_text(state.host, state.text(73) + target_path);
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
