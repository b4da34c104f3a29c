#pragma once
// The file a recovery writes. It is always a new file: an existing path is never opened or replaced.
#include <cstddef>
#include <string>

namespace vestrel {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates path; false with the system's message in error when it exists or cannot be created.
  bool create(const std::string& path, std::string& error);
  bool write(const void* data, size_t count, std::string& error);
  // Flushes and closes; false with the system's message when the data could not be stored.
  bool close(std::string& error);
  // Where to put the system's error number when a failure says the target takes no more files
  // (full or read-only), so that the caller can stop instead of trying the next file.
  void report_target_failure_to(int* failure) { target_failure_ = failure; }

 private:
  bool fail(int code, std::string& error);

  int fd_ = -1;
  int* target_failure_ = nullptr;
};

// Whether a write failure means the target file system takes no more files (full, over quota,
// read-only) rather than a problem of one file.
bool target_unusable_error(int error);

// Writes data as the whole content of path, replacing a file there (the user chose that path):
// false with the system's message in error.
bool replace_file(const std::string& path, const void* data, size_t count, std::string& error);

}  // namespace vestrel
