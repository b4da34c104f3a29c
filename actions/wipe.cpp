#include "actions/wipe.h"

#include "actions/file_system_readers.h"
#include "results/file_types.h"
#include "results/folder_tree.h"

namespace vestrel {

int wipe_file(ActionState& state, FileInfo& record) {
  const FileSystemReader* reader = reader_for(record.FileSystem);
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
    for (size_t i = 0; i < state.SelectedFiles.size() && !state.StopRequested; ++i) {
      state.host.pump_messages();
      FileInfo& record = state.Files[static_cast<size_t>(state.SelectedFiles[i])];
      state.CurrentDriveIndex = record.DriveIndex;
      const bool wiped = wipe_file(state, record) > 0;
      state.host.set_progress_position(++state.WorkDone);
      // A file the volume still holds stays listed and ticked; the reader logged why.
      if (!wiped) continue;
      if (record.TypeIndex < state.Types.Rows.size()) --state.Types.Rows[record.TypeIndex].FileCount;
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
