#pragma once
// The main window: a thin layer that renders what the core computes and forwards its handlers.
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <memory>

#include "app/app_state.h"
#include "app/window/qt_host.h"

namespace vestrel {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(std::vector<std::string> images, QWidget* parent = nullptr);
  AppState& state() { return *state_; }
  QTreeWidget* driveTree() { return drive_tree_; }

  void RefreshAdvRepeatButtonClick();
  void DriveHTMLTreeviewClick(QTreeWidgetItem* item);
  void AddImageClick();

 private:
  void render_drives();

  QPlainTextEdit* log_;
  QTreeWidget* drive_tree_;
  std::unique_ptr<QtHost> host_;
  std::unique_ptr<AppState> state_;
};

}  // namespace vestrel
