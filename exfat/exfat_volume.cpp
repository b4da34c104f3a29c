/*
 * Turns an exFAT boot sector into byte offsets and answers questions about clusters from the FAT
 * and the allocation bitmap. Open has to succeed first: it parses the geometry, limits cluster
 * numbers to those the device holds, then finds the bitmap by walking the root folder, which
 * already needs that limit and the FAT reader. Chain and ChainIntact follow FAT links, Run ignores
 * them, and InUse and FreeClusters read the bitmap through the cluster list FindBitmap stored. FAT
 * and single-bit lookups have readers of their own, so they leave the window of CurrentBuffer
 * where it is.
 */
#include "exfat/exfat_volume.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

#include "exfat/exfat_entries.h"

namespace vestrel {

bool ParseExfatBoot(const uint8_t* bs, ExfatGeometry& g) {
  if (std::memcmp(bs + 3, "EXFAT   ", 8) != 0 || bs[510] != 0x55 || bs[511] != 0xAA) return false;
  // The fields of a FAT boot sector's geometry must be zero, so that no FAT reader takes the volume.
  if (std::any_of(bs + 11, bs + 64, [](uint8_t b) { return b != 0; })) return false;
  const unsigned sector_shift = bs[108], cluster_shift = bs[109], fats = bs[110];
  // The sector shift is tested first, as the unsigned subtraction would wrap for one above 25.
  // With 512-byte sectors (shift 9) the cluster shift may reach 16, a cluster of 32 MiB.
  if (sector_shift < 9 || sector_shift > 12 || cluster_shift > 25 - sector_shift || fats < 1 || fats > 2)
    return false;
  ExfatGeometry r;
  r.SectorBytes = 1u << sector_shift;
  r.ClusterBytes = uint64_t{r.SectorBytes} << cluster_shift;
  const uint64_t fat_sector = le32(bs + 80), fat_sectors = le32(bs + 84);
  const uint64_t heap_sector = le32(bs + 88);
  // A length no device holds is cut where its bytes would overflow.
  r.VolumeBytes = int64_t(std::min<uint64_t>(le64(bs + 72), uint64_t(INT64_MAX) >> sector_shift) << sector_shift);
  r.ClusterCount = le32(bs + 92);
  r.RootCluster = le32(bs + 96);
  r.ActiveFat = fats == 2 ? (le16(bs + 106) & 1) : 0;
  r.FatBytes = fat_sectors << sector_shift;
  r.FatOffset = int64_t((fat_sector + r.ActiveFat * fat_sectors) << sector_shift);
  r.HeapOffset = int64_t(heap_sector << sector_shift);
  // The FAT needs 4 bytes for each cluster and for the two entries before cluster 2, and the heap
  // must start after every FAT.
  if (fat_sector == 0 || fat_sectors == 0 || heap_sector < fat_sector + fats * fat_sectors || r.ClusterCount == 0 ||
      r.FatBytes < (uint64_t{r.ClusterCount} + 2) * 4 || r.RootCluster < 2 ||
      r.RootCluster > uint64_t{r.ClusterCount} + 1)
    return false;
  // The caller's geometry changes only once all checks have passed.
  g = r;
  return true;
}

bool ExfatVolume::Open(const ExfatReaderOpener& open, uint32_t sectors, uint32_t small_sectors) {
  CurrentBuffer = open(sectors, false);
  if (CurrentBuffer->InitError != 0) return false;
  CurrentBuffer->ReadBytes(sizeof BootSector, BootSector, 0);
  if (!ParseExfatBoot(BootSector, geo_)) {
    out_text(host_, " The boot sector describes no exFAT volume", MessageKind::Error);
    return false;
  }
  const int64_t device = CurrentBuffer->DeviceBytes();
  const uint64_t fitting = device > geo_.HeapOffset ? uint64_t(device - geo_.HeapOffset) / geo_.ClusterBytes : 0;
  // Clusters are numbered from 2, so 10 fitting clusters make 11 the last. With none fitting it is
  // 1, and IsDataCluster then refuses every number.
  last_cluster_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{geo_.ClusterCount} + 1, fitting + 1));
  ChainBuffer = open(small_sectors, true);
  ProbeBuffer = open(small_sectors, false);
  if (ChainBuffer->InitError != 0 || ProbeBuffer->InitError != 0) return false;
  if (!FindBitmap()) {
    out_text(host_, " The allocation bitmap of the exFAT volume cannot be found in its root folder",
             MessageKind::Error);
    return false;
  }
  return true;
}

bool ExfatVolume::FindBitmap() {
  const std::vector<uint32_t> root = Chain(geo_.RootCluster, kExfatMaxDirectoryBytes / geo_.ClusterBytes);
  // Bits of clusters that lie on the device.
  const uint64_t needed = (uint64_t{last_cluster_} - 1 + 7) / 8;
  uint8_t e[kExfatEntryBytes];
  for (uint32_t c : root) {
    for (uint64_t pos = 0; pos + kExfatEntryBytes <= geo_.ClusterBytes; pos += kExfatEntryBytes) {
      if (CurrentBuffer->ReadBytes(kExfatEntryBytes, e, ClusterOffset(c) + int64_t(pos)) == 0) return false;
      if (e[0] == kExfatEndOfDirectory) return false;
      // With two FATs each has its bitmap; bit 0 of the flags tells which one this is.
      if (e[0] != kExfatBitmapEntry || (e[1] & 1) != geo_.ActiveFat || le64(e + 24) < needed) continue;
      const uint32_t first = le32(e + 20);
      const uint64_t n = (needed + geo_.ClusterBytes - 1) / geo_.ClusterBytes;
      bitmap_clusters_ = Chain(first, n);
      // The bitmap is written in one piece; a chain that no longer says so is not trusted.
      if (bitmap_clusters_.size() < n) bitmap_clusters_ = Run(first, n);
      // A run cut at the last cluster leaves the list short, and Open then fails.
      return bitmap_clusters_.size() == n;
    }
  }
  return false;
}

