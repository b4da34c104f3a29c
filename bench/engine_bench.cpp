// The results engine on a synthetic store of 1,000,000 found files: appends, sorting, view rebuilds,
// rows, types.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/synthetic_store.h"
#include "engine/app_state.h"
#include "results/file_types.h"
#include "results/folder_tree.h"
#include "results/results_list.h"
#include "results/sorting.h"

namespace vestrel {
namespace {

using bench::kFirstFolder;
using bench::kFolders;
using bench::kRecords;

const std::vector<FileInfo>& store() { return bench::synthetic_store(); }

// One state for the view benchmarks, its store the synthetic one with types assigned, no filter.
AppState& loaded() {
  static QuietHost host;
  static AppState* state = [] {
    auto* st = new AppState(host);
    st->LanguageBase = kEnglishBase;
    st->Files = bench::scanned_store();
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
    std::vector<FileInfo> files = bench::scanned_store();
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
      case 1: set_folder_filter(st, kFirstFolder + kFolders / 2, 'c', 0); break;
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
