#include "fat/fat_wipe.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fat/fat_dir_entry.h"
#include "fat/fat_geometry.h"
#include "fat/fat_unit.h"

namespace vestrel {

namespace {

// More long-name entries than a name can have: the directory is not what the scan saw.
constexpr size_t kMaxSetEntries = 64;

// The bytes of directory data that are read, changed and written back as one piece.
struct Block {
  int64_t offset = 0;
  uint32_t bytes = 0;
  uint32_t cluster = 0;  // 0 in the FAT12/16 root area
  std::vector<uint8_t> data;
};

struct Place {
  size_t block;
  uint32_t pos;
};

class FatWipe {
 public:
  FatWipe(VolumeJob& job, FileInfo& record)
      : job_(job), record_(record), vol_(job, job.ScannedDrives.at(size_t(record.DriveIndex))) {}
  int Run();

 private:
  size_t BlockOf(uint32_t cluster, uint32_t pos, uint32_t& pos_in_block);
  bool InDeletedFolder();
  void Log(const std::string& line, MessageKind kind = MessageKind::Custom) { out_text(job_.host, line + record_.Name, kind); }

  VolumeJob& job_;
  FileInfo& record_;
  FatVolume vol_;
  std::vector<Block> blocks_;
};

// The block that holds the entry at pos of a directory cluster, or of the root area when cluster is 0 there.
// Root-area blocks are cluster-sized pieces of the root sectors, never reaching past them.
size_t FatWipe::BlockOf(uint32_t cluster, uint32_t pos, uint32_t& pos_in_block) {
  Block b;
  b.cluster = cluster;
  if (!vol_.IsFat32() && cluster == 0) {
    const uint64_t size = vol_.ClusterBytes();
    const uint64_t s = vol_.BytesPerSector();
    const uint64_t root_bytes = (vol_.RootAreaBytes() + s - 1) / s * s;
    const uint64_t start = pos / size * size;
    b.offset = vol_.RootAreaOffset() + int64_t(start);
    b.bytes = uint32_t(std::min(size, root_bytes - start));
    pos_in_block = uint32_t(pos - start);
  } else {
    b.offset = vol_.ClusterOffset(cluster);
    b.bytes = uint32_t(vol_.ClusterBytes());
    pos_in_block = pos;
  }
  for (size_t i = 0; i < blocks_.size(); ++i)
    if (blocks_[i].offset == b.offset) return i;
  blocks_.push_back(std::move(b));
  return blocks_.size() - 1;
}

bool FatWipe::InDeletedFolder() {
  for (const FolderInfo& f : vol_.drive().Folders)
    if (uint32_t(f.Id) == record_.ParentRecord) return f.Deleted != 0;
  return false;
}

int FatWipe::Run() {
  if (!vol_.Open(Access::ReadWrite)) return 0;
  vol_.ProbeBuffer = job_.open_buffer(vol_.drive(), job_.SmallBufferSectors);

  // Find every entry of the file first; nothing is written unless the whole set checks out.
  uint32_t c = static_cast<uint32_t>(record_.EntryCluster);
  uint32_t pos = static_cast<uint32_t>(record_.EntryOffset);
  const bool root_area = !vol_.IsFat32() && c == 0;
  std::vector<Place> places;
  bool partial = false;
  bool in_place = root_area ? uint64_t{pos} + 32 <= vol_.RootAreaBytes()
                            : vol_.IsDataCluster(c) && uint64_t{pos} + 32 <= vol_.ClusterBytes();
  const bool deleted_folder = InDeletedFolder();
  uint8_t e[32] = {};
  while (in_place && places.size() <= kMaxSetEntries) {
    uint32_t in_block = 0;
    const size_t block = BlockOf(c, pos, in_block);
    std::memset(e, 0, sizeof e);
    vol_.CurrentBuffer->ReadBytes(32, e, blocks_[block].offset + in_block);
    // A live entry is never touched, except the live-looking entries of a deleted folder whose cluster is free.
    const bool deleted_entry = IsDeletedEntry(e) ||
                               (deleted_folder && c != 0 && vol_.ReadFatEntry(*vol_.ProbeBuffer, c) == 0);
    if (!deleted_entry) {
      in_place = false;
      break;
    }
    places.push_back({block, in_block});
    if (!IsLongNameEntry(e)) break;
    pos += 32;
    if (root_area) {
      if (uint64_t{pos} + 32 > vol_.RootAreaBytes()) partial = true;
    } else if (vol_.ClusterBytes() - pos < 32) {
      c = vol_.NextCluster(c, false);
      pos = 0;
      if (!vol_.IsDataCluster(c)) partial = true;
    }
    if (partial) break;
  }
  const bool same_file = partial || (!IsLongNameEntry(e) && EntrySize(e) == uint64_t(record_.Size) &&
                                     EntryFirstCluster(e) == uint64_t(record_.FirstCluster));
  if (!in_place || places.size() > kMaxSetEntries || !same_file) {
    Log(" Wipe refused, the directory changed since the scan: ", MessageKind::Error);
    return 0;
  }
  for (const Block& b : blocks_) {
    if (b.offset % kSectorBytes != 0 || b.bytes % kSectorBytes != 0 || b.bytes / kSectorBytes > UINT16_MAX) {
      Log(" Wipe refused, the directory is not on 512-byte sectors: ", MessageKind::Error);
      return 0;
    }
  }

  // A block that could not be read is never written back: that would overwrite its other entries.
  for (Block& b : blocks_) {
    b.data.resize(b.bytes);
    if (vol_.CurrentBuffer->ReadBytes(b.bytes, b.data.data(), b.offset) != int64_t{b.bytes} ||
        job_.Unreadable.overlaps(b.offset, b.bytes)) {
      Log(job_.text(kTextError) + "nothing was wiped, the folder could not be read: ", MessageKind::Error);
      return 0;
    }
  }
  for (const Place& p : places) WipeDirEntry(blocks_[p.block].data.data(), p.pos);
  for (const Block& b : blocks_) {
    if (vol_.CurrentBuffer->WriteSectors(uint16_t(b.bytes / kSectorBytes), b.data.data(), b.offset / kSectorBytes) !=
        int64_t{b.bytes}) {
      Log(job_.text(kTextError) + "the wipe could not be written to the volume: ", MessageKind::Error);
      return 0;
    }
  }

  if (job_.StopRequested)
    Log(job_.text(kTextInterrupted));
  else if (partial)
    Log(" Wiped in part, the long name runs past the end of its folder: ");
  else
    Log(job_.text(kTextWiped));
  vol_.ProbeBuffer.reset();
  vol_.CurrentBuffer.reset();
  return 1;
}

}  // namespace

uint8_t* WipeDirEntry(uint8_t* block, uint32_t position) {
  uint8_t* e = block + position;
  e[0] = kDeletedMark;
  std::memset(e + 1, 'Z', 10);
  SetEntryFirstCluster(e, 0);
  SetEntrySize(e, 0);
  return e;
}

int WipeFatFile(VolumeJob& job, FileInfo& record) {
  FatWipe wipe(job, record);
  return wipe.Run();
}

}  // namespace vestrel
