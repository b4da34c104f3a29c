#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "base/ansi_text.h"
#include "carve/carve_formats.h"
#include "carve/carve_unit.h"
#include "store/lost_files.h"

namespace vestrel {

namespace {

// The source is read in pieces of this size; files begin at its sectors or clusters.
constexpr int64_t kPieceBytes = 4 << 20;
// A file cut short is listed from this size on.
constexpr int64_t kLeastCutShortBytes = 4096;

// A file whose structure breaks off ends at the latest where a sector holds nothing but zeros or begins
// another file (one of another format: some formats repeat their signature inside): what lies past it is
// not this file's.
int64_t CutAtUnusedSpace(CarveInput& in, int64_t length, const CarveFormat& format) {
  static const uint8_t zeros[512] = {};
  for (int64_t sector = 512; sector < length; sector += 512) {
    const size_t n = size_t(std::min<int64_t>(512, length - sector));
    const uint8_t* s = in.at(sector, n);
    if (!s || std::memcmp(s, zeros, n) == 0) return sector;
    if (n >= 16 && starts_carve_format(s) &&
        std::memcmp(s + format.MagicOffset, format.Magic.data(), format.Magic.size()) != 0)
      return sector;
  }
  return length;
}

class Carver {
 public:
  explicit Carver(VolumeJob& job) : job_(job), drive_(job.current_drive()), folders_(drive_) {}

  bool Open(int64_t total_bytes);
  int64_t SourceBytes() const { return device_->size(); }
  // Reads one run front to back; false once stopped.
  bool Carve(const FreeRun& run);
  void Finish();

 private:
  bool ReadPiece(int64_t offset, int64_t bytes);
  void Add(int64_t offset, const CarveFormat& format, const CarveFind& find);
  int32_t TypeFolder(const std::string& type);

  VolumeJob& job_;
  DriveInfo& drive_;
  FoundFolders folders_;
  std::unique_ptr<Device> device_;
  std::vector<uint8_t> piece_;
  int64_t total_ = 1;
  int64_t done_ = 0;
  int32_t carved_folder_ = -1;
  std::map<std::string, int32_t> type_folders_;
};

bool Carver::Open(int64_t total_bytes) {
  int error = 0;
  device_ = job_.OpenDevice(drive_.Source, Access::ReadOnly, error);
  if (!device_) {
    out_text(job_.host, job_.text(kTextError) + drive_.Source.Path + " cannot be opened (" + std::strerror(error) +
                            "); nothing was carved.", MessageKind::Error);
    return false;
  }
  piece_.resize(size_t(kPieceBytes));
  total_ = std::max<int64_t>(total_bytes, 1);
  job_.host.set_progress_position(0);
  job_.host.set_progress_max(100);
  return true;
}

// Sectors that cannot be read are read as zeros and recorded; nothing is found in them.
bool Carver::ReadPiece(int64_t offset, int64_t bytes) {
  if (device_->read(piece_.data(), size_t(bytes), offset) == bytes) return true;
  for (int64_t at = 0; at < bytes; at += 512) {
    const size_t n = size_t(std::min<int64_t>(512, bytes - at));
    if (device_->read(piece_.data() + at, n, offset + at) == int64_t(n)) continue;
    if (device_gone_error(device_->last_error())) {
      job_.Unreadable.DeviceGone = device_->last_error();
      return false;
    }
    std::memset(piece_.data() + at, 0, n);
    job_.Unreadable.add(offset + at, int64_t(n));
  }
  return true;
}

bool Carver::Carve(const FreeRun& run) {
  const int64_t unit = std::max<int64_t>(512, run.ClusterBytes);
  const int64_t end = run.Offset + run.Bytes;
  int64_t pos = run.Offset;
  while (pos < end && !job_.StopRequested) {
    const int64_t piece_bytes = std::min(kPieceBytes / unit * unit, end - pos);
    if (!ReadPiece(pos, piece_bytes)) return false;
    const int64_t piece_end = pos + piece_bytes;
    int64_t next = piece_end;
    for (int64_t at = pos; at < piece_end; at += unit) {
      const uint8_t* first = piece_.data() + (at - pos);
      const int64_t room = std::min<int64_t>(unit, piece_end - at);
      int64_t taken = 0;
      for (const CarveFormat& f : carve_formats()) {
        if (int64_t{f.MagicOffset} + int64_t(f.Magic.size()) > room ||
            std::memcmp(first + f.MagicOffset, f.Magic.data(), f.Magic.size()) != 0)
          continue;
        CarveInput in(*device_, at, std::min(end - at, f.MostBytes));
        CarveFind find;
        if (!f.FindEnd(in, find) || find.Length <= 0) continue;
        if (find.Grade == kCarveTruncated) find.Length = CutAtUnusedSpace(in, find.Length, f);
        // A few bytes that hold up and then break off are most often a signature by chance.
        if (find.Grade == kCarveTruncated && find.Length < kLeastCutShortBytes) continue;
        Add(at, f, find);
        taken = find.Length;
        break;
      }
      // What a file took is not searched again: its parts are no files of their own.
      if (taken > 0) at += (taken + unit - 1) / unit * unit - unit;
      if (at + unit >= piece_end) next = at + unit;
    }
    done_ += std::min(next, end) - pos;
    pos = next;
    job_.pump();
    job_.host.set_progress_position(std::min<int64_t>(100, int64_t(std::nearbyint(double(done_) / double(total_) * 100))));
  }
  return !job_.StopRequested;
}

int32_t Carver::TypeFolder(const std::string& type) {
  if (auto known = type_folders_.find(type); known != type_folders_.end()) return known->second;
  if (carved_folder_ < 0) carved_folder_ = folders_.Add(kCarvedFilesName, int32_t(kRootFolderId));
  const int32_t id = folders_.Add(type, carved_folder_);
  type_folders_.emplace(type, id);
  return id;
}

void Carver::Add(int64_t offset, const CarveFormat& format, const CarveFind& find) {
  const std::string type = find.Type ? find.Type : format.Type;
  char name[48];
  std::snprintf(name, sizeof name, "f%07lld.%s", static_cast<long long>(offset / 512), type.c_str());
  const int32_t folder = TypeFolder(type);
  FileInfo r;
  set_drive_fields(r, job_.CurrentDriveIndex, drive_);
  r.FileSystem = kCarvedFileSystem;
  r.RecordNo = static_cast<int32_t>(job_.Files.size());
  r.FirstCluster = offset / 512;
  r.Size = find.Length;
  r.Status = find.Grade;
  r.Modified = find.Modified;
  r.Name = name;
  r.Path = cut_text(folders_.Path(folder));
  r.ParentRecord = static_cast<uint32_t>(folder);
  append_file(job_.Files, std::move(r));
  job_.host.set_file_count_text(job_.text(kTextFilesCount) + std::to_string(job_.Files.size()));
}

void Carver::Finish() {
  if (!job_.StopRequested) job_.host.set_progress_position(100);
}

}  // namespace

int CarveFreeSpace(VolumeJob& job, const FreeSpaceWalk& walk) {
  Carver carver(job);
  if (!carver.Open(job.current_drive().FreeBytes)) return 0;
  const int read = walk([&](const FreeRun& run) { return carver.Carve(run); });
  carver.Finish();
  return read > 0 ? 1 : 0;
}

int CarveWholeSource(VolumeJob& job) {
  Carver carver(job);
  if (!carver.Open(job.current_drive().SourceBytes)) return 0;
  carver.Carve({0, carver.SourceBytes(), 512});
  carver.Finish();
  return 1;
}

}  // namespace vestrel
