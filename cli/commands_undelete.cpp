#include <memory>

#include "engine/commands.h"
#include "actions/undelete.h"
#include "cli/commands.h"
#include "cli/common_options.h"
#include "cli/exit_codes.h"
#include "cli/selection.h"
#include "cli/session.h"

namespace vestrel::cli {

namespace {

struct UndeleteOptions {
  CommonOptions Common;
  SelectionOptions Select;
  bool KeepFolders = false;
};

int run_undelete(const UndeleteOptions& o) {
  Session session(o.Common.Sources, o.Common.host_options());
  session.state().DeepScan = o.Common.Deep;
  if (int code = session.open_and_scan(); code != kExitDone) return code;
  AppState& state = session.state();
  select_files(state, make_selection(o.Select));
  state.TargetFolder = o.Common.OutDir;
  state.KeepFolders = o.KeepFolders;
  start_undelete(state);
  session.host().end_progress();
  return session.finish_code();
}

}  // namespace

Command add_undelete_command(CLI::App& app) {
  auto o = std::make_shared<UndeleteOptions>();
  CLI::App* sub = app.add_subcommand(
      "undelete", "Scan the SOURCEs and write the selected deleted files into a folder, never replacing a file.");
  add_out_option(*sub, o->Common);
  sub->add_flag("-k,--keep-folders", o->KeepFolders, "Recreate each file's former folders below DIR");
  add_selection_options(*sub, o->Select);
  add_deep_option(*sub, o->Common);
  add_quiet_option(*sub, o->Common);
  add_sources_option(*sub, o->Common, true);
  return {sub, [o] { return run_undelete(*o); }};
}

}  // namespace vestrel::cli
