#pragma once
// The records of a scan: found deleted files, the folders on their paths, and the status codes.
#include <cstdint>
#include <string>
#include <vector>

#include "store/shared_text.h"

namespace vestrel {

struct DriveInfo;

// Days since 1899-12-30 00:00, the fraction being the time of day; 0.0 means none.
using DateTime = double;

constexpr uint32_t kRootFolderId = 5;

enum StatusCode : int8_t { kStatusError = -1, kStatusCompressed = -2, kStatusEncrypted = -3 };

// The fields are ordered by size so that a record has no padding: a large scan holds a million of them.
struct FileInfo {
  std::string Name;        // empty once wiped
  SharedText FileSystem;   // "FAT", "FAT32", "exFAT" or "NTFS"
  SharedText Path;         // "C:\dir\sub\"
  int64_t FirstCluster = 0;
  int64_t Size = 0;
  int64_t EntryCluster = 0;
  DateTime Created = 0.0;
  DateTime Modified = 0.0;          // NTFS: the file record's change time
  DateTime ContentModified = 0.0;   // NTFS only: the content's modification time
  int32_t DriveIndex = 0;
  int32_t RecordNo = 0;    // NTFS: MFT record; FAT: position in the store when appended
  int32_t EntryOffset = 0;
  uint32_t ParentRecord = kRootFolderId;
  uint16_t TypeIndex = 0;
  int8_t Status = 0;
  char DriveLetter = 0;    // lower case
  uint8_t Checked = 0;
};

struct FolderInfo {
  int32_t Id = 0;
  std::string FileSystem;
  char DriveLetter = 0;
  int32_t FolderCluster = 0;  // FAT: the folder's first cluster (0 for the FAT12/16 root area)
  int32_t ParentId = 0;
  std::string Name;
  uint8_t Deleted = 0;
};

// Fills the fields that tie a record to the drive it was found on, the one at drive_index of the scanned
// drives: that index, the drive's file system and its letter.
void set_drive_fields(FileInfo& record, int32_t drive_index, const DriveInfo& drive);

// Appends, growing by 5000 records (folder lists: 1000) or by half the size once that is more.
void append_file(std::vector<FileInfo>& files, FileInfo record);
void append_folder(std::vector<FolderInfo>& folders, FolderInfo folder);
// Room for at least `more` records beyond the current ones, made as append_file grows the store.
void make_room(std::vector<FileInfo>& files, size_t more);

// Store indices of the ticked records, in store order.
std::vector<int32_t> ticked_records(const std::vector<FileInfo>& files);

// When the file's content was last changed: ContentModified on NTFS, Modified elsewhere; 0.0 when unknown.
DateTime modification_time(const FileInfo& file);

// Interface text number of a status code's word, or -1 when the code has none.
int status_text_number(int status);
// The status word in the language with this base; empty for codes without one.
std::string status_text(int base, int status);

}  // namespace vestrel
