#include "actions/wipe.h"

#include "app/busy_states.h"
#include "exfat/exfat_unit.h"
#include "fat/fat_unit.h"
#include "ntfs/ntfs_unit.h"
#include "results/file_types.h"
#include "results/folder_tree.h"

namespace vestrel {

int wipe_file(AppState& state, FileInfo& record) {
  if (record.FileSystem == "FAT32" || record.FileSystem == "FAT") return WipeFatFile(state, record);
  if (record.FileSystem == "NTFS") return wipe_ntfs_record(state, record);
  if (record.FileSystem == "exFAT") return WipeExfatFile(state, record);
  return 0;
}

void WipeAdvToolButtonClick(AppState& state) {
  if (!state.host.ask_yes_no(state.text(57))) return;
  if (state.Controls.Running == BusyAction::Wipe) {
    state.StopRequested = true;
    return;
  }
  if (state.Controls.Running != BusyAction::None) return;

  disable_all_w(state);
  state.SelectedFiles = ticked_records(state.Files);
  state.WorkTotal = static_cast<int64_t>(state.SelectedFiles.size());
  state.WorkDone = 0;

  if (state.WorkTotal <= 0) {
    out_text(state.host, state.text(60), MessageKind::Error, true);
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
    out_text(state.host, state.StopRequested ? state.text(58) : state.text(59), MessageKind::Information);
  }
  rebuild_view(state);
  draw_types(state);
  enable_all_w(state);
}

}  // namespace vestrel
