// The main window's handlers: each forwards to the core and shows what it computed.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "engine/commands.h"
#include "app/window/main_window.h"
#include "app/window/links.h"
#include "app/window/pictures.h"
#include "app/window/settings.h"
#include "results/results_list.h"
#include "results/sorting.h"

namespace vestrel {

namespace {

// Child positions from the tree's root item down to item (empty for the root itself).
std::vector<int> node_path(QTreeWidgetItem* item) {
  // Walks up from the item and puts each child position in front, so the path reads from the root
  // down: the third child of the root's first child gives {0, 2}. A null item gives an empty path
  // too, the same as the root.
  std::vector<int> path;
  for (; item && item->parent(); item = item->parent()) path.insert(path.begin(), item->parent()->indexOfChild(item));
  return path;
}

// Recursive copy of the core's tree into the widget. Each item is created with its parent and so
// already belongs to the tree when setExpanded runs, which Qt requires. The parent owns the item.
void add_nodes(QTreeWidgetItem* parent, const TreeNode& node, QIcon (*picture)(int)) {
  for (const TreeNode& child : node.Children) {
    auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(child.Text)});
    item->setIcon(0, picture(child.Picture));
    add_nodes(item, child, picture);
    item->setExpanded(child.Expanded);
  }
}

// Rebuilds a tree from nothing. clear() deletes the old items, so pointers to them are dead
// afterwards. Signals stay blocked meanwhile, so no handler sees a half-filled tree, and callers
// must refresh whatever depends on the current node themselves. One top-level item results, which
// the drive code fetches as topLevelItem(0).
void render_tree(QTreeWidget* tree, const TreeNode& root, QIcon (*picture)(int)) {
  const QSignalBlocker quiet(tree);
  tree->clear();
  auto* top = new QTreeWidgetItem(tree, {QString::fromStdString(root.Text)});
  top->setIcon(0, picture(root.Picture));
  add_nodes(top, root, picture);
  top->setExpanded(root.Expanded);
}

}  // namespace

// --- Scan, undelete, wipe ---

void MainWindow::StartAdvToolButtonClick() {
  start_scan(*state_);
  if (state_->Controls.Running != BusyAction::None) return;  // a stop request from inside a running scan
  show_scan_results();
}

void MainWindow::show_scan_results() {
  apply_controls();
  render_folder_tree();
  render_type_tree();
  // The trees were filled with their signals blocked, so the list needs its own reload.
  reload_list();
}

void MainWindow::StopButtonClick() { request_stop(*state_); }

void MainWindow::UndeleteAdvToolButtonClick() {
  // The folder check applies only when this click begins a run and at least one file is ticked. A
  // click during a run passes straight to the core, and with nothing ticked nobody is asked to
  // create a folder.
  const bool starting = state_->Controls.Running == BusyAction::None && !ticked_records(state_->Files).empty();
  if (starting && !target_folder_ready()) return;
  start_undelete(*state_);
  // Still busy means this call came in while another action was running; the call that started
  // that action refreshes the window when it ends.
  if (state_->Controls.Running != BusyAction::None) return;
  apply_controls();
  model_->repaint();
}

void MainWindow::WipeAdvToolButtonClick() {
  start_wipe(*state_);
  if (state_->Controls.Running != BusyAction::None) return;
  apply_controls();
  // The folder tree is left alone here, so its items and current node survive the wipe.
  render_type_tree();
  reload_list();
}

// --- Toolbar, links ---

void MainWindow::FilterAdvToolButtonClick() {
  if (filter_form_->exec() != QDialog::Accepted) return;
  StatusPanels[1]->setText(filter_form_->status_text());
  reload_list();
}

void MainWindow::HelpAdvToolButtonClick() { open_url(help_target(QCoreApplication::applicationDirPath())); }
void MainWindow::UpdateAdvToolButtonClick() { open_url(QUrl(QString::fromUtf8(kDownloadUrl))); }
void MainWindow::SiteLabelClick() { open_url(QUrl(QString::fromUtf8(kSiteUrl))); }
void MainWindow::Label3Click() { open_url(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(kSupportMail))); }
void MainWindow::OpenLabelClick() { open_url(QUrl::fromLocalFile(SaveAdvDirectoryEdit->text())); }

void MainWindow::open_url(const QUrl& url) {
  if (QDesktopServices::openUrl(url)) return;
  const QString what = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
  // The mailto test comes first; then a local file gives "program" and other addresses give "web
  // browser".
  const QString kind = url.scheme() == QStringLiteral("mailto") ? QStringLiteral("mail program")
                       : url.isLocalFile()                      ? QStringLiteral("program")
                                                                : QStringLiteral("web browser");
  // %1 occurs twice and both places get the same words. The two-argument arg() fills the markers
  // in one pass, so a percent sequence inside the address or path is not taken for a marker.
  out_text(*host_, QStringLiteral(" No %1 could open %2. Install or set a default %1, or open it by hand.").arg(kind, what).toStdString(),
           MessageKind::Error, true);
}

