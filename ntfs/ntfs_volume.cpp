/*
 * Gives access to one NTFS volume by file record number, by attribute cluster and by bitmap bit.
 * Open must come first, then LoadMFT, which sets the record size, the record count and the extents
 * of the master file table that later lookups depend on. A record number becomes a VCN, the extent
 * covering it maps that to a cluster on disk, and the bytes read are checked and fixed up.
 * WalkRecord takes the same path but serves records from large pieces read through a second
 * reader. TestCluster rests on all this too, since the bitmap is itself found through a file
 * record.
 */
#include "ntfs/ntfs_volume.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "store/volume_job.h"
#include "ntfs/ntfs_extents.h"
#include "ntfs/ntfs_runs.h"

namespace vestrel {

namespace {

constexpr uint64_t kMaxAttributeBytes = 256u << 20;  // bound of a whole attribute read into memory
// The cluster bitmap is held whole up to this size (a 2 TiB volume of 4 KiB clusters), windowed beyond.
constexpr uint64_t kMaxBitmapWindow = 64u << 20;
// Bounds the memory and the lookup time that a damaged attribute list can cost, as MftExtent
// searches the copies one by one.
constexpr size_t kMaxMftExtensions = 4096;
constexpr uint64_t kWalkPiece = 256u << 10;  // one read-ahead piece of the master file table

bool has_signature(const uint8_t* record) { return std::memcmp(record, "FILE", 4) == 0; }

}  // namespace

// The cluster size is only known once the boot sector is read, so a first reader is opened for
// that and replaced if its window is smaller than a cluster.
bool NtfsVolume::Open(VolumeJob& job, const DriveInfo& drive, Access access) {
  auto reader = job.open_buffer(drive, job.BufferSectors, access);
  if (reader->InitError != 0) return false;
  reader->ReadBytes(512, NtfsBootSector, 0);
  // A window always holds at least one cluster, counted in the reader's sectors.
  NtfsGeometry g;
  const uint32_t cluster_sectors = ParseGeometry(NtfsBootSector, g) ? g.ClusterBytes / kSectorBytes : 0;
  if (job.BufferSectors < cluster_sectors) reader = job.open_buffer(drive, cluster_sectors, access);
  // Kept for FillPiece, which opens the second reader from them later, so both must outlive the
  // volume. With the other overload alone job_ stays null and WalkRecord reads each record singly.
  job_ = &job;
  drive_ = &drive;
  return Open(std::move(reader));
}

bool NtfsVolume::Open(std::unique_ptr<TBuffer> reader) {
  CurrentBuffer = std::move(reader);
  if (CurrentBuffer->InitError != 0) return false;
  CurrentBuffer->ReadBytes(512, NtfsBootSector, 0);
  if (!ParseGeometry(NtfsBootSector, geo_)) return true;  // LoadMFT then fails
  // Clusters past the device's end hold nothing, whatever the boot sector claims.
  geo_.ClusterCount = std::min(geo_.ClusterCount, CurrentBuffer->DeviceBytes() / geo_.ClusterBytes);
  // No valid cluster lies at or after this start, so the first TestCluster has to load a window.
  BitmapWindowStart = geo_.ClusterCount;
  return true;
}

bool NtfsVolume::LoadMFT() {
  // The cluster count is bounded by the device, so a table past it cannot be read.
  if (geo_.RecordSize == 0 || geo_.MftLcn >= geo_.ClusterCount) return false;
  RecordSize = geo_.RecordSize;
  MftRecord.assign(RecordSize, 0);
  mft_data_ = {};
  // Pieces are matched to extents by address. The record buffer has just been refilled, so an old
  // address could match an extent with different runs.
  piece_extent_ = nullptr;
  CurrentBuffer->ReadBytes(RecordSize, MftRecord.data(), geo_.MftLcn * geo_.ClusterBytes);
  MirrorUsed = !has_signature(MftRecord.data()) || !ApplyFixups(MftRecord.data(), MftRecord.size());
  if (MirrorUsed && !ReadMirrorRecord(0, MftRecord.data())) return false;
  Attr data = FindAttribute(MftRecord, kAttrData);
  // A view into MftRecord, not a copy: changing or resizing MftRecord afterwards breaks every
  // later record lookup.
  mft_data_ = data;
  // No more records than the device can hold, whatever the table's size claims.
  RecordCount = data ? static_cast<int64_t>(
                           std::min<uint64_t>(DataSize(data), static_cast<uint64_t>(CurrentBuffer->DeviceBytes())) /
                           RecordSize)
                     : 0;
  // Must follow the two assignments above, because extension records are themselves read with
  // ReadFileRecord, which needs the base extent and the record count.
  LoadMftExtensions();
  return true;
}

// VCN ranges include both ends. A resident data attribute is passed over because it has no VCN
// fields, and an empty result means that no known extent covers vcn.
Attr NtfsVolume::MftExtent(int64_t vcn) const {
  const Attr& base = mft_data_;
  if (base && !base.resident() && vcn >= base.first_vcn() && vcn <= base.last_vcn()) return base;
  for (const auto& copy : mft_extensions_) {
    Attr a{copy.data(), static_cast<uint32_t>(copy.size())};
    if (vcn >= a.first_vcn() && vcn <= a.last_vcn()) return a;
  }
  return {};
}

void NtfsVolume::LoadMftExtensions() {
  mft_extensions_.clear();
  Attr list_attr = FindAttribute(MftRecord, kAttrAttributeList);
  if (!list_attr) return;
  std::set<int64_t> seen;
  std::vector<uint8_t> record(RecordSize);
  for (const AttributeListEntry& e : ParseAttributeList(ReadAttribute(list_attr))) {
    if (mft_extensions_.size() >= kMaxMftExtensions) break;
    // Record 0 is skipped because its extent is already in mft_data_. The insert stands last so
    // that only data entries mark a record as seen: one listed first for another type and then for
    // data is still loaded.
    if (e.Type != kAttrData || e.Named || e.Record == 0 || !seen.insert(e.Record).second) continue;
    // Extension records are found through the extents known so far, which hold them in practice.
    if (!ReadFileRecord(e.Record, record)) continue;
    // The attribute is copied out because the next entry overwrites record.
    if (Attr a = DataExtentAt(record, e.FirstVcn)) mft_extensions_.emplace_back(a.p, a.end());
  }
}

bool NtfsVolume::ReadFileRecord(int64_t number, std::vector<uint8_t>& buffer) {
  int64_t cluster = 0;
  int32_t offset = 0;
  return ReadFileRecord(number, buffer, cluster, offset);
}

bool NtfsVolume::ReadFileRecord(int64_t number, std::vector<uint8_t>& buffer, int64_t& entry_cluster,
                                int32_t& entry_offset) {
  if (number < 0 || number > RecordCount || RecordSize == 0) return false;
  // With 1024-byte records and 4096-byte clusters, record 6 starts at byte 6144, so it lies in VCN
  // 1, and RecordOffset gives 2048 within that cluster.
  const int64_t vcn = number * RecordSize / geo_.ClusterBytes;
  Attr extent = MftExtent(vcn);
  int64_t lcn = 0, remaining = 0;
  if (!extent || !MapVCN(extent, lcn, remaining, vcn)) return false;
  // This is the place in the table itself, also when the bytes later come from the mirror. It is
  // set before the record is checked, so it can change even when the call returns false.
  entry_cluster = lcn;
  // Zeroed so that clusters no extent covers fail the signature check instead of passing as data.
  std::vector<uint8_t> scratch(size_t{geo_.ClustersPerRecord} * geo_.ClusterBytes, 0);
  // The clusters of one record may lie in two extents.
  for (uint32_t done = 0; done < geo_.ClustersPerRecord;) {
    Attr a = MftExtent(vcn + done);
    if (!a) break;
    // The extent covers vcn + done, so n is at least 1 and the loop advances.
    const uint64_t n = std::min<uint64_t>(geo_.ClustersPerRecord - done, a.last_vcn() - (vcn + done) + 1);
    ReadAttributeClusters(a, n, scratch.data() + size_t{done} * geo_.ClusterBytes, vcn + done);
    done += static_cast<uint32_t>(n);
  }
  entry_offset = static_cast<int32_t>(RecordOffset(number));
  // Guards the copy below, which would otherwise run past the clusters that were read.
  if (size_t(entry_offset) + RecordSize > scratch.size()) {
    out_text(host_,
             "ReadFileRecord Error" + std::to_string(entry_offset / RecordSize) + "||" + std::to_string(RecordSize) +
                 "||" + std::to_string(geo_.ClustersPerRecord) + "||" + std::to_string(geo_.Bps) + "||" +
                 std::to_string(geo_.Spc),
             MessageKind::Error, true);
    return false;
  }
  buffer.assign(scratch.begin() + entry_offset, scratch.begin() + entry_offset + RecordSize);
  // The mirror is tried only when the table's own bytes fail. If both fail, buffer still holds the
  // raw bytes, so callers must go by the result.
  return (has_signature(buffer.data()) && ApplyFixups(buffer.data(), buffer.size())) ||
         ReadMirrorRecord(number, buffer.data());
}

bool NtfsVolume::ReadMirrorRecord(int64_t number, uint8_t* record) {
  // The mirror holds the records of one cluster, and at least four.
  const int64_t mirrored = std::max<int64_t>(4, geo_.ClusterBytes / RecordSize);
  if (number >= mirrored || geo_.MftMirrLcn <= 0 || geo_.MftMirrLcn >= geo_.ClusterCount) return false;
  // Read into a copy so that record keeps its bytes when the mirror is no better.
  std::vector<uint8_t> copy(RecordSize);
  CurrentBuffer->ReadBytes(RecordSize, copy.data(), geo_.MftMirrLcn * geo_.ClusterBytes + number * RecordSize);
  if (!has_signature(copy.data()) || !ApplyFixups(copy.data(), copy.size())) return false;
  std::memcpy(record, copy.data(), RecordSize);
  return true;
}

uint32_t NtfsVolume::RecordOffset(int64_t number) const {
  const uint32_t per_cluster = geo_.ClusterBytes / RecordSize;
  // The mask works as a remainder because both sizes are powers of two whenever a cluster holds
  // two or more records. A record that fills one or more clusters starts at offset 0.
  return per_cluster >= 2 ? (static_cast<uint32_t>(number) & (per_cluster - 1)) * RecordSize : 0;
}

const uint8_t* NtfsVolume::WalkRecord(int64_t number, int64_t walk_end, int64_t& entry_cluster,
                                      int32_t& entry_offset) {
  if (number < 0 || number > RecordCount || RecordSize == 0) return nullptr;
  const int64_t vcn = number * RecordSize / geo_.ClusterBytes;
  Attr extent = MftExtent(vcn);
  int64_t lcn = 0, remaining = 0;
  if (!extent || !MapVCN(extent, lcn, remaining, vcn)) return nullptr;
  const uint32_t offset = RecordOffset(number);
  const uint8_t* record = nullptr;
  // True is a final answer, even with a null record; false sends the record to the single read
  // below.
  if (PieceRecord(vcn, extent, offset, walk_end, record)) {
    entry_cluster = lcn;
    entry_offset = static_cast<int32_t>(offset);
    return record;
  }
  return ReadFileRecord(number, walk_record_, entry_cluster, entry_offset) ? walk_record_.data() : nullptr;
}

bool NtfsVolume::PieceRecord(int64_t vcn, const Attr& extent, uint32_t entry_offset, int64_t walk_end,
                              const uint8_t*& record) {
  const uint64_t record_clusters = geo_.ClustersPerRecord;
  // A record split over two extents, or one its clusters do not hold, is read alone.
  if (!job_ || uint64_t{entry_offset} + RecordSize > record_clusters * geo_.ClusterBytes ||
      vcn + static_cast<int64_t>(record_clusters) - 1 > extent.last_vcn())
    return false;
  const bool inside = piece_extent_ == extent.p && vcn >= piece_vcn_ &&
                      static_cast<uint64_t>(vcn - piece_vcn_) + record_clusters <= piece_clusters_;
  if (!inside && !FillPiece(vcn, extent, walk_end)) return false;
  // One unreadable sector makes the whole piece unusable, so its records are read alone and only
  // those really touched by the bad sector are lost. The piece is kept, which avoids filling it
  // again for each of them.
  if (!piece_whole_) return false;
  uint8_t* at = piece_.data() + static_cast<size_t>(vcn - piece_vcn_) * geo_.ClusterBytes + entry_offset;
  // Fixed up inside the piece, so no copy is made; asking for the same record again just writes
  // the same saved words once more.
  record = has_signature(at) && ApplyFixups(at, RecordSize) ? at : nullptr;
  return true;
}

bool NtfsVolume::FillPiece(int64_t vcn, const Attr& extent, int64_t walk_end) {
  if (!piece_reader_) {
    const uint32_t cluster_sectors = geo_.ClusterBytes / kSectorBytes;
    piece_unreadable_.Failures = job_->Unreadable.Failures;
    piece_reader_ = job_->open_buffer(*drive_, std::max(job_->BufferSectors, cluster_sectors), Access::ReadOnly,
                                      &piece_unreadable_);
    if (piece_reader_->InitError != 0) {
      piece_reader_.reset();
      // With job_ null PieceRecord declines every later record, so a failed open is not repeated
      // for each one.
      job_ = nullptr;
      return false;
    }
  }
  const uint64_t record_clusters = geo_.ClustersPerRecord;
  const uint64_t end = static_cast<uint64_t>(std::clamp<int64_t>(walk_end, 0, RecordCount + 1)) * RecordSize;
  const uint64_t end_clusters = (end + geo_.ClusterBytes - 1) / geo_.ClusterBytes;
  // With 4096-byte clusters a piece is 64 clusters, or 256 records of 1024 bytes. It then shrinks
  // to the end of the extent and of the walk: for walk_end 2048 the walk ends at cluster 512, so a
  // piece from VCN 480 is 32 clusters. It never falls below one record.
  uint64_t clusters = std::max<uint64_t>(kWalkPiece / geo_.ClusterBytes, record_clusters);
  clusters = std::min<uint64_t>(clusters, static_cast<uint64_t>(extent.last_vcn() - vcn + 1));
  if (static_cast<uint64_t>(vcn) < end_clusters)
    clusters = std::min(clusters, std::max<uint64_t>(end_clusters - static_cast<uint64_t>(vcn), record_clusters));
  piece_.resize(clusters * geo_.ClusterBytes);
  // Cleared for each fill so that piece_whole_ speaks for this piece alone.
  piece_unreadable_.clear();
  const uint64_t placed = ReadAttributeClustersFrom(*piece_reader_, extent, clusters, piece_.data(), vcn);
  // piece_ is reused, so without this the clusters past the end of the run list could still show
  // records of the previous piece.
  std::memset(piece_.data() + placed * geo_.ClusterBytes, 0, (clusters - placed) * geo_.ClusterBytes);
  piece_extent_ = extent.p;
  piece_vcn_ = vcn;
  piece_clusters_ = clusters;
  piece_whole_ = piece_unreadable_.empty() && !piece_unreadable_.DeviceGone;
  return true;
}

void NtfsVolume::ReadClustersFrom(TBuffer& reader, uint64_t count, uint8_t* dest, int64_t lcn) {
  const uint64_t cluster = geo_.ClusterBytes;
  // The clusters inside the volume: count from the skip-th on.
  const int64_t first = std::max<int64_t>(lcn, 0);
  // Unsigned subtraction stays correct even for the lowest lcn, where the signed form would
  // overflow. For lcn -2 and count 5, skip is 2 and the read covers clusters 0 to 2.
  const uint64_t skip = static_cast<uint64_t>(first) - static_cast<uint64_t>(lcn);
  uint64_t inside = 0;
  if (skip < count && first < geo_.ClusterCount)
    inside = std::min<uint64_t>(count - skip, static_cast<uint64_t>(geo_.ClusterCount - first));
  const uint64_t got = inside ? reader.ReadUnits(inside, geo_.ClusterBytes, dest + skip * cluster, first * cluster) : 0;
  // Zeroes the part before the volume, then the part after what was read. The min keeps both
  // lengths inside dest when lcn is so negative that skip exceeds count.
  std::memset(dest, 0, std::min(skip, count) * cluster);
  std::memset(dest + (skip + got) * cluster, 0, (count - std::min(skip, count) - got) * cluster);
}

void NtfsVolume::ReadAttributeClusters(const Attr& a, uint64_t count, uint8_t* dest, int64_t vcn) {
  ReadAttributeClustersFrom(*CurrentBuffer, a, count, dest, vcn);
}

uint64_t NtfsVolume::ReadAttributeClustersFrom(TBuffer& reader, const Attr& a, uint64_t count, uint8_t* dest,
                                               int64_t vcn) {
  uint64_t placed = 0;
  while (placed < count) {
    int64_t lcn = 0, remaining = 0;
    // remaining is what is left of the run from vcn on, so each turn handles one run or part of
    // it. When the runs end, the rest of dest is left alone and the caller learns this from the
    // count returned.
    if (!MapVCN(a, lcn, remaining, vcn) || remaining <= 0) break;
    const uint64_t n = std::min<uint64_t>(count - placed, static_cast<uint64_t>(remaining));
    // An lcn of 0 stands for a sparse run, which has no clusters on disk to read.
    if (lcn != 0)
      ReadClustersFrom(reader, n, dest, lcn);
    else
      std::memset(dest, 0, n * geo_.ClusterBytes);
    dest += n * geo_.ClusterBytes;
    vcn += static_cast<int64_t>(n);
    placed += n;
  }
  return placed;
}

std::vector<uint8_t> NtfsVolume::ReadAttribute(const Attr& a) {
  if (a.resident()) return std::vector<uint8_t>(a.value(), a.value() + a.value_length());
  // The result is whole clusters from VCN 0, not cut to the data size, so it can end in bytes
  // beyond the value. A last VCN of -1 or a size over the bound gives an empty vector.
  const int64_t clusters = a.last_vcn() + 1;
  if (clusters <= 0 || static_cast<uint64_t>(clusters) > kMaxAttributeBytes / geo_.ClusterBytes) return {};
  std::vector<uint8_t> out(static_cast<size_t>(clusters) * geo_.ClusterBytes, 0);
  ReadAttributeClusters(a, static_cast<uint64_t>(clusters), out.data(), 0);
  return out;
}

bool NtfsVolume::LoadBitmapWindow(int64_t c) {
  if (BitmapWindow.empty()) {
    // Scans test every cluster of every deleted file: one read of the whole bitmap instead of a window
    // reloaded wherever the files lie.
    const uint64_t cluster = geo_.ClusterBytes;
    const uint64_t bytes = (static_cast<uint64_t>(geo_.ClusterCount) + 7) / 8;
    // Whole clusters are needed because the window is filled by cluster reads. For 1,000,001
    // clusters of 4096 bytes the bitmap takes 125,001 bytes, rounded up to 31 clusters or 126,976
    // bytes.
    const uint64_t whole = (bytes + cluster - 1) / cluster * cluster;
    const uint64_t small = uint64_t{std::max<uint32_t>(small_buffer_sectors_, 1)} * cluster;
    BitmapWindow.assign(std::max(small, std::min(whole, kMaxBitmapWindow / cluster * cluster)), 0);
  }
  const int64_t span = 8 * static_cast<int64_t>(BitmapWindow.size());
  // Aligned to the span so that the window starts on a cluster of the bitmap. A 4096-byte window
  // spans 32,768 bits; cluster 100,000 gives start 98,304, which is VCN 3 of the bitmap.
  BitmapWindowStart = c - c % span;
  // Stays false through every early return below, so the next TestCluster tries the load again
  // instead of using old bits.
  window_valid_ = false;
  std::vector<uint8_t> record;
  if (!ReadFileRecord(6, record)) return false;
  Attr data = FindAttribute(record, kAttrData);
  if (!data) return false;
  // Bits that the attribute does not supply stay zero and so read as not in use.
  std::fill(BitmapWindow.begin(), BitmapWindow.end(), 0);
  if (data.resident()) {
    std::memcpy(BitmapWindow.data(), data.value(), std::min<size_t>(data.value_length(), BitmapWindow.size()));
  } else {
    ReadAttributeClusters(data, BitmapWindow.size() / geo_.ClusterBytes, BitmapWindow.data(),
                          BitmapWindowStart / 8 / geo_.ClusterBytes);
  }
  window_valid_ = true;
  return true;
}

bool NtfsVolume::TestCluster(int64_t c, bool& used) {
  // Set first so that a failed load also leaves the cluster reported as used.
  used = true;
  if (c < 0 || c >= geo_.ClusterCount) return true;
  const int64_t span = 8 * static_cast<int64_t>(BitmapWindow.size());
  if (!window_valid_ || BitmapWindow.empty() || c < BitmapWindowStart || c >= BitmapWindowStart + span) {
    if (!LoadBitmapWindow(c)) return false;
  }
  used = IsBitSet(BitmapWindow, static_cast<uint64_t>(c - BitmapWindowStart));
  return true;
}

}  // namespace vestrel
