#include <cmath>
#include <filesystem>
#include <vector>

#include "volume/output_file.h"
#include "fat/fat_geometry.h"
#include "fat/fat_unit.h"

namespace vestrel {

// A deleted file's chain is gone, so its data is taken from the first cluster on, then from each next
// cluster that the FAT shows free, until Size bytes are written.
int RecoverFatFile(VolumeJob& state, FileInfo& record, const std::string& target_path) {
  OutputFile out;
  std::string error;
  if (!out.create(target_path, error)) {
    std::error_code ec;
    const std::string full = std::filesystem::absolute(target_path, ec).lexically_normal().string();
    out_text(state.host, state.text(72) + "Cannot create file \"" + full + "\". " + error);
    return 0;
  }
  FatVolume vol(state, state.ScannedDrives.at(static_cast<size_t>(record.DriveIndex)));
  if (!vol.Open()) {
    out.close(error);
    return 0;
  }
  vol.ProbeBuffer = state.open_buffer(vol.drive(), state.SmallBufferSectors);

  uint32_t c = static_cast<uint32_t>(record.FirstCluster);
  int64_t written = 0;
  int64_t counter = 0;
  std::vector<uint8_t> cluster(vol.ClusterBytes());
  const uint64_t clusters = vol.ClusterCount();
  const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(clusters, UINT32_MAX));
  bool free_left = true;
  // Nothing outside the data area is taken, not even as the first cluster.
  while (vol.IsDataCluster(c)) {
    state.pump();
    vol.CurrentBuffer->ReadBytes(static_cast<uint32_t>(cluster.size()), cluster.data(), vol.ClusterOffset(c));
    const int64_t chunk = std::min<int64_t>(int64_t(cluster.size()), record.Size - written);
    const int64_t k = chunk > 0 && out.write(cluster.data(), size_t(chunk), error) ? chunk : 0;
    state.WorkDone += k;
    if (counter % 500 == 0 && state.WorkTotal > 0)
      state.host.set_progress_position(
          int64_t(std::nearbyint(double(state.WorkDone) / double(state.WorkTotal) * 100)));
    written += k;
    // Once no free cluster lies past c, none lies past any later cluster: the table is not searched
    // again (on a full volume that search made the recovery quadratic in its cluster count).
    uint32_t next = free_left ? vol.NextFreeCluster(c, limit) : 0;
    if (next < 2) {
      free_left = false;
      next = uint64_t{c} + 1 < clusters ? c + 1 : 0;
    }
    ++counter;
    const bool chain_end = vol.IsFat32() ? next >= 0x0FFFFFF8 : next >= 0xFFFF;
    if (chain_end || written >= record.Size || next < 2 || state.StopRequested) break;
    c = next;
  }
  out.close(error);

  if (state.StopRequested)
    out_text(state.host, state.text(73) + target_path);
  else
    out_text(state.host, state.text(74) + target_path);
  vol.ProbeBuffer.reset();
  vol.CurrentBuffer.reset();
  return 1;
}

}  // namespace vestrel
