#pragma once
// The drive table: images named by the user, then the system's block devices, each a lettered drive.
#include <cstdint>
#include <string>
#include <vector>

#include "results/found_files.h"
#include "results/tree_node.h"
#include "volume/device.h"

namespace vestrel {

struct AppState;

struct DriveInfo {
  uint32_t Kind = 1;       // 0 removable a..c, 1 fixed, 2 removable d..z
  char Letter = 0;         // lower case
  double SizeMB = 0;
  uint8_t Selected = 0;
  std::string FileSystem;  // "FAT32", "FAT", "exFAT", "NTFS" or empty
  int64_t TotalBytes = 0;  // data clusters x cluster size
  int64_t FreeBytes = 0;   // free clusters x cluster size
  int64_t VolumeBytes = 0;  // the size the boot sector gives the volume; 0 when none was recognised
  int64_t SourceBytes = 0;  // what the image, device or partition holds
  int32_t FirstRecord = 0;  // store size when the drive's scan began: FAT record numbers count from it
  std::vector<FolderInfo> Folders;
  VolumeSource Source;
  std::string Hint;        // where the drive comes from, shown as the drive node's hint

  bool cut_short() const { return SourceBytes < VolumeBytes; }
};

// Empty when the source holds the whole volume; otherwise a sentence saying how much of it is there.
std::string missing_part_text(const DriveInfo& drive);

// "exFAT", "FAT32", "FAT" or "NTFS" found anywhere in the name, ignoring case, in that order; else empty.
std::string reduce_fs_name(const std::string& name);

// One candidate drive before letters are given.
struct DriveCandidate {
  VolumeSource Source;
  bool Removable = false;
  std::string Hint;
};

// The block devices of /sys/class/block that can hold a volume (partitions rather than their disk).
std::vector<DriveCandidate> system_block_devices(const std::string& sys_class_block = "/sys/class/block");

// A source that starts with a partition table becomes one candidate per partition; any other stays as it is.
std::vector<DriveCandidate> expand_partitions(const DriveCandidate& source, const DeviceOpener& opener);

// Rebuilds the drive table from the images (letters from c on, in order), then the system's devices.
void get_drives(AppState& state);

// " (999.00 MB)" or " (0.98 GB)".
std::string drive_size_text(double size_mb);

// Calls get_drives and rebuilds the drive tree.
void draw_drives(AppState& state);
// "Fast Search (N)".
std::string drives_section_caption(const AppState& state);

// Drive tree commands; node is the tree's top-to-bottom node number (0 is the root).
void drive_tree_click(AppState& state, int node);
void select_all_drives(AppState& state);
void unselect_all_drives(AppState& state);
void reverse_drive_selection(AppState& state);

}  // namespace vestrel
