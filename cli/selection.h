#pragma once
// SELECTION: which found files a command works on, through the window's filter record and test.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app_state.h"

namespace vestrel::cli {

// The options as given on the command line.
struct SelectionOptions {
  std::optional<std::string> Name;
  std::optional<std::string> ModifiedFrom, ModifiedTo, CreatedFrom, CreatedTo;
  std::optional<int64_t> LargerThan, SmallerThan;
  std::optional<int> MinStatus;
  std::vector<std::string> Records;

  bool given() const;
};

void add_selection_options(CLI::App& command, SelectionOptions& options);

// The record number that scan lists and --record takes: the MFT record on NTFS; on FAT the file's
// position among its own drive's files, so that the SOURCEs named before it change nothing.
int32_t record_number(const AppState& state, const FileInfo& file);

struct RecordRef {
  char Letter = 0;  // lower case
  int32_t RecordNo = 0;
};

// Each test is a filter record of its own, so that tests the window's one record cannot hold together
// (a created and a modified range, a lower and an upper size) still combine: a file must pass them all.
struct Selection {
  std::vector<TCustomFilter> Filters;
  std::optional<int> MinStatus;
  std::vector<RecordRef> Records;  // any of them, when not empty
};

// The options have passed their validators.
Selection make_selection(const SelectionOptions& options);

// Ticks the found files the selection takes among all found files that are not wiped; returns how many.
int64_t select_files(AppState& state, const Selection& selection);

}  // namespace vestrel::cli
