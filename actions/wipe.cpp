#include "actions/wipe.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "actions/file_system_readers.h"
#include "actions/wipe_content.h"
#include "results/file_types.h"
#include "results/folder_tree.h"
#include "volume/exclusive_hold.h"

namespace vestrel {

namespace {

// Claims each drive's devices once per wipe and keeps them claimed until it ends; a drive that cannot
// be claimed is refused with one message, and its files are not touched.
class DriveClaims {
 public:
  explicit DriveClaims(ActionState& state) : state_(state) {}
  bool writable(int32_t drive) {
    auto it = claims_.find(drive);
    if (it != claims_.end()) return it->second != nullptr;
    auto hold = std::make_unique<ExclusiveHold>();
    std::string problem;
    if (drive < 0 || static_cast<size_t>(drive) >= state_.ScannedDrives.size()) {
      claims_[drive] = std::move(hold);
      return true;
    }
    const DriveInfo& info = state_.ScannedDrives[static_cast<size_t>(drive)];
    if (hold->claim(info.Source.Path, problem)) {
      // Said once here: each reader of the wipe would otherwise fail to open it on its own.
      int error = 0;
      if (state_.OpenDevice(info.Source, Access::ReadWrite, error)) {
        claims_[drive] = std::move(hold);
        return true;
      }
      const bool read_only = error == EROFS || error == EACCES || error == EPERM;
      problem = "Drive " + std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(info.Letter)))) +
                ": (" + info.Source.Path + ") " +
                (read_only ? "is read-only" : "cannot be opened for writing") + " (" + std::strerror(error) +
                "), so nothing on it is wiped." + (read_only ? " Make it writable, then wipe again." : "");
    }
    out_text(state_.host, state_.text(kTextError) + problem, MessageKind::Error, true);
    claims_[drive] = nullptr;
    return false;
  }

 private:
  ActionState& state_;
  std::map<int32_t, std::unique_ptr<ExclusiveHold>> claims_;
};

// Overwrites what plan says of the record's content, after its entries; false (logged, recorded) when
// some of it is left.
bool wipe_content(ActionState& state, const FileInfo& record, const ContentPlan& plan) {
  for (const auto& [other, bytes] : plan.Shared) {
    const FileInfo& o = state.Files[static_cast<size_t>(other)];
    out_text(state.host, " Left on the volume: " + byte_count_text(bytes) + " of the content of " + record.Name +
                             ", which the deleted file " + std::string(o.Path) + o.Name +
                             " would also read; wipe that file too to clear them");
  }
  if (plan.Zero.empty()) return true;
  const std::string problem = zero_content(state, record, plan.Zero);
  if (problem.empty()) return true;
  out_text(state.host,
           state.text(kTextError) + record.Name + ": its entries are wiped, but its content is not: " + problem,
           MessageKind::Error);
  state.Outcomes.Files.back().Outcome = FileOutcome::WipeRefused;
  return false;
}

}  // namespace

int wipe_file(ActionState& state, FileInfo& record) {
  const FileSystemReader* reader = reader_for(record.FileSystem);
  // Only this wipe's own reads decide which sectors it may not write back.
  state.Unreadable.clear();
  const int wiped = reader ? reader->Wipe(state, record) : 0;
  state.record_outcome(record, wiped > 0 ? FileOutcome::Wiped : FileOutcome::WipeRefused);
  return wiped;
}

void run_wipe(ActionState& state) {
  state.Outcomes.Files.clear();
  state.SelectedFiles = ticked_records(state.Files);
  state.WorkTotal = static_cast<int64_t>(state.SelectedFiles.size());
  state.WorkDone = 0;

  if (state.WorkTotal <= 0) {
    out_text(state.host, state.text(kTextNoFilesToWipe), MessageKind::Error, true);
  } else {
    state.host.set_progress_position(0);
    state.host.set_progress_max(state.WorkTotal);
    out_text(state.host, " Start wipe");
    // Planned before anything is written: what each file's recovery would read is found as the scan left it.
    std::map<int32_t, ContentPlan> plans = plan_content_wipe(state);
    DriveClaims claims(state);
    for (size_t i = 0; i < state.SelectedFiles.size() && !state.StopRequested; ++i) {
      state.host.pump_messages();
      FileInfo& record = state.Files[static_cast<size_t>(state.SelectedFiles[i])];
      state.CurrentDriveIndex = record.DriveIndex;
      bool wiped = false;
      if (claims.writable(record.DriveIndex))
        wiped = wipe_file(state, record) > 0 && wipe_content(state, record, plans[state.SelectedFiles[i]]);
      else
        state.record_outcome(record, FileOutcome::WipeRefused);
      state.host.set_progress_position(++state.WorkDone);
      // A file the volume still holds stays listed and ticked; the reader logged why.
      if (!wiped) continue;
      if (record.TypeIndex < state.Types.Rows.size()) --state.Types.Rows[record.TypeIndex].FileCount;
      state.SortNames.drop();
      record.Checked = 0;
      record.Name.clear();
      ++state.WipedCount;
    }
    state.host.set_progress_position(state.WorkTotal);
    out_text(state.host, state.StopRequested ? state.text(kTextWipeInterrupted) : state.text(kTextEndWipe), MessageKind::Information);
  }
  rebuild_view(state);
  draw_types(state);
}

}  // namespace vestrel
