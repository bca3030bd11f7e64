/*
 * Gives the arithmetic for fitting the main dialog on a short screen. WindowRoom gives the height
 * the inside may take, and ListHeightForRows gives the list's floor. ResizeListInPlace then
 * applies the difference, moving the controls below the list and the parent along with it.
 */
#include "main_dialog/screen_fit.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
#include <QWidget>
#include <algorithm>

namespace ui {

int WindowRoom(const QRect& geometry, const QRect& available) {
  // A free area shorter than the screen means the screen already reserves its panel, so only the
  // title bar is subtracted. For example, a 1080 screen with 1040 free gives 1000; with all 1080
  // free it gives 1080-40-48 = 992.
  const bool panelTold = available.height() < geometry.height();
  return available.height() - kTitleBarRoom - (panelTold ? 0 : kPanelRoom);
}

int ListHeightForRows(const QAbstractItemView& list, int rows) {
  int height = 2 * list.frameWidth();
  int row = list.sizeHintForRow(0);
  // A table's rows are measured by its default section size rather than the first row's hint; the
  // header counts only when it is visible.
  if (const auto* table = qobject_cast<const QTableView*>(&list)) {
    if (table->horizontalHeader()->isVisible()) height += table->horizontalHeader()->sizeHint().height();
    row = table->verticalHeader()->defaultSectionSize();
  }
  // Qt's sizeHintForRow gives -1 without a model; the max of 1 keeps each row at least one pixel.
  return height + rows * std::max(row, 1);
}

void ResizeListInPlace(QWidget& parent, QWidget& list, int change) {
  if (change == 0) return;
  const int listBottom = list.geometry().bottom();
  for (QWidget* control : parent.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Only direct children whose top lies below the list's bottom move; controls beside the list
    // stay put.
    if (control != &list && control->geometry().top() > listBottom) control->move(control->pos() + QPoint(0, change));
  }
  list.resize(list.width(), list.height() + change);
  // A parent of fixed height would ignore resize, so its fixed height is changed instead.
  if (parent.minimumHeight() == parent.maximumHeight()) {
    parent.setFixedHeight(parent.minimumHeight() + change);
  } else {
    parent.resize(parent.width(), parent.height() + change);
  }
}

}  // namespace ui
