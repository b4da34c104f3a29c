#include "volume/rda_buffering.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "base/little_endian.h"
#include "volume/boot_sector_copy.h"

namespace vestrel {

namespace {

// An exFAT boot sector keeps its geometry as powers of two past the fields FAT and NTFS use, and its
// length in sectors of its own size; both become 512-byte sectors here. False for any other boot sector.
bool exfat_geometry(const uint8_t* bs, int64_t& spc, int64_t& total_clusters) {
  if (std::memcmp(bs + 3, "EXFAT   ", 8) != 0) return false;
  const unsigned sector_shift = bs[108], cluster_shift = bs[109];
  spc = total_clusters = 0;
  if (sector_shift < 9 || sector_shift > 12 || cluster_shift > 25 - sector_shift) return true;
  spc = int64_t{1} << (sector_shift - 9 + cluster_shift);
  // No device holds 2^50 sectors; the bound keeps the sector arithmetic from overflowing.
  const uint64_t length = std::min<uint64_t>(le64(bs + 72), uint64_t{1} << 50);
  total_clusters = static_cast<int64_t>((length + (uint64_t{1} << cluster_shift) - 1) >> cluster_shift);
  return true;
}

}  // namespace

TBuffer::TBuffer(const std::string& drive, const VolumeSource& source, uint32_t buffer_sectors, Host& host,
                 const DeviceOpener& opener, Access access, UnreadableRanges* unreadable)
    : Drive(drive),
      BufferBytes(buffer_sectors * kSectorBytes),
      Buffer(BufferBytes),
      host_(host),
      access_(access),
      unreadable_(unreadable ? *unreadable : own_unreadable_) {
  // A record moved from keeps no failures of its own.
  if (!unreadable_.Failures) unreadable_.Failures = std::make_shared<ReadFailures>();
  device_ = opener(source, access, open_error_);
  if (device_ && source.BootCopyAt > 0)
    device_ = std::make_unique<BootCopyDevice>(std::move(device_), source.BootCopyAt);
  if (ReadSectors(1, 0) <= 0) {
    out_text(host_, " Unable to read drive. Administrator rights may be required.", MessageKind::Error, true);
    InitError = 2;
    return;
  }
  int64_t spc = Buffer[13];
  int64_t exfat_clusters = 0;
  const bool exfat = exfat_geometry(Buffer.data(), spc, exfat_clusters);
  if (spc == 0) {
    out_text(host_, " Sector Per Cluster - Zero", MessageKind::Error, true);
    InitError = 1;
    return;
  }
  TotalClusters = exfat ? exfat_clusters : static_cast<int64_t>(le64(&Buffer[40])) / spc;
  // FAT and NTFS count clusters in sectors of their own size; the reader's sector is 512 bytes.
  const uint32_t own_sector = le16(&Buffer[11]);
  if (!exfat && own_sector > kSectorBytes && own_sector <= 4096 && (own_sector & (own_sector - 1)) == 0)
    spc *= own_sector / kSectorBytes;
  SectorsPerCluster = spc;
  // On FAT the size comes from fields that hold other things; a product past 64 bits keeps its sign.
  if (__builtin_mul_overflow(TotalClusters, SectorsPerCluster, &volume_sectors_))
    volume_sectors_ = TotalClusters < 0 ? -1 : INT64_MAX;
}

void TBuffer::Restart() {
  BufferBytes = static_cast<uint32_t>(Buffer.size());
  StartSector = EndSector = SectorCount = 0;
  window_unreadable_.clear();
}

void TBuffer::RestartIfFailed() {
  if (BufferBytes != Buffer.size() || !window_unreadable_.empty()) Restart();
}

int64_t TBuffer::ReadSectors(uint16_t count, int64_t start_sector) {
  if (!device_) {
    out_text(host_, "Open disk error - " + std::to_string(open_error_), MessageKind::Error, true);
    return 0;
  }
  if (unreadable_.DeviceGone) return 0;
  size_t bytes = std::min<size_t>(size_t{count} * kSectorBytes, Buffer.size());
  if (bytes == 0) return 0;
  return ReadDevice(Buffer.data(), bytes, start_sector * kSectorBytes);
}

int64_t TBuffer::ReadDevice(void* dest, size_t count, int64_t offset) {
  // A bad area fails every read in it; a source that went away without saying so fails them everywhere,
  // also where it gave all it was asked for a moment before.
  constexpr int kFailedReadsBeforeCheck = 16;
  const int64_t got = device_->read(dest, count, offset);
  if (got == static_cast<int64_t>(count)) last_good_ = offset;
  if (got >= 0) {
    failed_in_a_row_ = 0;
    return got;
  }
  const int error = device_->last_error();
  if (device_gone_error(error)) {
    NoteDeviceGone(error);
  } else if (++failed_in_a_row_ >= kFailedReadsBeforeCheck && last_good_ >= 0) {
    failed_in_a_row_ = 0;
    uint8_t sector[kSectorBytes];
    if (device_->read(sector, sizeof sector, last_good_) < 0)
      NoteDeviceGone(device_->last_error() ? device_->last_error() : error);
  }
  return got;
}

int64_t TBuffer::WriteSectors(uint16_t count, const void* data, int64_t start_sector) {
  if (!device_ || access_ != Access::ReadWrite || unreadable_.DeviceGone) return 0;
  if (unreadable_.overlaps(start_sector * kSectorBytes, int64_t{count} * kSectorBytes)) return -1;
  return device_->write(data, size_t{count} * kSectorBytes, start_sector * kSectorBytes);
}

void TBuffer::FillSpan(int64_t from, int64_t to) {
  const int64_t base = StartSector * kSectorBytes;
  while (from < to && !unreadable_.DeviceGone) {
    const ByteRange bad = unreadable_.Failures->Bad.first_in(base + from, to - from);
    const int64_t good_end = bad.Length ? std::max(bad.Offset - base, from) : to;
    if (good_end > from) ReadSpan(from, good_end, false);
    if (!bad.Length) return;
    const int64_t bad_end = std::min(bad.Offset + bad.Length - base, to);
    ZeroSpan(good_end, bad_end);
    from = bad_end;
  }
}

bool TBuffer::ReadSpan(int64_t from, int64_t to, bool fails) {
  if (unreadable_.DeviceGone) return false;
  ReadFailures& failures = *unreadable_.Failures;
  if (!fails) {
    const auto started = std::chrono::steady_clock::now();
    const int64_t r =
        ReadDevice(Buffer.data() + from, static_cast<size_t>(to - from), StartSector * kSectorBytes + from);
    if (r == to - from) return true;
    failures.Lost += std::chrono::steady_clock::now() - started;
    if (unreadable_.DeviceGone) return false;
    // A short read gave what lies before the part that fails.
    from += r > 0 ? r / kSectorBytes * kSectorBytes : 0;
  }
  if (to - from > kSectorBytes && failures.budget_spent()) NoteBudgetSpent(failures);
  if (to - from <= kSectorBytes || failures.budget_spent()) {
    failures.Bad.add(StartSector * kSectorBytes + from, to - from);
    ZeroSpan(from, to);
    return false;
  }
  // When the first half reads whole, the failing part lies in the second: it is split without being read.
  const int64_t middle = from + std::max<int64_t>(1, (to - from) / 2 / kSectorBytes) * kSectorBytes;
  const bool first_whole = ReadSpan(from, middle, false);
  ReadSpan(middle, to, first_whole);
  return false;
}

void TBuffer::ZeroSpan(int64_t from, int64_t to) {
  std::memset(Buffer.data() + from, 0, static_cast<size_t>(to - from));
  window_unreadable_.push_back({StartSector * kSectorBytes + from, to - from});
}

void TBuffer::NoteBudgetSpent(ReadFailures& failures) {
  if (failures.BudgetSpentSaid) return;
  failures.BudgetSpentSaid = true;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(failures.Lost).count();
  out_text(host_, " " + DriveRoot() + " reads that failed have taken " + std::to_string(seconds) +
                      " s: from now on a read that fails is not narrowed down, all it asked for is taken as "
                      "unreadable. Take an image of the drive (ddrescue) and scan that to lose less.",
           MessageKind::Error);
}

std::string TBuffer::DriveRoot() const {
  std::string root = Drive;
  for (char& c : root) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return root + ":\\";
}

void TBuffer::NoteDeviceGone(int error) {
  if (unreadable_.DeviceGone) return;
  unreadable_.DeviceGone = error;
  std::string letter = Drive;
  for (char& c : letter) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  out_text(host_, "Drive " + letter + ": no longer answers (" + std::strerror(error) +
                      "): it was removed or switched off, or its connection ended. Nothing more is read from it; "
                      "connect it again and start a new scan.",
           MessageKind::Error, true);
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

bool TBuffer::InsideVolume(int64_t offset, uint64_t bytes) const {
  // Compared in sectors: on FAT the field the size is taken from holds other things, and times 512 it can
  // overflow.
  return offset >= 0 && (static_cast<uint64_t>(offset) + bytes + kSectorBytes - 1) / kSectorBytes <=
                            static_cast<uint64_t>(std::max<int64_t>(volume_sectors_, 0));
}

uint64_t TBuffer::ReadUnits(uint64_t count, uint32_t unit, uint8_t* dest, int64_t offset) {
  const uint64_t bytes = count * unit;
  // Units the window already holds are copied from it, as small files are. A failing or short read here
  // costs nothing but the retry: what went wrong shows in the unit reads.
  const int64_t window_from = StartSector * kSectorBytes;
  const int64_t window_to = window_from + std::min<int64_t>(BufferBytes, (EndSector - StartSector) * kSectorBytes);
  const bool in_window = offset >= window_from && offset + static_cast<int64_t>(bytes) <= window_to;
  if (device_ && !unreadable_.DeviceGone && InsideVolume(offset, bytes) && count > 1 && !in_window &&
      !unreadable_.Failures->Bad.overlaps(offset, static_cast<int64_t>(bytes)) &&
      device_->read(dest, bytes, offset) == static_cast<int64_t>(bytes))
    return count;
  for (uint64_t i = 0; i < count; ++i)
    if (ReadBytes(unit, dest + i * unit, offset + static_cast<int64_t>(i * unit)) == 0) return i;
  return count;
}

bool TBuffer::CopyUnits(uint64_t count, uint32_t unit, int64_t offset, uint64_t bytes, ByteSink& out) {
  return device_ && !unreadable_.DeviceGone && bytes > 0 && bytes <= count * unit &&
         InsideVolume(offset, count * unit) &&
         !unreadable_.Failures->Bad.overlaps(offset, static_cast<int64_t>(count * unit)) &&
         out.copy_from(*device_, offset, bytes);
}

int64_t TBuffer::ReadWindow(uint32_t count, uint8_t* dest, int64_t offset) {
  const int64_t volume_sectors = volume_sectors_;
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
    window_unreadable_.clear();
    // Past the device's end nothing is missing that a retry could bring back.
    const auto wanted = static_cast<int64_t>(
        clamp_transfer(DeviceBytes(), static_cast<size_t>(SectorCount & 0xFFFF) * kSectorBytes, StartSector * kSectorBytes));
    int64_t got = 0;
    if (!device_) {
      got = ReadSectors(static_cast<uint16_t>(SectorCount & 0xFFFF), StartSector);
    } else if (!unreadable_.DeviceGone) {
      FillSpan(0, wanted);
      got = unreadable_.DeviceGone ? 0 : wanted;
    }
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
  // Only the unreadable sectors a caller was given count: the window reaches past what it asked for.
  const int64_t from = StartSector * kSectorBytes + pos;
  for (const ByteRange& r : window_unreadable_)
    if (r.Offset < from + n && from < r.Offset + r.Length) unreadable_.add(r.Offset, r.Length);
  return count;
}

}  // namespace vestrel
