/*
 * Turns the outcomes of an undelete into CSV or JSON rows by joining each outcome to its found
 * file on drive index and record number. The hashes come from reading the output file back, so
 * they describe what is stored there now, and the undelete must have finished writing before
 * write_manifest runs. Rows pass through a RowWriter, and success is judged on the stream only
 * after the final flush.
 */
#include "cli/manifest.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "base/md5.h"
#include "base/sha256.h"
#include "cli/output_formats.h"
#include "cli/selection.h"

namespace vestrel::cli {

namespace {

// The order here is the order of the cells passed to rows.add in write_manifest; change both
// together.
const std::vector<Column> kManifestColumns = {
    {"drive"},  {"source"},       {"record", true}, {"path"},   {"name"}, {"size", true},
    {"written", true}, {"status", true}, {"outcome"},  {"sha256"}, {"md5"},  {"output"}};

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const char* outcome_word(const FileResult& f) {
  switch (f.Outcome) {
    case FileOutcome::WrittenInFull: return "full";
    case FileOutcome::Overwritten: return "overwritten";
    case FileOutcome::Skipped: return "skipped";
    // The remaining outcomes are told apart by bytes: Written of 4096 gives "in part", 0 gives
    // "failed".
    default: return f.Written > 0 ? "in part" : "failed";
  }
}

// SHA-256 and MD5 of the file's bytes; both empty when it cannot be read.
std::pair<std::string, std::string> file_hashes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  Sha256 sha;
  Md5 md5;
  std::vector<char> piece(1 << 20);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    // The last read usually comes up short and fails the stream, so gcount says how much to hash.
    const auto got = static_cast<size_t>(in.gcount());
    sha.update(piece.data(), got);
    md5.update(piece.data(), got);
  }
  // A read error midway also ends the loop; without this test the hash of a mere prefix would be
  // returned.
  if (in.bad()) return {};
  return {sha.hex(), md5.hex()};
}

}  // namespace

bool manifest_path_ok(const std::string& path) { return ends_with(path, ".csv") || ends_with(path, ".json"); }

bool write_manifest(const AppState& state, const std::string& path, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = std::string("cannot be created: ") + std::strerror(errno);
    return false;
  }
  std::map<std::pair<int32_t, int32_t>, const FileInfo*> records;
  for (const FileInfo& f : state.Files) records[{f.DriveIndex, f.RecordNo}] = &f;
  RowWriter rows(out, ends_with(path, ".json") ? OutputFormat::Json : OutputFormat::Csv, kManifestColumns);
  for (const FileResult& result : state.Outcomes.Files) {
    const auto found = records.find({result.DriveIndex, result.RecordNo});
    if (found == records.end()) continue;
    const FileInfo& rec = *found->second;
    const DriveInfo& drive = state.ScannedDrives.at(static_cast<size_t>(rec.DriveIndex));
    const auto [sha256, md5] = result.Path.empty() ? std::pair<std::string, std::string>() : file_hashes(result.Path);
    rows.add({drive_column(rec.DriveLetter), drive.Source.Path, std::to_string(record_number(state, rec)), rec.Path,
              rec.Name, std::to_string(rec.Size), std::to_string(result.Written), std::to_string(rec.Status),
              outcome_word(result), sha256, md5, result.Path});
  }
  rows.finish();
  // Buffered rows may fail only when they are handed on, so flush before testing out.
  out.flush();
  if (!out) error = "could not be written in full";
  return static_cast<bool>(out);
}

}  // namespace vestrel::cli
