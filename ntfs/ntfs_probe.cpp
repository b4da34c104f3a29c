#include "ntfs/ntfs_probe.h"

#include <algorithm>
#include <cstring>

#include "ntfs/ntfs_volume.h"

namespace vestrel {

namespace {

constexpr uint64_t kBitmapPieceClusters = 16;

}  // namespace

bool NtfsFreeClusters(Device& device, int64_t& free_clusters) {
  QuietHost host;
  const DeviceOpener lend = lend_device(device);
  uint8_t boot[512] = {};
  if (device.read(boot, sizeof boot, 0) != sizeof boot) return false;
  const uint32_t sectors = std::max<uint32_t>(64, boot[13]);
  NtfsVolume volume(host, 2);
  if (!volume.Open(std::make_unique<TBuffer>("c", VolumeSource{}, sectors, host, lend)) || !volume.LoadMFT())
    return false;
  std::vector<uint8_t> record;
  if (!volume.ReadFileRecord(6, record)) return false;
  Attr data = FindAttribute(record, kAttrData);
  if (!data) return false;
  const int64_t clusters = volume.geometry().ClusterCount;
  const uint64_t cluster_bytes = volume.geometry().ClusterBytes;
  // One bit per cluster: only the bits of clusters inside the volume count.
  int64_t free = 0, c = 0;
  if (data.resident()) {
    std::vector<uint8_t> bits(data.value(), data.value() + data.value_length());
    c = std::min<int64_t>(clusters, static_cast<int64_t>(bits.size() * 8));
    free = static_cast<int64_t>(CountClearBits(bits, static_cast<uint64_t>(c)));
  } else {
    std::vector<uint8_t> bits(kBitmapPieceClusters * cluster_bytes);
    const int64_t piece_bits = static_cast<int64_t>(bits.size() * 8);
    for (int64_t vcn = 0; c < clusters && vcn <= data.last_vcn(); vcn += kBitmapPieceClusters) {
      std::fill(bits.begin(), bits.end(), 0xFF);
      volume.ReadAttributeClusters(data, kBitmapPieceClusters, bits.data(), vcn);
      const int64_t n = std::min(piece_bits, clusters - c);
      free += static_cast<int64_t>(CountClearBits(bits, static_cast<uint64_t>(n)));
      c += n;
    }
  }
  if (c < clusters) return false;
  free_clusters = free;
  return true;
}

bool ProbeNtfsVolume(Device& device, const uint8_t* bs, VolumeProbe& out) {
  NtfsGeometry g;
  if (std::memcmp(bs + 3, "NTFS    ", 8) != 0 || !ParseGeometry(bs, g)) return false;
  out.FileSystemName = "NTFS";
  out.VolumeBytes = g.TotalSectors * g.Bps;
  out.TotalBytes = g.ClusterCount * g.ClusterBytes;
  int64_t free_clusters = 0;
  if (NtfsFreeClusters(device, free_clusters)) out.FreeBytes = free_clusters * g.ClusterBytes;
  return true;
}

}  // namespace vestrel
