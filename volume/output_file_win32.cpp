#include "volume/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "volume/wide_text.h"

namespace vestrel {

namespace {

// Binary mode: the bytes go to the file as they are, without LF turned into CR LF.
int open_binary(const std::string& path, int flags) {
  return ::_wopen(wide_path(path).c_str(), flags | _O_WRONLY | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

// 0, or the error number of the write that failed.
// Adds the bytes written, also those of a write that fails part way, to stored when given.
int write_all(int fd, const void* data, size_t count, int64_t* stored = nullptr) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    const int n = ::_write(fd, p, static_cast<unsigned>(std::min<size_t>(count, 1u << 30)));
    if (n <= 0) return n < 0 ? errno : EIO;
    p += n;
    count -= static_cast<size_t>(n);
    if (stored) *stored += n;
  }
  return 0;
}

}  // namespace

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::_close(fd_);
}

bool target_full_error(int error) { return error == ENOSPC; }
bool target_unusable_error(int error) { return target_full_error(error) || error == EROFS; }

bool OutputFile::fail(int code, std::string& error) {
  error_code_ = code;
  error = std::strerror(code);
  if (target_failure_ && target_unusable_error(code)) *target_failure_ = code;
  return false;
}

bool OutputFile::create(const std::string& path, std::string& error) {
  fd_ = open_binary(path, _O_CREAT | _O_EXCL);
  return fd_ >= 0 || fail(errno, error);
}

// Windows has no file without a name: the caller creates a named one.
bool OutputFile::create_unnamed(const std::string&) {
  error_code_ = ENOSYS;
  return false;
}

bool OutputFile::link_as(const std::string&, std::string& error) { return fail(ENOSYS, error); }

int (*sync_to_disk)(int fd) = ::_commit;

bool OutputFile::sync(std::string& error) {
  if (fd_ < 0) return fail(EBADF, error);
  return sync_to_disk(fd_) == 0 || fail(errno, error);
}

bool sync_folder(const std::string&) { return true; }

bool OutputFile::write(const void* data, size_t count, std::string& error) {
  const int code = write_all(fd_, data, count, &stored_);
  return code == 0 || fail(code, error);
}

// Windows has no copy between a volume and a file inside the system: the bytes are read and written.
bool OutputFile::copy_from(Device&, int64_t, size_t) { return false; }

bool OutputFile::close(std::string& error) {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::_close(fd) == 0 || fail(errno, error);
}

bool rename_no_replace(const std::string& from, const std::string& to, std::string& error) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  if (::MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(), 0)) return true;
  error = system_message(::GetLastError());
  return false;
}

bool OutputFile::set_time(int64_t clock_seconds, bool local_time) {
  auto when = static_cast<time_t>(clock_seconds);
  if (fd_ < 0) return false;
  if (local_time) {
    tm clock{};
    if (::gmtime_s(&clock, &when) != 0) return false;
    clock.tm_isdst = -1;
    when = std::mktime(&clock);
    if (when == static_cast<time_t>(-1)) return false;
  }
  // FILETIME counts 100 ns from 1601-01-01.
  const uint64_t ticks = (static_cast<uint64_t>(when) + 11644473600ULL) * 10000000ULL;
  const FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  // The file's own handle: a time set there is kept when the handle closes.
  const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  return h != INVALID_HANDLE_VALUE && ::SetFileTime(h, nullptr, &ft, &ft) != 0;
}

bool replace_file(const std::string& path, const void* data, size_t count, std::string& error) {
  const int fd = open_binary(path, _O_CREAT | _O_TRUNC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  int code = write_all(fd, data, count);
  if (::_close(fd) != 0 && code == 0) code = errno;
  if (code != 0) error = std::strerror(code);
  return code == 0;
}

}  // namespace vestrel
