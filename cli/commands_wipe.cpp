/*
 * Destroys what is left of the selected deleted files, with two barriers before anything is
 * written: a selection must be given, and the host must not have refused the confirmation. The run
 * function scans, selects, and hands the state to the engine, whose question goes through the
 * session's host.
 */
#include <algorithm>
#include <iostream>
#include <memory>

#include "engine/commands.h"
#include "actions/wipe.h"
#include "cli/commands.h"
#include "cli/common_options.h"
#include "cli/exit_codes.h"
#include "cli/output_formats.h"
#include "cli/selection.h"
#include "cli/session.h"

namespace vestrel::cli {

namespace {

struct WipeOptions {
  CommonOptions Common;
  SelectionOptions Select;
};

// The selection is tested before the session is fetched, so a missing one costs no scan.
int run_wipe(const WipeOptions& o) {
  // Wiping every deleted file of a volume by accident cannot be undone: a selection is required.
  if (!o.Select.given()) {
    std::cerr << "vestrel-cli wipe: give at least one SELECTION option (see vestrel-cli wipe --help)\n";
    return kExitUsage;
  }
  Session& session = Session::of_this_run(o.Common);
  session.state().DeepScan = o.Common.Deep;
  session.state().Carve = o.Common.Carve;
  if (int code = session.open_and_scan(); code != kExitDone) return code;
  AppState& state = session.state();
  const int64_t count = select_files(state, make_selection(o.Select));
  session.host().end_progress();
  // A selection that matches nothing is no success: the code is kExitPartly, unless the run was
  // stopped, which keeps its own code.
  if (count == 0) {
    std::cerr << "vestrel-cli wipe: nothing to wipe: no found file matches the SELECTION\n";
    return session.finish_code() == kExitStopped ? kExitStopped : kExitPartly;
  }
  // The engine asks, naming the files and the drives.
  start_wipe(state);
  // The answer to the question is known to the host, so a refusal is looked up there after
  // start_wipe has returned.
  if (session.host().refused()) {
    std::cerr << "vestrel-cli wipe: not confirmed; nothing was wiped (--yes wipes without asking)\n";
    return kExitPartly;
  }
  session.host().end_progress();
  return session.finish_code();
}

}  // namespace

Command add_wipe_command(CLI::App& app) {
  auto o = std::make_shared<WipeOptions>();
  CLI::App* sub = app.add_subcommand(
      "wipe", "Scan the SOURCEs and destroy what is left of the selected deleted files on their volumes.");
  // The flag reaches the host through CommonOptions::host_options.
  sub->add_flag("-y,--yes", o->Common.Yes, "Wipe without asking for confirmation");
  add_selection_options(*sub, o->Select);
  add_drive_option(*sub, o->Common);
  add_deep_option(*sub, o->Common);
  add_carve_option(*sub, o->Common);
  add_quiet_option(*sub, o->Common);
  add_sources_option(*sub, o->Common, true);
  return {sub, [o] { return run_wipe(*o); }};
}

}  // namespace vestrel::cli