// --- Drives ---

void MainWindow::RefreshAdvRepeatButtonClick() { relist_drives({}); }

void MainWindow::relist_drives(const std::vector<std::string>& tick_images) {
  // Has to be read before draw_drives() fills the list.
  const bool first = state_->Drives.empty();
  // Ticks are remembered by source, as copies, because a drive's position can differ after the new
  // listing.
  std::vector<VolumeSource> ticked;
  for (const DriveInfo& d : state_->Drives)
    if (d.Selected) ticked.push_back(d.Source);
  draw_drives(*state_);
  // The first listing keeps its own default tick unless images are to be ticked.
  if (!first || !tick_images.empty()) {
    for (size_t i = 0; i < state_->Drives.size(); ++i) {
      const VolumeSource& s = state_->Drives[i].Source;
      // A named image matches by path alone, so each drive listed from it gets ticked. A
      // remembered tick must also match offset and length: if only one of two volumes in the same
      // image was ticked, only that one is ticked again.
      const bool want = std::find(tick_images.begin(), tick_images.end(), s.Path) != tick_images.end() ||
                        std::any_of(ticked.begin(), ticked.end(), [&s](const VolumeSource& t) {
                          return t.Path == s.Path && t.Offset == s.Offset && t.Length == s.Length;
                        });
      // drive_tree_click() flips a tick, so it is called only where the present state differs from
      // the wanted one. It counts drives from one: index 2 is passed as 3.
      if ((state_->Drives[i].Selected != 0) != want) drive_tree_click(*state_, static_cast<int>(i) + 1);
    }
  }
  render_drives();
}

void MainWindow::DriveHTMLTreeviewClick(QTreeWidgetItem* item) {
  // The root item has no parent and stands for no drive.
  if (!item || !item->parent()) return;
  drive_tree_click(*state_, item->parent()->indexOfChild(item) + 1);
  // Only the ticks are written again. A full render_drives() would delete the item that was just
  // clicked.
  render_drive_ticks();
}

void MainWindow::MenuItem3Click() {
  select_all_drives(*state_);
  render_drive_ticks();
}

void MainWindow::MenuItem4Click() {
  unselect_all_drives(*state_);
  render_drive_ticks();
}

void MainWindow::MenuItem5Click() {
  reverse_drive_selection(*state_);
  render_drive_ticks();
}

void MainWindow::AddImageClick() {
  const QString file = QFileDialog::getOpenFileName(
      this, OpenImage->text(), QString(),
      QStringLiteral("Disk images (*.img *.dd *.raw *.bin *.iso *.001 *.E01 *.Ex01 *.vhd *.vhdx *.vmdk *.qcow2 *.qcow);;All files (*)"));
  if (!file.isEmpty()) add_images({file});
}

// Paths are compared in absolute form, but the spelling already in ImagePaths is what goes on to
// relist_drives(), which compares strings exactly. If "disk.img" is listed and its absolute path
// comes in, "disk.img" is ticked and no second entry appears.
void MainWindow::add_images(const QStringList& paths) {
  std::vector<std::string> images;
  for (const QString& path : paths) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    auto listed = std::find_if(state_->ImagePaths.begin(), state_->ImagePaths.end(), [&absolute](const std::string& p) {
      return QFileInfo(QString::fromStdString(p)).absoluteFilePath() == absolute;
    });
    // insert() at the end returns the new element, so listed is valid on both ways to the next
    // line. The string is copied there, since a later insert may move the elements.
    if (listed == state_->ImagePaths.end()) listed = state_->ImagePaths.insert(listed, absolute.toStdString());
    images.push_back(*listed);
  }
  relist_drives(images);
}

void MainWindow::render_drives() {
  render_tree(DriveHTMLTreeview, state_->DriveTree, folder_picture);
  QTreeWidgetItem* root = DriveHTMLTreeview->topLevelItem(0);
  // Child i takes its hint from Drives[i], so DriveTree's children and Drives must have the same
  // order and length.
  for (int i = 0; i < root->childCount(); ++i)
    root->child(i)->setToolTip(0, QString::fromStdString(state_->Drives[static_cast<size_t>(i)].Hint));
  DriveHTMLTreeview->expandAll();
  // render_tree() sets only text and icon; the check boxes appear when the ticks are written.
  render_drive_ticks();
  DrivesSectionLabel->setText(QString::fromStdString(drives_section_caption(*state_)));
}

