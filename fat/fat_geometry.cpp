/*
 * Open reads the boot sector, chooses the entry width and fixes the highest usable cluster; the
 * other volume methods compute from that state, so a successful Open comes first. ReadFatEntry is
 * where an entry is located and decoded, and both the chain step and the free-cluster search go
 * through it.
 */
#include "fat/fat_geometry.h"

#include <algorithm>

#include "base/little_endian.h"

namespace vestrel {

FatWidth FatWidth::Of(int bits) {
  switch (bits) {
    case 32: return {32, 0x0FFFFFFF, 0x0FFFFFF8, 0x0FFFFFF6};
    case 16: return {16, 0xFFFF, 0xFFF8, 0xFFF6};
    default: return {12, 0xFFF, 0xFF8, 0xFF6};
  }
}

bool FatVolume::Open(Access access) {
  CurrentBuffer = job_.open_buffer(drive_, job_.BufferSectors, access);
  if (CurrentBuffer->InitError != 0) {
    CurrentBuffer.reset();
    return false;
  }
  CurrentBuffer->ReadBytes(sizeof BootSector, BootSector, 0);
  if (BytesPerSector() == 0) {
    out_text(job_.host, " Bytes Per Sector - Zero", MessageKind::Error);
    CurrentBuffer.reset();
    return false;
  }
  // The device's own size bounds every cluster, whatever the boot sector and the drive table claim.
  volume_bytes_ = CurrentBuffer->DeviceBytes();
  // Kept on purpose: the width switches at 4087 clusters, not the 4085 the drive-list probe uses.
  width_ = FatWidth::Of(IsFat32() ? 32 : ClusterCount() < 4087 ? 12 : 16);

  const uint64_t data_start = uint64_t(DataStartSector()) * BytesPerSector();
  uint64_t last = ClusterCount() + 1;
  const uint64_t fitting = volume_bytes_ > int64_t(data_start) ? (volume_bytes_ - data_start) / ClusterBytes() : 0;
  // Numbering starts at 2, so 100 whole clusters that fit end at number 101. When none fits the
  // bound is 1, and IsDataCluster then accepts nothing.
  last = std::min(last, fitting + 1);
  last_cluster_ = static_cast<uint32_t>(std::min<uint64_t>(last, width_.HighestCluster));
  return true;
}

uint32_t FatVolume::BytesPerSector() const { return le16(BootSector + 11); }
uint32_t FatVolume::ReservedSectors() const { return le16(BootSector + 14); }
uint32_t FatVolume::RootEntries() const { return le16(BootSector + 17); }
uint32_t FatVolume::SectorsPerFat() const { return IsFat32() ? le32(BootSector + 36) : le16(BootSector + 22); }
uint32_t FatVolume::RootCluster() const { return le32(BootSector + 44); }

uint64_t FatVolume::ClusterCount() const {
  if (SectorsPerCluster() == 0 || BytesPerSector() == 0) return 0;
  return uint64_t(drive_.TotalBytes) / SectorsPerCluster() / BytesPerSector();
}

int64_t FatVolume::DataStartSector() const {
  int64_t d = int64_t{ReservedSectors()} + int64_t{NumberOfFats()} * SectorsPerFat();
  // FAT32 keeps its root in ordinary clusters and has no fixed area to skip. Elsewhere the area is
  // rounded up to whole sectors: 512 entries take 16384 bytes, or 32 sectors of 512.
  if (!IsFat32()) d += (int64_t{RootEntries()} * 32 + BytesPerSector() - 1) / BytesPerSector();
  return d;
}

int64_t FatVolume::ClusterOffset(uint32_t cluster) const {
  // With data starting at sector 100, 8 sectors per cluster and 512-byte sectors, cluster 5 lies
  // at (100 + 24) * 512 = 63488.
  return (DataStartSector() + (int64_t{cluster} - 2) * SectorsPerCluster()) * BytesPerSector();
}

int64_t FatVolume::RootAreaOffset() const {
  return (int64_t{ReservedSectors()} + int64_t{NumberOfFats()} * SectorsPerFat()) * BytesPerSector();
}

uint32_t FatVolume::ReadFatEntry(TBuffer& reader, uint64_t cluster) {
  const int w = width_.Bits;
  const uint32_t mask = width_.Mask;
  const int64_t position = int64_t{ReservedSectors()} * BytesPerSector() + int64_t(cluster * w / 8);
  // The mask has all bits of the entry set, so it is neither zero nor below FirstChainEnd: a free
  // search passes over it and a chain stops.
  if (cluster > last_cluster_ || position + 4 > volume_bytes_) return mask;
  uint8_t bytes[4] = {};
  reader.ReadBytes(4, bytes, position);
  uint32_t value = le32(bytes);
  // Only 12-bit entries can start in mid-byte. Cluster 3 starts at bit 36, which is byte 4 with 4
  // bits left over, so the neighbour's low 4 bits are shifted out.
  if ((cluster * w) % 8 != 0) value >>= 4;
  return value & mask;
}

// Open sets neither reader used here, so the caller must have set ProbeBuffer or ChainBuffer. In a
// deleted directory a zero entry is a cleared link and ends the chain instead of leading to
// cluster 0.
uint32_t FatVolume::NextCluster(uint32_t cluster, bool deleted_dir) {
  TBuffer& reader = ChainBuffer ? *ChainBuffer : *ProbeBuffer;
  uint32_t entry = ReadFatEntry(reader, cluster);
  if (deleted_dir && entry == 0) return EndMarker();
  return entry;
}

uint32_t FatVolume::NextFreeCluster(uint32_t cluster, uint32_t limit) {
  // Entries past the last cluster read as in use, so the search ends there.
  const uint64_t end = std::min<uint64_t>(limit, uint64_t{last_cluster_} + 1);
  // The 64-bit counter cannot wrap round, even when cluster is the largest 32-bit number.
  for (uint64_t c = uint64_t{cluster} + 1; c < end; ++c)
    if (ReadFatEntry(*ProbeBuffer, c) == 0) return static_cast<uint32_t>(c);
  return 0;
}

}  // namespace vestrel
