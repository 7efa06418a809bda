#include "app/dialogfit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace qel {

namespace {

QMargins FrameOf(const QWidget *w) {
  if (!w || !w->isVisible()) return {};
  const QRect inner = w->geometry();
  const QRect outer = w->frameGeometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// The frame the window system will put around `dialog`: the one it had
// before, else its parent window's or the active window's; a title bar and
// thin edges as the style draws them when no window has been framed yet.
QMargins ExpectedFrame(const QWidget *dialog) {
  const QWidget *parent = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
  for (const QWidget *w : {dialog, parent, static_cast<const QWidget *>(QApplication::activeWindow())}) {
    const QMargins frame = FrameOf(w);
    if (!frame.isNull()) return frame;
  }
  const QStyle *style = dialog->style();
  const int edge = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, dialog);
  return {edge, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog) + edge, edge, edge};
}

// The room inside `frame` on the free area `free`.
QSize RoomIn(const QRect &free, const QMargins &frame) { return free.size().shrunkBy(frame); }

} // namespace

QSize ScreenRoomFor(const QWidget &dialog) {
  if (!dialog.screen()) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  return RoomIn(dialog.screen()->availableGeometry(), ExpectedFrame(&dialog));
}

namespace {

class DialogFit : public QObject {
public:
  explicit DialogFit(QObject *owner) : QObject(owner) { qApp->installEventFilter(this); }

  // Before the dialog's own showEvent, which places it by the size it has.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Show || event->spontaneous()) return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (dialog && dialog->isWindow() && dialog->screen()) Fit(*dialog);
    return false;
  }

private:
  static void Fit(QDialog &dialog) {
    const QRect free = dialog.screen()->availableGeometry();
    const QMargins frame = ExpectedFrame(&dialog);
    // Cut to the room there is, never below what its layout needs.
    const QSize minimum = dialog.minimumSizeHint().expandedTo(dialog.minimumSize());
    const QSize size = dialog.size().boundedTo(RoomIn(free, frame)).expandedTo(minimum.boundedTo(dialog.size()));
    const QSize outer = size.grownBy(frame);
    // Qt places a dialog by its frame's top only: one that fills the screen
    // would lose its bottom edge. Such a dialog is placed here, over its
    // parent, whole on the free area.
    if (size == dialog.size() && outer.width() + frame.right() < free.width() &&
        outer.height() + frame.bottom() < free.height())
      return;
    const QWidget *parent = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    QRect r(QPoint(), outer);
    r.moveCenter(parent && parent->isVisible() ? parent->frameGeometry().center() : free.center());
    r.moveLeft(std::clamp(r.left(), free.left(), std::max(free.left(), free.right() - r.width() + 1)));
    r.moveTop(std::clamp(r.top(), free.top(), std::max(free.top(), free.bottom() - r.height() + 1)));
    dialog.setGeometry(r.marginsRemoved(frame));
  }
};

} // namespace

void FitDialogsToScreen(QObject *owner) { new DialogFit(owner); }

} // namespace qel
