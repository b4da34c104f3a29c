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

  // Reads record 0 (its copy in $MFTMirr when it cannot be read) and the extents of its data attribute:
  // false when neither is a file record.
  bool LoadMFT();
  // The file record Number into buffer (RecordSize bytes, fixed up), with where it lies on disk.
  bool ReadFileRecord(int64_t number, std::vector<uint8_t>& buffer, int64_t& entry_cluster, int32_t& entry_offset);
  bool ReadFileRecord(int64_t number, std::vector<uint8_t>& buffer);
  // The file record Number for a walk of the table in record order that ends before record walk_end: read
  // ahead in large pieces (never past walk_end) straight into the buffer it is fixed up and parsed in.
  // RecordSize bytes valid until the next call, or null as for ReadFileRecord.
  const uint8_t* WalkRecord(int64_t number, int64_t walk_end, int64_t& entry_cluster, int32_t& entry_offset);

  // Count clusters of a non-resident attribute from vcn on; sparse extents read as zeros. The read
  // stops where the run list ends, leaving the rest of dest as it was.
  void ReadAttributeClusters(const Attr& attribute, uint64_t count, uint8_t* dest, int64_t vcn);
  // The whole value of an attribute: resident bytes, or every cluster up to its last VCN (bounded).
  std::vector<uint8_t> ReadAttribute(const Attr& attribute);

  // The cluster-bitmap bit of cluster c, through the window (clusters outside the volume count as used).
  // False when the window cannot be loaded.
  bool TestCluster(int64_t c, bool& used);

  TBuffer& reader() { return *CurrentBuffer; }
  Host& host() { return host_; }
  const NtfsGeometry& geometry() const { return geo_; }

  std::unique_ptr<TBuffer> CurrentBuffer;
  uint8_t NtfsBootSector[512] = {};
  std::vector<uint8_t> MftRecord;
  uint32_t RecordSize = 0;
  int64_t RecordCount = 0;
  bool MirrorUsed = false;  // record 0 came from $MFTMirr
  std::vector<uint8_t> BitmapWindow;
  int64_t BitmapWindowStart = 0;

 private:
  bool LoadBitmapWindow(int64_t c);
  // The copy in $MFTMirr of one of the table's first records into record, fixed up: false when there is none.
  bool ReadMirrorRecord(int64_t number, uint8_t* record);
  // Whether the walk's piece serves the record at vcn and entry_offset of extent, refilled when the walk
  // moves past it; record is then fixed up in place, or null when it does not read as a valid record.
  // Not served: a record split over extents or the clusters of a piece that could not be read whole.
  bool PieceRecord(int64_t vcn, const Attr& extent, uint32_t entry_offset, int64_t walk_end, const uint8_t*& record);
  bool FillPiece(int64_t vcn, const Attr& extent, int64_t walk_end);
  // Count clusters from lcn into dest, straight from the device when it gives them all; clusters outside
  // the volume (or past the device's end) and unreadable ones read as zeros.
  void ReadClustersFrom(TBuffer& reader, uint64_t count, uint8_t* dest, int64_t lcn);
  // ReadAttributeClusters through reader: the clusters placed in dest, fewer where the run list ends.
  uint64_t ReadAttributeClustersFrom(TBuffer& reader, const Attr& attribute, uint64_t count, uint8_t* dest,
                                     int64_t vcn);
  // Where record number begins inside its first cluster.
  uint32_t RecordOffset(int64_t number) const;
  // The master file table's data extent that covers vcn: base record or extension record.
  Attr MftExtent(int64_t vcn) const;
  void LoadMftExtensions();

  Host& host_;
  uint32_t small_buffer_sectors_;
  NtfsGeometry geo_;
  bool window_valid_ = false;
  Attr mft_data_;  // the table's data attribute in MftRecord
  // Data attributes of the master file table held in extension records, each a copy of the attribute.
  std::vector<std::vector<uint8_t>> mft_extensions_;

  // The walk's reader (a small window: pieces go straight from the device into piece_), opened at the
  // first piece, and the piece of master-file-table clusters it read last (from one extent).
  VolumeJob* job_ = nullptr;
  const DriveInfo* drive_ = nullptr;
  std::unique_ptr<TBuffer> piece_reader_;
  // The sectors of pieces read as zeros, used or not; the records of such a piece are read again alone.
  UnreadableRanges piece_unreadable_;
  bool piece_whole_ = false;
  std::vector<uint8_t> piece_;
  const uint8_t* piece_extent_ = nullptr;
  int64_t piece_vcn_ = 0;
  uint64_t piece_clusters_ = 0;
  std::vector<uint8_t> walk_record_;  // a record the walk read alone
};

}  // namespace vestrel
