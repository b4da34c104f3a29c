/*
 * Saves raw on-disk structures of the chosen drives as small binary files, one per MFT record or
 * one per drive. Both commands take the same path: parsing fills a DumpOptions, the run function
 * gets the session and its state, each structure is read into a fixed-size buffer, and save_dump
 * writes that buffer out. A dump that cannot be saved is reported and recorded in the state, and
 * the loop goes on to the next one.
 */
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/commands.h"
#include "volume/output_file.h"
#include "actions/raw_dumps.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/common_options.h"
#include "cli/exit_codes.h"
#include "cli/selection.h"
#include "cli/session.h"

namespace vestrel::cli {

namespace {

struct DumpOptions {
  CommonOptions Common;
  SelectionOptions Select;
};

// The dumps get fixed names in the --out folder instead of the window's save question; like the
// recovered files they are always new files.
void save_dump(Session& session, const std::string& folder, const std::string& name, const uint8_t* data,
               size_t count) {
  const std::string path = utf8_string(utf8_path(folder) / utf8_path(name));
  OutputFile out;
  std::string error;
  AppState& state = session.state();
  // The first step that fails ends the chain and leaves its reason in error. Closing is part of
  // the test, so a dump is reported as saved only after the file has closed without an error.
  if (out.create(path, error) && out.write(data, count, error) && out.close(error))
    out_text(state.host, " Saved " + path);
  else {
    out_text(state.host, state.text(kTextError) + path + ": " + error, MessageKind::Error);
    state.Outcomes.Files.push_back({-1, 0, FileOutcome::NotWritten, 0, path});
  }
}

int run_dump_mft(const DumpOptions& o) {
  Session& session = Session::of_this_run(o.Common);
  if (int code = session.open_and_scan(); code != kExitDone) return code;
  AppState& state = session.state();
  select_files(state, make_selection(o.Select));
  for (const FileInfo& record : state.Files) {
    if (interrupted()) break;
    // Checked is read after select_files has applied the selection. A selected file without an MFT
    // record is passed over without a message.
    if (record.Checked != 1 || !has_mft_record(state, record)) continue;
    MftRecordDump buffer{};
    read_mft_record(state, record, buffer);
    // Drive C and record 42 give C-42.mft.
    save_dump(session, o.Common.OutDir, std::string(1, record.DriveLetter) + "-" + std::to_string(record.RecordNo) + ".mft",
              buffer.data(), buffer.size());
  }
  return session.finish_code();
}

int run_dump_sector(const DumpOptions& o) {
  Session& session = Session::of_this_run(o.Common);
  // Sector 0 needs no scan. The drives are listed only if the sources passed their check.
  if (!session.check_sources() || !session.list_drives()) return kExitUsage;
  AppState& state = session.state();
  for (const DriveInfo* drive : session.chosen_drives()) {
    if (interrupted()) break;
    SectorDump buffer{};
    read_first_sector(state, *drive, buffer);
    save_dump(session, o.Common.OutDir, std::string(1, drive->Letter) + "-sector0.bin", buffer.data(), buffer.size());
  }
  return session.finish_code();
}

}  // namespace

Command add_dump_mft_command(CLI::App& app) {
  // Parsing fills the options after this function has returned, so they live on the heap, and the
  // lambda's copy of the pointer keeps them alive.
  auto o = std::make_shared<DumpOptions>();
  CLI::App* sub = app.add_subcommand(
      "dump-mft", "Scan the SOURCEs and save the raw 1024-byte MFT record of each selected NTFS file as L-RECORD.mft.");
  add_out_option(*sub, o->Common);
  add_selection_options(*sub, o->Select);
  add_drive_option(*sub, o->Common);
  add_quiet_option(*sub, o->Common);
  add_sources_option(*sub, o->Common, true);
  return {sub, [o] { return run_dump_mft(*o); }};
}

Command add_dump_sector_command(CLI::App& app) {
  auto o = std::make_shared<DumpOptions>();
  CLI::App* sub =
      app.add_subcommand("dump-sector", "Save the 512-byte sector 0 of each SOURCE as L-sector0.bin.");
  add_out_option(*sub, o->Common);
  add_drive_option(*sub, o->Common);
  add_quiet_option(*sub, o->Common);
  add_sources_option(*sub, o->Common, true);
  return {sub, [o] { return run_dump_sector(*o); }};
}

}  // namespace vestrel::cli
