/*
 * Searches the free clusters of a volume for file records that the current table no longer holds,
 * and lists their files with a folder path. Free runs are read in pieces first, and records that
 * pass the checks are kept, folders by record and sequence number, files in a list. Only then are
 * parents looked up, because a file's folder may lie in a later cluster than the file. A listed
 * file keeps the cluster and offset of its record, by which a recovery can read it again.
 */
#include "ntfs/ntfs_deep_scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "base/ansi_text.h"
#include "ntfs/ntfs_free_clusters.h"
#include "ntfs/ntfs_paths.h"
#include "ntfs/ntfs_runs.h"
#include "ntfs/ntfs_scan.h"
#include "ntfs/ntfs_unit.h"
#include "store/lost_files.h"
#include "store/volume_job.h"

namespace vestrel {

namespace {

// Free space is read in pieces of this size, whatever the cluster size.
constexpr uint64_t kPieceBytes = 4u << 20;
// Records below this number describe the file system itself.
constexpr uint32_t kFirstUserRecord = 24;
constexpr uint32_t kExtendRecord = 11;
constexpr int kMaxParentDepth = 256;

// A record number and sequence number: what a file-name attribute's parent reference names.
using Reference = std::pair<uint32_t, uint16_t>;

uint16_t Sequence(const std::vector<uint8_t>& record) { return le16(record.data() + 16); }

// The first cluster and size of the unnamed data; 0 clusters for resident or missing data.
std::pair<int64_t, int64_t> FirstRun(const std::vector<uint8_t>& record) {
  const Attr d = FindAttribute(record, kAttrData);
  int64_t lcn = 0, remaining = 0;
  if (!d || d.resident() || !MapVCN(d, lcn, remaining, 0)) return {0, 0};
  return {lcn, d.data_size()};
}

class NtfsDeepScan {
 public:
  explicit NtfsDeepScan(VolumeJob& job)
      : job_(job), drive_(job.current_drive()), volume_(job.host, job.SmallBufferSectors) {}
  int Run();

 private:
  struct FoundFolder {
    bool in_use = false;
    Reference parent;
    std::string name;
  };
  struct FoundFile {
    FileInfo info;
    Reference parent;
  };

  void ReadPiece(int64_t first, uint64_t count);
  void Examine(std::vector<uint8_t>& record, int64_t lcn, uint32_t offset);
  bool InTable(const Reference& ref, const std::vector<uint8_t>& found);
  int32_t FolderOf(const Reference& ref, int depth = 0);
  int32_t TableFolder(const Reference& ref);

