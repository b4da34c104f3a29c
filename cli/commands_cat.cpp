/*
 * Writes the content of one selected file to standard output and its own messages to standard
 * error, so a pipe gets no message text from here. The command's callback runs run_cat, which
 * scans, selects, and lets the reader for the record's file system copy through StdoutSink.
 */
#include <cstdio>
#include <iostream>
#include <memory>

#include "actions/file_system_readers.h"
#include "cli/commands.h"
#include "cli/common_options.h"
#include "cli/exit_codes.h"
#include "cli/selection.h"
#include "cli/session.h"

namespace vestrel::cli {

namespace {

struct CatOptions {
  CommonOptions Common;
  SelectionOptions Select;
};

class StdoutSink : public ByteSink {
 public:
  // Success may only mean that the bytes reached stdio's buffer; run_cat flushes to learn whether
  // they got out.
  bool write(const void* data, size_t count, std::string& error) override {
    if (std::fwrite(data, 1, count, stdout) == count) return true;
    error = "standard output could not be written";
    return false;
  }
};

int run_cat(const CatOptions& o) {
  Session& session = Session::of_this_run(o.Common);
  if (int code = session.open_and_scan(); code != kExitDone) return code;
  AppState& state = session.state();
  const int64_t selected = select_files(state, make_selection(o.Select));
  // None and several are both refused before a byte is written, as the contents of several files
  // would run together in the pipe.
  if (selected != 1) {
    std::cerr << "vestrel-cli: cat writes one file, but the selection takes " << selected
              << "; choose it with --record L:N as scan lists it\n";
    return kExitUsage;
  }
  const std::vector<int32_t> ticked = ticked_records(state.Files);
  const FileInfo& record = state.Files[static_cast<size_t>(ticked.front())];
  const FileSystemReader* reader = reader_for(record.FileSystem);
  StdoutSink out;
  VolumeHold volume;
  const RecoveryResult result = reader->Copy(state, volume, record, out);
  const bool flushed = std::fflush(stdout) == 0;
  // Asked before the result is judged: an interrupted copy is short as well and would otherwise be
  // reported as a partial one.
  if (interrupted()) return kExitStopped;
  // A short copy counts as partial even when the reader names no problem, such as 4096 of 10000
  // bytes written.
  if (!result.Problem.empty() || result.Written < result.Size || !flushed) {
    std::cerr << "vestrel-cli: " << record.Path << record.Name << ": " << result.Written << " of " << result.Size
              << " bytes written"
              << (result.Problem.empty() ? std::string(flushed ? "" : ": standard output could not be written")
                                         : ". " + result.Problem)
              << "\n";
    return kExitPartly;
  }
  return kExitDone;
}

}  // namespace

Command add_cat_command(CLI::App& app) {
  auto o = std::make_shared<CatOptions>();
  CLI::App* sub = app.add_subcommand(
      "cat", "Scan the SOURCEs and write the content of the one selected deleted file to stdout, for pipes.");
  add_selection_options(*sub, o->Select);
  add_drive_option(*sub, o->Common);
  add_quiet_option(*sub, o->Common);
  add_sources_option(*sub, o->Common, true);
  // The lambda shares ownership of the options, which the parser fills only after this function
  // has returned.
  return {sub, [o] { return run_cat(*o); }};
}

}  // namespace vestrel::cli
