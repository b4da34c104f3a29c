#include "store/recovery_report.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <filesystem>
#include <system_error>

#include "base/ansi_text.h"
#include "base/utf8_path.h"

namespace vestrel {

namespace {

constexpr double kDays1899To1970 = 25569.0;

// Whether the copy left a complete file. Sectors read as zeros make a file of the right size that is not
// what was deleted.
bool copy_complete(const VolumeJob& job, const RecoveryResult& result) {
  return result.Problem.empty() && result.Written >= result.Size && job.Unreadable.bytes() == 0;
}

// The problem of a complete file that could not take its final name.
std::string keeps_partial_name(const std::string& target_path, const std::string& error) {
  return "It is complete but keeps the name \"" + partial_path(target_path) + "\": " + error;
}

// The problem of a file that could not be created, by its full path.
std::string cannot_create(const std::string& path, const std::string& error) {
  std::error_code ec;
  return "Cannot create file \"" + utf8_string(std::filesystem::absolute(utf8_path(path), ec).lexically_normal()) +
         "\". " + error;
}

}  // namespace

std::string fit_name(const std::string& name, size_t max_bytes, const std::string& tail) {
  if (name.size() + tail.size() <= max_bytes) return name + tail;
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char mark[10];
  std::snprintf(mark, sizeof mark, "~%08x", hash);
  const size_t room = max_bytes > tail.size() + 9 ? max_bytes - tail.size() - 9 : 0;
  return cut_text(name, room) + mark + tail;
}

std::string partial_path(const std::string& target_path) {
  constexpr std::string_view kPartial = ".part";
  const std::filesystem::path path = utf8_path(target_path);
  const std::string leaf = utf8_string(path.filename());
  if (leaf.size() + kPartial.size() <= kMaxTargetName) return target_path + std::string(kPartial);
  return utf8_string(path.parent_path() / utf8_path(fit_name(leaf, kMaxTargetName, std::string(kPartial))));
}

bool create_partial_file(const std::string& target_path, OutputFile& out, std::string& error, bool partial_free) {
  const std::string partial = partial_path(target_path);
  std::error_code ec;
  if ((partial_free ||
       std::filesystem::symlink_status(utf8_path(partial), ec).type() == std::filesystem::file_type::not_found) &&
      out.create_unnamed(utf8_string(utf8_path(target_path).parent_path())))
    return true;
  // Anything else (the name taken, a look-up that failed, a system without unnamed files) is left to
  // the plain creation, which finds it again with its reason.
  return out.create(partial, error);
}

void finish_output_file(const VolumeJob& job, const FileInfo& record, const std::string& target_path,
                        RecoveryResult& result, OutputFile& out) {
  std::string error;
  // The bytes reach the disk before the final name does: a power cut or a pulled target never leaves that
  // name on a file that lacks them.
  if (copy_complete(job, result) && !out.sync(error)) result.Problem = "The file could not be written: " + error;
  const bool complete = copy_complete(job, result);
  const DateTime when = modification_time(record);
  if (complete && when != 0.0 && std::isfinite(when) && std::fabs(when) < 1e7)
    // NTFS keeps UTC; FAT and exFAT keep the local time of the machine that wrote the entry.
    out.set_time(std::llround((when - kDays1899To1970) * 86400.0), record.FileSystem != "NTFS");
  if (!out.unnamed()) return;
  if (complete && out.link_as(target_path, error)) {
    result.Named = true;
    return;
  }
  const std::string partial = partial_path(target_path);
  if (complete) result.Problem = keeps_partial_name(target_path, error);
  if (!out.link_as(partial, error)) result.Problem += (result.Problem.empty() ? "" : ". ") + cannot_create(partial, error);
}

bool report_recovery(VolumeJob& job, const FileInfo& record, const std::string& target_path,
                     const RecoveryResult& given) {
  RecoveryResult result = given;
  const int64_t unreadable = job.Unreadable.bytes();
  bool complete = copy_complete(job, result);
  std::string error;
  if (complete && !result.Named && !rename_no_replace(partial_path(target_path), target_path, error)) {
    result.Problem = keeps_partial_name(target_path, error);
    complete = false;
  }
  // A file named in full whose close then failed goes back to its partial name.
  const bool named_in_full =
      !complete && result.Named && !rename_no_replace(target_path, partial_path(target_path), error);
  const std::string written_path = complete || named_in_full ? target_path : partial_path(target_path);
  // Written bytes are not a recovered file when other files took its clusters.
  const std::string overwritten =
      complete && !job.StopRequested && job.OverwrittenNote ? job.OverwrittenNote(record, target_path) : std::string();
  const FileOutcome outcome = !overwritten.empty()    ? FileOutcome::Overwritten
                              : complete              ? FileOutcome::WrittenInFull
                              : job.StopRequested     ? FileOutcome::Stopped
                              : result.Written > 0    ? FileOutcome::WrittenInPart
                                                      : FileOutcome::NotWritten;
  job.record_outcome(record, outcome, result.Written, written_path);
  job.Outcomes.Files.back().Unreadable = unreadable;
  if (job.StopRequested) {
    out_text(job.host, job.text(kTextInterrupted) + written_path);
    return complete;
  }
  if (!overwritten.empty()) {
    out_text(job.host, overwritten + target_path, MessageKind::Error);
    return true;
  }
  if (complete) {
    out_text(job.host, job.text(kTextUndeleted) + target_path);
    return true;
  }
  std::string line = job.text(kTextError) + written_path + ": " + std::to_string(result.Written) + " of " +
                     std::to_string(result.Size) + " bytes written";
  if (!result.Problem.empty()) line += ". " + result.Problem;
  if (unreadable > 0) {
    // The exact count only where the short form rounds it.
    const std::string exact = std::to_string(unreadable) + " bytes";
    const std::string shown = byte_count_text(unreadable);
    line += ". " + (shown == exact ? exact : shown + " (" + exact + ")") +
            " on the drive could not be read and were written as zeros";
  }
  out_text(job.host, line, MessageKind::Error);
  return false;
}

bool create_recovery_target(VolumeJob& job, const FileInfo& record, OutputFile& out, const std::string& target_path) {
  job.Unreadable.clear();
  const bool created_here = !job.CreatedTarget.empty() && job.CreatedTarget == target_path;
  job.CreatedTarget.clear();
  if (created_here) {
    out = std::move(job.CreatedFile);
    out.report_target_failure_to(&job.TargetFailure);
    return true;
  }
  out.report_target_failure_to(&job.TargetFailure);
  std::string error;
  std::error_code ec;
  // The final name is checked first too: a file there would only stop the rename at the end.
  const bool final_taken = std::filesystem::exists(std::filesystem::symlink_status(utf8_path(target_path), ec));
  if (final_taken) error = std::generic_category().message(EEXIST);
  const std::string created = final_taken ? target_path : partial_path(target_path);
  if (!final_taken && create_partial_file(target_path, out, error)) return true;
  out_text(job.host, job.text(kTextError) + cannot_create(created, error), MessageKind::Error);
  job.record_outcome(record, FileOutcome::NotWritten);
  return false;
}

}  // namespace vestrel
