#include "app/window/main_window.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace vestrel {

MainWindow::MainWindow(std::vector<std::string> images, QWidget* parent) : QMainWindow(parent) {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* refresh = new QPushButton(central);
  drive_tree_ = new QTreeWidget(central);
  drive_tree_->setHeaderHidden(true);
  drive_tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  log_ = new QPlainTextEdit(central);
  log_->setReadOnly(true);
  layout->addWidget(refresh);
  layout->addWidget(drive_tree_, 3);
  layout->addWidget(log_, 1);
  setCentralWidget(central);
  resize(929, 570);

  host_ = std::make_unique<QtHost>(this, log_);
  state_ = std::make_unique<AppState>(*host_);
  state_->LanguageBase = kEnglishBase;
  state_->ImagePaths = std::move(images);
  setWindowTitle(QString::fromStdString("Vestrel" + state_->text(5)));
  refresh->setText(QString::fromStdString(state_->text(11)));
  refresh->setToolTip(QString::fromStdString(state_->text(11)));

  connect(refresh, &QPushButton::clicked, this, &MainWindow::RefreshAdvRepeatButtonClick);
  connect(drive_tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { DriveHTMLTreeviewClick(item); });
  connect(drive_tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(QString::fromStdString(state_->text(78)), [this] { select_all_drives(*state_); render_drives(); });
    menu.addAction(QString::fromStdString(state_->text(79)), [this] { unselect_all_drives(*state_); render_drives(); });
    menu.addAction(QString::fromStdString(state_->text(80)), [this] { reverse_drive_selection(*state_); render_drives(); });
    menu.addSeparator();
    menu.addAction(tr("Add image…"), [this] { AddImageClick(); });
    menu.exec(drive_tree_->viewport()->mapToGlobal(at));
  });
  RefreshAdvRepeatButtonClick();
}

void MainWindow::RefreshAdvRepeatButtonClick() {
  draw_drives(*state_);
  render_drives();
}

void MainWindow::DriveHTMLTreeviewClick(QTreeWidgetItem* item) {
  if (!item || !item->parent()) return;
  drive_tree_click(*state_, item->parent()->indexOfChild(item) + 1);
  render_drives();
}

void MainWindow::AddImageClick() {
  QString file = QFileDialog::getOpenFileName(this, tr("Add image"));
  if (file.isEmpty()) return;
  state_->ImagePaths.push_back(file.toStdString());
  RefreshAdvRepeatButtonClick();
}

void MainWindow::render_drives() {
  drive_tree_->clear();
  const TreeNode& root = state_->DriveTree;
  auto* top = new QTreeWidgetItem(drive_tree_, {QString::fromStdString(root.Text)});
  for (const TreeNode& node : root.Children) {
    auto* item = new QTreeWidgetItem(top, {QString::fromStdString(node.Text)});
    item->setCheckState(0, node.State == 1 ? Qt::Checked : Qt::Unchecked);
    item->setToolTip(0, QString::fromStdString(state_->Drives[static_cast<size_t>(node.Ref)].Hint));
  }
  drive_tree_->expandAll();
}

}  // namespace vestrel
