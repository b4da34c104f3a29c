/*
 * Builds the records and the drive description that the benchmarks run on. make_store draws each
 * record from a generator with a fixed seed, so repeated runs of one build work on equal data.
 * synthetic_store keeps that list until the process ends, while scanned_store appends copies of
 * its records to a new vector that the caller may sort or change. synthetic_drive lists the same
 * folder ids and names that the records point to, so the two can be used together.
 */
#include "bench/synthetic_store.h"

#include <random>
#include <string>

namespace vestrel::bench {

namespace {

std::string folder_name(int32_t folder) { return "folder " + std::to_string(folder); }

std::vector<FileInfo> make_store() {
  static const char* const kExtensions[] = {".txt", ".JPG", ".doc", ".pdf", ".dat", ".mp3",
                                            ".zip", ".xls", ".html", ".log", ".cpp", ""};
  static const char* const kWords[] = {"report", "Photo", "invoice", "backup", "draft", "Scan",
                                       "notes", "budget", "IMG", "letter", "data", "archive"};
  std::mt19937 rng(9);
  std::vector<FileInfo> files;
  files.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    FileInfo r;
    r.FileSystem = "NTFS";
    r.DriveLetter = 'c';
    r.RecordNo = static_cast<int32_t>(rng() % 50000000);
    int32_t folder = kFirstFolder + static_cast<int32_t>(rng() % kFolders);
    r.ParentRecord = static_cast<uint32_t>(folder);
    r.Name = std::string(kWords[rng() % 12]) + " " + std::to_string(rng() % 100000) + kExtensions[rng() % 12];
    r.Path = "C:\\Users\\someone\\Documents\\" + folder_name(folder) + "\\";
    r.Size = static_cast<int64_t>(rng() % 100000000);
    // About one record in 50 gets the error status; the others get 0 to 100.
    r.Status = rng() % 50 == 0 ? int8_t{kStatusError} : static_cast<int8_t>(rng() % 101);
    r.Created = 36000.0 + (rng() % 10000000) / 1000.0;
    // Adds 0 to 99.999, so a record is never modified before it was created.
    r.Modified = r.Created + (rng() % 100000) / 1000.0;
    if (rng() % 100 == 0) r.Name.clear();
    files.push_back(std::move(r));
  }
  return files;
}

}  // namespace

const std::vector<FileInfo>& synthetic_store() {
  static const std::vector<FileInfo> files = make_store();
  return files;
}

std::vector<FileInfo> scanned_store() {
  std::vector<FileInfo> files;
  for (const FileInfo& r : synthetic_store()) append_file(files, r);
  return files;
}

DriveInfo synthetic_drive() {
  DriveInfo d;
  d.Letter = 'c';
  d.FileSystem = "NTFS";
  d.Selected = 1;
  for (int32_t id = kFirstFolder; id < kFirstFolder + kFolders; ++id)
    d.Folders.push_back({id, "NTFS", 'c', 0, static_cast<int32_t>(kRootFolderId), folder_name(id), 0});
  return d;
}

}  // namespace vestrel::bench
