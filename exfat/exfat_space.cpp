/*
 * Takes the sizes from the boot sector alone, then opens an ExfatVolume over the same device to
 * count the clear bits of its allocation bitmap.
 */
#include "exfat/exfat_space.h"

#include <algorithm>

#include "exfat/exfat_volume.h"

namespace vestrel {

bool ExfatSpace(Device& device, ExfatSpaceInfo& space) {
  uint8_t boot[512];
  ExfatGeometry g;
  if (device.read(boot, sizeof boot, 0) != sizeof boot || !ParseExfatBoot(boot, g)) return false;
  space.TotalBytes = static_cast<int64_t>(uint64_t{g.ClusterCount} * g.ClusterBytes);
  space.VolumeBytes = g.VolumeBytes;
  space.FreeBytes = 0;
  QuietHost host;
  const DeviceOpener lend = lend_device(device);
  ExfatVolume volume(host);
  const auto open = [&](uint32_t sectors) { return std::make_unique<TBuffer>("c", VolumeSource{}, sectors, host, lend); };
  // The sizes are already set, so a failure here still returns true with no free space; a count of
  // -1 is raised to 0.
  if (volume.Open(open, 64, 2))
    space.FreeBytes = std::max<int64_t>(0, volume.FreeClusters()) * static_cast<int64_t>(g.ClusterBytes);
  return true;
}

}  // namespace vestrel
