// The window over 1,000,000 found files on the offscreen platform: the list shown at the end of a scan,
// a header click sort, a filter change and a scroll to the end, each timed up to the list's paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "app/window/filter_dialog.h"
#include "app/window/main_window.h"
#include "app/window/results_model.h"
#include "app/window/results_view.h"
#include "bench/synthetic_store.h"
#include "engine/app_state.h"
#include "engine/busy_states.h"
#include "results/file_types.h"
#include "results/folder_tree.h"
#include "results/sorting.h"

namespace vestrel {
namespace {

void paint_list(MainWindow& w) { w.AdvListView->viewport()->repaint(); }

// The window's state as the readers leave it at the end of a scan: the store in scan order, the drive's
// folders in the folder tree, no view yet.
void load_scan(MainWindow& w) {
  AppState& st = w.state();
  st.Filter = {};
  st.Visible.clear();
  w.model()->reload();
  st.SortNames.drop();
  st.ScannedDrives = {bench::synthetic_drive()};
  st.Files = bench::scanned_store();
  st.SortSpare = {};  // a first sort in a new window allocates its spare store
  reset_folder_tree(st);
  DriveInfo& drive = st.ScannedDrives[0];
  TreeNode& node = add_drive_node(st, 0);
  sort_folders(drive.Folders, 0, static_cast<int>(drive.Folders.size()) - 1);
  build_folder_subtree(node, drive, static_cast<int32_t>(kRootFolderId), 0, static_cast<int32_t>(kRootFolderId));
}

// What runs between the last reader's return and the list on screen, as Start Scan runs it.
void end_scan(MainWindow& w) {
  AppState& st = w.state();
  enable_all(st);
  learn_name_ranks_aside(st.Files, st.SortNames);
  assign_types(st);
  finish_folder_tree(st);
  w.show_scan_results();
  paint_list(w);
}

MainWindow& window() {
  static MainWindow* w = [] {
    auto* mw = new MainWindow({}, false);
    mw->resize(1280, 900);
    mw->show();
    QApplication::processEvents();
    return mw;
  }();
  return *w;
}

// A window whose scan has ended, in scan order and without a filter.
MainWindow& scanned() {
  MainWindow& w = window();
  load_scan(w);
  end_scan(w);
  return w;
}

void BM_ScanEndToList(benchmark::State& s) {
  MainWindow& w = window();
  for (auto _ : s) {
    s.PauseTiming();
    load_scan(w);
    s.ResumeTiming();
    end_scan(w);
  }
  s.counters["rows"] = static_cast<double>(w.state().Visible.size());
}
BENCHMARK(BM_ScanEndToList)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first click on the Filename header after a scan: the names are compared as texts.
void BM_FirstHeaderSort(benchmark::State& s) {
  for (auto _ : s) {
    s.PauseTiming();
    MainWindow& w = scanned();
    s.ResumeTiming();
    w.AdvListViewColumnClick(0);
    paint_list(w);
  }
}
BENCHMARK(BM_FirstHeaderSort)->Unit(benchmark::kMillisecond)->Iterations(3);

// A later click on the Filename header, from the order a click on another header gave: the names' ranks
// learnt by the first one are compared.
void BM_HeaderSort(benchmark::State& s) {
  MainWindow& w = scanned();
  w.AdvListViewColumnClick(0);
  for (auto _ : s) {
    s.PauseTiming();
    w.AdvListViewColumnClick(3);
    paint_list(w);
    s.ResumeTiming();
    w.AdvListViewColumnClick(0);
    paint_list(w);
  }
}
BENCHMARK(BM_HeaderSort)->Unit(benchmark::kMillisecond)->Iterations(3);

// The filter dialog set to names containing "photo", from no filter.
void BM_FilterChange(benchmark::State& s) {
  MainWindow& w = scanned();
  FilterDialog* form = w.filterForm();
  for (auto _ : s) {
    s.PauseTiming();
    w.state().Filter = {};
    rebuild_view(w.state());
    w.model()->reload();
    s.ResumeTiming();
    QTimer::singleShot(0, form, [form] {
      form->NameHTMLCheckBox->setChecked(true);
      form->NameAdvEdit->setText(QStringLiteral("photo"));
      form->SetAdvToolButtonClick();
    });
    w.FilterAdvToolButtonClick();
    paint_list(w);
  }
  s.counters["rows"] = static_cast<double>(w.state().Visible.size());
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScrollToEnd(benchmark::State& s) {
  MainWindow& w = scanned();
  for (auto _ : s) {
    s.PauseTiming();
    w.AdvListView->scrollToTop();
    paint_list(w);
    s.ResumeTiming();
    w.AdvListView->scrollToBottom();
    paint_list(w);
  }
}
BENCHMARK(BM_ScrollToEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vestrel

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The window reads and writes its settings; keep them away from the user's.
  QStandardPaths::setTestModeEnabled(true);
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
