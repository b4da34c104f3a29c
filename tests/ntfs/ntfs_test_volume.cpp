#include "tests/ntfs/ntfs_test_volume.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/text_table.h"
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

std::vector<int64_t> data_clusters(const std::string& image, int64_t record, bool keep_sparse) {
  std::istringstream text(run_command("istat '" + image + "' " + std::to_string(record)));
  std::vector<int64_t> out;
  std::string line;
  bool taking = false;
  while (std::getline(text, line)) {
    if (line.rfind("Type:", 0) == 0) {
      taking = line.rfind("Type: $DATA (", 0) == 0 && line.find("Name: N/A") != std::string::npos &&
               line.find("Non-Resident") != std::string::npos;
      continue;
    }
    if (!taking || line.empty() || line.find_first_not_of("0123456789 ") != std::string::npos) continue;
    std::istringstream numbers(line);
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

int64_t record_offset(const std::string& image, const FileInfo& f) {
  std::ifstream in(image, std::ios::binary);
  uint8_t boot[512];
  in.read(reinterpret_cast<char*>(boot), sizeof boot);
  const int64_t cluster = int64_t{boot[11] | boot[12] << 8} * boot[13];
  return f.EntryCluster * cluster + f.EntryOffset;
}

}  // namespace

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
