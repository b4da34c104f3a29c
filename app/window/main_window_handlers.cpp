// The main window's handlers: each forwards to the core and shows what it computed.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMouseEvent>

#include "actions/preview.h"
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
  std::vector<int> path;
  for (; item && item->parent(); item = item->parent()) path.insert(path.begin(), item->parent()->indexOfChild(item));
  return path;
}

void add_nodes(QTreeWidgetItem* parent, const TreeNode& node, QIcon (*picture)(int)) {
  for (const TreeNode& child : node.Children) {
    auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(child.Text)});
    item->setIcon(0, picture(child.Picture));
    add_nodes(item, child, picture);
    item->setExpanded(child.Expanded);
  }
}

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
  apply_controls();
  render_folder_tree();
  render_type_tree();
  reload_list();
}

void MainWindow::StopButtonClick() { request_stop(*state_); }

void MainWindow::UndeleteAdvToolButtonClick() {
  start_undelete(*state_);
  if (state_->Controls.Running != BusyAction::None) return;
  apply_controls();
  model_->repaint();
}

void MainWindow::WipeAdvToolButtonClick() {
  start_wipe(*state_);
  if (state_->Controls.Running != BusyAction::None) return;
  apply_controls();
  render_type_tree();
  reload_list();
}

// --- Toolbar, links ---

void MainWindow::FilterAdvToolButtonClick() {
  if (filter_form_->exec() != QDialog::Accepted) return;
  StatusPanels[1]->setText(filter_form_->status_text());
  reload_list();
}

void MainWindow::HelpAdvToolButtonClick() { QDesktopServices::openUrl(help_target(QCoreApplication::applicationDirPath())); }
void MainWindow::UpdateAdvToolButtonClick() { QDesktopServices::openUrl(QUrl(QString::fromUtf8(kDownloadUrl))); }
void MainWindow::SiteLabelClick() { QDesktopServices::openUrl(QUrl(QString::fromUtf8(kSiteUrl))); }
void MainWindow::Label3Click() { QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(kSupportMail))); }
void MainWindow::OpenLabelClick() { QDesktopServices::openUrl(QUrl::fromLocalFile(SaveAdvDirectoryEdit->text())); }

// --- Drives ---

void MainWindow::RefreshAdvRepeatButtonClick() {
  draw_drives(*state_);
  render_drives();
}

void MainWindow::DriveHTMLTreeviewClick(QTreeWidgetItem* item) {
  if (!item || !item->parent()) return;
  drive_tree_click(*state_, item->parent()->indexOfChild(item) + 1);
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
  const QString file = QFileDialog::getOpenFileName(this, AddImage->text());
  if (file.isEmpty()) return;
  state_->ImagePaths.push_back(file.toStdString());
  RefreshAdvRepeatButtonClick();
}

void MainWindow::render_drives() {
  render_tree(DriveHTMLTreeview, state_->DriveTree, folder_picture);
  QTreeWidgetItem* root = DriveHTMLTreeview->topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i)
    root->child(i)->setToolTip(0, QString::fromStdString(state_->Drives[static_cast<size_t>(i)].Hint));
  DriveHTMLTreeview->expandAll();
  render_drive_ticks();
  DrivesSectionLabel->setText(QString::fromStdString(drives_section_caption(*state_)));
}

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
  if (FolderHTMLTreeView->currentItem()) FolderHTMLTreeviewChange(FolderHTMLTreeView->currentItem());
}

void MainWindow::TypesTreeViewChange(QTreeWidgetItem* node) {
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
  if (row < 0 || row >= static_cast<int>(state_->Visible.size())) return;
  show_preview_pane();
}

void MainWindow::AdvListViewExit() {
  show_status_pane();
  PreviewStatusHTMLabel->clear();
  AdvListView->clearSelection();
}

void MainWindow::AdvListViewColumnClick(int column) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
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
  PreviewStatusHTMLabel->hide();
}

void MainWindow::show_preview_pane() {
  preview_active_ = true;
  HTMLabelStatus->setFragment(header_status(true));
  AdvMemo->hide();
  const int record = state_->Visible[static_cast<size_t>(AdvListView->selectedRow())];
  const std::string html = check_preview(*state_, state_->Files[static_cast<size_t>(record)]);
  PreviewStatusHTMLabel->setText(QString::fromStdString(html));
  PreviewStatusHTMLabel->setVisible(!html.empty());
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
  if (!folder.isEmpty()) SaveAdvDirectoryEdit->setText(QDir::toNativeSeparators(folder));
}

void MainWindow::KeepFolderHTMLCheckBoxClick() {
  state_->KeepFolders = KeepFolderHTMLCheckBox->isChecked();
  reg_write_integer(kKeepFoldersValue, state_->KeepFolders ? 1 : 0);
}

// --- Administrator mode ---

bool MainWindow::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (key != Qt::Key_A || !modifiers.testFlag(Qt::ControlModifier)) return false;
  const bool on = saved_caption_.isEmpty();
  if (on) {
    saved_caption_ = windowTitle();
    setWindowTitle(saved_caption_ + text(kTextAdminMode));
  } else {
    setWindowTitle(saved_caption_);
    saved_caption_.clear();
  }
  for (QAction* a : {AdminSeparator, ReadMFT, AdminSeparator2, Read1stSector, WipeSelected1, N2}) a->setVisible(on);
  state_->AdminMode = on;
  return true;
}

void MainWindow::ReadMFTClick() { dump_mft(*state_); }
void MainWindow::Read1stSectorClick() { dump_first_sector(*state_); }

}  // namespace vestrel