  VolumeJob& job_;
  DriveInfo& drive_;
  NtfsVolume volume_;
  std::unique_ptr<TBuffer> piece_reader_;
  std::vector<uint8_t> piece_;
  NtfsFreeClusters free_{volume_};
  // References examined so far, those the table still holds included, so a second copy of a record
  // is dropped before the table is read for it.
  std::set<Reference> seen_;
  std::map<Reference, FoundFolder> folders_;
  std::vector<FoundFile> files_;
  DataExtents extents_;  // of the record examined last
  std::map<Reference, int32_t> placed_;
  std::set<Reference> placing_;
  FoundFolders* lost_ = nullptr;  // the folders placing adds, once the free space is read
  uint64_t unreadable_ = 0;
};

void NtfsDeepScan::ReadPiece(int64_t first, uint64_t count) {
  const NtfsGeometry& g = volume_.geometry();
  const uint64_t bytes = count * g.ClusterBytes;
  if (piece_reader_->ReadBytes(uint32_t(bytes), piece_.data(), first * int64_t(g.ClusterBytes)) != int64_t(bytes)) {
    unreadable_ += count;
    return;
  }
  // Records lie at multiples of their size inside a cluster, or each at the start of a cluster.
  const uint32_t step = std::min(g.ClusterBytes, g.RecordSize);
  // Each candidate is copied out because IsFileRecord changes the bytes it is given. With
  // 1024-byte clusters and 4096-byte records, candidates overlap in piece_, and a later one must
  // still see them as read from the disk.
  std::vector<uint8_t> record(g.RecordSize);
  for (uint64_t at = 0; at + g.RecordSize <= bytes; at += step) {
    if (std::memcmp(piece_.data() + at, "FILE", 4) != 0) continue;
    std::memcpy(record.data(), piece_.data() + at, g.RecordSize);
    if (IsFileRecord(record))
      Examine(record, first + int64_t(at / g.ClusterBytes), uint32_t(at % g.ClusterBytes));
  }
}

void NtfsDeepScan::Examine(std::vector<uint8_t>& record, int64_t lcn, uint32_t offset) {
  const uint32_t number = le32(record.data() + 44);
  const uint16_t flags = RecordFlags(record.data());
  // Extension records are parts of other files; metadata files are the old volume's own.
  if (number < kFirstUserRecord || le64(record.data() + 32) != 0) return;
  const RecordName chosen = ChooseName(record);
  if (!chosen.Found || chosen.Parent == kExtendRecord) return;
  const std::string name = to_ansi_le(chosen.Units, chosen.Length);
  const Reference self{number, Sequence(record)};
  if (blank(name) || !seen_.insert(self).second || InTable(self, record)) return;
  const Reference parent{chosen.Parent, chosen.ParentSequence};
  // A folder is only remembered here; it gets listed when a found file's parent chain leads to it.
  if (flags & kRecordIsDirectory) {
    folders_[self] = {(flags & kRecordInUse) != 0, parent, name};
    return;
  }
  FoundFile found;
  FileInfo& f = found.info;
  set_drive_fields(f, job_.CurrentDriveIndex, drive_);
  f.RecordNo = int32_t(number & INT32_MAX);
  f.Name = cut_text(name);
  f.EntryCluster = lcn;
  f.EntryOffset = int32_t(offset);
  FoundRecordExtents(record, volume_.geometry().ClusterBytes, extents_);
  SetRecordData(volume_, record, extents_, f);
  found.parent = parent;
  files_.push_back(std::move(found));
}

// The master file table holds this record still: the same sequence number, or the same data.
bool NtfsDeepScan::InTable(const Reference& ref, const std::vector<uint8_t>& found) {
  std::vector<uint8_t> current;
  if (ref.first >= volume_.RecordCount || !volume_.ReadFileRecord(ref.first, current)) return false;
  if (Sequence(current) == ref.second) return true;
  // With another sequence number, the first cluster and the size must both agree. Without the test
  // for a cluster above 0, two records with resident data would match as {0, 0}.
  const auto run = FirstRun(found);
  return run.first > 0 && run == FirstRun(current);
}

// A folder of the master file table: the same record, or the same one freed since (freeing counts the
// sequence number up). Placed with its path; -1 when it is not there.
int32_t NtfsDeepScan::TableFolder(const Reference& ref) {
  if (ref.first == kRootFolderId) return int32_t(kRootFolderId);
  std::vector<uint8_t> current;
  if (ref.first >= volume_.RecordCount || !volume_.ReadFileRecord(ref.first, current)) return -1;
  const uint16_t flags = RecordFlags(current.data());
  // A child that names record 500 with sequence 7 accepts record 500 at 7, or at 8 when it is not
  // in use. In use at 8 it is a newer folder. The cast makes 65535 count on to 0.
  const bool same = Sequence(current) == ref.second ||
                    (!(flags & kRecordInUse) && Sequence(current) == uint16_t(ref.second + 1));
  if (!same || !(flags & kRecordIsDirectory)) return -1;
  // BuildPath is called for its effect: it adds this folder and its parents to the drive's list
  // where they are not there yet.
  NtfsPaths paths(volume_, drive_);
  paths.BuildPath(ref.first);
  return int32_t(ref.first);
}

int32_t NtfsDeepScan::FolderOf(const Reference& ref, int depth) {
  if (auto known = placed_.find(ref); known != placed_.end()) return known->second;
  int32_t id = TableFolder(ref);
  if (id < 0) {
    auto found = folders_.find(ref);
    if (found == folders_.end()) {
      // Freeing may have raised the sequence number in the found copy: a reference with 7 accepts
      // a copy with 8, unless that copy is marked in use and so is a later folder.
      found = folders_.find({ref.first, uint16_t(ref.second + 1)});
      if (found != folders_.end() && found->second.in_use) found = folders_.end();
    }
    // insert fails when this reference is already being placed, so a loop ends here. If A lies in
    // B and B in A, the inner call for A gets a lost folder, B goes under it, and A under B.
    if (found == folders_.end() || depth > kMaxParentDepth || !placing_.insert(ref).second) {
      id = lost_->LostFolder(ref.first);
    } else {
      id = lost_->Add(found->second.name, FolderOf(found->second.parent, depth + 1));
    }
  }
  placed_[ref] = id;
  return id;
}

int NtfsDeepScan::Run() {
  if (!volume_.Open(job_, drive_) || !volume_.LoadMFT() || !free_.Load()) return 0;
  const NtfsGeometry& g = volume_.geometry();
  const uint64_t per_piece = std::max<uint64_t>(g.ClustersPerRecord, kPieceBytes / g.ClusterBytes);
  piece_.resize(per_piece * g.ClusterBytes);
  piece_reader_ = job_.open_buffer(drive_, uint32_t(piece_.size() / kSectorBytes));
  if (piece_reader_->InitError != 0) return 0;
  // A record longer than a cluster may go on past a piece: the next piece begins with its first clusters.
  const uint64_t overlap = g.RecordSize > g.ClusterBytes ? g.RecordSize / g.ClusterBytes - 1 : 0;

  job_.host.set_progress_position(0);
  job_.host.set_progress_max(100);
  const double free_bytes = double(std::max<int64_t>(drive_.FreeBytes, 1));
  uint64_t read = 0;
  int64_t run_first = 0;
  uint64_t run_count = 0, carried = 0;
  // c runs one step past the last cluster, where free is false, so that a run reaching the end of
  // the volume is read too.
  for (int64_t c = 0; c <= g.ClusterCount && !job_.StopRequested; ++c) {
    const bool free = c < g.ClusterCount && free_.Free(c) && !free_.InMft(c);
    if (free && run_count == 0) run_first = c;
    if (free) ++run_count;
    if (run_count == 0 || (free && run_count < per_piece)) continue;
    ReadPiece(run_first, run_count);
    read += (run_count - carried) * g.ClusterBytes;
    // With 1024-byte clusters, 4096-byte records and a run from cluster 100, a piece is 4096
    // clusters and overlap is 3. The last record start tried is cluster 4192, and the next piece
    // begins at 4193 with 3 clusters carried, so no start is missed or tried twice.
    carried = free && run_count > overlap ? overlap : 0;
    run_first += int64_t(run_count - carried);
    run_count = carried;
    job_.host.set_progress_position(std::min<int64_t>(100, int64_t(std::nearbyint(double(read) / free_bytes * 100))));
    job_.pump();
  }
  if (unreadable_ > 0)
    out_text(job_.host, job_.text(kTextError) + std::to_string(unreadable_) +
                            " free clusters could not be read; what they hold is not listed.");

  FoundFolders lost(drive_, int32_t(std::min<int64_t>(volume_.RecordCount, INT32_MAX - 1)));
  lost_ = &lost;
  for (FoundFile& found : files_) {
    const int32_t folder = FolderOf(found.parent);
    found.info.Path = lost.Path(folder);
    found.info.ParentRecord = uint32_t(folder);
    append_file(job_.Files, std::move(found.info));
  }
  job_.host.set_file_count_text(job_.text(kTextFilesCount) + std::to_string(job_.Files.size()));
  if (!job_.StopRequested) job_.host.set_progress_position(100);
  return 1;
}

}  // namespace

bool IsFileRecord(std::vector<uint8_t>& bytes) {
  const size_t size = bytes.size();
  const uint8_t* r = bytes.data();
  if (size < 512 || std::memcmp(r, "FILE", 4) != 0) return false;
  // The header must agree with itself before the fix-ups write to the buffer. With the array at 48
  // and 3 entries of 2 bytes, the first attribute may start at 54 at the earliest.
  const uint32_t usa = le16(r + 4), first_attribute = le16(r + 20), used = le32(r + 24);
  // Only headers with the array at 48 or later carry their own record number, at 44.
  if (usa < 48 || le32(r + 28) != size || used > size || first_attribute < usa + 2u * le16(r + 6) ||
      first_attribute + 8u > used)
    return false;
  return ApplyCheckedFixups(bytes.data(), size) && AttributesParse(bytes.data(), used);
}

bool ReadListedRecord(NtfsVolume& volume, const FileInfo& record, std::vector<uint8_t>& bytes, bool& in_table) {
  int64_t cluster = 0;
  int32_t offset = 0;
  // The number alone is enough when no place was recorded (EntryCluster 0); otherwise the table's
  // record must lie at the listed place, since the table may hold another file under the same
  // number.
  in_table = volume.ReadFileRecord(record.RecordNo, bytes, cluster, offset) &&
             (record.EntryCluster == 0 || (cluster == record.EntryCluster && offset == record.EntryOffset));
  if (in_table || record.EntryCluster <= 0 || record.EntryOffset < 0) return in_table;
  const NtfsGeometry& g = volume.geometry();
  const int64_t at = record.EntryCluster * int64_t(g.ClusterBytes) + record.EntryOffset;
  // The clusters may have been overwritten since the scan, so the record is checked in full again
  // and must still carry the listed number. The read must also end within the volume's clusters.
  bytes.assign(volume.RecordSize, 0);
  return at + int64_t(volume.RecordSize) <= g.ClusterCount * int64_t(g.ClusterBytes) &&
         volume.reader().ReadBytes(volume.RecordSize, bytes.data(), at) == int64_t(volume.RecordSize) &&
         IsFileRecord(bytes) && le32(bytes.data() + 44) == uint32_t(record.RecordNo);
}

void FoundRecordExtents(const std::vector<uint8_t>& record, uint32_t cluster_bytes, DataExtents& out) {
  out.clear();
  const Attr d = FindAttribute(record, kAttrData);
  // An extent that starts past VCN 0 is refused: nothing here tells where the clusters before it
  // are.
  if (!d || (!d.resident() && d.first_vcn() != 0)) return;
  out.add(d);
  if (d.resident()) return;
  // Rounded up: 40960 allocated bytes in 4096-byte clusters make 10. If the record's own runs end
  // before VCN 6, Missing names cluster 6 as the first one lost. A negative size counts as 0.
  const uint64_t clusters = (uint64_t(std::max<int64_t>(d.allocated_size(), 0)) + cluster_bytes - 1) / cluster_bytes;
  if (uint64_t(out.EndVcn()) < clusters)
    out.Missing = "Its data from cluster " + std::to_string(out.EndVcn()) +
                  " on was kept in extension records of a master file table that is gone";
}

int DeepScanNtfsVolume(VolumeJob& job) {
  NtfsDeepScan scan(job);
  return scan.Run();
}

}  // namespace vestrel
