#include "ntfs/ntfs_probe.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ntfs/ntfs_runs.h"
#include "ntfs/ntfs_volume.h"

namespace vestrel {

namespace {

constexpr uint64_t kBitmapPieceClusters = 16;

// Whether the master file table's first record is where the boot sector puts it: a file record whose data
// begins at that cluster. Another file system written over the volume may leave the boot sector, not this.
bool MftFound(Device& device, const NtfsGeometry& g) {
  QuietHost host;
  NtfsVolume volume(host, 2);
  const uint32_t sectors = std::max<uint32_t>(64, g.ClusterBytes / kSectorBytes);
  if (!volume.Open(std::make_unique<TBuffer>("c", VolumeSource{}, sectors, host, lend_device(device))) ||
      !volume.LoadMFT())
    return false;
  const Attr data = FindAttribute(volume.MftRecord, kAttrData);
  int64_t lcn = 0, remaining = 0;
  return data && !data.resident() && MapVCN(data, lcn, remaining, 0) && lcn == g.MftLcn;
}

// The file system whose superblock lies on device, of those that leave a volume's first sector alone.
std::string superblock_found(Device& device) {
  const auto magic_at = [&device](int64_t offset, uint32_t size) {
    uint8_t b[4] = {};
    return device.read(b, size, offset) == size ? (size == 2 ? le16(b) : le32(b)) : 0u;
  };
  if (magic_at(1024 + 56, 2) == 0xEF53) return "ext2/3/4";
  if (magic_at(8192 + 1372, 4) == 0x011954 || magic_at(65536 + 1372, 4) == 0x19540119) return "UFS";
  return {};
}

}  // namespace

bool NtfsFreeClusters(Device& device, int64_t& free_clusters) {
  QuietHost host;
  const DeviceOpener lend = lend_device(device);
  uint8_t boot[512] = {};
  if (device.read(boot, sizeof boot, 0) != sizeof boot) return false;
  NtfsGeometry g;
  if (!ParseGeometry(boot, g)) return false;
  const uint32_t sectors = std::max<uint32_t>(64, g.ClusterBytes / kSectorBytes);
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
  // A table past the end of a source cut short cannot be looked at; the drive list says the source is short.
  const bool table_on_device = (g.MftLcn + 1) * int64_t{g.ClusterBytes} <= device.size();
  if (table_on_device && !MftFound(device, g)) {
    const std::string other = superblock_found(device);
    out.Found = "an NTFS boot sector, but no master file table at cluster " + std::to_string(g.MftLcn) +
                " where it points" + (other.empty() ? "" : "; an " + other + " file system lies over the volume");
    return false;
  }
  out.FileSystemName = "NTFS";
  out.VolumeBytes = g.TotalSectors * g.Bps;
  out.TotalBytes = g.ClusterCount * g.ClusterBytes;
  int64_t free_clusters = 0;
  if (NtfsFreeClusters(device, free_clusters)) out.FreeBytes = free_clusters * g.ClusterBytes;
  return true;
}

}  // namespace vestrel
