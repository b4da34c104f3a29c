#pragma once
// A session over fixture images whose device binding records every opening and every write.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app_state.h"
#include "tests/support/test_support.h"

namespace vestrel::test {

struct SourceUse {
  std::vector<Access> Openings;
  int64_t Writes = 0;     // write calls on any opened device
  int64_t BytesRead = 0;  // bytes read from any opened device
};

struct GuardedSession {
  RecordingHost host;
  AppState st{host};
  std::shared_ptr<SourceUse> use = std::make_shared<SourceUse>();

  // Lists the images as drives c:, d:, ... and ticks them all.
  explicit GuardedSession(const std::vector<std::string>& images);
  void scan();
  void tick_all_files();
  // Undeletes every found file below a fresh target folder (former folders kept); returns the folder
  // holding the target, so a test can look for anything written next to it.
  std::string undelete_all();
  FileInfo* find(const std::string& name);
};

// Every regular file below folder, as paths relative to it, sorted.
std::vector<std::string> files_below(const std::string& folder);

// Overwrites bytes of an image file at offset.
void patch_image(const std::string& path, int64_t offset, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> le_bytes(uint64_t value, int count);

}  // namespace vestrel::test