uint32_t ExfatVolume::FatEntry(uint32_t c) {
  const uint64_t at = uint64_t{c} * 4;
  // The table's entries run from 0 to ClusterCount + 1; a number past them ends the chain instead
  // of reading beyond the FAT.
  if (c > uint64_t{geo_.ClusterCount} + 1 || at + 4 > geo_.FatBytes) return kExfatEndOfChain;
  uint8_t bytes[4];
  if (ChainBuffer->ReadBytes(4, bytes, geo_.FatOffset + int64_t(at)) == 0) return kExfatEndOfChain;
  return le32(bytes);
}

bool ExfatVolume::InUse(uint32_t c) {
  if (!IsDataCluster(c)) return true;
  // Bit 0 of the first byte stands for cluster 2. Cluster 11 gives 9, hence byte 1, bit 1.
  const uint64_t byte = (uint64_t{c} - 2) / 8;
  const uint64_t piece = byte / geo_.ClusterBytes;
  if (piece >= bitmap_clusters_.size()) return true;
  uint8_t bits = 0xFF;
  if (ProbeBuffer->ReadBytes(1, &bits, ClusterOffset(bitmap_clusters_[piece]) + int64_t(byte % geo_.ClusterBytes)) == 0)
    return true;
  return (bits >> ((c - 2) % 8)) & 1;
}

uint32_t ExfatVolume::NextFreeCluster(uint32_t c) {
  // Counting in 64 bits keeps next from wrapping at the largest cluster number. The search does
  // not start over at cluster 2.
  for (uint64_t next = uint64_t{c} + 1; next <= last_cluster_; ++next)
    if (!InUse(static_cast<uint32_t>(next))) return static_cast<uint32_t>(next);
  return 0;
}

int64_t ExfatVolume::FreeClusters() {
  std::vector<uint8_t> bits(geo_.ClusterBytes);
  const uint64_t clusters = last_cluster_ - 1;
  uint64_t counted = 0;
  int64_t free = 0;
  for (uint32_t piece : bitmap_clusters_) {
    if (!IsDataCluster(piece) || CurrentBuffer->ReadBytes(uint32_t(bits.size()), bits.data(), ClusterOffset(piece)) == 0)
      return -1;
    for (size_t i = 0; i < bits.size() && counted < clusters; ++i) {
      const uint64_t valid = std::min<uint64_t>(8, clusters - counted);
      // The last byte may be used in part: of 10 clusters, 8 come from the first byte (mask 0xFF)
      // and 2 from the second (mask 0x03).
      const uint8_t mask = static_cast<uint8_t>((1u << valid) - 1);
      free += int64_t(valid) - std::popcount(static_cast<uint8_t>(bits[i] & mask));
      counted += valid;
    }
  }
  return counted == clusters ? free : -1;
}

std::vector<uint32_t> ExfatVolume::Chain(uint32_t first, uint64_t max_clusters) {
  std::vector<uint32_t> out;
  std::unordered_set<uint32_t> seen;
  // A cluster is added before its own FAT entry is read, so a valid first is returned even when
  // nothing links on from it. The end mark and a free entry's 0 both fail IsDataCluster.
  for (uint32_t c = first; IsDataCluster(c) && out.size() < max_clusters && seen.insert(c).second; c = FatEntry(c))
    out.push_back(c);
  return out;
}

bool ExfatVolume::ChainIntact(uint32_t first, uint64_t n) {
  // A loop can never reach an end of chain after exactly n links, so none is followed forever; nor can
  // a chain hold more clusters than the volume.
  if (n == 0 || n >= last_cluster_) return false;
  uint32_t c = first;
  for (uint64_t k = 1; k < n; ++k) {
    c = FatEntry(c);
    if (!IsDataCluster(c)) return false;
  }
  // For n = 3 the loop follows two links and the third cluster must hold the end mark. first is
  // tested too, because FatEntry also gives the end mark for a number past the table.
  return IsDataCluster(first) && FatEntry(c) == kExfatEndOfChain;
}

std::vector<uint32_t> ExfatVolume::Run(uint32_t first, uint64_t n) const {
  std::vector<uint32_t> out;
  // The result may be shorter than n, which callers can tell by its size.
  for (uint64_t c = first; c < uint64_t{first} + n && IsDataCluster(c); ++c) out.push_back(static_cast<uint32_t>(c));
  return out;
}

bool OpenExfatDrive(ExfatVolume& vol, VolumeJob& job, const DriveInfo& drive, Access access,
                    UnreadableRanges* fat_unreadable) {
  // Open sets reads_fat only for ChainBuffer, so the other two readers get no separate list of
  // unreadable ranges.
  const auto open = [&](uint32_t sectors, bool reads_fat) {
    return job.open_buffer(drive, sectors, access, reads_fat ? fat_unreadable : nullptr);
  };
  return vol.Open(open, job.BufferSectors, job.SmallBufferSectors);
}

}  // namespace vestrel
