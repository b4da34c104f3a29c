#include "actions/target_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/recovery_report.h"
#include "tests/support/test_support.h"

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

TEST(TargetPath, NamesFromTheDiskBecomeOneHarmlessComponent) {
  const struct {
    std::string name, expected;
  } cases[] = {
      {"report.doc", "report.doc"},
      {"..", "__"},
      {".", "_"},
      {"", "_"},
      {"...", kWindows ? "___" : "..."},  // Windows would drop trailing dots
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"a\\b", "a_b"},
      {std::string("nul\0in", 6), "nul_in"},
      {"tab\there\x7f", "tab_here_"},
      {"café.txt", "café.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_component(c.name), c.expected) << c.name;
}

#ifdef _WIN32
// Windows forbids some characters, drops a trailing dot or space, and opens a device for CON, NUL, COM1...
// whatever the extension: such names are changed so that the file can be written under its own name.
TEST(TargetPath, NamesWindowsRefusesBecomeOrdinaryFiles) {
  const struct {
    std::string name, expected;
  } cases[] = {
      {"con.txt", "_con.txt"},       {"NUL", "_NUL"},         {"com1.tar.gz", "_com1.tar.gz"},
      {"lpt9 .log", "_lpt9 .log"},   {"console.txt", "console.txt"}, {"a:b?*.txt", "a_b__.txt"},
      {"<x>|\"y\"", "_x___y_"},     {"ends. .", "ends___"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_component(c.name), c.expected) << c.name;
  const std::string dir = temp_dir();
  const std::string path = free_file_path(dir, "con.txt");
  write_file(path, {'x', '\n'});
  EXPECT_EQ(read_file(dir + "/_con.txt"), (std::vector<uint8_t>{'x', '\n'}));
}
#endif

TEST(TargetPath, FolderBelowTheTargetFromTheRecordPath) {
  FileInfo rec;
  rec.Path = "C:\\A\\B\\";
  EXPECT_EQ(target_folder_for("/out", rec, false), "/out");
  EXPECT_EQ(target_folder_for("/out", rec, true), native_path("/out", "A/B"));
  EXPECT_EQ(target_folder_for("/out/", rec, true), native_path("/out/", "A/B"));
  rec.Path = "C:\\";
  EXPECT_EQ(target_folder_for("/out", rec, true), "/out");
  rec.Path = "C:\\..\\x\\\\y\\";
  EXPECT_EQ(target_folder_for("/out", rec, true), native_path("/out", "__/x/y"));
  // One folder per drive, only where the folders are kept.
  rec.DriveLetter = 'd';
  rec.Path = "D:\\A\\";
  EXPECT_EQ(target_folder_for("/out", rec, true, true), native_path("/out", "D/A"));
  EXPECT_EQ(target_folder_for("/out", rec, false, true), "/out");
}

TEST(TargetPath, APartialFileHoldsItsNameAndAResumedRunClaimsEachFileOnce) {
  const std::string dir = temp_dir();
  write_file(dir + "/b.txt.part", {1});
  EXPECT_EQ(free_file_path(dir, "b.txt"), native_path(dir, "b (2).txt"));

  // Written before: a.txt (3 bytes) and a (2).txt (5 bytes); a (3).txt is free.
  write_file(dir + "/a.txt", {1, 2, 3});
  write_file(dir + "/a (2).txt", {1, 2, 3, 4, 5});
  // A power cut left c.txt empty; d.txt holds more than the file, so it is someone else's.
  write_file(dir + "/c.txt", {});
  write_file(dir + "/c (2).txt", {1, 2, 3, 4, 5, 6, 7, 8, 9});
  write_file(dir + "/d.txt", {1, 2, 3, 4, 5});
  std::unordered_set<std::string> claimed;
  bool present = false;
  bool cut_short = false;
  const struct {
    const char* name;
    int64_t size;
    std::string path;
    bool present;
    bool cut_short;
  } turns[] = {{"a.txt", 5, "/a (2).txt", true, false}, {"a.txt", 3, "/a.txt", true, false},
               {"a.txt", 3, "/a (3).txt", false, false}, {"a.txt", 5, "/a (3).txt", false, false},
               {"c.txt", 4, "/c.txt", false, true},      {"c.txt", 9, "/c (2).txt", true, false},
               {"c.txt", 4, "/c (3).txt", false, false}, {"d.txt", 3, "/d (2).txt", false, false}};
  for (const auto& t : turns) {
    SCOPED_TRACE(t.path);
    EXPECT_EQ(resumed_file_path(dir, t.name, t.size, claimed, present, cut_short), native_path(dir, t.path));
    EXPECT_EQ(present, t.present);
    EXPECT_EQ(cut_short, t.cut_short);
  }
  // The partial file is no file written before: its name is the one to write again.
  EXPECT_EQ(resumed_file_path(dir, "b.txt", 1, claimed, present, cut_short), native_path(dir, "b.txt"));
  EXPECT_FALSE(present);
}

TEST(TargetPath, AnExistingPathGetsTheNextFreeNumber) {
  const std::string dir = temp_dir();
  EXPECT_EQ(free_file_path(dir, "a.txt"), native_path(dir, "a.txt"));
  write_file(dir + "/a.txt", {1});
  write_file(dir + "/a (2).txt", {2});
  EXPECT_EQ(free_file_path(dir, "a.txt"), native_path(dir, "a (3).txt"));
  write_file(dir + "/README", {1});
  EXPECT_EQ(free_file_path(dir, "README"), native_path(dir, "README (2)"));
  write_file(dir + "/.profile", {1});
  EXPECT_EQ(free_file_path(dir, ".profile"), native_path(dir, ".profile (2)"));
  // A dangling link is a name in use too: writing through it would land elsewhere.
  SKIP_WITHOUT_SYMLINKS();
  fs::create_symlink(dir + "/nowhere", dir + "/link.txt");
  EXPECT_EQ(free_file_path(dir, "link.txt"), native_path(dir, "link (2).txt"));
}

// The name an undelete writes is chosen by creating its partial file: a taken final name, partial name or
// dangling link is passed over as free_file_path passes it over, and nothing already there is touched.
TEST(TargetPath, TheChosenNameIsCreatedAsItsPartialFile) {
  const std::string dir = temp_dir();
  write_file(dir + "/a.txt", {1});
  write_file(dir + "/a (2).txt.part", {2});
  write_file(dir + "/b.txt.part", {3});
  const struct {
    std::string name, chosen;
  } cases[] = {{"a.txt", "a (3).txt"}, {"b.txt", "b (2).txt"}, {"c.txt", "c.txt"}};
  for (const auto& c : cases) {
    OutputFile out;
    bool created = false;
    ASSERT_EQ(create_free_file(dir, c.name, out, created), native_path(dir, c.chosen)) << c.name;
    EXPECT_TRUE(created) << c.name;
    std::string error;
    ASSERT_TRUE(out.write("x", 1, error)) << error;
    // A file made without a name shows only once it is named.
    if (out.unnamed()) {
      ASSERT_TRUE(out.link_as(native_path(dir, c.chosen + ".part"), error)) << error;
    }
    ASSERT_TRUE(out.close(error)) << error;
    EXPECT_EQ(read_file(native_path(dir, c.chosen + ".part")), (std::vector<uint8_t>{'x'})) << c.name;
  }
  EXPECT_EQ(read_file(dir + "/a.txt"), (std::vector<uint8_t>{1}));
  EXPECT_EQ(read_file(dir + "/a (2).txt.part"), (std::vector<uint8_t>{2}));
  EXPECT_EQ(read_file(dir + "/b.txt.part"), (std::vector<uint8_t>{3}));

  // A name whose partial name would pass the 255 bytes a target takes gets a partial name cut to fit.
  OutputFile out;
  bool created = false;
  const std::string longest(254, 'n');
  const std::string partial = partial_path(native_path(dir, longest));
  EXPECT_EQ(create_free_file(dir, longest, out, created), native_path(dir, longest));
  EXPECT_TRUE(created);
  const std::string leaf = fs::path(partial).filename().string();
  ASSERT_EQ(leaf.size(), 255u);
  EXPECT_EQ(leaf.substr(0, 241), std::string(241, 'n'));
  EXPECT_EQ(leaf[241], '~');
  EXPECT_EQ(leaf.substr(250), ".part");
  std::string error;
  if (out.unnamed()) {
    ASSERT_TRUE(out.link_as(partial, error)) << error;
  }
  ASSERT_TRUE(out.close(error)) << error;
  EXPECT_TRUE(fs::exists(partial));

  SKIP_WITHOUT_SYMLINKS();
  fs::create_symlink(dir + "/nowhere", dir + "/link.txt.part");
  EXPECT_EQ(create_free_file(dir, "link.txt", out, created), native_path(dir, "link (2).txt"));
  EXPECT_TRUE(created);
  EXPECT_FALSE(fs::exists(dir + "/nowhere"));
}

// In a folder the run made, the names it gave there are numbered as looked-up names are, and an ASCII
// name it never gave is taken as free without a look-up once files there are created without a name.
TEST(TargetPath, AFolderTheRunMadeIsLookedUpOnlyForNamesItGave) {
  const std::string dir = temp_dir();
  FolderNames names;
  names.Made = true;
  // Gives name as an undelete does, leaving the file complete or under its partial name.
  const auto give = [&](const std::string& name, bool complete) {
    OutputFile out;
    bool created = false;
    const std::string path = create_free_file(dir, name, out, created, &names);
    EXPECT_TRUE(created) << name;
    std::string error;
    if (out.unnamed()) out.link_as(complete ? path : path + ".part", error);
    out.close(error);
    return path.substr(dir.size() + 1);
  };
  EXPECT_EQ(give("a.txt", true), "a.txt");
  const bool known = names.Known;
  // Put there behind the run's back.
  write_file(dir + "/b.txt", {1});
  write_file(dir + "/\xC3\xA9.txt", {1});
  const struct {
    std::string name;
    bool complete;
    std::string given;
  } cases[] = {
      {"a.txt", false, "a (2).txt"},
      {"a.txt", true, "a (3).txt"},  // past a (2).txt.part
      {"A.TXT", true, kWindows ? "A (4).TXT" : "A.TXT"},  // Windows folds case
      {"\xC3\xA9.txt", true, "\xC3\xA9 (2).txt"},
      {"b.txt", true, known ? "b.txt" : "b (2).txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(give(c.name, c.complete), c.given) << c.name;
}

// Many files of one name: each gets the next number, and once the numbered files are gone the
// numbers start again at 2.
TEST(TargetPath, ManyFilesOfOneNameAreNumberedInTurn) {
  const std::string dir = temp_dir();
  for (int i = 1; i <= 40; ++i) {
    const std::string path = free_file_path(dir, "a.txt");
    ASSERT_EQ(path, native_path(dir, i == 1 ? std::string("a.txt") : "a (" + std::to_string(i) + ").txt"));
    write_file(path, {uint8_t(i)});
  }
  for (int i = 2; i <= 40; ++i) fs::remove(dir + "/a (" + std::to_string(i) + ").txt");
  EXPECT_EQ(free_file_path(dir, "a.txt"), native_path(dir, "a (2).txt"));
  write_file(dir + "/a (2).txt", {2});
  write_file(dir + "/a (3).txt", {3});
  EXPECT_EQ(free_file_path(dir, "a.txt"), native_path(dir, "a (4).txt"));
}

TEST(TargetPath, ALinkInsideTheTargetCannotLeadOutOfIt) {
  SKIP_WITHOUT_SYMLINKS();
  const std::string outer = temp_dir();
  const std::string target = outer + "/target";
  fs::create_directories(target);
  fs::create_directory_symlink(outer, target + "/up");
  FileInfo rec;
  rec.Path = "C:\\up\\";
  EXPECT_EQ(target_folder_for(target, rec, true), "");
  EXPECT_TRUE(lies_below(target, target + "/new/deeper/x"));
  EXPECT_FALSE(lies_below(target, target));
  EXPECT_FALSE(lies_below(target, outer + "/targetx/y"));
}

}  // namespace
}  // namespace vestrel::test
