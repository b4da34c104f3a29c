/*
 * Accepts a volume on its boot sector alone, then opens it through the device already in hand to
 * turn its free cluster count into bytes.
 */
#include "exfat/exfat_probe.h"

#include <algorithm>

#include "exfat/exfat_volume.h"

namespace vestrel {

bool ProbeExfatVolume(Device& device, const uint8_t* bs, VolumeProbe& out) {
  ExfatGeometry g;
  if (!ParseExfatBoot(bs, g)) return false;
  out.FileSystemName = "exFAT";
  out.TotalBytes = static_cast<int64_t>(uint64_t{g.ClusterCount} * g.ClusterBytes);
  out.VolumeBytes = g.VolumeBytes;
  QuietHost host;
  const DeviceOpener lend = lend_device(device);
  ExfatVolume volume(host);
  const auto open = [&](uint32_t sectors, bool) { return std::make_unique<TBuffer>("c", VolumeSource{}, sectors, host, lend); };
  // A failed open still returns true and leaves FreeBytes as the caller set it; a negative count
  // becomes 0.
  if (volume.Open(open, 64, 2))
    out.FreeBytes = std::max<int64_t>(0, volume.FreeClusters()) * static_cast<int64_t>(g.ClusterBytes);
  return true;
}

}  // namespace vestrel
