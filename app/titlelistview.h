#pragma once
// The list of card titles: one column of rows of one height, laid out by
// arithmetic. A list view lays out and measures every row when its model
// changes, which at a million titles takes longer than a frame on every
// filter keystroke; here a model change costs nothing beyond the rows shown.
// With "List columns" (wrapping) the titles are laid out by the list view
// itself, as before.

#include <QListView>

namespace qel {

class TitleListView : public QListView {
  Q_OBJECT
public:
  explicit TitleListView(QWidget *parent = nullptr);

  QRect visualRect(const QModelIndex &index) const override;
  void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint &point) const override;
  void doItemsLayout() override;

  // A key pressed while a click on the selected title waits for the
  // double-click time ends that wait: no title editor opens afterwards to
  // take the keys that follow. The list's keys end it here; the window calls
  // this for the keys it takes before the list sees them.
  void cancelPendingEdit();

protected:
  bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex &index) const override;
  void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection &selection) const override;
  void updateGeometries() override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  QSize viewportSizeHint() const override;
  void rowsInserted(const QModelIndex &parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
  void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                   const QList<int> &roles = QList<int>()) override;
  void changeEvent(QEvent *event) override;
  // A double click renames through the Rename box: the in-place edit its
  // first click asked for is dropped before the box opens.
  void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
  // Whether the rows are laid out here (one column) rather than by the list view.
  bool own() const { return !isWrapping(); }
  int rows() const;
  int rowHeight() const;
  // The first row shown and how many rows fit whole (at least one).
  int topRow() const;
  int rowsShown() const;

  mutable int rowHeight_ = -1;  // measured on the first row; -1: to be measured
  bool editPending_ = false;     // a click on the selected title waits for the double-click time
};

} // namespace qel
