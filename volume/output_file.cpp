#include "volume/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "volume/device.h"

namespace vestrel {

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

int (*sync_to_disk)(int fd) = ::fdatasync;

bool target_full_error(int error) { return error == ENOSPC || error == EDQUOT; }
bool target_unusable_error(int error) { return target_full_error(error) || error == EROFS; }

bool OutputFile::fail(int code, std::string& error) {
  error_code_ = code;
  error = std::strerror(code);
  if (target_failure_ && target_unusable_error(code)) *target_failure_ = code;
  return false;
}

bool OutputFile::create(const std::string& path, std::string& error) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  return fd_ >= 0 || fail(errno, error);
}

bool OutputFile::create_unnamed(const std::string& folder) {
  // An unnamed file is named through /proc; without it the file could never get its name.
  static const bool can_name = ::access("/proc/self/fd", X_OK) == 0;
  fd_ = can_name ? ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644) : -1;
  error_code_ = fd_ >= 0 ? 0 : can_name ? errno : EOPNOTSUPP;
  unnamed_ = fd_ >= 0;
  return unnamed_;
}

bool OutputFile::link_as(const std::string& path, std::string& error) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (fd_ < 0 || ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return fail(fd_ < 0 ? EBADF : errno, error);
  unnamed_ = false;
  return true;
}

bool OutputFile::write(const void* data, size_t count, std::string& error) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = ::write(fd_, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO, error);
    p += n;
    count -= static_cast<size_t>(n);
    stored_ += n;
  }
  return true;
}

bool OutputFile::sync(std::string& error) {
  if (fd_ < 0) return fail(EBADF, error);
  return sync_to_disk(fd_) == 0 || fail(errno, error);
}

bool sync_folder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = sync_to_disk(fd) == 0;
  ::close(fd);
  return synced;
}

bool OutputFile::copy_from(Device& source, int64_t offset, size_t count) {
  if (fd_ < 0) return false;
  const int64_t copied = source.copy_to(fd_, count, offset);
  if (copied == static_cast<int64_t>(count)) {
    stored_ += copied;
    return true;
  }
  // The caller writes all of it again: what the system copied goes. A file whose end cannot be set back
  // takes nothing more, so that a failure shows instead of bytes in the wrong place.
  if (copied > 0 && (::lseek(fd_, stored_, SEEK_SET) != stored_ || ::ftruncate(fd_, stored_) != 0)) {
    ::close(fd_);
    fd_ = -1;
  }
  return false;
}

bool OutputFile::close(std::string& error) {
  int fd = fd_;
  fd_ = -1;
  if (unnamed_) stored_ = 0;
  unnamed_ = false;
  return fd < 0 || ::close(fd) == 0 || fail(errno, error);
}

bool rename_no_replace(const std::string& from, const std::string& to, std::string& error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) {
    error = std::strerror(errno);
    return false;
  }
  // A file system without the flag: a hard link fails on an existing name as the flag would.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    error = std::strerror(EEXIST);
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  error = std::strerror(errno);
  return false;
}

namespace {

// The instant that the local clock showed as clock_seconds. mktime looks at the time zone file on every
// call (a stat per recovered file); localtime_r reads it once, so the instant whose local reading is
// clock_seconds is found with it, and mktime is left the clock changes' gaps, where no instant fits.
bool local_clock_to_time(int64_t clock_seconds, time_t& when) {
  const auto reading = [](time_t t, long& offset) {
    tm local{};
    if (!::localtime_r(&t, &local)) return false;
    offset = local.tm_gmtoff;
    return true;
  };
  long offset = 0;
  long offset_there = 0;
  time_t guess = static_cast<time_t>(clock_seconds);
  for (int tries = 0; tries < 2; ++tries) {
    if (!reading(guess, offset)) return false;
    guess = static_cast<time_t>(clock_seconds - offset);
    if (!reading(guess, offset_there)) return false;
    if (offset_there == offset) {
      when = guess;
      return true;
    }
  }
  tm clock{};
  when = static_cast<time_t>(clock_seconds);
  if (!::gmtime_r(&when, &clock)) return false;
  clock.tm_isdst = -1;
  when = std::mktime(&clock);
  return when != static_cast<time_t>(-1);
}

}  // namespace

bool OutputFile::set_time(int64_t clock_seconds, bool local_time) {
  auto when = static_cast<time_t>(clock_seconds);
  if (fd_ < 0 || (local_time && !local_clock_to_time(clock_seconds, when))) return false;
  const timespec times[2] = {{when, 0}, {when, 0}};
  return ::futimens(fd_, times) == 0;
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