// Needs the tree filled by render_drives() first, as it uses the root item. State 1 shows as
// ticked and other values as unticked.
void MainWindow::render_drive_ticks() {
  QTreeWidgetItem* root = DriveHTMLTreeview->topLevelItem(0);
  const auto& nodes = state_->DriveTree.Children;
  for (int i = 0; i < root->childCount() && i < static_cast<int>(nodes.size()); ++i)
    root->child(i)->setCheckState(0, nodes[static_cast<size_t>(i)].State == 1 ? Qt::Checked : Qt::Unchecked);
}

// --- Folder and type trees ---

void MainWindow::render_folder_tree() { render_tree(FolderHTMLTreeView, state_->FolderTree, folder_picture); }
void MainWindow::render_type_tree() { render_tree(TypesTreeView, state_->TypeTree, type_picture); }

void MainWindow::FolderHTMLTreeviewChange(QTreeWidgetItem* node) {
  if (!node) return;
  folder_tree_change(*state_, node_path(node));
  reload_list();
}

void MainWindow::FolderHTMLTreeViewEnter() {
  // Applies the current node again, since entering the tree without choosing another node brings
  // no change of node.
  if (FolderHTMLTreeView->currentItem()) FolderHTMLTreeviewChange(FolderHTMLTreeView->currentItem());
}

void MainWindow::TypesTreeViewChange(QTreeWidgetItem* node) {
  // No null check is needed: without a current node the path is empty, which selects the same as
  // the root.
  type_tree_change(*state_, node_path(node));
  reload_list();
}

void MainWindow::TypesTreeViewEnter() { TypesTreeViewChange(TypesTreeView->currentItem()); }

void MainWindow::AdvNavBarLeftPanelActivate() {
  set_folder_filter(*state_, 0, 0, 0);
  reload_list();
  if (FolderHTMLTreeView->topLevelItemCount() > 0) FolderHTMLTreeView->setCurrentItem(FolderHTMLTreeView->topLevelItem(0));
}

// --- Results list ---

void MainWindow::reload_list() { model_->reload(); }

void MainWindow::AdvListViewLeftClickCell(int row, int column, bool shift) {
  list_left_click_cell(*state_, row, column, shift);
  model_->repaint();
}

void MainWindow::AdvListViewKeyDown(int key) {
  list_key_down(*state_, key, AdvListView->selectedRow());
  model_->repaint();
}

void MainWindow::AdvListViewSelectItem() {
  const int row = AdvListView->selectedRow();
  // show_preview_pane() uses the selected row as an index without checking it, so rows outside
  // Visible stop here.
  if (row < 0 || row >= static_cast<int>(state_->Visible.size())) return;
  show_preview_pane();
}

void MainWindow::AdvListViewExit() {
  show_status_pane();
  // Cancelled before the pane is cleared, so that a load still under way does not fill it again.
  preview_loader_->cancel();
  PreviewPanel->clear();
  AdvListView->clearSelection();
}

void MainWindow::AdvListViewColumnClick(int column) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Sort choices are numbered like the combo box's entries, one above the columns: column 0 is
  // choice 1. The choice is stored only when sort_view() reports success.
  if (sort_view(*state_, column + 1)) {
    state_->Controls.SortChoice = column + 1;
    apply_controls();
  }
  reload_list();
  QApplication::restoreOverrideCursor();
}

void MainWindow::SortByALComboBoxChange(int index) {
  state_->Controls.SortChoice = index;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (sort_view(*state_, index)) reload_list();
  QApplication::restoreOverrideCursor();
}

void MainWindow::SelectAll1Click() {
  select_all_files(*state_);
  model_->repaint();
}

void MainWindow::UnselectAll1Click() {
  unselect_all_files(*state_);
  model_->repaint();
}

void MainWindow::ReverseSelection1Click() {
  reverse_selection(*state_);
  model_->repaint();
}

// --- Preview pane ---

void MainWindow::HTMLabelStatusMouseDown(int x, int) {
  // Measures from the leading edge in right-to-left layouts as well: with a width of 300, a click
  // at 290 becomes 9 and falls in the status part, the first 80 pixels.
  if (layoutDirection() == Qt::RightToLeft) x = HTMLabelStatus->width() - 1 - x;
  if (x < 80) {
    show_status_pane();
    return;
  }
  if (AdvListView->selectedRow() < 0) {
    out_text(*host_, state_->text(kTextNoFilesToPreview), MessageKind::Information, true);
    return;
  }
  show_preview_pane();
}

void MainWindow::show_status_pane() {
  preview_active_ = false;
  HTMLabelStatus->setFragment(header_status(false));
  AdvMemo->show();
  // Lines added while the log was hidden did not scroll it.
  AdvMemo->verticalScrollBar()->setValue(AdvMemo->verticalScrollBar()->maximum());
  PreviewPanel->hide();
}

