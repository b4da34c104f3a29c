#include "actions/undelete.h"

#include <algorithm>
#include <cctype>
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
  const std::string left = files_left == 1 ? "1 ticked file is not written and stays ticked"
                                           : std::to_string(files_left) + " ticked files are not written and stay ticked";
  const std::string target = "The target folder \"" + state.TargetFolder + "\" ";
  if (state.TargetFailure == ENOENT)
    return state.text(kTextError) + target + "is gone. The undelete stops; " + left +
           ". Connect it again or choose another target folder, then undelete again.";
  if (state.TargetFailure != 0) {
    const bool full = target_full_error(state.TargetFailure);
    return state.text(kTextError) + target + "takes no more files (" + std::strerror(state.TargetFailure) +
           "). The undelete stops; " + left + ". " + (full ? "Free some space there" : "Make it writable") +
           " or choose another target folder, then undelete again.";
  }
  std::string source = "a source drive";
  if (state.CurrentDriveIndex >= 0 && static_cast<size_t>(state.CurrentDriveIndex) < state.ScannedDrives.size()) {
    const DriveInfo& drive = state.ScannedDrives[static_cast<size_t>(state.CurrentDriveIndex)];
    source = "drive " + std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive.Letter)))) +
             ": (" + drive.Source.Path + ")";
  }
  return state.text(kTextError) + "The undelete stops because " + source + " no longer answers; " + left +
         ". Files written in full keep their names. Connect it again, scan it and undelete again.";
}

// Whether a folder could not be made because the target refuses folders, rather than for a reason of
// its own: such a failure would repeat for every file.
bool target_refuses_folders(int error) { return target_unusable_error(error) || error == EACCES || error == EPERM; }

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
  // The target folder is made at most at the run's first file: one that went away after stops the run.
  std::error_code gone;
  if (!ready && !state.ReadyFolders.empty() && !fs::is_directory(utf8_path(state.TargetFolder), gone)) {
    state.TargetFailure = ENOENT;
    state.record_outcome(record, FileOutcome::NotWritten);
    return 0;
  }
  if (!ready && !folder_within(state.TargetFolder, folder)) folder.clear();
  std::string path;
  if (!folder.empty()) {
    std::error_code ec;
    const bool made = !ready && keep_folders && fs::create_directories(utf8_path(folder), ec);
    if (!ready && keep_folders && !made && ec) {
      if (target_refuses_folders(ec.value())) {
        state.TargetFailure = ec.value();
        state.record_outcome(record, FileOutcome::NotWritten);
        return 0;
      }
      out_text(state.host, state.text(kTextError) + "Cannot create folder \"" + folder + "\". " + ec.message(),
             MessageKind::Error);
      state.record_outcome(record, FileOutcome::NotWritten);
      return 0;
    }
    if (!ready) state.ReadyFolders[folder].Made = made;
    bool present = false;
    bool cut_short = false;
    if (state.SkipExisting) {
      path = resumed_file_path(folder, record.Name, record.Size, state.ResumedPaths, present, cut_short);
      // What is left of it is not the file: it goes, and the file is written under its name again.
      if (cut_short && fs::remove(utf8_path(path), ec))
        out_text(state.host, " Written again, its earlier copy was cut short: " + path);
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
      if (undelete_file(state, record, state.KeepFolders, volumes[record.DriveIndex]) > 0) {
        record.Checked = 0;
      } else if (std::error_code ec; state.TargetFailure == 0 && !state.ReadyFolders.empty() &&
                                     !fs::is_directory(utf8_path(state.TargetFolder), ec)) {
        state.TargetFailure = ENOENT;
      }
      const std::string problem = run_ending_problem(state, i);
      if (!problem.empty()) {
        // A source that went away was shown as such when its reader found it.
        out_text(state.host, problem, MessageKind::Error, state.TargetFailure != 0);
        break;
      }
    }
    // The names given reach the disk once a run, folder by folder: a folder synced after each file cost
    // as much again as the files' own syncs. A name lost to a power cut leaves no wrong file, only none.
    for (const auto& [folder, names] : state.ReadyFolders) sync_folder(folder);
    out_text(state.host, state.StopRequested ? state.text(kTextUndeleteInterrupted) : state.text(kTextEndUndelete));
    state.host.set_progress_position(100);
  }
}

}  // namespace vestrel
