#pragma once
// What the benchmarks of the shown window share: waiting until the program
// is idle, and keys sent through the X server with a round trip to it (once
// the server answers, it has drawn every image the program sent before).

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWindow>

#include <cstdlib>
#include <vector>

#if QEL_HAVE_XCB && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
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
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    min_ = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, min_, quint8(count)), nullptr);
    if (!map) return false;
    perCode_ = map->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
    std::free(map);
    return true;
  }
  bool send(QWindow *window, Qt::Key key) {
    const xcb_keycode_t code = keycode(keysymOf(key));
    if (!connection_ || !code) return false;
    for (const quint8 type : {quint8(XCB_KEY_PRESS), quint8(XCB_KEY_RELEASE)}) {
      xcb_key_press_event_t event{};
      event.response_type = type;
      event.detail = code;
      event.time = XCB_CURRENT_TIME;
      event.root = root_;
      event.event = xcb_window_t(window->winId());
      event.child = XCB_NONE;
      event.same_screen = 1;
      xcb_send_event(connection_, 0, event.event,
                     type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                     reinterpret_cast<const char *>(&event));
    }
    xcb_flush(connection_);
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
  xcb_keycode_t keycode(xcb_keysym_t sym) const {
    for (size_t i = 0; sym && perCode_ && i < keysyms_.size(); i += perCode_)
      if (keysyms_[i] == sym) return xcb_keycode_t(min_ + i / perCode_);
    return 0;
  }
  xcb_connection_t *connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_keycode_t min_ = 0;
  size_t perCode_ = 0;
  std::vector<xcb_keysym_t> keysyms_;
#else
  bool open() { return false; }
  bool send(QWindow *, Qt::Key) { return false; }
  void roundTrip() {}
  bool on() const { return false; }
#endif
};
} // namespace qel::bench
