#include "actions/target_path.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "base/ansi_text.h"
#include "base/utf8_path.h"
#include "store/recovery_report.h"
#include "volume/folder_identity.h"

namespace vestrel {

namespace fs = std::filesystem;

namespace {

fs::path resolve_now(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(utf8_path(path), ec), ec);
  if (ec) return {};
  p = p.lexically_normal();
  return p.has_filename() ? p : p.parent_path();
}

// Folders resolved before, each with the folder it resolved to: an undelete asks for the same few
// folders for every file. An entry is used only while the name still leads to that same folder.
struct ResolvedFolder {
  fs::path Path;
  FolderIdentity Identity;
};
constexpr size_t kMaxResolvedFolders = 1024;
thread_local std::unordered_map<std::string, ResolvedFolder> resolved_folders;

fs::path resolved(const std::string& path) {
  FolderIdentity identity;
  if (!folder_identity(path, identity)) return resolve_now(path);
  auto found = resolved_folders.find(path);
  if (found != resolved_folders.end() && found->second.Identity == identity) return found->second.Path;
  fs::path p = resolve_now(path);
  if (p.empty()) return p;
  if (resolved_folders.size() >= kMaxResolvedFolders) resolved_folders.clear();
  resolved_folders[path] = {p, identity};
  return p;
}

// Folders found below their target, each with its identity then: while the name still leads to that
// folder, it is not resolved again. Keyed by target and folder.
thread_local std::unordered_map<std::string, FolderIdentity> folders_below;

bool folder_below(const std::string& target, const std::string& folder) {
  const std::string key = target + '\0' + folder;
  FolderIdentity identity;
  const bool there = folder_identity(folder, identity);
  const auto found = folders_below.find(key);
  if (there && found != folders_below.end() && found->second == identity) return true;
  if (!lies_below(target, folder)) return false;
  if (there) {
    if (folders_below.size() >= kMaxResolvedFolders) folders_below.clear();
    folders_below[key] = identity;
  }
  return true;
}

// For each path whose name was taken, the last number given for it: an undelete of many files of one
// name into one folder then costs a look-up or two a file, not one for every file before it.
constexpr size_t kMaxNumberedNames = 4096;
thread_local std::unordered_map<std::string, int> last_numbers;

bool below(const fs::path& base, const fs::path& p) {
  if (base.empty() || p.empty()) return false;
  const fs::path rel = p.lexically_relative(base);
  return !rel.empty() && rel != "." && *rel.begin() != "..";
}

// missing: nothing, not even a dangling link, has this name (the lookup itself succeeded up to it).
bool exists_no_follow(const fs::path& p, bool& missing) {
  std::error_code ec;
  const bool exists = fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
  missing = ec == std::errc::no_such_file_or_directory;
  return exists;
}

// Where a name's extension starts; npos when it has none (a leading dot starts no extension).
size_t extension_at(const std::string& safe) {
  const size_t dot = safe.rfind('.');
  return dot != std::string::npos && dot > 0 ? dot : std::string::npos;
}

// "name (n).ext" for n from 2 on; a leading dot starts no extension. A name longer than a target takes is
// cut before its number and extension (see fit_name); an extension too long to keep is cut with it.
std::string numbered_name(const std::string& safe, int n) {
  constexpr size_t kMaxKeptExtension = 32;
  const size_t dot = extension_at(safe);
  const std::string number = n < 2 ? std::string() : " (" + std::to_string(n) + ")";
  const std::string ext = dot == std::string::npos ? std::string() : safe.substr(dot);
  const std::string stem = safe.substr(0, dot);
  if (stem.size() + number.size() + ext.size() <= kMaxTargetName) return stem + number + ext;
  if (ext.size() > kMaxKeptExtension) return fit_name(safe, kMaxTargetName, number);
  return fit_name(stem, kMaxTargetName, number + ext);
}

// Whether names tells that nothing in the folder has leaf or its partial name, without a look-up.
bool known_free(const FolderNames* names, const std::string& leaf) {
  return names && names->Known &&
         std::all_of(leaf.begin(), leaf.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
         names->Given.count(upper_ascii(leaf)) == 0;
}

// folder + the first of name, "name (2).ext", "name (3).ext", ... that nothing has and whose partial
// name claim takes (see free_file_path). claim(path, free) is asked only for a name looked up as missing,
// whose partial file then lies in folder (free: known to be free too); it returns false when the
// partial name is taken.
// With names, the name given is kept there, with its partial name, when the folder was made by this run.
template <typename Claim>
std::string first_free_path(const std::string& folder, const std::string& name, const Claim& claim,
                            FolderNames* names = nullptr) {
  const std::string safe = safe_component(name);
  const auto numbered = [&](int n) { return numbered_name(safe, n); };
  // leaf: the path's last component.
  const auto exists = [&](const fs::path& path, const std::string& leaf, bool& missing) {
    missing = known_free(names, leaf);
    return !missing && exists_no_follow(path, missing);
  };
  const auto taken = [&](const fs::path& path, const std::string& leaf, bool& missing) {
    const bool free = known_free(names, leaf);
    missing = free;
    return (!free && exists_no_follow(path, missing)) || (missing && !claim(path, free));
  };
  std::string last = numbered(1);
  fs::path path = utf8_path(folder) / utf8_path(last);
  bool missing = false;
  if (taken(path, last, missing)) {
    const std::string key = utf8_string(path);
    int n = 2;
    // Numbers below the last one given are skipped only while that one is still there.
    bool gone = false;
    const auto known = last_numbers.find(key);
    if (known != last_numbers.end() && exists(utf8_path(folder) / utf8_path(numbered(known->second)), numbered(known->second), gone))
      n = known->second + 1;
    for (;; ++n) {
      last = numbered(n);
      path = utf8_path(folder) / utf8_path(last);
      if (!taken(path, last, missing)) break;
    }
    if (last_numbers.size() >= kMaxNumberedNames) last_numbers.clear();
    last_numbers[key] = n;
  }
  // A name that is not there is one plain component below the folder.
  if (!missing && !below(resolved(folder), resolved(utf8_string(path)))) return {};
  if (names && names->Made) {
    names->Given.insert(upper_ascii(last));
    names->Given.insert(upper_ascii(partial_path(last)));
  }
  return utf8_string(path);
}

#ifdef _WIN32
bool forbidden_on_windows(char c) { return std::string_view("<>:\"|?*").find(c) != std::string_view::npos; }

// Windows drops a trailing dot or space from a name, and opens a device for CON, NUL, COM1 and the
// like, with any extension: such names get a mark that keeps them ordinary file names.
std::string windows_safe(std::string name) {
  for (size_t i = name.size(); i > 0 && (name[i - 1] == '.' || name[i - 1] == ' '); --i) name[i - 1] = '_';
  std::string stem = upper_ascii(name.substr(0, name.find('.')));
  stem.erase(stem.find_last_not_of(' ') + 1);
  static const std::set<std::string> kDevices = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                                 "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                                 "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$"};
  return kDevices.count(stem) ? "_" + name : name;
}
#else
bool forbidden_on_windows(char) { return false; }
std::string windows_safe(std::string name) { return name; }
#endif

}  // namespace

std::string safe_component(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    out += (c < 0x20 || c == 0x7f || ch == '/' || ch == '\\' || forbidden_on_windows(ch)) ? '_' : ch;
  }
  if (out.empty() || out == ".") return "_";
  if (out == "..") return "__";
  return windows_safe(out);
}

