/*
 * Scans the sources, writes the selected deleted files into a folder and reports what became of
 * them. The run function copies the options into the shared AppState, the engine's undelete works
 * from that state and leaves one result per file in Outcomes, and both the summary line and the
 * manifest are made from the state afterwards. The order matters: scan settings go in before the
 * scan, the selection after it, and the target settings before the undelete starts.
 */
#include <iostream>
#include <memory>

#include "engine/commands.h"
#include "actions/undelete.h"
#include "cli/commands.h"
#include "cli/common_options.h"
#include "cli/exit_codes.h"
#include "cli/manifest.h"
#include "cli/selection.h"
#include "cli/session.h"

namespace vestrel::cli {

namespace {

struct UndeleteOptions {
  CommonOptions Common;
  SelectionOptions Select;
  bool KeepFolders = false;
  bool SkipExisting = false;
  std::string Manifest;
};

// "N undeleted", then the files that are not, by what became of them.
std::string undelete_summary(const CommandOutcomes& outcomes) {
  // Each result lands in exactly one counter. One full file and two failed ones give "1 file
  // undeleted, 2 not written"; the first part is there even when it is zero.
  int full = 0, overwritten = 0, part = 0, failed = 0, skipped = 0;
  for (const FileResult& f : outcomes.Files) {
    switch (f.Outcome) {
      case FileOutcome::WrittenInFull: ++full; break;
      case FileOutcome::Overwritten: ++overwritten; break;
      case FileOutcome::Skipped: ++skipped; break;
      // A file cut short counts as part only if some bytes reached the disk; with Written at 0 it
      // is the same as a file that was not written.
      case FileOutcome::WrittenInPart: case FileOutcome::Stopped: ++(f.Written > 0 ? part : failed); break;
      default: ++failed;
    }
  }
  std::string line = std::to_string(full) + (full == 1 ? " file" : " files") + " undeleted";
  const auto add = [&](int n, const char* what) {
    // Groups with no files are left out of the line.
    if (n > 0) line += ", " + std::to_string(n) + " " + what;
  };
  add(overwritten, "written but probably overwritten");
  add(part, "written in part");
  add(failed, "not written");
  add(skipped, "already there");
  return line;
}

int run_undelete(const UndeleteOptions& o) {
  Session& session = Session::of_this_run(o.Common);
  // The scan reads both settings from the state, so they must be set before open_and_scan.
  session.state().DeepScan = o.Common.Deep;
  session.state().Carve = o.Common.Carve;
  // Anything but a completed scan ends the command here, before a file is written.
  if (int code = session.open_and_scan(); code != kExitDone) return code;
  AppState& state = session.state();
  select_files(state, make_selection(o.Select));
  state.TargetFolder = o.Common.OutDir;
  state.KeepFolders = o.KeepFolders;
  // Two drives' trees merged into one would mix their files; each drive keeps its own.
  state.DriveFolders = session.chosen_drives().size() > 1;
  state.SkipExisting = o.SkipExisting;
  // The progress display counts files by the results recorded so far against the number selected,
  // next to the engine's own work counters. It must be set up before start_undelete, which does
  // the work being followed.
  session.host().follow_work([&state] {
    return WorkCounts{static_cast<int64_t>(state.Outcomes.Files.size()), static_cast<int64_t>(state.SelectedFiles.size()),
                      state.WorkDone, state.WorkTotal};
  });
  start_undelete(state);
  // The progress display is ended before the summary goes to the terminal.
  session.host().end_progress();
  if (!state.Outcomes.Files.empty() && !o.Common.Quiet) std::cerr << undelete_summary(state.Outcomes) << "\n";
  // The manifest is written with --quiet too, and also when some files failed. If it cannot be
  // written, the command ends through finish_code(false) even though the files themselves may be
  // in place.
  if (!o.Manifest.empty()) {
    std::string error;
    if (!write_manifest(state, o.Manifest, error)) {
      std::cerr << "vestrel-cli: the manifest '" << o.Manifest << "' " << error << "\n";
      return session.finish_code(false);
    }
  }
  return session.finish_code();
}

}  // namespace

Command add_undelete_command(CLI::App& app) {
  auto o = std::make_shared<UndeleteOptions>();
  CLI::App* sub = app.add_subcommand(
      "undelete", "Scan the SOURCEs and write the selected deleted files into a folder, never replacing a file.");
  add_out_option(*sub, o->Common);
  sub->add_flag("-k,--keep-folders", o->KeepFolders,
                "Recreate each file's former folders below DIR; with several drives, each below its letter (C/, D/)");
  sub->add_flag("--skip-existing", o->SkipExisting,
                "Resume an earlier run: leave a file whose output file is there with its size, and write again "
                "what that run left as NAME.part");
  // The extension is checked during parsing, so a wrong one is refused before a long scan has
  // begun.
  sub->add_option("-m,--manifest", o->Manifest,
                  "Write one row per file (source, record, size, bytes written, outcome, SHA-256, MD5, output path) "
                  "to FILE, CSV or JSON by its extension")
      ->type_name("FILE")
      ->check(CLI::Validator(
          [](std::string& v) {
            return manifest_path_ok(v) ? std::string() : "'" + v + "' does not end in .csv or .json";
          },
          "", ""));
  add_selection_options(*sub, o->Select);
  add_drive_option(*sub, o->Common);
  add_deep_option(*sub, o->Common);
  add_carve_option(*sub, o->Common);
  add_quiet_option(*sub, o->Common);
  add_sources_option(*sub, o->Common, true);
  return {sub, [o] { return run_undelete(*o); }};
}

}  // namespace vestrel::cli
