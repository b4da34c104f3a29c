#include "actions/target_path.h"

#include <filesystem>
#include <system_error>

namespace vestrel {

namespace fs = std::filesystem;

namespace {

fs::path resolved(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
  if (ec) return {};
  p = p.lexically_normal();
  return p.has_filename() ? p : p.parent_path();
}

bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

std::string safe_component(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    out += (c < 0x20 || c == 0x7f || ch == '/' || ch == '\\') ? '_' : ch;
  }
  if (out.empty() || out == ".") return "_";
  if (out == "..") return "__";
  return out;
}

std::string target_folder_for(const std::string& target, const FileInfo& record, bool keep_folders) {
  fs::path folder(target);
  if (keep_folders && record.Path.size() > 3) {
    // "C:\A\B\" below its drive is A, B; empty components (doubled separators) are dropped.
    const std::string below = record.Path.substr(3);
    size_t start = 0;
    while (start < below.size()) {
      size_t end = below.find('\\', start);
      if (end == std::string::npos) end = below.size();
      if (end > start) folder /= safe_component(below.substr(start, end - start));
      start = end + 1;
    }
  }
  if (folder != fs::path(target) && !lies_below(target, folder.string())) return {};
  return folder.string();
}

std::string free_file_path(const std::string& folder, const std::string& name) {
  const std::string safe = safe_component(name);
  const size_t dot = safe.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  const std::string stem = has_ext ? safe.substr(0, dot) : safe;
  const std::string ext = has_ext ? safe.substr(dot) : std::string();
  fs::path path = fs::path(folder) / safe;
  for (int n = 2; exists_no_follow(path); ++n) path = fs::path(folder) / (stem + " (" + std::to_string(n) + ")" + ext);
  if (!lies_below(folder, path.string())) return {};
  return path.string();
}

bool lies_below(const std::string& folder, const std::string& path) {
  const fs::path base = resolved(folder);
  const fs::path p = resolved(path);
  if (base.empty() || p.empty()) return false;
  const fs::path rel = p.lexically_relative(base);
  return !rel.empty() && rel != "." && *rel.begin() != "..";
}

}  // namespace vestrel