std::string folder_path_for(const std::string& target, const FileInfo& record, bool keep_folders, bool drive_folder) {
  fs::path folder = utf8_path(target);
  if (keep_folders && drive_folder) folder /= std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(record.DriveLetter))));
  if (keep_folders && record.Path.size() > 3) {
    // "C:\A\B\" below its drive is A, B; empty components (doubled separators) are dropped.
    const std::string below = record.Path.substr(3);
    size_t start = 0;
    while (start < below.size()) {
      size_t end = below.find('\\', start);
      if (end == std::string::npos) end = below.size();
      if (end > start) folder /= utf8_path(safe_component(below.substr(start, end - start)));
      start = end + 1;
    }
  }
  return utf8_string(folder);
}

bool folder_within(const std::string& target, const std::string& folder) {
  return utf8_path(folder) == utf8_path(target) || folder_below(target, folder);
}

std::string target_folder_for(const std::string& target, const FileInfo& record, bool keep_folders,
                              bool drive_folder) {
  const std::string folder = folder_path_for(target, record, keep_folders, drive_folder);
  return folder_within(target, folder) ? folder : std::string();
}

std::string free_file_path(const std::string& folder, const std::string& name) {
  return first_free_path(folder, name, [](const fs::path& path, bool) {
    bool missing = false;
    return !exists_no_follow(utf8_path(partial_path(utf8_string(path))), missing);
  });
}

std::string create_free_file(const std::string& folder, const std::string& name, OutputFile& out, bool& created,
                             FolderNames* names) {
  created = false;
  const std::string path = first_free_path(
      folder, name,
      [&](const fs::path& p, bool free) {
        std::string error;
        created = create_partial_file(utf8_string(p), out, error, free);
        return created || out.error_code() != EEXIST;
      },
      names);
  if (names && names->Made && created && out.unnamed()) names->Known = true;
  return path;
}

std::string resumed_file_path(const std::string& folder, const std::string& name, int64_t size,
                              std::unordered_set<std::string>& claimed, bool& present, bool& cut_short) {
  const std::string safe = safe_component(name);
  std::string shorter;  // the first file not claimed that holds fewer bytes
  present = cut_short = false;
  for (int n = 1;; ++n) {
    const fs::path candidate = utf8_path(folder) / utf8_path(numbered_name(safe, n));
    const std::string path = utf8_string(candidate);
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(candidate, ec);
    if (st.type() == fs::file_type::not_found) {
      cut_short = !shorter.empty();
      if (cut_short) claimed.insert(shorter);
      const std::string chosen = cut_short ? shorter : path;
      return lies_below(folder, chosen) ? chosen : std::string();
    }
    if (ec) return {};
    const uintmax_t held = fs::is_regular_file(st) ? fs::file_size(candidate, ec) : UINTMAX_MAX;
    if (ec || held == UINTMAX_MAX || claimed.count(path) > 0) continue;
    present = held == static_cast<uintmax_t>(size);
    if (present) {
      claimed.insert(path);
      return path;
    }
    if (held < static_cast<uintmax_t>(size) && shorter.empty()) shorter = path;
  }
}

bool lies_below(const std::string& folder, const std::string& path) { return below(resolved(folder), resolved(path)); }

bool name_was_cut(const std::string& name, const std::string& path) {
  const std::string safe = safe_component(name);
  const std::string leaf = utf8_string(utf8_path(path).filename());
  // A name given whole, numbered or not, begins with the whole stem; a cut one with a part of it and a mark.
  const std::string stem = safe.substr(0, extension_at(safe));
  return leaf.compare(0, stem.size(), stem) != 0;
}

}  // namespace vestrel
