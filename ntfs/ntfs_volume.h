#pragma once
// One NTFS volume as one operation (a scan, a recovery, a wipe) sees it: its reader, boot sector,
// master file table record and cluster-bitmap window. Created per operation, never shared.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/host.h"
#include "ntfs/ntfs_structures.h"
#include "volume/rda_buffering.h"

namespace vestrel {

struct VolumeJob;
struct DriveInfo;

class NtfsVolume {
 public:
  NtfsVolume(Host& host, uint32_t small_buffer_sectors) : host_(host), small_buffer_sectors_(small_buffer_sectors) {}

  // Opens the drive's reader (a window of at least one cluster) and reads the boot sector.
  // False when the reader could not be opened (it has reported why) or the boot sector is not NTFS.
  bool Open(VolumeJob& job, const DriveInfo& drive, Access access = Access::ReadOnly);
  // Uses an already opened reader (the drive list's probe).
  bool Open(std::unique_ptr<TBuffer> reader);

  // Reads record 0 and the extents of its data attribute: false when it is not a file record.
  bool LoadMFT();
  // The file record Number into buffer (RecordSize bytes, fixed up), with where it lies on disk.
  bool ReadFileRecord(int64_t number, std::vector<uint8_t>& buffer, int64_t& entry_cluster, int32_t& entry_offset);
  bool ReadFileRecord(int64_t number, std::vector<uint8_t>& buffer);

  // Count clusters of a non-resident attribute from vcn on; sparse extents read as zeros. The read
  // stops where the run list ends, leaving the rest of dest as it was.
  void ReadAttributeClusters(const Attr& attribute, uint64_t count, uint8_t* dest, int64_t vcn);
  // The whole value of an attribute: resident bytes, or every cluster up to its last VCN (bounded).
  std::vector<uint8_t> ReadAttribute(const Attr& attribute);

  // The cluster-bitmap bit of cluster c, through the window (clusters outside the volume count as used).
  // False when the window cannot be loaded.
  bool TestCluster(int64_t c, bool& used);

  TBuffer& reader() { return *CurrentBuffer; }
  const NtfsGeometry& geometry() const { return geo_; }

  std::unique_ptr<TBuffer> CurrentBuffer;
  uint8_t NtfsBootSector[512] = {};
  std::vector<uint8_t> MftRecord;
  uint32_t RecordSize = 0;
  int64_t RecordCount = 0;
  std::vector<uint8_t> BitmapWindow;
  int64_t BitmapWindowStart = 0;

 private:
  bool LoadBitmapWindow(int64_t c);
  // The record from the read-ahead piece of the master file table, refilled when a walk in record
  // order moves past it. False when the piece cannot serve it or it does not read as a valid record:
  // the caller then reads it alone, as a random look-up does.
  bool ReadAheadRecord(int64_t number, int64_t vcn, const Attr& extent, uint32_t entry_offset,
                       std::vector<uint8_t>& buffer);
  // Count clusters from lcn into dest; clusters outside the volume (or past the device's end) and
  // unreadable ones read as zeros, and make the result false.
  bool ReadClustersFrom(TBuffer& reader, uint64_t count, uint8_t* dest, int64_t lcn);
  void ReadAttributeClustersFrom(TBuffer& reader, const Attr& attribute, uint64_t count, uint8_t* dest, int64_t vcn);
  // The master file table's data extent that covers vcn: base record or extension record.
  Attr MftExtent(int64_t vcn) const;
  void LoadMftExtensions();

  Host& host_;
  uint32_t small_buffer_sectors_;
  NtfsGeometry geo_;
  bool window_valid_ = false;
  // Data attributes of the master file table held in extension records, each a copy of the attribute.
  std::vector<std::vector<uint8_t>> mft_extensions_;

  // Read-ahead for walks in record order: a reader with a large window, opened at the first such walk,
  // and the piece of master-file-table clusters it read last (from one extent).
  VolumeJob* job_ = nullptr;
  const DriveInfo* drive_ = nullptr;
  std::unique_ptr<TBuffer> piece_reader_;
  // The piece's sectors read as zeros, used or not; a record among them is read again alone.
  UnreadableRanges piece_unreadable_;
  bool in_order_ = false;
  int64_t last_number_ = -1;
  std::vector<uint8_t> piece_;
  const uint8_t* piece_extent_ = nullptr;
  int64_t piece_vcn_ = 0;
  uint64_t piece_clusters_ = 0;
};

}  // namespace vestrel
