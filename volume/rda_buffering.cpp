#include "volume/rda_buffering.h"

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"

namespace vestrel {

TBuffer::TBuffer(const std::string& drive, const VolumeSource& source, uint32_t buffer_sectors, Host& host,
                 const DeviceOpener& opener, Access access)
    : Drive(drive), BufferBytes(buffer_sectors * kSectorBytes), Buffer(BufferBytes), host_(host), access_(access) {
  device_ = opener(source, access, open_error_);
  if (ReadSectors(1, 0) <= 0) {
    out_text(host_, " Unable to read drive. Administrator rights may be required.", MessageKind::Error, true);
    InitError = 2;
    return;
  }
  int64_t spc = Buffer[13];
  if (spc == 0) {
    out_text(host_, " Sector Per Cluster - Zero", MessageKind::Error, true);
    InitError = 1;
    return;
  }
  TotalClusters = static_cast<int64_t>(le64(&Buffer[40])) / spc;
  SectorsPerCluster = spc;
}

int64_t TBuffer::ReadSectors(uint16_t count, int64_t start_sector) {
  if (!device_) {
    out_text(host_, "Open disk error - " + std::to_string(open_error_), MessageKind::Error, true);
    return 0;
  }
  size_t bytes = std::min<size_t>(size_t{count} * kSectorBytes, Buffer.size());
  if (bytes == 0) return 0;
  return device_->read(Buffer.data(), bytes, start_sector * kSectorBytes);
}

int64_t TBuffer::WriteSectors(uint16_t count, const void* data, int64_t start_sector) {
  if (!device_ || access_ != Access::ReadWrite) return 0;
  return device_->write(data, size_t{count} * kSectorBytes, start_sector * kSectorBytes);
}

void TBuffer::LogInvalid(const char* label, int64_t value, int64_t offset) {
  out_text(host_, std::string(label) + std::to_string(value) + "||" + std::to_string(offset) + "||" +
                      std::to_string(TotalClusters) + "||" + std::to_string(SectorsPerCluster));
}

int64_t TBuffer::ReadBytes(uint32_t count, void* dest, int64_t offset) {
  // A request larger than the window is served window by window.
  uint8_t* out = static_cast<uint8_t*>(dest);
  uint32_t done = 0;
  while (done < count) {
    // A short fill shrinks later windows, so each piece is sized by the current window.
    uint32_t window = std::max<uint32_t>(1, BufferBytes / kSectorBytes) * kSectorBytes;
    int64_t at = offset + done;
    uint32_t room = window - static_cast<uint32_t>(((at % kSectorBytes) + kSectorBytes) % kSectorBytes);
    uint32_t piece = std::min(count - done, room);
    if (ReadWindow(piece, out + done, at) == 0) return 0;
    done += piece;
  }
  return count;
}

int64_t TBuffer::ReadWindow(uint32_t count, uint8_t* dest, int64_t offset) {
  const int64_t volume_sectors = TotalClusters * SectorsPerCluster;
  int64_t pos;
  if (BufferBytes != 0 && (offset + count) / kSectorBytes + 1 <= EndSector && offset / kSectorBytes >= StartSector) {
    pos = offset % kSectorBytes + (offset / kSectorBytes - StartSector) * kSectorBytes;
  } else {
    StartSector = offset / kSectorBytes;
    EndSector = StartSector + BufferBytes / kSectorBytes;
    if (EndSector > volume_sectors) EndSector = volume_sectors;
    SectorCount = std::min<int64_t>(EndSector - StartSector, BufferBytes / kSectorBytes);
    if (SectorCount > volume_sectors || SectorCount < 0) {
      LogInvalid("Sector count invalid", SectorCount, offset);
      SectorCount = 0;
    }
    if (StartSector > volume_sectors || StartSector < 0 || StartSector > EndSector) {
      LogInvalid("Start Sector invalid", StartSector, offset);
      StartSector = 0;
    }
    if (EndSector > volume_sectors || EndSector < 0) {
      LogInvalid("End Sector invalid", EndSector, offset);
      EndSector = 0;
    }
    int64_t got = ReadSectors(static_cast<uint16_t>(SectorCount & 0xFFFF), StartSector);
    BufferBytes = got < 0 ? 0 : static_cast<uint32_t>(got);
    if (BufferBytes == 0) return 0;
    pos = offset % kSectorBytes;
  }
  if (pos > BufferBytes || pos < 0) {
    out_text(host_, "Start Offset Error" + std::to_string(pos) + "||" + std::to_string(offset) + "||512",
             MessageKind::Error, true);
    pos = 0;
  }
  // Never copy past what the window holds; bytes beyond a short fill read as zeros.
  uint32_t avail = BufferBytes > pos ? static_cast<uint32_t>(BufferBytes - pos) : 0;
  uint32_t n = std::min(count, avail);
  std::memcpy(dest, Buffer.data() + pos, n);
  std::memset(dest + n, 0, count - n);
  return count;
}

}  // namespace vestrel
