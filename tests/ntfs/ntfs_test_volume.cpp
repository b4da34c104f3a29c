/*
 * Sets up a fixture image as the scanned drive of an AppState, reads The Sleuth Kit's text output,
 * and edits file records straight on the image. A scan fills st.Files, and each FileInfo then
 * carries the cluster and offset by which patch_record and read_record find its record, so those
 * two need a scan first. free_records needs none: it works from record numbers through the cluster
 * lists that data_clusters takes from istat.
 */
#include "tests/ntfs/ntfs_test_volume.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/text_table.h"
#include "ntfs/ntfs_unit.h"

namespace vestrel::test {

NtfsRun::NtfsRun(const std::string& image_path) : image(image_path) {
  st.LanguageBase = kEnglishBase;
  st.ListSystemDevices = false;
  st.ImagePaths = {image};
  get_drives(st);
  st.ScannedDrives = st.Drives;
  st.CurrentDriveIndex = 0;
}

int NtfsRun::scan() {
  // Drops the last scan's files and folders so that a repeated scan lists only what it finds
  // itself. Pointers got from find, find_record or folder dangle after this.
  st.Files.clear();
  st.ScannedDrives.at(0).Folders.clear();
  return ScanNtfsVolume(st);
}

FileInfo* NtfsRun::find_record(int64_t record_no) {
  for (FileInfo& f : st.Files)
    if (f.RecordNo == record_no) return &f;
  return nullptr;
}

FileInfo* NtfsRun::find(const std::string& name) {
  for (FileInfo& f : st.Files)
    if (f.Name == name) return &f;
  return nullptr;
}

const FolderInfo* NtfsRun::folder(int32_t id) const {
  for (const FolderInfo& f : st.ScannedDrives.at(0).Folders)
    if (f.Id == id) return &f;
  return nullptr;
}

std::string windows_path(const std::string& truth_path) {
  std::string out = "C:" + truth_path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::vector<int64_t> data_clusters(const std::string& image, int64_t record, bool keep_sparse,
                                   const std::string& attribute) {
  std::istringstream text(run_command("istat '" + image + "' " + std::to_string(record)));
  std::vector<int64_t> out;
  std::string line;
  bool taking = false;
  while (std::getline(text, line)) {
    // Each "Type:" line starts another attribute, so taking is decided anew here. A resident
    // attribute has no clusters and yields an empty list.
    if (line.rfind("Type:", 0) == 0) {
      taking = line.rfind("Type: " + attribute + " (", 0) == 0 && line.find("Name: N/A") != std::string::npos &&
               line.find("Non-Resident") != std::string::npos;
      continue;
    }
    if (!taking || line.empty() || line.find_first_not_of("0123456789 ") != std::string::npos) continue;
    std::istringstream numbers(line);
    // With the default, a row "100 101 0 103" gives 100, 101, 103. An index into the result equals
    // the VCN only if no sparse cluster was dropped before it.
    for (int64_t c; numbers >> c;)
      if (c != 0 || keep_sparse) out.push_back(c);
  }
  return out;
}

std::set<int64_t> free_clusters(const std::string& image) {
  std::istringstream text(run_command("blkls -l -A '" + image + "'"));
  std::set<int64_t> out;
  std::string line;
  while (std::getline(text, line)) {
    const size_t bar = line.find('|');
    if (bar == std::string::npos || line.compare(bar, 2, "|f") != 0) continue;
    out.insert(std::stoll(line.substr(0, bar)));
  }
  return out;
}

namespace {

int64_t cluster_bytes(const std::string& image) {
  std::ifstream in(image, std::ios::binary);
  uint8_t boot[512];
  in.read(reinterpret_cast<char*>(boot), sizeof boot);
  // Sector size, low byte first, times sectors per cluster: bytes 0x00 0x02 and 8 give 512 * 8 =
  // 4096.
  return int64_t{boot[11] | boot[12] << 8} * boot[13];
}

int64_t record_offset(const std::string& image, const FileInfo& f) {
  return f.EntryCluster * cluster_bytes(image) + f.EntryOffset;
}

}  // namespace

void free_records(const std::string& image, const std::vector<int64_t>& records) {
  const int64_t cluster = cluster_bytes(image);
  // Record 0 describes the master file table itself: its $DATA holds the records, its $BITMAP one
  // bit for each.
  const std::vector<int64_t> table = data_clusters(image, 0);
  const std::vector<int64_t> bitmap = data_clusters(image, 0, false, "$BITMAP");
  std::fstream io(image, std::ios::binary | std::ios::in | std::ios::out);
  for (int64_t r : records) {
    // With 4096-byte clusters, record 37 starts at table byte 37888: list entry 9, 1024 bytes in.
    const int64_t at = table.at(static_cast<size_t>(r * 1024 / cluster)) * cluster + r * 1024 % cluster;
    uint8_t header[24];
    io.seekg(at);
    io.read(reinterpret_cast<char*>(header), sizeof header);
    const uint16_t sequence = static_cast<uint16_t>((header[16] | header[17] << 8) + 1);
    header[16] = static_cast<uint8_t>(sequence);
    header[17] = static_cast<uint8_t>(sequence >> 8);
    // Clears bit 0 only, so the directory flag in bit 1 survives.
    header[22] &= 0xFE;
    // A file stream needs a seek between reading and writing; this one also returns to the
    // header's start.
    io.seekp(at);
    io.write(reinterpret_cast<const char*>(header), sizeof header);
    // Record 37 has bit 5 of bitmap byte 4. The byte is read first so that the seven neighbours
    // keep their state.
    const int64_t bit_at = bitmap.at(static_cast<size_t>(r / 8 / cluster)) * cluster + r / 8 % cluster;
    char bits = 0;
    io.seekg(bit_at);
    io.read(&bits, 1);
    bits = static_cast<char>(bits & ~(1 << (r % 8)));
    io.seekp(bit_at);
    io.write(&bits, 1);
  }
}

std::vector<uint8_t> icat(const std::string& image, int64_t record) {
  const std::string out = run_command("icat '" + image + "' " + std::to_string(record));
  return std::vector<uint8_t>(out.begin(), out.end());
}

TruthRow truth_row(const std::string& image, const std::string& name) {
  for (const TruthRow& row : read_truth(image))
    if (row.Name == name) return row;
  // An ASSERT cannot be used in a function that returns a value, so the failure is recorded and
  // the caller goes on with an empty row.
  ADD_FAILURE() << name << " is not in the truth of " << image;
  return {};
}

void patch_record(const std::string& image, const FileInfo& f, uint32_t offset, const std::vector<uint8_t>& bytes) {
  std::fstream io(image, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(record_offset(image, f) + offset);
  io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_record(const std::string& image, const FileInfo& f, uint32_t size) {
  std::ifstream in(image, std::ios::binary);
  in.seekg(record_offset(image, f));
  std::vector<uint8_t> out(size);
  in.read(reinterpret_cast<char*>(out.data()), size);
  return out;
}

}  // namespace vestrel::test
