#pragma once
// The drive table: images named by the user, then the system's block devices, each a lettered drive.
#include <cstdint>
#include <string>
#include <vector>

#include "results/tree_node.h"
#include "store/drive_info.h"
#include "volume/block_devices.h"
#include "volume/device.h"

namespace vestrel {

struct AppState;

// Empty when the source holds the whole volume; otherwise a sentence saying how much of it is there.
std::string missing_part_text(const DriveInfo& drive);

// Why a drive without a file system the readers know cannot be scanned: what was found there, when known.
std::string no_file_system_text(const DriveInfo& drive);
// Why a source cannot be read, by the system's error number (0: empty), and what to do about it.
std::string source_problem_text(int error);

// "exFAT", "FAT32", "FAT" or "NTFS" found anywhere in the name, ignoring case, in that order; else empty.
std::string reduce_fs_name(const std::string& name);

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
