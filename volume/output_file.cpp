#include "volume/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vestrel {

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool target_unusable_error(int error) { return error == ENOSPC || error == EDQUOT || error == EROFS; }

bool OutputFile::fail(int code, std::string& error) {
  error = std::strerror(code);
  if (target_failure_ && target_unusable_error(code)) *target_failure_ = code;
  return false;
}

bool OutputFile::create(const std::string& path, std::string& error) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  return fd_ >= 0 || fail(errno, error);
}

bool OutputFile::write(const void* data, size_t count, std::string& error) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = ::write(fd_, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO, error);
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::close(std::string& error) {
  int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0 || fail(errno, error);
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
