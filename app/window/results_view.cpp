#include "app/window/results_view.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace vestrel {

namespace {

// A cell keeps the reading order of its own text in a window laid out from the right: "C:\Photos\" and
// "_IMG.JPG" would otherwise show as "\C:\Photos" and "IMG.JPG_".
class OwnOrderDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& value, const QLocale& locale) const override {
    const QString text = QStyledItemDelegate::displayText(value, locale);
    const QChar mark = text.isRightToLeft() ? QChar(0x200F) : QChar(0x200E);  // RLM, LRM
    return mark + text + mark;
  }
};

}  // namespace

ResultsView::ResultsView(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new OwnOrderDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setContextMenuPolicy(Qt::CustomContextMenu);
  verticalHeader()->hide();
  // Fixed row heights keep a list of a million rows as cheap as a list of ten.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

int ResultsView::selectedRow() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void ResultsView::spreadNameColumns(int name_width, int path_width) {
  name_width_ = name_width;
  path_width_ = path_width;
  spread();
}

void ResultsView::spread() {
  if (!model() || model()->columnCount() < 2 || name_width_ <= 0) return;
  int others = 0;
  for (int c = 2; c < model()->columnCount(); ++c) others += columnWidth(c);
  const int room = viewport()->width() - others;
  const int name = std::max(name_width_, room * name_width_ / (name_width_ + path_width_));
  setColumnWidth(0, name);
  setColumnWidth(1, std::max(path_width_, room - name));
}

void ResultsView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  spread();
}

QString ResultsView::cutTextAt(const QPoint& at) const {
  const QModelIndex index = indexAt(at);
  if (!index.isValid()) return {};
  // What the cell needs with its tick box and margins, against what it has.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const int need = itemDelegateForIndex(index)->sizeHint(option, index).width();
  return need > visualRect(index).width() ? index.data(Qt::DisplayRole).toString() : QString();
}

bool ResultsView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QString text = cutTextAt(help->pos());
  if (text.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
  return true;
}

void ResultsView::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex at = indexAt(event->position().toPoint());
  if (at.isValid()) emit leftClickCell(at.row(), at.column(), event->modifiers().testFlag(Qt::ShiftModifier));
}

void ResultsView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    emit keyDown(32);
    return;
  }
  QTableView::keyPressEvent(event);
  emit keyDown(event->key());
}

void ResultsView::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  // A context menu borrows the focus only for a moment; the list keeps its selection for it.
  if (event->reason() != Qt::PopupFocusReason) emit exited();
}

}  // namespace vestrel
