#pragma once
// What the benchmarks of the shown window share: waiting until the program
// is idle, and keys sent through the X server with a round trip to it (once
// the server answers, it has drawn every image the program sent before).

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWindow>

#if QEL_HAVE_XCB && QT_CONFIG(xcb)
#include "bench/xwatch.h"
#include <QtGui/qguiapplication_platform.h>
#define QEL_BENCH_X11 1
#endif

namespace qel::bench {

// Until nothing is left to do: posted events, the repaint and its flush.
inline void idle() {
  QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
  while (d->processEvents(QEventLoop::AllEvents)) {
  }
}

// Keys sent through the X server to the window (press and release, as a
// keyboard sends them), and a round trip to the server: once it answers, the
// server has drawn every image the program sent before.
class XServer {
public:
#if QEL_BENCH_X11
  bool open() {
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    connection_ = x11 ? x11->connection() : nullptr;
    if (!connection_) return false;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    return keys_.load(connection_);
  }
  bool send(QWindow *window, Qt::Key key) {
    const xcb_keycode_t code = keys_.code(keysymOf(key));
    if (!connection_ || !code) return false;
    SendKey(connection_, root_, xcb_window_t(window->winId()), code);
    return true;
  }
  void roundTrip() {
    if (connection_) std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  bool on() const { return connection_ != nullptr; }

private:
  static xcb_keysym_t keysymOf(Qt::Key key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return xcb_keysym_t('a' + (key - Qt::Key_A));
    switch (key) {
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_Return: return 0xff0d;
    default: return 0;
    }
  }
  xcb_connection_t *connection_ = nullptr;
  xcb_window_t root_ = 0;
  XKeyMap keys_;
#else
  bool open() { return false; }
  bool send(QWindow *, Qt::Key) { return false; }
  void roundTrip() {}
  bool on() const { return false; }
#endif
};
} // namespace qel::bench
