#include "volume/device.h"

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

namespace vestrel {

bool device_gone_error(int error) {
  // ENOTCONN and ESHUTDOWN: a network or FUSE source whose other end went away (MinGW has no ESHUTDOWN).
  if (error == ENODEV || error == ENXIO || error == ENOTCONN) return true;
#ifdef ESHUTDOWN
  if (error == ESHUTDOWN) return true;
#endif
  return false;
}

size_t clamp_transfer(int64_t volume_size, size_t count, int64_t offset) {
  if (offset < 0 || offset >= volume_size) return 0;
  int64_t left = volume_size - offset;
  return static_cast<uint64_t>(left) < count ? static_cast<size_t>(left) : count;
}

// Windows opens its files and devices in file_device_win32.cpp.
#ifndef _WIN32
namespace {

// An error that says the call cannot copy between these two files at all (another file system, a block
// device, a call the kernel lacks), rather than that a part of them failed.
bool copy_refused(int error) {
  return error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS || error == ESPIPE;
}

class FileDevice : public Device {
 public:
  FileDevice(int fd, int64_t base, int64_t length, int64_t sector)
      : fd_(fd), base_(base), length_(length), sector_(sector) {}
  ~FileDevice() override { ::close(fd_); }
  FileDevice(const FileDevice&) = delete;
  FileDevice& operator=(const FileDevice&) = delete;

  int64_t read(void* dest, size_t count, int64_t offset) override {
    size_t n = clamp_transfer(length_, count, offset);
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, static_cast<char*>(dest) + done, n - done, base_ + offset + static_cast<int64_t>(done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        error_ = errno;
        return done ? static_cast<int64_t>(done) : -1;
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
  }

  int64_t write(const void* data, size_t count, int64_t offset) override {
    size_t n = clamp_transfer(length_, count, offset);
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, static_cast<const char*>(data) + done, n - done, base_ + offset + static_cast<int64_t>(done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        error_ = r < 0 ? errno : EIO;
        return -1;
      }
      done += static_cast<size_t>(r);
    }
    if (done && ::fsync(fd_) != 0) {
      error_ = errno;
      return -1;
    }
    return static_cast<int64_t>(done);
  }

  // copy_file_range lets the file system share or copy the blocks itself, but only between files of one
  // file system; sendfile also takes block devices and any target. Once a call is refused, the device uses
  // the next way for the rest of the run.
  int64_t copy_to(int out_fd, size_t count, int64_t offset) override {
    const size_t n = clamp_transfer(length_, count, offset);
    size_t done = 0;
    while (done < n && copy_ != KernelCopy::None) {
      off_t from = base_ + offset + static_cast<int64_t>(done);
      const ssize_t r = copy_ == KernelCopy::Range ? ::copy_file_range(fd_, &from, out_fd, nullptr, n - done, 0)
                                                   : ::sendfile(out_fd, fd_, &from, n - done);
      if (r > 0) {
        done += static_cast<size_t>(r);
      } else if (r < 0 && errno == EINTR) {
        continue;
      } else if (r < 0 && done == 0 && copy_refused(errno)) {
        copy_ = copy_ == KernelCopy::Range ? KernelCopy::Send : KernelCopy::None;
      } else {
        break;  // a part that fails, the device's end or a full target: the caller reads and writes instead
      }
    }
    return done ? static_cast<int64_t>(done) : -1;
  }

  int64_t size() const override { return length_; }
  int last_error() const override { return error_; }
  int64_t logical_sector_size() const override { return sector_; }

 private:
  enum class KernelCopy { Range, Send, None };

  int fd_;
  int error_ = 0;
  KernelCopy copy_ = KernelCopy::Range;
  int64_t base_;
  int64_t length_;
  int64_t sector_;
};

}  // namespace

std::unique_ptr<Device> open_plain_device(const VolumeSource& source, Access access, int& error) {
  int fd = ::open(source.Path.c_str(), (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return nullptr;
  }
  // lseek gives the size of block devices too, where st_size is 0.
  off_t end = ::lseek(fd, 0, SEEK_END);
  int64_t whole = end < 0 ? 0 : static_cast<int64_t>(end);
  int64_t base = source.Offset < 0 ? 0 : source.Offset;
  int64_t length = base > whole ? 0 : whole - base;
  if (source.Length >= 0 && source.Length < length) length = source.Length;
  int sector = 0;
  if (S_ISBLK(st.st_mode) && ::ioctl(fd, BLKSSZGET, &sector) != 0) sector = 0;
  return std::make_unique<FileDevice>(fd, base, length, sector);
}
#endif

int64_t MemoryDevice::read(void* dest, size_t count, int64_t offset) {
  size_t n = clamp_transfer(size(), count, offset);
  if (n) std::memcpy(dest, bytes_->data() + offset, n);
  return static_cast<int64_t>(n);
}

int64_t MemoryDevice::write(const void* data, size_t count, int64_t offset) {
  size_t n = clamp_transfer(size(), count, offset);
  if (n) std::memcpy(bytes_->data() + offset, data, n);
  return static_cast<int64_t>(n);
}

namespace {

class BorrowedDevice : public Device {
 public:
  explicit BorrowedDevice(Device& device) : device_(device) {}
  int64_t read(void* dest, size_t count, int64_t offset) override { return device_.read(dest, count, offset); }
  int64_t write(const void*, size_t, int64_t) override { return 0; }
  int64_t size() const override { return device_.size(); }
  int last_error() const override { return device_.last_error(); }
  int64_t logical_sector_size() const override { return device_.logical_sector_size(); }

 private:
  Device& device_;
};

}  // namespace

DeviceOpener lend_device(Device& device) {
  return [&device](const VolumeSource&, Access, int&) -> std::unique_ptr<Device> {
    return std::make_unique<BorrowedDevice>(device);
  };
}

}  // namespace vestrel
