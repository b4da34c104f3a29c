/*
 * Scans the ticked drives one after another and gathers their files into one store. For each
 * drive, scan announces it, has scan_dispatch walk the file system and, if asked, search for lost
 * entries and for files by content, then logs and records the outcome. CurrentDriveIndex has to be
 * set before scan is called, since scan and the steps under it work on state.current_drive(). The
 * stop flag is looked at between the stages, and records found before a stop are kept.
 */
#include "engine/scan_driver.h"

#include <cctype>
#include <chrono>
#include <thread>

#include "actions/file_system_readers.h"
#include "actions/recycle_bin.h"
#include "carve/carve_unit.h"
#include "results/folder_tree.h"
#include "volume/system_error.h"

namespace vestrel {

namespace {

std::string drive_root(char letter) {
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) + ":\\";
}

// One line per unreadable range of the drive just scanned, then their count and size.
void log_unreadable_ranges(AppState& state, const std::string& root) {
  if (state.Unreadable.empty()) return;
  // The end is inclusive: offset 4096 and length 512 are reported as bytes 4096 to 4607.
  for (const ByteRange& r : state.Unreadable.ranges())
    out_text(state.host, state.text(kTextError) + root + " bytes " + std::to_string(r.Offset) + " to " +
                             std::to_string(r.Offset + r.Length - 1) + " (" + byte_count_text(r.Length) +
                             ") cannot be read; they were read as zeros",
             MessageKind::Error);
  const size_t count = state.Unreadable.ranges().size();
  out_text(state.host, " " + root + " " + std::to_string(count) + (count == 1 ? " unreadable range, " : " unreadable ranges, ") +
                           byte_count_text(state.Unreadable.bytes()) +
                           ": what lay there is missing from the list; the rest was scanned",
           MessageKind::Error);
  // duration_cast cuts to whole seconds, so a loss of 900 ms gives 0 and no line.
  const auto lost = std::chrono::duration_cast<std::chrono::seconds>(state.Unreadable.Failures->Lost).count();
  if (lost > 0)
    out_text(state.host, " " + root + " " + std::to_string(lost) + " s went to reads that failed", MessageKind::Error);
}

}  // namespace

bool scan_ticked_drives(AppState& state) {
  // The found files, the folder tree and the actions index this copy, not the listed drives.
  state.ScannedDrives = state.Drives;
  state.Files.clear();
  state.Files.shrink_to_fit();
  state.SortNames.drop();
  state.SortSpare = {};  // a new store is sized by its own scan; the old one's room is given back
  state.WipedCount = 0;
  state.AnchorRow = -1;
  state.Visible.clear();
  state.Outcomes.Drives.clear();

  bool scanned = false;
  for (size_t i = 0; i < state.ScannedDrives.size(); ++i) {
    state.CurrentDriveIndex = static_cast<int>(i);
    DriveInfo& drive = state.ScannedDrives[i];
    drive.Folders.clear();
    drive.Folders.shrink_to_fit();
    // Moves on instead of leaving the loop, so that the folder lists of the remaining drives are
    // emptied too.
    if (drive.Selected != 1 || state.StopRequested) continue;
    TreeNode& node = add_drive_node(state, static_cast<int>(i));
    // The drives share Files, so a drive's records start at the current size: with 120 found on c,
    // the next drive scanned starts at 120.
    drive.FirstRecord = static_cast<int32_t>(state.Files.size());
    // A drive that could not be walked keeps its node in the tree but gets no folders below it.
    if (!scan(state)) continue;
    scanned = true;
    // sort_folders is given the index of the last element, which for an empty list would be -1.
    if (!drive.Folders.empty()) {
      sort_folders(drive.Folders, 0, static_cast<int>(drive.Folders.size()) - 1);
      build_folder_subtree(node, drive, static_cast<int32_t>(kRootFolderId), 0, static_cast<int32_t>(kRootFolderId));
    }
  }
  return scanned;
}

