/*
 * Lays the card titles out as one column of rows of equal height, found by arithmetic on the row
 * number, so a model change only schedules a layout that drops the cached row height and resets
 * the scroll bars. The vertical scroll bar counts rows, not pixels: its value is the top row, and
 * visualRect, indexAt, setSelection and paintEvent all place a row at y = (row − top) × rowHeight.
 * While wrapping is on, each override hands the call to QListView unchanged. Apart from layout, it
 * tracks an edit that a click started and that waits for the double-click time, so keys and double
 * clicks can drop it.
 */
#include "app/titlelistview.h"

#include <QAbstractItemDelegate>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace qel {

namespace {
// Rounds towards minus infinity: points above the list lie on rows before the first shown.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
} // namespace

TitleListView::TitleListView(QWidget *parent) : QListView(parent) {
  setUniformItemSizes(true);
  setVerticalScrollMode(ScrollPerItem);
}

// Rows under the root, or 0 without a model, so callers never need to check for one.
int TitleListView::rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }

// A cached height wins; otherwise the delegate's size hint for row 0 plus the spacing above and
// below is used, e.g. hint 18 and spacing 1 give 20. With no rows or a zero result nothing is
// cached and the font height, at least 1, is returned, so a division by the height never divides
// by zero.
int TitleListView::rowHeight() const {
  if (rowHeight_ > 0) return rowHeight_;
  int height = 0;
  if (rows() > 0) {
    const QModelIndex first = model()->index(0, 0, rootIndex());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    if (QAbstractItemDelegate *delegate = itemDelegateForIndex(first)) height = delegate->sizeHint(option, first).height();
    height += 2 * spacing();
    if (height > 0) rowHeight_ = height;  // kept until the font, style, delegate or list changes
  }
  return height > 0 ? height : std::max(1, fontMetrics().height());
}

// The scroll bar's value is a row number because updateGeometries sets its range in rows.
int TitleListView::topRow() const { return verticalScrollBar()->value(); }

// Whole rows only: a 95-pixel viewport with 20-pixel rows shows 4. It is never 0, so page moves
// and the scroll range always advance.
int TitleListView::rowsShown() const { return std::max(1, viewport()->height() / rowHeight()); }

QRect TitleListView::visualRect(const QModelIndex &index) const {
  if (!own()) return QListView::visualRect(index);
  // An index of another model or parent, or past the last row, has no rectangle; rows above the
  // top get a negative y, e.g. row 3 with top 5 and height 20 lies at y −40.
  if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() || index.row() >= rows())
    return {};
  const int h = rowHeight();
  return QRect(0, (index.row() - topRow()) * h, viewport()->width(), h);
}

QModelIndex TitleListView::indexAt(const QPoint &point) const {
  if (!own()) return QListView::indexAt(point);
  // Points to the left, to the right or above the viewport hit nothing. Otherwise y picks the row,
  // e.g. top 100, y 45 and height 20 give row 102; a point below the last row gives an invalid
  // index.
  if (point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width()) return {};
  const int row = topRow() + point.y() / rowHeight();
  if (row >= rows()) return {};
  return model()->index(row, 0, rootIndex());
}

void TitleListView::scrollTo(const QModelIndex &index, ScrollHint hint) {
  if (!own()) {
    QListView::scrollTo(index, hint);
    return;
  }
  if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()) return;
  // The list may have changed since the scroll bar was last set.
  updateGeometries();
  const int row = index.row(), shown = rowsShown(), top = topRow();
  int newTop = top;
  switch (hint) {
  case EnsureVisible:
    // EnsureVisible scrolls only when the row lies outside the shown rows: row 30 with top 10 and
    // 15 rows shown makes top 16, so row 30 becomes the last whole row.
    if (row < top)
      newTop = row;
    else if (row >= top + shown)
      newTop = row - shown + 1;
    break;
  case PositionAtTop: newTop = row; break;
  case PositionAtBottom: newTop = row - shown + 1; break;
  case PositionAtCenter: newTop = row - shown / 2; break;
  }
  // The other hints can ask for a top below 0 or past the end; the scroll bar clamps it to its
  // range of 0 to rows − shown.
  verticalScrollBar()->setValue(newTop);
}

void TitleListView::doItemsLayout() {
  if (!own()) {
    QListView::doItemsLayout();
    return;
  }
  // Clearing the cache makes the next rowHeight measure the first row as the list now stands.
  rowHeight_ = -1;
  // Only the scroll bars and the repaint: no row is measured or placed.
  QAbstractItemView::doItemsLayout();
}

