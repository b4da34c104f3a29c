/*
 * Builds the lettered drive table and the tree that shows it. Image paths, then the system's
 * devices if asked for, are split into partitions, probed one by one and given letters from c on;
 * each becomes an entry of Drives and, in draw_drives, the tree node at the same position. The
 * tick commands rely on that shared order and change both sides together. A source that cannot be
 * read stays in the list, with the reason in its hint.
 */
#include "engine/drive_list.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "engine/app_state.h"
#include "actions/file_system_readers.h"
#include "volume/partition_table.h"
#include "volume/system_error.h"

namespace vestrel {

std::string reduce_fs_name(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The longer names are tried first, since both contain "FAT" and would otherwise be cut down to
  // it. "fat16" becomes "FAT16" and yields "FAT".
  if (upper.find("EXFAT") != std::string::npos) return "exFAT";
  if (upper.find("FAT32") != std::string::npos) return "FAT32";
  if (upper.find("FAT") != std::string::npos) return "FAT";
  if (upper.find("NTFS") != std::string::npos) return "NTFS";
  return {};
}

std::string missing_part_text(const DriveInfo& drive) {
  if (!drive.cut_short()) return {};
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive.Letter)))) +
         ":\\ holds only " + std::to_string(drive.SourceBytes) + " of the " + std::to_string(drive.VolumeBytes) +
         " bytes of its volume: the image or partition is cut short, and what lay past its end cannot be "
         "recovered";
}

std::string no_file_system_text(const DriveInfo& drive) {
  return drive.Found.empty() ? "no FAT, exFAT or NTFS file system" : "no file system to scan: " + drive.Found;
}

namespace {

bool no_medium(int e) {
#ifdef ENOMEDIUM
  // ENOMEDIUM is not defined on every platform, hence the guard; the other two codes serve
  // everywhere.
  if (e == ENOMEDIUM) return true;
#endif
  return e == ENXIO || e == ENODEV;
}

}  // namespace

std::string source_problem_text(int e) {
  if (e == 0) return {};
  std::string advice;
  if (e == EACCES || e == EPERM)
    advice = "You may not read it: run Vestrel as administrator (sudo or pkexec), or take an image of it that you may "
             "read and open that";
  else if (e == ENOENT)
    advice = "Look at the name, or plug the device in and refresh the list";
  else if (e == EISDIR)
    advice = "Name an image file or a device, not a folder";
  else if (e == EBUSY)
    advice = "Another program holds it: unmount it or close that program, then refresh the list";
  else if (no_medium(e))
    advice = "Insert the medium or plug the device in, then refresh the list";
  else if (e == EIO)
    advice = "The device fails to read: take an image of it (dd conv=noerror,sync, or ddrescue) and open that";
  // An error without advice gives the system's text alone.
  return system_error_text(e) + (advice.empty() ? "" : ". " + advice);
}

std::vector<DriveCandidate> expand_partitions(const DriveCandidate& source, const DeviceOpener& opener) {
  int error = 0;
  auto device = opener(source.Source, Access::ReadOnly, error);
  // A file system at the very start wins over a partition table: a FAT or NTFS boot sector ends in
  // the same 55 AA signature as an MBR, and its bytes could be misread as partition entries. A
  // source that does not open is kept whole as well; its error is dropped here, and get_drives
  // probes it again.
  if (!device || !probe_device(*device).FileSystemName.empty()) return {source};
  std::vector<PartitionEntry> parts = read_partition_table(*device);
  if (parts.empty()) return {source};
  std::vector<DriveCandidate> out;
  for (const PartitionEntry& p : parts) {
    DriveCandidate c = source;
    // p.Start counts from the start of the source, so the source's own offset is added: a source
    // at 1048576 with a partition at 4096 gives 1052672.
    c.Source.Offset = source.Source.Offset + p.Start;
    c.Source.Length = p.Length;
    c.Partition = p.Scheme + " partition " + std::to_string(p.Number);
    c.Hint = source.Hint + ", " + c.Partition + " (start " +
             std::to_string(p.Start) + ", length " + std::to_string(p.Length) + (p.Truncated ? ", cut at the end of the source" : "") + ")";
    out.push_back(std::move(c));
  }
  return out;
}