void MainWindow::show_preview_pane() {
  preview_active_ = true;
  HTMLabelStatus->setFragment(header_status(true));
  AdvMemo->hide();
  PreviewPanel->show();
  // The pane stays blank until the worker delivers; the record is copied before it starts.
  PreviewPanel->clear();
  // Two steps lead from row to record: if row 3 holds 17 in Visible, the record is Files[17]. A
  // row must be selected by now. DriveIndex counts in ScannedDrives, not in Drives, which a
  // refresh lists anew; at() throws when it is out of range.
  const FileInfo& record = state_->Files[static_cast<size_t>(state_->Visible[static_cast<size_t>(AdvListView->selectedRow())])];
  preview_loader_->start(state_->ScannedDrives.at(static_cast<size_t>(record.DriveIndex)), record, state_->OpenDevice,
                         state_->LanguageBase);
}

void MainWindow::show_preview_content(const PreviewContent& content) {
  PreviewPanel->show_content(content, text(kTextPreviewPixels));
}

// --- Target folder and settings ---

void MainWindow::SaveAdvDirectoryEditChange(const QString& text) {
  state_->TargetFolder = text.toStdString();
  // Choosing the Documents folder again removes the stored path, so the default comes back.
  if (text != documents_)
    reg_write_string(kPathValue, text);
  else
    reg_delete_value(kPathValue);
}

void MainWindow::SaveAdvDirectoryBrowseClick() {
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"), SaveAdvDirectoryEdit->text());
  // Cancelling the dialog gives an empty string and keeps the present folder.
  if (!folder.isEmpty()) SaveAdvDirectoryEdit->setText(QDir::toNativeSeparators(folder));
}

bool MainWindow::target_folder_ready() {
  const QString folder = SaveAdvDirectoryEdit->text();
  const QFileInfo info(folder);
  QString problem;
  // Tested first, because an empty path is neither a folder nor an existing file and would
  // otherwise reach the offer to create it.
  if (folder.isEmpty()) {
    problem = QStringLiteral(" No target folder is chosen. Choose one with the folder button beside the path.");
  } else if (info.isDir()) {
    return true;
  } else if (info.exists()) {
    problem = QStringLiteral(" The target folder %1 is a file. Choose a folder.").arg(folder);
  } else if (!host_->ask_yes_no(QStringLiteral("The target folder %1 does not exist. Create it?").arg(folder).toStdString())) {
    // The user declined, so no error message follows.
    return false;
  } else if (QDir().mkpath(folder)) {
    // mkpath() has also created any missing parent folders.
    out_text(*host_, QStringLiteral(" Created the target folder %1").arg(folder).toStdString());
    return true;
  } else {
    problem = QStringLiteral(" The target folder %1 cannot be created. Choose another folder.").arg(folder);
  }
  out_text(*host_, problem.toStdString(), MessageKind::Error, true);
  return false;
}

void MainWindow::DeepScanActionClick() {
  state_->DeepScan = DeepScanAction->isChecked();
  // The menu action holds the setting and the check box follows. Setting a box to the state it
  // already has emits no toggled signal, so the two cannot keep triggering each other.
  DeepScanCheckBox->setChecked(state_->DeepScan);
  reg_write_integer(kDeepScanValue, state_->DeepScan ? 1 : 0);
}

void MainWindow::CarveActionClick() {
  state_->Carve = CarveAction->isChecked();
  CarveCheckBox->setChecked(state_->Carve);
  reg_write_integer(kCarveValue, state_->Carve ? 1 : 0);
}

void MainWindow::KeepFolderHTMLCheckBoxClick() {
  state_->KeepFolders = KeepFolderHTMLCheckBox->isChecked();
  reg_write_integer(kKeepFoldersValue, state_->KeepFolders ? 1 : 0);
}

// --- Administrator mode ---

bool MainWindow::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // Only Ctrl is tested, so Ctrl+Shift+A counts too. False leaves the key to the control that has
  // the focus.
  if (key != Qt::Key_A || !modifiers.testFlag(Qt::ControlModifier)) return false;
  const bool on = saved_caption_.isEmpty();
  if (on) {
    // Saved before the title changes. The saved caption doubles as the mode's flag, so clearing it
    // below is what switches the mode off.
    saved_caption_ = windowTitle();
    setWindowTitle(saved_caption_ + text(kTextAdminMode));
  } else {
    setWindowTitle(saved_caption_);
    saved_caption_.clear();
  }
  for (QAction* a : {AdminSeparator, ReadMFT, AdminSeparator2, Read1stSector, WipeSelected1, N2}) a->setVisible(on);
  state_->AdminMode = on;
  // Called last, when the caption, the menu entries and the core's flag all hold the new mode.
  show_admin_mode();
  return true;
}

void MainWindow::ReadMFTClick() { dump_mft(*state_); }
void MainWindow::Read1stSectorClick() { dump_first_sector(*state_); }

}  // namespace vestrel
