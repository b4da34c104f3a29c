#pragma once
// One FAT operation's hold on a volume: its readers, its boot sector, and the geometry and FAT
// entries read from them. Nothing here outlives the operation.
#include <cstdint>
#include <memory>

#include "store/volume_job.h"

namespace vestrel {

// What the entries of one FAT width look like, decided once when the volume opens.
struct FatWidth {
  int Bits = 12;                 // 12, 16 or 32
  uint32_t Mask = 0xFFF;         // the bits an entry holds
  uint32_t FirstChainEnd = 0xFF8;  // entries from here on end a chain
  uint32_t HighestCluster = 0xFF6;  // the highest number that cannot be mistaken for a chain end

  static FatWidth Of(int bits);
};

class FatVolume {
 public:
  FatVolume(VolumeJob& job, DriveInfo& drive) : job_(job), drive_(drive), fat32_(drive.FileSystem == "FAT32") {}

  // Opening steps: CurrentBuffer on the drive and BootSector read from it. False when the volume
  // cannot be read or its geometry would divide by zero (logged).
  bool Open(Access access = Access::ReadOnly);

  uint32_t BytesPerSector() const;
  uint32_t SectorsPerCluster() const { return BootSector[13]; }
  uint32_t ReservedSectors() const;
  uint32_t NumberOfFats() const { return BootSector[16]; }
  uint32_t RootEntries() const;
  uint32_t SectorsPerFat() const;  // the 16-bit field on "FAT", the 32-bit one on "FAT32"
  uint32_t RootCluster() const;
  uint64_t ClusterBytes() const { return uint64_t{SectorsPerCluster()} * BytesPerSector(); }
  bool IsFat32() const { return fat32_; }

  int FatEntryWidth() const { return width_.Bits; }
  // First sector of cluster 2, in the volume's own sectors.
  int64_t DataStartSector() const;
  int64_t ClusterOffset(uint32_t cluster) const;
  // The fixed root directory of FAT12/16 ("cluster 0").
  int64_t RootAreaOffset() const;
  uint64_t RootAreaBytes() const { return uint64_t{RootEntries()} * 32; }

  // Data clusters by the drive table, and the highest cluster number whose bytes lie in the volume.
  uint64_t ClusterCount() const;
  uint32_t LastCluster() const { return last_cluster_; }
  bool IsDataCluster(uint64_t cluster) const { return cluster >= 2 && cluster <= last_cluster_; }

  // Entries past the volume's clusters read as in use (an end marker).
  uint32_t ReadFatEntry(TBuffer& reader, uint64_t cluster);
  // Through ChainBuffer, or ProbeBuffer when the operation has no ChainBuffer.
  uint32_t NextCluster(uint32_t cluster, bool deleted_dir);
  // The first cluster after cluster and below limit whose entry is free (through ProbeBuffer); 0 if none.
  uint32_t NextFreeCluster(uint32_t cluster, uint32_t limit);
  uint32_t EndMarker() const { return IsFat32() ? 0x0FFFFFF8u : 0xFFF8u; }
  bool IsChainEnd(uint32_t value) const { return value >= width_.FirstChainEnd; }

  int CheckRecoveryQuality(uint32_t first_cluster, int64_t size);

  VolumeJob& job() { return job_; }
  DriveInfo& drive() { return drive_; }

  std::unique_ptr<TBuffer> CurrentBuffer;
  std::unique_ptr<TBuffer> ChainBuffer;
  std::unique_ptr<TBuffer> ProbeBuffer;
  uint8_t BootSector[512] = {};

 private:
  VolumeJob& job_;
  DriveInfo& drive_;
  bool fat32_;  // asked for every entry read: the drive's file-system name is compared once
  FatWidth width_;
  int64_t volume_bytes_ = 0;
  uint32_t last_cluster_ = 0;
};

}  // namespace vestrel
