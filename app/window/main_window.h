#pragma once
// T_mainForm: the main window. It renders what the core computes and forwards every handler to it.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "engine/app_state.h"
#include "app/version_info.h"
#include "app/window/filter_dialog.h"
#include "app/window/header_label.h"
#include "app/window/link_label.h"
#include "app/window/nav_bar.h"
#include "app/window/preview_loader.h"
#include "app/window/preview_pane.h"
#include "app/window/qt_host.h"
#include "app/window/results_model.h"
#include "app/window/results_view.h"

namespace vestrel {

// Where Help leads: the help file beside the program or where the installation put it, else the help page.
QUrl help_target(const QString& program_folder);

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // Images become drives from C: on; the system's block devices follow when asked. A missing image or a
  // folder is left out and reported in the log and a message box once the window shows.
  explicit MainWindow(std::vector<std::string> images, bool list_system_devices = true, QWidget* parent = nullptr);
  ~MainWindow() override;

  AppState& state() { return *state_; }
  FilterDialog* filterForm() { return filter_form_; }
  bool adminMode() const { return !saved_caption_.isEmpty(); }

  // Handlers, named after their controls.
  void StartAdvToolButtonClick();
  void StopButtonClick();
  void UndeleteAdvToolButtonClick();
  void WipeAdvToolButtonClick();
  void FilterAdvToolButtonClick();
  void HelpAdvToolButtonClick();
  void UpdateAdvToolButtonClick();
  void SiteLabelClick();
  void Label3Click();
  void RefreshAdvRepeatButtonClick();
  void DriveHTMLTreeviewClick(QTreeWidgetItem* item);
  void MenuItem3Click();
  void MenuItem4Click();
  void MenuItem5Click();
  void AddImageClick();
  // Lists the images as drives after those already listed and ticks them (an image already listed is only ticked).
  void add_images(const QStringList& paths);
  void FolderHTMLTreeviewChange(QTreeWidgetItem* node);
  void FolderHTMLTreeViewEnter();
  void TypesTreeViewChange(QTreeWidgetItem* node);
  void TypesTreeViewEnter();
  void AdvNavBarLeftPanelActivate();
  void AdvListViewLeftClickCell(int row, int column, bool shift);
  void AdvListViewKeyDown(int key);
  void AdvListViewSelectItem();
  void AdvListViewExit();
  void AdvListViewColumnClick(int column);
  void SortByALComboBoxChange(int index);
  void SelectAll1Click();
  void UnselectAll1Click();
  void ReverseSelection1Click();
  void ReadMFTClick();
  void Read1stSectorClick();
  void HTMLabelStatusMouseDown(int x, int y);
  void SaveAdvDirectoryEditChange(const QString& text);
  void SaveAdvDirectoryBrowseClick();
  void KeepFolderHTMLCheckBoxClick();
  void DeepScanActionClick();
  void CarveActionClick();
  void OpenLabelClick();
  // Ctrl+A from any control of the window; true when the key was taken.
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

  void set_language(int base);
  // Writes the core's busy state into the controls (after each command and at each pump).
  void apply_controls();
  // The controls, both trees and the list as a finished scan left the core.
  void show_scan_results();

