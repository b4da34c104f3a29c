#include "actions/preview.h"

#include "results/ansi_text.h"

namespace vestrel {

std::string check_preview(const AppState& state, const FileInfo& record) {
  const size_t dot = record.Name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : upper_ascii(record.Name.substr(dot));
  if (ext == ".JPG" || ext == ".JPEG") return {};
  return "<p align=\"center\">" + state.text(76) + "</p>";
}

}  // namespace vestrel
