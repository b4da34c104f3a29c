#pragma once
// The file a recovery writes. It is always a new file: an existing path is never opened or replaced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "volume/byte_sink.h"

namespace vestrel {

class OutputFile : public ByteSink {
 public:
  OutputFile() = default;
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }
  OutputFile& operator=(OutputFile&& other) noexcept {
    if (this != &other) {
      std::string ignored;
      close(ignored);
      fd_ = std::exchange(other.fd_, -1);
      stored_ = std::exchange(other.stored_, 0);
      target_failure_ = std::exchange(other.target_failure_, nullptr);
      error_code_ = std::exchange(other.error_code_, 0);
      unnamed_ = std::exchange(other.unnamed_, false);
    }
    return *this;
  }

  // Creates path; false with the system's message in error when it exists or cannot be created.
  bool create(const std::string& path, std::string& error);
  // Creates a file in folder that has no name yet, so that nothing shows there until link_as names it;
  // false where the system cannot (error_code() says why), and then the caller creates a named file.
  bool create_unnamed(const std::string& folder);
  // Whether the file was created by create_unnamed and has no name yet. Closing it drops it.
  bool unnamed() const { return unnamed_; }
  // Gives an unnamed file the name path; false with the system's message when that name is taken or
  // cannot be made.
  bool link_as(const std::string& path, std::string& error);
  // The system's error number of the last failure, 0 while none failed.
  int error_code() const { return error_code_; }
  bool write(const void* data, size_t count, std::string& error) override;
  // Puts the file's bytes on the target's disk; false with the system's message when it cannot.
  bool sync(std::string& error);
  bool copy_from(Device& source, int64_t offset, size_t count) override;
  // Flushes and closes; false with the system's message when the data could not be stored. A file
  // still unnamed goes, and stored() is then 0.
  bool close(std::string& error);
  // Sets the file's modification and access time to a clock reading given as seconds since 1970-01-01
  // 00:00, read as UTC or, when local_time, as the system's local time; false when it cannot.
  bool set_time(int64_t clock_seconds, bool local_time);
  // The bytes the system took so far: what the file holds, also after a write that failed part way.
  int64_t stored() const { return stored_; }
  // Where to put the system's error number when a failure says the target takes no more files
  // (full or read-only), so that the caller can stop instead of trying the next file.
  void report_target_failure_to(int* failure) { target_failure_ = failure; }

 private:
  bool fail(int code, std::string& error);

  int fd_ = -1;
  int64_t stored_ = 0;
  int* target_failure_ = nullptr;
  int error_code_ = 0;
  bool unnamed_ = false;
};

// Puts what the system holds of an open file or folder on its disk: 0, else -1 with errno set.
// Tests put their own here to see when bytes and names reach the disk.
extern int (*sync_to_disk)(int fd);

// Puts the folder's names on its disk, so that a name given there survives a power cut; false when the
// system cannot. Windows keeps a folder's names itself: nothing is done there.
bool sync_folder(const std::string& folder);

// Renames from to to unless something already has the name to: false with the reason in error.
bool rename_no_replace(const std::string& from, const std::string& to, std::string& error);

// Whether a write failure means the target file system takes no more files (full, over quota,
// read-only) rather than a problem of one file.
bool target_unusable_error(int error);
// Of those, the ones more space would mend: full, over quota.
bool target_full_error(int error);

// Writes data as the whole content of path, replacing a file there (the user chose that path):
// false with the system's message in error.
bool replace_file(const std::string& path, const void* data, size_t count, std::string& error);

}  // namespace vestrel