bool scan(AppState& state) {
  const std::string root = drive_root(state.current_drive().Letter);
  out_text(state.host, state.text(kTextScan) + root + " ...");
  if (state.PausePerDrive) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The scan goes on over what is there; the line tells that an empty result may not be the whole story.
  const std::string missing = missing_part_text(state.current_drive());
  if (!missing.empty()) out_text(state.host, state.text(kTextError) + missing, MessageKind::Error);
  if (!state.current_drive().BootCopyNote.empty())
    out_text(state.host, " " + root + " " + state.current_drive().BootCopyNote);
  DriveResult result{state.CurrentDriveIndex, DriveOutcome::Scanned, {}, {}};
  // Emptied for each drive, so that the ranges logged and stored below belong to this one.
  state.Unreadable = {};
  // Marks where this drive's records begin, both for naming recycled files and to tell whether
  // anything was found.
  const size_t found_before = state.Files.size();
  const bool walked = scan_dispatch(state) > 0;
  if (walked && !state.StopRequested) name_recycled_files(state, found_before);
  log_unreadable_ranges(state, root);
  result.Unreadable = state.Unreadable.ranges();
  // A device that vanished midway counts as a drive error even if the walk succeeded. The function
  // still returns true in that case, so the files found so far get their folder tree.
  if (!walked || state.Unreadable.DeviceGone) {
    const DriveInfo& drive = state.current_drive();
    // A source that does not open says why: a damaged image container, a file gone, no rights.
    int open_error = 0;
    // The source is opened only when no known file system was found on it; otherwise open_error
    // stays 0 and the test of it below cannot match.
    const bool opens = drive.FileSystem.empty() && state.OpenDevice(drive.Source, Access::ReadOnly, open_error);
    result.Reason = state.Unreadable.DeviceGone       ? "the device no longer answers"
                    : drive.SourceError != 0       ? (drive.FailedRead.empty() ? "" : drive.FailedRead + " ") +
                                                       "cannot be read: " + source_problem_text(drive.SourceError)
                    : reader_for(drive.FileSystem) ? "its " + drive.FileSystem + " structures cannot be read"
                    : !opens && open_error         ? system_error_text(open_error)
                                                   : no_file_system_text(drive);
    out_text(state.host, state.text(kTextDriveError) + ": " + root + " (" + drive.Source.Path + "): " + result.Reason,
             MessageKind::Error);
    result.Outcome = DriveOutcome::DriveError;
  } else {
    out_text(state.host, state.StopRequested ? state.text(kTextProcessInterrupted) : state.text(kTextEndScan) + root);
    // A quick format leaves no deleted entry to list; the files themselves are often still in the free space.
    if (!state.StopRequested && !state.DeepScan && state.Files.size() == found_before) {
      std::string hint = state.text(kTextDeepScanHint);
      if (const size_t at = hint.find("%1"); at != std::string::npos) hint.replace(at, 2, root);
      out_text(state.host, hint);
    }
    // One outcome is kept per drive, and a stop outranks a volume that is cut short.
    result.Outcome = state.StopRequested ? DriveOutcome::Stopped : !missing.empty() ? DriveOutcome::CutShort
                                                                                   : DriveOutcome::Scanned;
  }
  state.Outcomes.Drives.push_back(result);
  return walked;
}

int scan_dispatch(AppState& state) {
  const FileSystemReader* reader = reader_for(state.current_drive().FileSystem);
  // Without a reader only carving can find something; the 0 makes scan report a drive error.
  if (!reader) return state.Carve ? carve_drive(state, nullptr) : 0;
  const int walked = reader->Scan(state);
  // A failed deep scan is only logged: the walk has already succeeded, and its result stands.
  if (walked > 0 && state.DeepScan && !state.StopRequested) deep_scan(state, *reader);
  if (state.Carve && !state.StopRequested) {
    // A volume whose structures cannot be walked is still searched, all of it.
    const int carved = carve_drive(state, walked > 0 ? reader : nullptr);
    // After a failed walk, carving alone decides whether the drive counts as scanned.
    if (walked <= 0) return carved;
  }
  return walked;
}

void deep_scan(AppState& state, const FileSystemReader& reader) {
  const DriveInfo& drive = state.current_drive();
  const std::string line = state.text(kTextDeepScan) + " " + drive_root(drive.Letter);
  out_text(state.host, line + " ...");
  const size_t before = state.Files.size();
  if (reader.DeepScan(state) <= 0) {
    out_text(state.host, line + ": the free space could not be read.", MessageKind::Error);
    return;
  }
  out_text(state.host, line + ": " + std::to_string(state.Files.size() - before) + " more files found in free space.");
}

int carve_drive(AppState& state, const FileSystemReader* reader) {
  const DriveInfo& drive = state.current_drive();
  const std::string line = state.text(kTextCarve) + " " + drive_root(drive.Letter);
  out_text(state.host, line + " ...");
  const size_t before = state.Files.size();
  int read = 0;
  if (reader) {
    read = CarveFreeSpace(state, [&](const FreeRunSink& sink) { return reader->FreeRuns(state, sink); });
    if (read <= 0)
      out_text(state.host, line + ": the map of the free space could not be read; the whole drive is searched.",
               MessageKind::Error);
  }
  // Reached with 0 or less both when no reader was given and when the free space could not be
  // mapped.
  if (read <= 0) read = CarveWholeSource(state);
  if (read <= 0) {
    out_text(state.host, line + ": the drive could not be read.", MessageKind::Error);
    return 0;
  }
  out_text(state.host, line + ": " + std::to_string(state.Files.size() - before) + " files found by their content.");
  // scan takes a positive value as success, whatever the number of files, so a drive on which
  // carving finds none still counts as scanned.
  return read;
}

}  // namespace vestrel
