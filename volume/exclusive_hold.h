#pragma once
// Exclusive use of the block devices under a volume source while it is written.
#include <memory>
#include <string>
#include <vector>

namespace vestrel {

// Holds the devices open exclusively, so that nothing mounts them while it lives.
class ExclusiveHold {
 public:
  ExclusiveHold() = default;
  ~ExclusiveHold();
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;

  // Claims the block device at source_path, or every loop device that serves the image file there.
  // False with a message for the user in problem when one is mounted (naming where), used by another
  // program, or read-only: writing then could be undone by the system's cached copy or damage the volume.
  bool claim(const std::string& source_path, std::string& problem);

 private:
  std::vector<int> fds_;
};

}  // namespace vestrel
