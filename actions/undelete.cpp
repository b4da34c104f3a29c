#include "actions/undelete.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "actions/file_system_readers.h"
#include "actions/preview.h"
#include "actions/target_path.h"
#include "base/utf8_path.h"
#include "store/recovery_report.h"
#include "volume/device_identity.h"
#include "volume/file_head.h"

namespace vestrel {

namespace fs = std::filesystem;

namespace {

// Whether writing into the target folder writes onto a block device that a selected file is read from.
bool target_on_source_device(const ActionState& state) {
  std::set<int32_t> drives;
  for (int32_t index : state.SelectedFiles) drives.insert(state.Files[static_cast<size_t>(index)].DriveIndex);
  std::vector<std::string> sources;
  for (int32_t d : drives)
    if (d >= 0 && static_cast<size_t>(d) < state.ScannedDrives.size())
      sources.push_back(state.ScannedDrives[static_cast<size_t>(d)].Source.Path);
  return folder_on_source_device(state.TargetFolder, sources);
}

// Why the run cannot go on after the file at position from: the target takes no more files or the source
// drive is gone; the ticked files from there on are counted only then.
// The line says what to do; empty while the run can go on.
std::string run_ending_problem(const ActionState& state, size_t from) {
  if (state.TargetFailure == 0 && state.Unreadable.DeviceGone == 0) return {};
  const auto files_left = std::count_if(state.SelectedFiles.begin() + static_cast<std::ptrdiff_t>(from),
                                        state.SelectedFiles.end(),
                                        [&](int32_t n) { return state.Files[static_cast<size_t>(n)].Checked == 1; });
  const std::string left = std::to_string(files_left) + (files_left == 1 ? " ticked file is" : " ticked files are");
  if (state.TargetFailure != 0)
    return state.text(kTextError) + "The target folder \"" + state.TargetFolder + "\" takes no more files (" +
           std::strerror(state.TargetFailure) + "). The undelete stops; " + left +
           " not written and stay ticked. Free some space there or choose another target folder, then undelete "
           "again.";
  if (state.Unreadable.DeviceGone != 0)
    return state.text(kTextError) + "The undelete stops because a source drive is gone; " + left +
           " not written and stay ticked.";
  return {};
}

// The log's words for a file written in full whose grade says other files took all its clusters, or whose
// first bytes are not of the kind its name promises, as the preview judges them; empty otherwise.
std::string overwritten_note(const VolumeJob& job, const FileInfo& record, const std::string& path) {
  if (record.Status == 0 && record.Size > 0) return job.text(kTextWrittenClustersTaken);
  const ExpectedContent expected = expected_content(record);
  if (expected.Kind == PreviewKind::Other || record.Size == 0) return {};
  const std::vector<uint8_t> first = read_file_head(path, kPreviewDumpBytes);
  if (expected.Kind == PreviewKind::Image && !starts_like_image(expected.Format, first)) {
    std::string note = job.text(kTextWrittenNotLikeImage);
    const size_t at = note.find("%1");
    return at == std::string::npos ? note : note.replace(at, 2, expected.Format);
  }
  if (expected.Kind == PreviewKind::Text && !looks_like_text(first)) return job.text(kTextWrittenNotLikeText);
  return {};
}

}  // namespace

int undelete_file(ActionState& state, FileInfo& record, bool keep_folders, VolumeHold& volume) {
  const FileSystemReader* reader = reader_for(record.FileSystem);
  if (!reader) return 0;
  std::string folder = folder_path_for(state.TargetFolder, record, keep_folders, state.DriveFolders);
  // A folder is looked at and made once a run, at its first file.
  const bool ready = state.ReadyFolders.count(folder) > 0;
  if (!ready && !folder_within(state.TargetFolder, folder)) folder.clear();
  std::string path;
  if (!folder.empty()) {
    std::error_code ec;
    const bool made = !ready && keep_folders && fs::create_directories(utf8_path(folder), ec);
    if (!ready && keep_folders && !made && ec) {
      out_text(state.host, state.text(kTextError) + "Cannot create folder \"" + folder + "\". " + ec.message(),
             MessageKind::Error);
      state.record_outcome(record, FileOutcome::NotWritten);
      return 0;
    }
    if (!ready) state.ReadyFolders[folder].Made = made;
    bool present = false;
    if (state.SkipExisting) {
      path = resumed_file_path(folder, record.Name, record.Size, state.ResumedPaths, present);
    } else {
      // The partial file is created as its name is chosen; the reader writes into it.
      bool created = false;
      path = create_free_file(folder, record.Name, state.CreatedFile, created, &state.ReadyFolders[folder]);
      if (created) state.CreatedTarget = path;
      // A folder removed since this run made it is made again.
      if (!created && ready && state.CreatedFile.error_code() == ENOENT) {
        state.ReadyFolders.erase(folder);
        return undelete_file(state, record, keep_folders, volume);
      }
    }
    if (present) {
      out_text(state.host, " Already there: " + path);
      state.record_outcome(record, FileOutcome::Skipped, record.Size, path);
      state.WorkDone += record.Size;
      return 1;
    }
    // What an interrupted run left of this file is written again from the start.
    if (state.SkipExisting && !path.empty()) fs::remove(partial_path(path), ec);
  }
  if (path.empty()) {
    out_text(state.host, state.text(kTextError) + record.Path + record.Name + ": the path leaves the target folder",
             MessageKind::Error);
    state.record_outcome(record, FileOutcome::NotWritten);
    return 0;
  }
  if (name_was_cut(record.Name, path))
    out_text(state.host, " Name too long for the target folder: \"" + record.Name + "\" is written as " + path);
  return reader->Recover(state, volume, record, path) > 0 ? 1 : 0;
}

void run_undelete(ActionState& state) {
  state.Outcomes.Files.clear();
  state.Outcomes.Declined = false;
  state.ResumedPaths.clear();
  state.ReadyFolders.clear();
  state.Unreadable = {};
  state.SelectedFiles = ticked_records(state.Files);
  state.OverwrittenNote = [&state](const FileInfo& record, const std::string& path) {
    return overwritten_note(state, record, path);
  };
  state.WorkTotal = 0;
  for (int32_t index : state.SelectedFiles) state.WorkTotal += state.Files[static_cast<size_t>(index)].Size;
  state.WorkDone = 0;

  if (state.WorkTotal <= 0) {
    out_text(state.host, state.text(kTextNoFilesToUndelete), MessageKind::Error, true);
  } else if (target_on_source_device(state) && !state.host.ask_yes_no(state.text(kTextSameDeviceQuestion))) {
    out_text(state.host, state.text(kTextSameDeviceDeclined), MessageKind::Error);
    state.Outcomes.Declined = true;
  } else {
    state.host.set_progress_position(0);
    state.host.set_progress_max(100);
    out_text(state.host, state.text(kTextStartUndeleteLog));
    // Each drive's volume is opened at its first file and read by all of them.
    std::map<int32_t, VolumeHold> volumes;
    for (size_t i = 0; i < state.SelectedFiles.size() && !state.StopRequested; ++i) {
      FileInfo& record = state.Files[static_cast<size_t>(state.SelectedFiles[i])];
      state.CurrentDriveIndex = record.DriveIndex;
      state.TargetFailure = 0;
      // A file not written in full stays ticked, so that it can be tried again once its cause is gone.
      if (undelete_file(state, record, state.KeepFolders, volumes[record.DriveIndex]) > 0) record.Checked = 0;
      const std::string problem = run_ending_problem(state, i);
      if (!problem.empty()) {
        out_text(state.host, problem, MessageKind::Error, true);
        break;
      }
    }
    out_text(state.host, state.StopRequested ? state.text(kTextUndeleteInterrupted) : state.text(kTextEndUndelete));
    state.host.set_progress_position(100);
  }
}

}  // namespace vestrel
