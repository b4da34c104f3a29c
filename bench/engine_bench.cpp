// The results engine on a synthetic store of 1,000,000 found files: appends, sorting, view rebuilds,
// rows, types.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/app_state.h"
#include "results/file_types.h"
#include "results/folder_tree.h"
#include "results/results_list.h"
#include "results/sorting.h"

namespace vestrel {
namespace {

constexpr int kRecords = 1000000;
constexpr int kFolders = 2000;


// Records as a scan of a large NTFS volume leaves them: mixed-case names with common extensions,
// a few thousand folders, sizes and dates spread out, a few records in error or wiped.
std::vector<FileInfo> synthetic_store() {
  static const char* const kExtensions[] = {".txt", ".JPG", ".doc", ".pdf", ".dat", ".mp3",
                                            ".zip", ".xls", ".html", ".log", ".cpp", ""};
  static const char* const kWords[] = {"report", "Photo", "invoice", "backup", "draft", "Scan",
                                       "notes", "budget", "IMG", "letter", "data", "archive"};
  std::mt19937 rng(9);
  std::vector<FileInfo> files;
  files.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    FileInfo r;
    r.FileSystem = "NTFS";
    r.DriveLetter = 'c';
    r.RecordNo = static_cast<int32_t>(rng() % 50000000);
    int32_t folder = 16 + static_cast<int32_t>(rng() % kFolders);
    r.ParentRecord = static_cast<uint32_t>(folder);
    r.Name = std::string(kWords[rng() % 12]) + " " + std::to_string(rng() % 100000) + kExtensions[rng() % 12];
    r.Path = "C:\\Users\\someone\\Documents\\folder " + std::to_string(folder) + "\\";
    r.Size = static_cast<int64_t>(rng() % 100000000);
    r.Status = rng() % 50 == 0 ? int8_t{kStatusError} : static_cast<int8_t>(rng() % 101);
    r.Created = 36000.0 + (rng() % 10000000) / 1000.0;
    r.Modified = r.Created + (rng() % 100000) / 1000.0;
    if (rng() % 100 == 0) r.Name.clear();
    files.push_back(std::move(r));
  }
  return files;
}

const std::vector<FileInfo>& store() {
  static const std::vector<FileInfo> files = synthetic_store();
  return files;
}

// One state for the view benchmarks, its store the synthetic one with types assigned, no filter.
AppState& loaded() {
  static QuietHost host;
  static AppState* state = [] {
    auto* st = new AppState(host);
    st->LanguageBase = kEnglishBase;
    st->Files = store();
    assign_types(*st);
    return st;
  }();
  state->Filter = {};
  return *state;
}

// A scan's appends, one record at a time, into an empty store.
void BM_AppendFile(benchmark::State& s) {
  for (auto _ : s) {
    std::vector<FileInfo> files;
    for (const FileInfo& r : store()) append_file(files, r);
    benchmark::DoNotOptimize(files.data());
    s.PauseTiming();
    files = {};
    s.ResumeTiming();
  }
  s.SetItemsProcessed(s.iterations() * kRecords);
}
BENCHMARK(BM_AppendFile)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SortStore(benchmark::State& s) {
  const int key = static_cast<int>(s.range(0));
  for (auto _ : s) {
    s.PauseTiming();
    std::vector<FileInfo> files = store();
    s.ResumeTiming();
    sort_store(files, key);
    benchmark::DoNotOptimize(files.data());
    s.PauseTiming();
    files = {};
    s.ResumeTiming();
  }
  static const char* const kKeys[] = {"none", "name", "path", "status", "size", "created", "modified"};
  s.SetLabel(kKeys[key]);
  s.SetItemsProcessed(s.iterations() * kRecords);
}
BENCHMARK(BM_SortStore)->DenseRange(kSortNone, kSortModified)->Unit(benchmark::kMillisecond)->Iterations(2);

// The view rebuild: the whole store, one folder, one type row, and the whole store through a name filter.
void BM_SetFolderFilter(benchmark::State& s) {
  AppState& st = loaded();
  const int mode = static_cast<int>(s.range(0));
  st.Filter = {};
  if (mode == 3) {
    st.Filter.NameOn = 1;
    st.Filter.NameText = "photo";
  }
  for (auto _ : s) {
    switch (mode) {
      case 0: set_folder_filter(st, 0, 0, 0); break;
      case 1: set_folder_filter(st, 16 + kFolders / 2, 'c', 0); break;
      case 2: set_folder_filter(st, 0, 0, type_of_name(st.Types, "x.jpg")); break;
      default: set_folder_filter(st, 0, 0, 0); break;
    }
    benchmark::DoNotOptimize(st.Visible.data());
  }
  static const char* const kModes[] = {"all", "one folder", "one type", "all, name filter"};
  s.SetLabel(kModes[mode]);
  s.counters["rows"] = static_cast<double>(st.Visible.size());
}
BENCHMARK(BM_SetFolderFilter)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// One row request of the results list, at rows spread over the whole view.
void BM_ListRow(benchmark::State& s) {
  AppState& st = loaded();
  set_folder_filter(st, 0, 0, 0);
  const int rows = static_cast<int>(st.Visible.size());
  int row = 0;
  for (auto _ : s) {
    benchmark::DoNotOptimize(list_row(st, row));
    row = (row + 7919) % rows;
  }
  s.SetItemsProcessed(s.iterations());
}
BENCHMARK(BM_ListRow);

void BM_AssignTypes(benchmark::State& s) {
  AppState& st = loaded();
  for (auto _ : s) {
    assign_types(st);
    benchmark::DoNotOptimize(st.Types.Rows.data());
  }
  s.SetItemsProcessed(s.iterations() * kRecords);
}
BENCHMARK(BM_AssignTypes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vestrel
