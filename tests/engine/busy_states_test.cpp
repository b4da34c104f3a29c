/*
 * Checks which controls the engine leaves enabled before, during and after its actions, without a
 * window. The flags are copied from the session's control states into a small struct and compared
 * one by one. Further tests cover scans that have nothing to work on, and a second undelete call
 * made from inside a running one.
 */
#include "engine/commands.h"
#include "engine/busy_states.h"

#include <gtest/gtest.h>

#include "actions/undelete.h"
#include "tests/engine/engine_session.h"

namespace vestrel::test {
namespace {

// Filled by position in seen() and in the tables below, so a change to the order here must be made
// there too; all members are bool, and the compiler would not notice a mix-up.
struct Expected {
  bool Language, Drives, List, Stop, StartScan, Undelete, Sort, Target;
};

Expected seen(const ControlStates& c) {
  return {c.LanguageEnabled, c.DrivesEnabled, c.ListEnabled, c.StopEnabled,
          c.StartScanEnabled, c.UndeleteEnabled, c.SortEnabled, c.TargetEnabled};
}

// One check per flag, so a failure names the control that differs.
void expect_eq(const Expected& a, const Expected& b) {
  EXPECT_EQ(a.Language, b.Language);
  EXPECT_EQ(a.Drives, b.Drives);
  EXPECT_EQ(a.List, b.List);
  EXPECT_EQ(a.Stop, b.Stop);
  EXPECT_EQ(a.StartScan, b.StartScan);
  EXPECT_EQ(a.Undelete, b.Undelete);
  EXPECT_EQ(a.Sort, b.Sort);
  EXPECT_EQ(a.Target, b.Target);
}

TEST(BusyStates, EachActionEnablesOnlyWhatMayBeUsedAndRestoresTheRest) {
  Session s({fixture_copy("fat12")});
  set_command_captions(s.state);
  s.scan();  // found files: every command available
  ASSERT_FALSE(s.state.Files.empty());
  // Only Stop is off when nothing runs.
  const Expected idle{true, true, true, false, true, true, true, true};
  expect_eq(seen(s.state.Controls), idle);

  // Stop is on in each busy state. A scan and an undelete also keep their own start button
  // enabled, and an undelete the language choice; a wipe leaves just Stop among these eight.
  const struct {
    const char* name;
    void (*disable)(AppState&);
    void (*enable)(AppState&);
    Expected busy;
    BusyAction running;
  } actions[] = {
      {"scan", disable_all, enable_all, {false, false, false, true, true, false, false, false}, BusyAction::Scan},
      {"undelete", disable_all_u, enable_all_u, {true, false, false, true, false, true, false, false}, BusyAction::Undelete},
      {"wipe", disable_all_w, enable_all_w, {false, false, false, true, false, false, false, false}, BusyAction::Wipe},
  };
  for (const auto& a : actions) {
    SCOPED_TRACE(a.name);
    // Set beforehand so that the check below proves that disabling clears an old stop request;
    // starting from false it would pass anyway.
    s.state.StopRequested = true;
    a.disable(s.state);
    expect_eq(seen(s.state.Controls), a.busy);
    EXPECT_EQ(s.state.Controls.Running, a.running);
    EXPECT_FALSE(s.state.StopRequested);
    a.enable(s.state);
    expect_eq(seen(s.state.Controls), idle);
    EXPECT_EQ(s.state.Controls.Running, BusyAction::None);
  }
  const ControlStates& c = s.state.Controls;
  EXPECT_EQ(c.StartScanCaption, "Start Scan");
  EXPECT_EQ(c.UndeleteCaption, "Start Undelete");
  EXPECT_EQ(c.UndeleteMenuCaption, "Undelete Selected");
  EXPECT_EQ(c.WipeCaption, "Start Wipe");
  EXPECT_EQ(c.WipeMenuCaption, "Wipe Selected");
  EXPECT_TRUE(c.FoldersPanelShown && c.TypesPanelShown && c.WipeMenuEnabled);
  EXPECT_EQ(c.SortChoice, 0);
}

TEST(BusyStates, AScanThatFindsNothingLeavesTheCommandsOff) {
  Session s({});  // nothing listed at all
  s.scan();
  EXPECT_EQ(s.host.Log, (std::vector<std::string>{" No drives to scan"}));
  EXPECT_EQ(s.host.FileCountText, "Files: 0");

  Session one({fixture_copy("fat12")});
  // The session ticks its drives when it is made, so they are unticked here to get a listed drive
  // that is not scanned.
  for (DriveInfo& d : one.state.Drives) d.Selected = 0;
  one.scan();
  EXPECT_EQ(one.host.Log, (std::vector<std::string>{" Files with potentially recoverable content: 0", " No drives to scan"}));
  EXPECT_FALSE(one.state.Controls.UndeleteEnabled);
  EXPECT_FALSE(one.state.Controls.FoldersPanelShown || one.state.Controls.TypesPanelShown);
  EXPECT_EQ(one.state.Controls.StartScanCaption, "Start Scan");
}

TEST(BusyStates, ALanguageSwitchDuringAnUndeleteCannotStartASecondOne) {
  Session s({fixture_copy("fat16")});
  s.scan();
  s.state.TargetFolder = temp_dir();
  int ticked = 0;
  // Empty files are passed over, as they have no data whose reading could trigger the press. At
  // least two must be ticked: one to be logged as done, and a second to be read after it.
  for (FileInfo& f : s.state.Files)
    if (f.Size > 0 && ticked < 3) f.Checked = 1, ++ticked;
  bool pressed = false;
  // The press arrives as the second file's data is read.
  s.state.OpenDevice = watched_opener(s.state.OpenDevice, [&] {
    if (!pressed && s.host.Log.back().rfind(" Undeleted successfully: ", 0) == 0) {
      // Set before the nested call, so that a read within that call cannot press again.
      pressed = true;
      set_command_captions(s.state);  // the captions read "Start Undelete" again
      start_undelete(s.state);
    }
  });
  start_undelete(s.state);
  ASSERT_TRUE(pressed);
  // The nested call logged no start of its own; it ended the running undelete, as the last log
  // line shows, although the caption read "Start Undelete" at that moment.
  EXPECT_EQ(std::count(s.host.Log.begin(), s.host.Log.end(), " Start undelete"), 1);
  EXPECT_EQ(s.host.Log.back(), " Undelete process interrupted");
}

}  // namespace
}  // namespace vestrel::test
