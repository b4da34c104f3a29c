#pragma once
// NTFS fixture images for the reader's tests, and what The Sleuth Kit says about them.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/app_state.h"
#include "tests/support/test_support.h"

namespace vestrel::test {

inline const std::vector<std::string> kNtfsImages = {"ntfs", "ntfs-512", "ntfs-64k"};

// A state with one NTFS image as drive c, made current.
struct NtfsRun {
  RecordingHost host;
  AppState st{host};
  std::string image;
  explicit NtfsRun(const std::string& image_path);
  int scan();  // a fresh scan of drive c
  FileInfo* find_record(int64_t record_no);
  FileInfo* find(const std::string& name);
  const FolderInfo* folder(int32_t id) const;
};

// "/docs/" -> "C:\docs\".
std::string windows_path(const std::string& truth_path);

// The clusters of a record's unnamed data (or other unnamed attribute) in VCN order, sparse ones (0) left
// out unless asked (istat), and the volume's free clusters (blkls).
std::vector<int64_t> data_clusters(const std::string& image, int64_t record, bool keep_sparse = false,
                                   const std::string& attribute = "$DATA");
std::set<int64_t> free_clusters(const std::string& image);

// Overwrites bytes of a file record on the image, at offset inside the record.
void patch_record(const std::string& image, const FileInfo& f, uint32_t offset, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_record(const std::string& image, const FileInfo& f, uint32_t size = 1024);
// Frees 1024-byte file records as a file system does when it deletes a file, but keeps all their names:
// in-use flag cleared, sequence number counted up, bit cleared in the master file table's bitmap.
void free_records(const std::string& image, const std::vector<int64_t>& records);

// The bytes The Sleuth Kit reads for a record's data.
std::vector<uint8_t> icat(const std::string& image, int64_t record);
// The truth row of a named file.
TruthRow truth_row(const std::string& image, const std::string& name);

}  // namespace vestrel::test
