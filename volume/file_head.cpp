#include "volume/file_head.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#else
#include <fstream>

#include "base/utf8_path.h"
#endif

namespace vestrel {

std::vector<uint8_t> read_file_head(const std::string& path, size_t count) {
  std::vector<uint8_t> bytes(count);
#ifndef _WIN32
  // A recovered file carries the found time as its access time too; a look at its first bytes keeps it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  size_t got = 0;
  while (got < count) {
    const ssize_t r = ::read(fd, bytes.data() + got, count - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  bytes.resize(got);
#else
  std::ifstream in(utf8_path(path), std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(in.gcount()));
#endif
  return bytes;
}

}  // namespace vestrel
