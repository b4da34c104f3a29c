#include "volume/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vestrel {

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::create(const std::string& path, std::string& error) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) error = std::strerror(errno);
  return fd_ >= 0;
}

bool OutputFile::write(const void* data, size_t count, std::string& error) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = ::write(fd_, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::close(std::string& error) {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool replace_file(const std::string& path, const void* data, size_t count, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && ::write(fd, data, count) == static_cast<ssize_t>(count);
  int code = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (!ok) error = std::strerror(code);
  return ok;
}

}  // namespace vestrel
