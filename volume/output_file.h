#pragma once
// The file a recovery writes. It is always a new file: an existing path is never opened or replaced.
#include <cstddef>
#include <string>

#include "volume/byte_sink.h"

namespace vestrel {

class OutputFile : public ByteSink {
 public:
  OutputFile() = default;
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates path; false with the system's message in error when it exists or cannot be created.
  bool create(const std::string& path, std::string& error);
  bool write(const void* data, size_t count, std::string& error) override;
  // Flushes and closes; false with the system's message when the data could not be stored.
  bool close(std::string& error);

 private:
  int fd_ = -1;
};

// Writes data as the whole content of path, replacing a file there (the user chose that path):
// false with the system's message in error.
bool replace_file(const std::string& path, const void* data, size_t count, std::string& error);

}  // namespace vestrel