QModelIndex TitleListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  if (!own()) return QListView::moveCursor(cursorAction, modifiers);
  const int n = rows();
  if (n == 0) return {};
  const QModelIndex current = currentIndex();
  // Without a valid current title under the root, any move lands on the first row.
  if (!current.isValid() || current.parent() != rootIndex()) return model()->index(0, 0, rootIndex());
  int row = current.row();
  switch (cursorAction) {
  case MoveUp:
  case MovePrevious: --row; break;
  case MoveDown:
  case MoveNext: ++row; break;
  case MoveHome: row = 0; break;
  case MoveEnd: row = n - 1; break;
  case MovePageUp: row -= rowsShown(); break;
  case MovePageDown: row += rowsShown(); break;
  // A single column has no neighbour to either side, so left and right keep the current title.
  case MoveLeft:
  case MoveRight: return current;
  }
  // The clamp keeps steps and page moves inside the list: PageDown from row 95 of 100 with 10 rows
  // shown lands on 99.
  return model()->index(std::clamp(row, 0, n - 1), 0, rootIndex());
}

int TitleListView::horizontalOffset() const { return own() ? 0 : QListView::horizontalOffset(); }

// Pixels scrolled, derived from the top row; nothing is ever scrolled sideways here, as the
// horizontal range is kept at 0.
int TitleListView::verticalOffset() const { return own() ? topRow() * rowHeight() : QListView::verticalOffset(); }

bool TitleListView::isIndexHidden(const QModelIndex &index) const {
  return own() ? false : QListView::isIndexHidden(index);
}

void TitleListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) {
  if (!own()) {
    QListView::setSelection(rect, command);
    return;
  }
  if (!selectionModel()) return;
  const QRect r = rect.normalized();
  const int h = rowHeight(), n = rows();
  // floorDiv lets a rubber band that reaches above the viewport take rows before the top: y −1 at
  // height 20 gives −1, not 0. first and last are then clamped to the list, and an empty selection
  // is still passed on, so a Clear flag still clears.
  const int first = std::max(0, topRow() + floorDiv(r.top(), h));
  const int last = std::min(n - 1, topRow() + floorDiv(r.bottom(), h));
  QItemSelection selection;
  if (first <= last && r.right() >= 0 && r.left() < viewport()->width())
    selection.select(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex()));
  selectionModel()->select(selection, command);
}

QRegion TitleListView::visualRegionForSelection(const QItemSelection &selection) const {
  if (!own()) return QListView::visualRegionForSelection(selection);
  // Only ranges under the root count, clipped to the rows from top to top + rowsShown, which
  // includes the partly shown row below the whole ones.
  const int h = rowHeight(), top = topRow(), bottom = top + rowsShown();
  QRegion region;
  for (const QItemSelectionRange &range : selection) {
    if (range.parent() != rootIndex()) continue;
    const int from = std::max(range.top(), top), to = std::min(range.bottom(), bottom);
    // Each range becomes one full-width band: rows 8 to 12 with top 10 and height 20 give y 0 and
    // height 60, for rows 10 to 12.
    if (from <= to) region += QRect(0, (from - top) * h, viewport()->width(), (to - from + 1) * h);
  }
  return region;
}

void TitleListView::updateGeometries() {
  if (!own()) {
    QListView::updateGeometries();
    return;
  }
  const int shown = rowsShown();
  // One row per step, the shown rows per page, and a maximum of rows − shown so the last row can
  // sit at the bottom: 100 rows with 10 shown give 0 to 90.
  verticalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setPageStep(shown);
  verticalScrollBar()->setRange(0, std::max(0, rows() - shown));
  // Rows always span the viewport's width, so there is nothing to scroll sideways.
  horizontalScrollBar()->setRange(0, 0);
  QAbstractItemView::updateGeometries();
}

