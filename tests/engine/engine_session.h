#pragma once
// A headless session over fixture images: list them as drives, tick them, scan.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/app_state.h"
#include "engine/scan_driver.h"
#include "base/text_table.h"
#include "tests/support/test_support.h"

namespace vestrel::test {

struct Session {
  RecordingHost host;
  AppState state{host};

  // Lists the images as drives c:, d:, ... and ticks them all.
  explicit Session(const std::vector<std::string>& image_paths) {
    state.LanguageBase = kEnglishBase;
    state.ImagePaths = image_paths;
    state.ListSystemDevices = false;
    get_drives(state);
    for (DriveInfo& d : state.Drives) d.Selected = 1;
  }

  void scan() { start_scan(state); }

  FileInfo* find(const std::string& name) {
    auto it = std::find_if(state.Files.begin(), state.Files.end(), [&](const FileInfo& f) { return f.Name == name; });
    return it == state.Files.end() ? nullptr : &*it;
  }

  // Log lines from the first one equal to start on.
  std::vector<std::string> log_from(const std::string& start) const {
    auto it = std::find(host.Log.begin(), host.Log.end(), start);
    return {it, host.Log.end()};
  }
};

// Deleted files of a fixture's truth whose content a recovery gives back exactly: one run of clusters.
inline std::vector<TruthRow> recoverable_truth(const std::string& image) {
  std::vector<TruthRow> rows;
  for (const TruthRow& r : read_truth(image))
    if (r.deleted() && r.Kind == "file" && r.Contiguous == "1" && r.Size > 0) rows.push_back(r);
  return rows;
}

}  // namespace vestrel::test