  // Controls, named as the window's design names them.
  QWidget* PanelTop;
  QPushButton* StartAdvToolButton;
  QCheckBox* DeepScanCheckBox;  // the deep scan beside Start Scan, one setting with DeepScanAction
  QCheckBox* CarveCheckBox;     // the search by content beside it, one setting with CarveAction
  QPushButton* UndeleteAdvToolButton;
  QPushButton* FilterAdvToolButton;
  QPushButton* UpdateAdvToolButton;
  QPushButton* HelpAdvToolButton;
  QLabel* SortByHTMLabel;
  QComboBox* SortByALComboBox;
  NavBar* AdvNavBarLeft;
  QWidget* AdvNavBarPanelFilesTree;
  QWidget* AdvNavBarPanelFilesExt;
  QWidget* AdvNavBarPanelDrives;
  QTreeWidget* FolderHTMLTreeView;
  QTreeWidget* TypesTreeView;
  QToolButton* AdvToolButton3;
  QLabel* DrivesSectionLabel;
  QTreeWidget* DriveHTMLTreeview;
  QToolButton* RefreshAdvRepeatButton;
  LinkLabel* SiteLabel;
  LinkLabel* Label3;
  QWidget* PanelCenterLang;
  HeaderLabel* HTMLabelLangs;
  std::vector<QToolButton*> LanguageButtons;  // in the order of the language table
  HeaderLabel* HTMLabelFiles;
  ResultsView* AdvListView;
  QWidget* SelectFolderPanel;
  QCheckBox* KeepFolderHTMLCheckBox;
  QLabel* UndelHTMLStaticText;
  QLineEdit* SaveAdvDirectoryEdit;
  QAction* SaveAdvDirectoryBrowse;
  LinkLabel* OpenLabel;
  HeaderLabel* HTMLabelStatus;
  QWidget* PanelBottom;
  QPlainTextEdit* AdvMemo;
  QSplitter* PreviewSplitter;  // between the list and the status/preview panes
  PreviewPane* PreviewPanel;
  QLabel* PreviewStatusHTMLabel;  // the preview pane's note line
  QWidget* MainStatusBar;
  std::array<QLabel*, 6> StatusPanels;
  QProgressBar* ProgressBar;
  QPushButton* StopButton;
  QMenu* AdvPopupMenu;
  QAction* UndeleteSelected1;
  QAction* N1;
  QAction* WipeSelected1;
  QAction* N2;
  QAction* SelectAll1;
  QAction* UnselectAll1;
  QAction* ReverseSelection1;
  QAction* AdminSeparator;
  QAction* ReadMFT;
  QMenu* DrivesAdvPopupMenu;
  QAction* MenuItem3;
  QAction* MenuItem4;
  QAction* MenuItem5;
  QAction* AddImage;
  QAction* AdminSeparator2;
  QAction* Read1stSector;
  QMenu* FileMenu;
  QAction* OpenImage;
  QAction* ScanAction;  // F5: Start Scan while nothing runs
  QAction* DeepScanAction;  // ticked: each scan also searches the free space
  QAction* CarveAction;     // ticked: each scan also searches the free space for files by their content
  QAction* StopAction;  // Esc: Stop while an action runs
  QAction* QuitAction;

  ResultsModel* model() { return model_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void build_top_panel();
  void build_nav_bar();
  void build_language_column();
  void build_right_side(QWidget* right);
  void build_status_bar();
  void build_menus();
  void build_file_menu();
  void FormCreate();
  void FormActivate();
  void FormResize();

  // Lists the drives again; a drive stays ticked when its source was ticked, and the drives of these images get ticked.
  void relist_drives(const std::vector<std::string>& tick_images);
  void render_drives();
  void render_drive_ticks();
  void render_folder_tree();
  void render_type_tree();
  void show_status_pane();
  void show_preview_pane();
  void show_preview_content(const PreviewContent& content);
  // Hands a target to the desktop; says so in a box when nothing could open it.
  void open_url(const QUrl& url);
  // Whether the target folder exists, after offering to create it; says why when not.
  bool target_folder_ready();
  // Widths that follow the current language's captions, and the window's minimum size from them.
  void fit_captions();
  void show_admin_mode();
  // The list's rows after the core rebuilt the visible-index list.
  void reload_list();
  QString header_files() const;
  QString header_status(bool preview_active) const;
  QString text(int n) const { return QString::fromStdString(state_->text(n)); }
  // Why a path named at start cannot be listed as a drive (missing, a folder, ...), as a text or the system's words.
  static constexpr int kNoProblem = -1;
  static constexpr int kSystemReason = -2;
  struct ImageProblem {
    int Text;        // an interface text, kNoProblem or kSystemReason
    QString System;  // the system's words for kSystemReason
  };
  static ImageProblem image_problem(const std::string& path);

  std::unique_ptr<QtHost> host_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<TVersionInfo> version_info_;
  std::unique_ptr<QObject> key_filter_;
  struct ToolbarButton {
    QWidget* Widget;
    int Narrow;  // the width its captions need
    int Wide;    // the width while the window has room
  };
  std::vector<ToolbarButton> toolbar_;  // from the toolbar's leading edge
  std::array<int, 6> status_widths_{};  // of the status bar's panels; panel 3 takes the rest
  ResultsModel* model_ = nullptr;
  FilterDialog* filter_form_ = nullptr;
  QString documents_;
  std::vector<std::pair<QString, ImageProblem>> refused_images_;  // images named at start that were not listed
  QString saved_caption_;  // the caption before the administrator mode; empty while it is off
  bool activated_ = false;
  bool preview_active_ = false;
  PreviewLoader* preview_loader_ = nullptr;
  BusyAction applied_running_ = BusyAction::None;
};

}  // namespace vestrel