void TitleListView::paintEvent(QPaintEvent *event) {
  if (!own()) {
    QListView::paintEvent(event);
    return;
  }
  const int n = rows();
  if (n == 0) return;
  QPainter painter(viewport());
  QStyleOptionViewItem base;
  initViewItemOption(&base);
  const bool enabled = isEnabled();
  // The focus frame is drawn only while the view or its viewport has focus and a current title
  // exists.
  const bool focus = (hasFocus() || viewport()->hasFocus()) && currentIndex().isValid();
  const QPalette::ColorGroup group = !enabled ? QPalette::Disabled : isActiveWindow() ? QPalette::Active : QPalette::Inactive;
  base.palette.setCurrentColorGroup(group);
  const QModelIndex current = currentIndex();
  // The row under the mouse is found here because every row's state is built in this loop rather
  // than by QListView.
  const QModelIndex hover =
      viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
  const QItemSelectionModel *selection = selectionModel();
  const int h = rowHeight(), top = topRow();
  const QRect area = event->rect();
  // Only rows crossing the damaged rectangle are painted: with top 200, height 20 and an update of
  // y 40 to 79, rows 202 and 203.
  const int first = std::max(top, top + area.top() / h);
  const int last = std::min(n - 1, top + area.bottom() / h);
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
    QStyleOptionViewItem option = base;
    option.rect = QRect(0, (row - top) * h, viewport()->width(), h);
    option.index = index;
    // States copied from the base option are cleared so that each row sets only its own.
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (selection && selection->isSelected(index)) option.state |= QStyle::State_Selected;
    // In a disabled view the Disabled group already set on the base applies to every row; a single
    // row's flags matter only while the view is enabled.
    if (enabled) {
      if (index.flags() & Qt::ItemIsEnabled) {
        option.state |= QStyle::State_Enabled;
      } else {
        option.state &= ~QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(QPalette::Disabled);
      }
    }
    if (focus && index == current) option.state |= QStyle::State_HasFocus;
    if (index == hover) option.state |= QStyle::State_MouseOver;
    // Alternation counts from the first row of the list, not the first shown, so the colours stay
    // with their rows while scrolling.
    if (alternatingRowColors() && row % 2) option.features |= QStyleOptionViewItem::Alternate;
    else option.features &= ~QStyleOptionViewItem::Alternate;
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

void TitleListView::resizeEvent(QResizeEvent *event) {
  // Skips the list view's own resize handling; the row layout needs nothing beyond the new
  // viewport height that rowsShown reads.
  if (own())
    QAbstractItemView::resizeEvent(event);
  else
    QListView::resizeEvent(event);
}

void TitleListView::scrollContentsBy(int dx, int dy) {
  if (!own()) {
    QListView::scrollContentsBy(dx, dy);
    return;
  }
  // The scroll bar counts rows; open editors move with the rows.
  viewport()->scroll(0, dy * rowHeight());
}

QSize TitleListView::viewportSizeHint() const {
  return own() ? QAbstractItemView::viewportSizeHint() : QListView::viewportSizeHint();
}

void TitleListView::rowsInserted(const QModelIndex &parent, int start, int end) {
  if (!own()) {
    QListView::rowsInserted(parent, start, end);
    return;
  }
  // Insertions only schedule a layout; doItemsLayout then drops the cached height and resets the
  // scroll range without measuring rows.
  QAbstractItemView::rowsInserted(parent, start, end);
  scheduleDelayedItemsLayout();
}

void TitleListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) {
  if (!own()) {
    QListView::rowsAboutToBeRemoved(parent, start, end);
    return;
  }
  QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
  // Removals are handled as insertions are: only a layout is scheduled.
  scheduleDelayedItemsLayout();
}

void TitleListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
  if (own())
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
  else
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void TitleListView::changeEvent(QEvent *event) {
  // A new font or style can change a row's height, so the cache is dropped before the list view
  // reacts.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) rowHeight_ = -1;
  QListView::changeEvent(event);
}

bool TitleListView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
  const bool taken = QListView::edit(index, trigger, event);
  // Taken without an editor open: the edit waits for the double-click time.
  // Any other call is either that wait ending or something that ends it.
  editPending_ = trigger == SelectedClicked && taken && state() != EditingState;
  return taken;
}

void TitleListView::cancelPendingEdit() {
  // Nothing to drop when no edit waits or an editor is already open.
  if (!editPending_ || state() == EditingState) return;
  editPending_ = false;
  // A change of the current title ends a waiting edit; as the list never
  // edits on such a change, nothing opens in its place.
  QListView::edit(currentIndex(), CurrentChanged, nullptr);
}

void TitleListView::keyPressEvent(QKeyEvent *event) {
  // The wait is ended first, so no delayed editor opens to take this key or the ones after it.
  cancelPendingEdit();
  QListView::keyPressEvent(event);
}

void TitleListView::mouseDoubleClickEvent(QMouseEvent *event) {
  // Editing on a double click stops the edit a click has started waiting for.
  const QModelIndex index = indexAt(event->position().toPoint());
  // The qualified call skips this class's edit, so editPending_ stays as it is; the base handler
  // then passes the double click on.
  if (index.isValid()) QListView::edit(index, DoubleClicked, event);
  QListView::mouseDoubleClickEvent(event);
}

} // namespace qel
