#include "ntfs/ntfs_volume.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "app/app_state.h"
#include "ntfs/ntfs_runs.h"

namespace vestrel {

namespace {

constexpr uint64_t kMaxAttributeBytes = 256u << 20;  // bound of a whole attribute read into memory
constexpr uint64_t kReadPiece = 1u << 20;
constexpr size_t kMaxMftExtensions = 4096;

bool has_signature(const uint8_t* record) { return std::memcmp(record, "FILE", 4) == 0; }

}  // namespace

bool NtfsVolume::Open(AppState& state, const DriveInfo& drive, Access access) {
  auto reader = state.open_buffer(drive, state.BufferSectors, access);
  if (reader->InitError != 0) return false;
  reader->ReadBytes(512, NtfsBootSector, 0);
  // A window always holds at least one cluster.
  if (state.BufferSectors < NtfsBootSector[13]) reader = state.open_buffer(drive, NtfsBootSector[13], access);
  return Open(std::move(reader));
}

bool NtfsVolume::Open(std::unique_ptr<TBuffer> reader) {
  CurrentBuffer = std::move(reader);
  if (CurrentBuffer->InitError != 0) return false;
  CurrentBuffer->ReadBytes(512, NtfsBootSector, 0);
  if (!ParseGeometry(NtfsBootSector, geo_)) return true;  // LoadMFT then fails
  BitmapWindowStart = geo_.ClusterCount;
  BitmapWindow.assign(size_t{small_buffer_sectors_} * geo_.ClusterBytes, 0);
  return true;
}

bool NtfsVolume::LoadMFT() {
  if (geo_.RecordSize == 0) return false;
  RecordSize = geo_.RecordSize;
  MftRecord.assign(RecordSize, 0);
  CurrentBuffer->ReadBytes(RecordSize, MftRecord.data(), geo_.MftLcn * geo_.ClusterBytes);
  if (!has_signature(MftRecord.data()) || !ApplyFixups(MftRecord.data(), MftRecord.size())) return false;
  Attr data = FindAttribute(MftRecord, kAttrData);
  RecordCount = data ? DataSize(data) / RecordSize : 0;
  LoadMftExtensions();
  return true;
}

Attr NtfsVolume::MftExtent(int64_t vcn) const {
  Attr base = FindAttribute(MftRecord, kAttrData);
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
  const std::vector<uint8_t> list = ReadAttribute(list_attr);
  std::set<uint64_t> seen;
  std::vector<uint8_t> record(RecordSize);
  for (size_t at = 0; at + 26 <= list.size() && mft_extensions_.size() < kMaxMftExtensions;) {
    const uint8_t* e = list.data() + at;
    const uint16_t entry_len = le16(e + 4);
    if (entry_len < 26 || entry_len > list.size() - at) break;
    at += entry_len;
    const uint64_t ref = le64(e + 16) & 0xFFFFFFFFFFFFull;
    if ((le32(e) & 0xFFFF) != kAttrData || e[6] != 0 || ref == 0 || !seen.insert(ref).second) continue;
    // Extension records are found through the extents known so far, which hold them in practice.
    if (!ReadFileRecord(static_cast<int64_t>(ref), record)) continue;
    for (int skip = 0;; ++skip) {
      Attr a = FindAttribute(record, kAttrData, skip);
      if (!a) break;
      if (!a.resident() && a.first_vcn() == static_cast<int64_t>(le64(e + 8))) {
        mft_extensions_.emplace_back(a.p, a.end());
        break;
      }
    }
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
  const int64_t vcn = number * RecordSize / geo_.ClusterBytes;
  Attr extent = MftExtent(vcn);
  int64_t lcn = 0, remaining = 0;
  if (!extent || !MapVCN(extent, lcn, remaining, vcn)) return false;
  entry_cluster = lcn;
  std::vector<uint8_t> scratch(size_t{geo_.ClustersPerRecord} * geo_.ClusterBytes, 0);
  // The clusters of one record may lie in two extents.
  for (uint32_t done = 0; done < geo_.ClustersPerRecord;) {
    Attr a = MftExtent(vcn + done);
    if (!a) break;
    const uint64_t n = std::min<uint64_t>(geo_.ClustersPerRecord - done, a.last_vcn() - (vcn + done) + 1);
    ReadAttributeClusters(a, n, scratch.data() + size_t{done} * geo_.ClusterBytes, vcn + done);
    done += static_cast<uint32_t>(n);
  }
  const uint32_t per_cluster = geo_.ClusterBytes / RecordSize;
  const uint32_t index = per_cluster >= 2 ? static_cast<uint32_t>(number) & (per_cluster - 1) : 0;
  entry_offset = static_cast<int32_t>(index * RecordSize);
  if (size_t{index} * RecordSize + RecordSize > scratch.size()) {
    out_text(host_,
             "ReadFileRecord Error" + std::to_string(index) + "||" + std::to_string(RecordSize) + "||" +
                 std::to_string(geo_.ClustersPerRecord) + "||" + std::to_string(geo_.Bps) + "||" +
                 std::to_string(geo_.Spc),
             MessageKind::Error, true);
    return false;
  }
  buffer.assign(scratch.begin() + entry_offset, scratch.begin() + entry_offset + RecordSize);
  return has_signature(buffer.data()) && ApplyFixups(buffer.data(), buffer.size());
}

void NtfsVolume::ReadClusters(uint64_t count, uint8_t* dest, int64_t lcn) {
  const uint64_t cluster = geo_.ClusterBytes;
  std::memset(dest, 0, count * cluster);
  const int64_t first = std::max<int64_t>(lcn, 0);
  const int64_t last = std::min<int64_t>(lcn + static_cast<int64_t>(count), geo_.ClusterCount);
  for (int64_t c = first; c < last;) {
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(last - c), std::max<uint64_t>(1, kReadPiece / cluster));
    CurrentBuffer->ReadBytes(static_cast<uint32_t>(n * cluster), dest + (c - lcn) * cluster, c * cluster);
    c += static_cast<int64_t>(n);
  }
}

void NtfsVolume::ReadAttributeClusters(const Attr& a, uint64_t count, uint8_t* dest, int64_t vcn) {
  while (count > 0) {
    int64_t lcn = 0, remaining = 0;
    if (!MapVCN(a, lcn, remaining, vcn) || remaining <= 0) return;
    const uint64_t n = std::min<uint64_t>(count, static_cast<uint64_t>(remaining));
    if (lcn != 0)
      ReadClusters(n, dest, lcn);
    else
      std::memset(dest, 0, n * geo_.ClusterBytes);
    dest += n * geo_.ClusterBytes;
    vcn += static_cast<int64_t>(n);
    count -= n;
  }
}

std::vector<uint8_t> NtfsVolume::ReadAttribute(const Attr& a) {
  if (a.resident()) return std::vector<uint8_t>(a.value(), a.value() + a.value_length());
  const int64_t clusters = a.last_vcn() + 1;
  if (clusters <= 0 || static_cast<uint64_t>(clusters) > kMaxAttributeBytes / geo_.ClusterBytes) return {};
  std::vector<uint8_t> out(static_cast<size_t>(clusters) * geo_.ClusterBytes, 0);
  ReadAttributeClusters(a, static_cast<uint64_t>(clusters), out.data(), 0);
  return out;
}

bool NtfsVolume::LoadBitmapWindow(int64_t c) {
  const int64_t span = 8 * static_cast<int64_t>(BitmapWindow.size());
  BitmapWindowStart = c - c % span;
  window_valid_ = false;
  std::vector<uint8_t> record;
  if (!ReadFileRecord(6, record)) return false;
  Attr data = FindAttribute(record, kAttrData);
  if (!data) return false;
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
  used = true;
  if (c < 0 || c >= geo_.ClusterCount) return true;
  const int64_t span = 8 * static_cast<int64_t>(BitmapWindow.size());
  if (!window_valid_ || c < BitmapWindowStart || c >= BitmapWindowStart + span) {
    if (!LoadBitmapWindow(c)) return false;
  }
  used = IsBitSet(BitmapWindow, static_cast<uint64_t>(c - BitmapWindowStart));
  return true;
}

}  // namespace vestrel