void get_drives(AppState& state) {
  std::vector<DriveCandidate> candidates;
  for (const std::string& path : state.ImagePaths) {
    DriveCandidate c;
    c.Source.Path = path;
    c.Hint = path;
    candidates.push_back(std::move(c));
  }
  if (state.ListSystemDevices) {
    std::vector<DriveCandidate> devices = system_block_devices();
    candidates.insert(candidates.end(), devices.begin(), devices.end());
  }
  std::vector<DriveCandidate> sources;
  for (const DriveCandidate& c : candidates) {
    std::vector<DriveCandidate> parts = expand_partitions(c, state.OpenDevice);
    sources.insert(sources.end(), parts.begin(), parts.end());
  }
  state.Drives.clear();
  char letter = 'c';
  for (const DriveCandidate& c : sources) {
    // Partitions can push the count past 24 even when the paths alone did not; what comes after z
    // is not listed.
    if (letter > 'z') break;
    VolumeProbe probe = probe_volume(c.Source, state.OpenDevice);
    DriveInfo d;
    d.Letter = letter;
    // A drive that is not removable gets 1. A removable one gets 0 as drive c and 2 under a later
    // letter.
    d.Kind = !c.Removable ? 1 : letter <= 'c' ? 0 : 2;
    d.Selected = letter == 'c' ? 1 : 0;
    d.FileSystem = reduce_fs_name(probe.FileSystemName);
    d.SourceError = probe.SourceError;
    d.TotalBytes = probe.TotalBytes;
    d.FreeBytes = probe.FreeBytes;
    d.VolumeBytes = probe.VolumeBytes;
    d.SourceBytes = probe.DeviceBytes;
    d.Found = probe.Found;
    d.BootCopyNote = probe.BootCopyNote;
    d.FailedRead = probe.FailedRead;
    // A volume nobody recognised is still listed by the size of its device.
    int64_t size_bytes = d.FileSystem.empty() ? probe.DeviceBytes : probe.TotalBytes;
    // The integer division drops what is below a whole 1048576: 1572864 bytes give 1, which is
    // shown as 1.00 MB.
    d.SizeMB = static_cast<double>(size_bytes / 1048576);
    d.Source = c.Source;
    d.Source.BootCopyAt = probe.BootCopyAt;
    d.Hint = c.Hint;
    d.Partition = c.Partition;
    if (d.cut_short())
      d.Hint += " (only " + std::to_string(d.SourceBytes) + " of " + std::to_string(d.VolumeBytes) + " bytes present)";
    if (d.SourceError != 0) d.Hint += ": cannot be read: " + source_problem_text(d.SourceError);
    state.Drives.push_back(std::move(d));
    ++letter;
  }
}

std::string drive_size_text(double size_mb) {
  char buf[64];
  // The change comes at 1000, not 1024, which keeps whole megabytes to three digits; 1000 / 1024
  // prints as 0.98 GB. There is no unit above, so 2097152 prints as 2048.00 GB.
  if (size_mb < 1000)
    std::snprintf(buf, sizeof buf, " (%.2f MB)", size_mb);
  else
    std::snprintf(buf, sizeof buf, " (%.2f GB)", size_mb / 1024);
  return buf;
}

void draw_drives(AppState& state) {
  TreeNode root;
  root.Text = state.text(kTextMyComputer);
  root.Picture = 0;
  root.Expanded = true;
  // Has to run before the loop, as it replaces Drives; the ticks go back to drive c alone.
  get_drives(state);
  for (size_t i = 0; i < state.Drives.size(); ++i) {
    const DriveInfo& d = state.Drives[i];
    TreeNode node;
    node.Text = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(d.Letter)))) + ":\\ " +
                drive_size_text(d.SizeMB) + (d.cut_short() ? " cut short" : "") +
                (d.SourceError != 0 ? " " + system_error_text(d.SourceError) : "");
    node.Picture = 1;
    node.State = d.Selected ? 1 : 2;
    node.Ref = static_cast<int>(i);
    node.Expanded = true;
    root.Children.push_back(std::move(node));
  }
  state.DriveTree = std::move(root);
}

std::string drives_section_caption(const AppState& state) {
  return state.text(kTextFastSearch) + " (" + std::to_string(state.Drives.size()) + ")";
}

namespace {

void set_tick(AppState& state, size_t index, bool ticked) {
  state.Drives[index].Selected = ticked ? 1 : 0;
  // The tree can be shorter than the list when get_drives ran without draw_drives, so its side is
  // checked. The index into Drives is not: callers must pass a valid one.
  if (index < state.DriveTree.Children.size()) state.DriveTree.Children[index].State = ticked ? 1 : 2;
}

}  // namespace

void drive_tree_click(AppState& state, int node) {
  // The root has no tick of its own. Node n stands for Drives[n - 1], which holds as long as the
  // drive nodes have no children.
  if (node <= 0 || static_cast<size_t>(node) > state.Drives.size()) return;
  size_t index = static_cast<size_t>(node - 1);
  set_tick(state, index, !state.Drives[index].Selected);
}

void select_all_drives(AppState& state) {
  for (size_t i = 0; i < state.Drives.size(); ++i) set_tick(state, i, true);
}

void unselect_all_drives(AppState& state) {
  for (size_t i = 0; i < state.Drives.size(); ++i) set_tick(state, i, false);
}

void reverse_drive_selection(AppState& state) {
  for (size_t i = 0; i < state.Drives.size(); ++i) set_tick(state, i, !state.Drives[i].Selected);
}

}  // namespace vestrel
