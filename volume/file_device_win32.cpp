// Image files, volumes (\\.\X:) and disks (\\.\PhysicalDriveN) on Windows.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>

#include "volume/aligned_io.h"
#include "volume/device.h"
#include "volume/wide_text.h"

namespace vestrel {

namespace {

// Paths with this prefix are transferred in whole sectors and skip the directory test; other paths
// are files, which get a block size of 1. Opening leads through the volume lock and the length
// query to a FileDevice, whose reads and writes are clamped to its window, shifted by its base and
// passed through the aligned helpers to transfer().
bool is_raw_device(const std::string& path) { return path.rfind("\\\\.\\", 0) == 0; }

// A volume path \\.\X: (not a disk), which must be locked and dismounted before it is written.
bool is_volume_path(const std::string& path) { return is_raw_device(path) && path.size() == 6 && path[5] == ':'; }

// Owns the handle, and with it the volume lock when locked is set, from construction until the
// destructor releases both.
class FileDevice : public Device {
 public:
  FileDevice(HANDLE handle, size_t block, bool locked, int64_t base, int64_t length)
      : handle_(handle), block_(block), locked_(locked), base_(base), length_(length) {}
  ~FileDevice() override {
    DWORD unused = 0;
    if (locked_) ::DeviceIoControl(handle_, FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &unused, nullptr);
    ::CloseHandle(handle_);
  }
  FileDevice(const FileDevice&) = delete;
  FileDevice& operator=(const FileDevice&) = delete;

  int64_t read(void* dest, size_t count, int64_t offset) override {
    const size_t n = clamp_transfer(length_, count, offset);
    if (n == 0) return 0;
    const RawTransfer raw = [this](void* buffer, size_t bytes, int64_t at) { return transfer(buffer, bytes, at, false); };
    // The clamp works on window offsets; base_ is added only after it, as the helper and
    // transfer() work on offsets of the whole source.
    return read_aligned(raw, block_, dest, n, base_ + offset);
  }

  int64_t write(const void* data, size_t count, int64_t offset) override {
    const size_t n = clamp_transfer(length_, count, offset);
    if (n == 0) return 0;
    const RawTransfer raw_read = [this](void* buffer, size_t bytes, int64_t at) { return transfer(buffer, bytes, at, false); };
    const RawTransfer raw_write = [this](void* buffer, size_t bytes, int64_t at) { return transfer(buffer, bytes, at, true); };
    const int64_t done = write_aligned(raw_read, raw_write, block_, data, n, base_ + offset);
    // Bytes count as written only once the flush succeeds; a write that moved nothing or failed is
    // returned without one.
    if (done > 0 && !::FlushFileBuffers(handle_)) return -1;
    return done;
  }

  int64_t size() const override { return length_; }
  int64_t logical_sector_size() const override { return block_ > 1 ? static_cast<int64_t>(block_) : 0; }

 private:
  // One positioned transfer in pieces the API can count (DWORD), at a 64-bit offset.
  int64_t transfer(void* buffer, size_t count, int64_t offset, bool writing) {
    size_t done = 0;
    while (done < count) {
      // A DWORD cannot hold every size_t count. Pieces of 1 GiB are also a multiple of any
      // power-of-two sector size up to that, so each following piece starts aligned: 2.5 GiB goes
      // as 1, 1 and 0.5 GiB.
      const DWORD piece = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
      OVERLAPPED at{};
      const uint64_t pos = static_cast<uint64_t>(offset) + done;
      // The position is split into two 32-bit halves: 5 GiB (0x140000000) gives Offset 0x40000000
      // and OffsetHigh 1.
      at.Offset = static_cast<DWORD>(pos);
      at.OffsetHigh = static_cast<DWORD>(pos >> 32);
      DWORD moved = 0;
      char* p = static_cast<char*>(buffer) + done;
      const BOOL ok = writing ? ::WriteFile(handle_, p, piece, &moved, &at) : ::ReadFile(handle_, p, piece, &moved, &at);
      // An error after some progress returns the bytes moved so far, -1 only when there are none.
      // Reading at the end of a file is no error: nothing moved, so the loop ends below.
      if (!ok && ::GetLastError() != ERROR_HANDLE_EOF) return done ? static_cast<int64_t>(done) : -1;
      if (moved == 0) break;
      done += moved;
    }
    return static_cast<int64_t>(done);
  }

  HANDLE handle_;
  size_t block_;
  bool locked_;
  int64_t base_;
  int64_t length_;
};

int64_t device_length(HANDLE handle) {
  GET_LENGTH_INFORMATION info{};
  DWORD unused = 0;
  if (::DeviceIoControl(handle, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &info, sizeof info, &unused, nullptr))
    return info.Length.QuadPart;
  // An image file does not answer the disk query, so its file size is taken. If that fails too,
  // the length is 0 and every transfer is clamped to nothing.
  LARGE_INTEGER size{};
  return ::GetFileSizeEx(handle, &size) ? size.QuadPart : 0;
}

size_t sector_size(HANDLE handle) {
  DISK_GEOMETRY geometry{};
  DWORD unused = 0;
  // Only a power of two from 512 up is accepted: 4096 & 4095 is 0, while 520 & 519 is 512 and
  // falls back to 512.
  if (::DeviceIoControl(handle, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry, &unused, nullptr) &&
      geometry.BytesPerSector >= 512 && (geometry.BytesPerSector & (geometry.BytesPerSector - 1)) == 0)
    return geometry.BytesPerSector;
  return 512;
}

// A volume is written only while nothing else has it open: locked, then dismounted.
bool lock_volume(HANDLE handle) {
  DWORD unused = 0;
  return ::DeviceIoControl(handle, FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &unused, nullptr) &&
         ::DeviceIoControl(handle, FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0, &unused, nullptr);
}

}  // namespace

std::unique_ptr<Device> open_plain_device(const VolumeSource& source, Access access, int& error) {
  const bool writing = access == Access::ReadWrite;
  const HANDLE handle = ::CreateFileW(wide_path(source.Path).c_str(), GENERIC_READ | (writing ? GENERIC_WRITE : 0),
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(::GetLastError());
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!is_raw_device(source.Path) && ::GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(handle);
    error = ERROR_DIRECTORY;
    return nullptr;
  }
  const bool locked = writing && is_volume_path(source.Path);
  // The error is read before CloseHandle, which may replace the thread's last error.
  if (locked && !lock_volume(handle)) {
    // The system drive, or a volume with open files: refused rather than written under a mounted file system.
    error = static_cast<int>(::GetLastError());
    ::CloseHandle(handle);
    return nullptr;
  }
  const int64_t whole = device_length(handle);
  const int64_t base = source.Offset < 0 ? 0 : source.Offset;
  // The window is cut to what the source holds: with 1000 bytes, Offset 600 and Length 500 leave
  // 400, as does Length -1. An Offset past the end gives an empty device, not a failure.
  int64_t length = base > whole ? 0 : whole - base;
  if (source.Length >= 0 && source.Length < length) length = source.Length;
  const size_t block = is_raw_device(source.Path) ? sector_size(handle) : 1;
  return std::make_unique<FileDevice>(handle, block, locked, base, length);
}

}  // namespace vestrel
