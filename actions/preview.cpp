#include "actions/preview.h"

#include "base/ansi_text.h"

namespace vestrel {

std::string check_preview(const VolumeJob& job, const FileInfo& record) {
  const size_t dot = record.Name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : upper_ascii(record.Name.substr(dot));
  if (ext == ".JPG" || ext == ".JPEG") return {};
  return "<p align=\"center\">" + job.text(kTextPreviewNotForType) + "</p>";
}

}  // namespace vestrel
