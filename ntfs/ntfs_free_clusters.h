#pragma once
// Which clusters of an NTFS volume are free: by the cluster bitmap, read a piece at a time as a walk in
// cluster order moves on; the master file table's own clusters count as used.
#include <cstdint>
#include <utility>
#include <vector>

#include "ntfs/ntfs_volume.h"

namespace vestrel {

class NtfsFreeClusters {
 public:
  explicit NtfsFreeClusters(NtfsVolume& volume) : volume_(volume) {}

  // Reads the bitmap's record and where the table lies, once the volume's table is loaded: false when it cannot.
  bool Load();
  // Clusters the bitmap cannot tell count as used.
  bool Free(int64_t c);
  bool InMft(int64_t c) const;

 private:
  NtfsVolume& volume_;
  std::vector<uint8_t> bitmap_attr_;  // a copy of the cluster bitmap's data attribute
  std::vector<uint8_t> bitmap_;
  int64_t bitmap_start_ = -1;         // first cluster of the piece of bitmap held
  std::vector<std::pair<int64_t, int64_t>> mft_runs_;  // first cluster and count, in order
};

}  // namespace vestrel
