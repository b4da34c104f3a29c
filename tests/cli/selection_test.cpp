// Each SELECTION option, alone and combined, against the engine's store read with plain predicates.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "results/results_list.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/engine_scan.h"

namespace vestrel::test {
namespace {

using Pick = std::function<bool(const FileInfo&)>;
using Key = std::pair<std::string, std::string>;  // drive, record

// Both strings are taken by value, so the folding to upper case touches copies only. Bytes outside
// a-z are compared as they are: "txt" is found in "notes.TXT", but a non-ASCII letter matches only
// in its own case.
bool contains_ascii_ci(std::string hay, std::string needle) {
  for (std::string* s : {&hay, &needle})
    for (char& c : *s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return hay.find(needle) != std::string::npos;
}

// "yyyy-mm-dd" of a date-time, as the engine's list shows it.
std::string day(DateTime t) { return date_text(t).substr(0, 10); }

// The expected files come from applying each plain predicate to the engine's own scan, the actual
// ones from the program's CSV for the same images. The two are compared as sets of drive and
// record.
TEST(CliSelection, EachOptionTakesExactlyTheFilesItDescribes) {
  // The order sets the drive letters: fat16 becomes C and fat32 D. The engine and the program get
  // the same list, so their letters agree, and the --record cases depend on it.
  const std::vector<std::string> images = {fixture_copy("fat16"), fixture_copy("fat32")};
  auto engine = engine_scan(images);
  const std::vector<const FileInfo*> files = engine->files();
  ASSERT_FALSE(files.empty());

  struct Case {
    std::vector<std::string> Args;
    Pick Takes;
  };
  // Dates compare as text, which works because yyyy-mm-dd sorts by time, and both end days count
  // as inside. A lone --created-to has no lower bound to keep out files without a creation time,
  // hence the test for 0.0. Fractions are worked out in bytes: 0.1m is 104857.6, so whole sizes
  // from 104858 pass; 0.003MB is 3000 and 2.5k is 2560.
  const std::vector<Case> cases = {
      {{"--name", "TXT"}, [](const FileInfo& f) { return contains_ascii_ci(f.Name, "txt"); }},
      {{"--name", "level"}, [](const FileInfo& f) { return contains_ascii_ci(f.Name, "LEVEL"); }},
      {{"--modified-from", "2024-05-08", "--modified-to", "2024-05-12"},
       [](const FileInfo& f) { return day(f.Modified) >= "2024-05-08" && day(f.Modified) <= "2024-05-12"; }},
      {{"--modified-from", "2024-05-14"}, [](const FileInfo& f) { return day(f.Modified) >= "2024-05-14"; }},
      {{"--created-to", "2024-05-05"},
       [](const FileInfo& f) { return f.Created != 0.0 && day(f.Created) <= "2024-05-05"; }},
      {{"--created-from", "2024-05-10", "--created-to", "2024-05-16"},
       [](const FileInfo& f) { return day(f.Created) >= "2024-05-10" && day(f.Created) <= "2024-05-16"; }},
      // Size bounds are strict: a file of exactly 1024 bytes passes neither.
      {{"--larger-than", "1024"}, [](const FileInfo& f) { return f.Size > 1024; }},
      {{"--smaller-than", "1024"}, [](const FileInfo& f) { return f.Size < 1024; }},
      {{"--larger-than", "500", "--smaller-than", "3000"},
       [](const FileInfo& f) { return f.Size > 500 && f.Size < 3000; }},
      // Units: K, M, G and KiB, MiB, GiB count in 1024s, KB, MB, GB in 1000s; a fraction goes with a unit.
      {{"--larger-than", "1K"}, [](const FileInfo& f) { return f.Size > 1024; }},
      {{"--larger-than", "0.1m"}, [](const FileInfo& f) { return f.Size > 104857; }},
      {{"--larger-than", "1KiB", "--smaller-than", "0.003MB"}, [](const FileInfo& f) { return f.Size > 1024 && f.Size < 3000; }},
      {{"--smaller-than", "2.5k"}, [](const FileInfo& f) { return f.Size < 2560; }},
      {{"--min-status", "90"}, [](const FileInfo& f) { return f.Status >= 90; }},
      {{"--min-status", "100"}, [](const FileInfo& f) { return f.Status >= 100; }},
      {{"--record", "c:3", "--record", "D:5"},
       [&](const FileInfo& f) {
         // Repeated --record options add up, and the letter is accepted in either case, while the
         // engine keeps it in lower case.
         return (f.DriveLetter == 'c' && engine->cli_record(f) == 3) || (f.DriveLetter == 'd' && engine->cli_record(f) == 5);
       }},
      {{"--name", ".txt", "--larger-than", "2000", "--record", "d:8", "--record", "d:4"},
       [&](const FileInfo& f) {
         // Different options must all hold, whereas the --record values are alternatives: the file
         // needs the name, the size and one of the two records.
         return contains_ascii_ci(f.Name, ".TXT") && f.Size > 2000 && f.DriveLetter == 'd' &&
                (engine->cli_record(f) == 8 || engine->cli_record(f) == 4);
       }},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.Args) label += a + " ";
    SCOPED_TRACE(label);
    // Keys are written as the CSV shows them: subtracting 32 turns the engine's 'c' into "C".
    std::set<Key> expected;
    for (const FileInfo* f : files)
      if (c.Takes(*f))
        expected.insert({std::string(1, static_cast<char>(f->DriveLetter - 32)), std::to_string(engine->cli_record(*f))});
    // A case must tell selected from unselected files.
    ASSERT_FALSE(expected.empty());
    // Were all files expected, an option that the program ignored would still pass.
    ASSERT_LT(expected.size(), files.size());

    std::vector<std::string> args = {"scan", "--format", "csv", "--quiet"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    args.insert(args.end(), images.begin(), images.end());
    CliResult r = run_cli(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::set<Key> got;
    std::vector<std::vector<std::string>> rows = parse_csv(r.Out);
    // Row 0 is the header; column 0 holds the drive and column 2 the record.
    for (size_t i = 1; i < rows.size(); ++i) got.insert({rows[i][0], rows[i][2]});
    EXPECT_EQ(got, expected);
  }
}

// (path + name, record) of one drive's rows, in the order listed.
std::vector<std::pair<std::string, std::string>> records_of(const std::string& csv, const std::string& drive) {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::vector<std::string>> rows = parse_csv(csv);
  // The path loses its first character, so that lists of the same image under different drive
  // letters can be equal. An empty path would make substr(1) throw.
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i][0] == drive) out.emplace_back(rows[i][4].substr(1) + rows[i][3], rows[i][2]);
  return out;
}

// The same image is scanned alone as C and behind another as D. Vectors are compared here, so the
// order of the rows has to match as well as the numbers.
TEST(CliSelection, ARecordNumberStaysWhenAnotherSourceComesFirst) {
  const std::string fat12 = fixture_copy("fat12");
  for (const std::string front : {"fat16", "ntfs"}) {
    SCOPED_TRACE(front + " in front");
    const std::string other = fixture_copy(front);
    CliResult alone = run_cli({"scan", "--format", "csv", "--quiet", fat12});
    CliResult behind = run_cli({"scan", "--format", "csv", "--quiet", other, fat12});
    ASSERT_EQ(alone.ExitCode, 0) << alone.Err;
    ASSERT_EQ(behind.ExitCode, 0) << behind.Err;
    // The image in front must list files of its own, or it could not have shifted any numbering.
    ASSERT_FALSE(records_of(behind.Out, "C").empty());
    const auto numbers = records_of(alone.Out, "C");
    // This also keeps the pick from the middle within range: six rows give index 3.
    ASSERT_GT(numbers.size(), 5u);
    EXPECT_EQ(records_of(behind.Out, "D"), numbers);

    // --record takes the same file by the same number either way.
    const auto& [file, number] = numbers[numbers.size() / 2];
    CliResult one = run_cli({"scan", "--format", "csv", "--quiet", "--record", "c:" + number, fat12});
    CliResult two = run_cli({"scan", "--format", "csv", "--quiet", "--record", "d:" + number, other, fat12});
    // Comparing with a one-element list fails on a missing file and on any extra one.
    EXPECT_EQ(records_of(one.Out, "C"), (std::vector<std::pair<std::string, std::string>>{{file, number}}));
    EXPECT_EQ(records_of(two.Out, "D"), (std::vector<std::pair<std::string, std::string>>{{file, number}}));
  }
}

TEST(CliSelection, MalformedValuesAreUsageErrors) {
  const std::string image = fixture_copy("fat12");
  // Among the bad values are a day that does not exist, a two-digit year, a record without its
  // colon, a fraction without a unit, a digit after the unit, a unit without a number, and a
  // status on either side of 0 to 100.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--modified-from", "2024-02-30"}, {"--created-to", "24-01-01"},
        {"--record", "c12"}, {"--record", "cc:1"}, {"--larger-than", "many"}, {"--min-status", "x"},
        {"--larger-than", "1.5"}, {"--smaller-than", "1KB2"}, {"--larger-than", "2T"}, {"--smaller-than", "k"},
        {"--min-status", "101"}, {"--min-status", "-1"}}) {
    std::vector<std::string> args = {"scan"};
    args.insert(args.end(), bad.begin(), bad.end());
    args.push_back(image);
    CliResult r = run_cli(args);
    EXPECT_EQ(r.ExitCode, 2) << bad[0] << " " << bad[1];
    // The message has to name the offending option, and standard output stays empty so that a
    // script reading it gets no partial list.
    EXPECT_NE(r.Err.find(bad[0]), std::string::npos) << r.Err;
    EXPECT_TRUE(r.Out.empty());
  }
}

}  // namespace
}  // namespace vestrel::test
