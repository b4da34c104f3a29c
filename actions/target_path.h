#pragma once
// Where an undelete writes a record: always a new file below the target folder, whatever the names
// read from the disk hold.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "store/found_files.h"
#include "volume/output_file.h"

namespace vestrel {

// One name from the disk as a single path component: separators, NUL and control characters become
// "_", and "." or ".." (or nothing) becomes underscores.
std::string safe_component(const std::string& name);

// The folder target_folder_for gives, without looking whether it lies below target.
std::string folder_path_for(const std::string& target, const FileInfo& record, bool keep_folders, bool drive_folder);

// Whether folder is target or lies below it once both are resolved (existing links followed).
bool folder_within(const std::string& target, const std::string& folder);

// The folder to write into: target, then (when keep_folders) the drive's upper-case letter when
// drive_folder is set, and the record's Path below its drive, component by component. Empty when the
// result would not lie below target.
std::string target_folder_for(const std::string& target, const FileInfo& record, bool keep_folders,
                              bool drive_folder = false);

// folder + the record's name, or "name (2).ext", "name (3).ext", ... when that path or its partial
// file exists; after a
// number given before for the same path, the next number is tried first while that one still exists.
// Empty when the result would not lie below folder.
std::string free_file_path(const std::string& folder, const std::string& name);

// What an undelete knows of a folder: when it made the folder, every name there is one it gave since,
// and a name not among those is free without a look-up. That is relied on only once a file there was
// created without a name (a local Linux file system, which folds no case), and only for ASCII names.
struct FolderNames {
  bool Made = false;   // this run made the folder
  bool Known = false;  // and files there are created without a name
  std::unordered_set<std::string> Given;  // upper-cased, each final and partial name given there
};

// The path free_file_path gives, creating its partial file in out on the way: the creation is what finds
// a partial name taken. created is cleared when out holds no file: the path is then the one that
// free_file_path would give, and creating its partial file failed for another reason (or was not tried
// because the name could not be looked up). With names, the names given in the folder are kept there.
std::string create_free_file(const std::string& folder, const std::string& name, OutputFile& out, bool& created,
                             FolderNames* names = nullptr);

// An undelete that resumes an earlier one: walks the names free_file_path gives in turn (name,
// "name (2).ext", ...). The first that holds a regular file of size bytes not claimed yet by this run
// is claimed and returned with present set. Otherwise the first such file that holds fewer bytes, which a
// write cut short (a power cut, a pulled target) left, is claimed and returned with cut_short set, to be
// written again in its place; else the first name not in use (a partial file left under it is the
// earlier run's). Empty when the result would not lie below folder.
std::string resumed_file_path(const std::string& folder, const std::string& name, int64_t size,
                              std::unordered_set<std::string>& claimed, bool& present, bool& cut_short);

// Whether path lies strictly below folder once both are resolved (existing links followed).
bool lies_below(const std::string& folder, const std::string& path);

// Whether the file name of path, given for a record named name, is that name cut to fit the target.
bool name_was_cut(const std::string& name, const std::string& path);

}  // namespace vestrel
