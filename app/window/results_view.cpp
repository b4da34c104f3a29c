#include "app/window/results_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vestrel {

ResultsView::ResultsView(QWidget* parent) : QTableView(parent) {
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
