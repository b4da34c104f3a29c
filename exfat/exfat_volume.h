#pragma once
// One exFAT operation's hold on a volume: its readers, the boot sector's geometry, the active FAT and
// the allocation bitmap. Nothing here outlives the operation.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/little_endian.h"
#include "store/volume_job.h"
#include "volume/rda_buffering.h"

namespace vestrel {

struct ExfatGeometry {
  uint32_t SectorBytes = 0;
  int64_t VolumeBytes = 0;    // as the boot sector gives it
  uint64_t ClusterBytes = 0;
  int64_t FatOffset = 0;      // bytes from the volume's start to the active FAT
  uint64_t FatBytes = 0;
  int64_t HeapOffset = 0;     // bytes from the volume's start to cluster 2
  uint32_t ClusterCount = 0;  // as the boot sector gives it
  uint32_t RootCluster = 0;
  uint8_t ActiveFat = 0;      // 1 when the second FAT and bitmap are the ones in use
};

// The geometry of an exFAT boot sector; false when it is not one or its fields describe no volume.
bool ParseExfatBoot(const uint8_t* bs, ExfatGeometry& g);

constexpr uint32_t kExfatEndOfChain = 0xFFFFFFFF;
constexpr uint32_t kExfatEntryBytes = 32;
// No directory is larger than 256 MiB; a longer chain loops.
constexpr uint64_t kExfatMaxDirectoryBytes = uint64_t{256} << 20;

// Opens one reader on the operation's drive with a window of the given sectors; reads_fat for the reader
// of the FAT.
using ExfatReaderOpener = std::function<std::unique_ptr<TBuffer>(uint32_t sectors, bool reads_fat)>;

class ExfatVolume {
 public:
  explicit ExfatVolume(Host& host) : host_(host) {}

  // Opens CurrentBuffer (a window of sectors) and the FAT and bitmap readers (small_sectors), reads the
  // geometry and finds the allocation bitmap in the root folder. False (logged) when the volume cannot be
  // read as exFAT.
  bool Open(const ExfatReaderOpener& open, uint32_t sectors, uint32_t small_sectors);

  const ExfatGeometry& geometry() const { return geo_; }
  uint64_t ClusterBytes() const { return geo_.ClusterBytes; }
  // The highest cluster whose bytes lie on the device, whatever the boot sector claims.
  uint32_t LastCluster() const { return last_cluster_; }
  bool IsDataCluster(uint64_t c) const { return c >= 2 && c <= last_cluster_; }
  int64_t ClusterOffset(uint32_t c) const { return geo_.HeapOffset + int64_t(c - 2) * int64_t(geo_.ClusterBytes); }
  uint64_t HeapBytes() const { return uint64_t{geo_.ClusterCount} * geo_.ClusterBytes; }

  // The FAT entry of c; an end of chain past the table or when it cannot be read.
  uint32_t FatEntry(uint32_t c);
  // By the allocation bitmap; clusters outside the heap, or whose bit cannot be read, count as in use.
  bool InUse(uint32_t c);
  // The first cluster after c that the bitmap shows free; 0 if none.
  uint32_t NextFreeCluster(uint32_t c);
  // Clear bits of the bitmap over the clusters on the device; -1 when the bitmap cannot be read whole.
  int64_t FreeClusters();

  // Up to max_clusters clusters from first, following the FAT while it links data clusters not met before.
  std::vector<uint32_t> Chain(uint32_t first, uint64_t max_clusters);
  // Whether the FAT still links exactly n clusters from first to an end of chain.
  bool ChainIntact(uint32_t first, uint64_t n);
  // first and the clusters after it, n in all, cut at the heap's end.
  std::vector<uint32_t> Run(uint32_t first, uint64_t n) const;

  Host& host() { return host_; }

  std::unique_ptr<TBuffer> CurrentBuffer;
  std::unique_ptr<TBuffer> ChainBuffer;
  std::unique_ptr<TBuffer> ProbeBuffer;
  uint8_t BootSector[512] = {};

 private:
  bool FindBitmap();

  Host& host_;
  ExfatGeometry geo_;
  uint32_t last_cluster_ = 0;
  std::vector<uint32_t> bitmap_clusters_;
};

// Opens vol on a scanned drive through the job's readers. With fat_unreadable, what the FAT's reader
// cannot read goes there instead of to the job's record.
bool OpenExfatDrive(ExfatVolume& vol, VolumeJob& job, const DriveInfo& drive, Access access = Access::ReadOnly,
                    UnreadableRanges* fat_unreadable = nullptr);

}  // namespace vestrel
