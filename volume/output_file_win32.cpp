#include "volume/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "volume/wide_text.h"

namespace vestrel {

namespace {

// Binary mode: the bytes go to the file as they are, without LF turned into CR LF.
int open_binary(const std::string& path, int flags) {
  return ::_wopen(wide_path(path).c_str(), flags | _O_WRONLY | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

bool write_all(int fd, const void* data, size_t count, std::string& error) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    const int n = ::_write(fd, p, static_cast<unsigned>(std::min<size_t>(count, 1u << 30)));
    if (n <= 0) {
      error = std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::_close(fd_);
}

bool OutputFile::create(const std::string& path, std::string& error) {
  fd_ = open_binary(path, _O_CREAT | _O_EXCL);
  if (fd_ < 0) error = std::strerror(errno);
  return fd_ >= 0;
}

bool OutputFile::write(const void* data, size_t count, std::string& error) { return write_all(fd_, data, count, error); }

bool OutputFile::close(std::string& error) {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::_close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool replace_file(const std::string& path, const void* data, size_t count, std::string& error) {
  const int fd = open_binary(path, _O_CREAT | _O_TRUNC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = write_all(fd, data, count, error);
  if (::_close(fd) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace vestrel
