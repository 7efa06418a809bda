#pragma once
// A second X client beside the program, standing in for the user's eyes and
// hands: it finds the program's window by the program's process id, hears
// every drawing into that window as the X server does it, reads the window's
// pixels and sends it keys. What it reports is what the X server shows, not
// what the program says it has done.
//
// Drawing is heard through the server's DAMAGE extension: for every drawing
// request into the window the server sends a notice. The few requests of
// that extension are written here on top of libxcb's request interface, so
// nothing beyond libxcb is needed.
//
// One thread at a time reads the events (next() or wait()); other requests
// may come from any thread, as libxcb allows.

#if QEL_HAVE_XCB
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qel::bench {

using Moment = std::chrono::steady_clock::time_point;

inline double MillisecondsBetween(Moment from, Moment to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The keyboard map of a connection: the key code that types a key symbol.
class XKeyMap {
public:
  bool load(xcb_connection_t *c) {
    const xcb_setup_t *setup = xcb_get_setup(c);
    min_ = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, min_, uint8_t(count)), nullptr);
    if (!map) return false;
    perCode_ = map->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    syms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
    std::free(map);
    return true;
  }
  xcb_keycode_t code(xcb_keysym_t sym) const {
    for (size_t i = 0; sym && perCode_ && i < syms_.size(); i += perCode_)
      if (syms_[i] == sym) return xcb_keycode_t(min_ + i / perCode_);
    return 0;
  }

private:
  xcb_keycode_t min_ = 0;
  size_t perCode_ = 0;
  std::vector<xcb_keysym_t> syms_;
};

// A key pressed and released in `window`, as a keyboard sends them (with the
// modifier `state`, e.g. XCB_MOD_MASK_CONTROL), flushed to the server.
inline void SendKey(xcb_connection_t *c, xcb_window_t root, xcb_window_t window, xcb_keycode_t code,
                    uint16_t state = 0) {
  for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.detail = code;
    event.time = XCB_CURRENT_TIME;
    event.root = root;
    event.event = window;
    event.child = XCB_NONE;
    event.state = state;
    event.same_screen = 1;
    xcb_send_event(c, 0, window, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                   reinterpret_cast<const char *>(&event));
  }
  xcb_flush(c);
}

// A window's pixels, 0xRRGGBB each, row after row.
struct XPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

class XWatch {
public:
  struct Event {
    enum Kind { Created, Mapped, Drawn, Marked, Other } kind = Other;
    xcb_window_t window = 0;  // the top-level window made or mapped, the window drawn into
    Moment at;                // when this client received it
  };

  XWatch() = default;
  XWatch(const XWatch &) = delete;
  XWatch &operator=(const XWatch &) = delete;
  ~XWatch() {
    if (c_) xcb_disconnect(c_);
  }

  // Connects to the display of $DISPLAY; from then on every top-level window
  // made and mapped is heard. False without a display or without DAMAGE.
  bool open() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return false;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c_, damageExtension());
    if (!damage || !damage->present) return false;
    damageEvent_ = damage->first_event;
    // The server takes the client's version before any other request of the extension.
    struct {
      uint8_t major, minor;
      uint16_t length;
      uint32_t wantMajor, wantMinor;
    } version{0, 0, 0, 1, 1};
    std::free(xcb_wait_for_reply(c_, request(kQueryVersion, &version, sizeof version, false), nullptr));
    if (!keys_.load(c_)) return false;
    pidAtom_ = atom("_NET_WM_PID");
    protocolsAtom_ = atom("WM_PROTOCOLS");
    deleteAtom_ = atom("WM_DELETE_WINDOW");
    // A window of this client's own, for the markers (property changes on it).
    own_ = xcb_generate_id(c_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, own_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(c_);
    return !xcb_connection_has_error(c_);
  }
  bool on() const { return c_ && damageEvent_; }

  // Every drawing into `window` from now on is heard (one Drawn event for
  // each rectangle drawn).
  void hearDrawing(xcb_window_t window) {
    struct {
      uint8_t major, minor;
      uint16_t length;
      uint32_t damage, drawable;
      uint8_t level, pad1;
      uint16_t pad2;
    } create{0, 0, 0, xcb_generate_id(c_), window, kEveryRectangle, 0, 0};
    request(kCreate, &create, sizeof create, true);
    xcb_flush(c_);
  }

  // The next event, waiting for it until `deadline`; false when none came by
  // then (at once when the deadline has passed and none is waiting).
  bool next(Event &e, Moment deadline) {
    for (;;) {
      if (xcb_generic_event_t *raw = xcb_poll_for_event(c_)) {
        e = translate(raw);
        std::free(raw);
        return true;
      }
      if (xcb_connection_has_error(c_)) return false;
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
      poll(&fd, 1, int((left.count() + 999) / 1000));
    }
  }

  // The next event, waiting as long as it takes (false when the connection
  // broke). A marker (mark()) wakes it from another thread.
  bool wait(Event &e) {
    xcb_generic_event_t *raw = xcb_wait_for_event(c_);
    if (!raw) return false;
    e = translate(raw);
    std::free(raw);
    return true;
  }

  // Sends a marker round the server: once next() gives it back (Marked),
  // every event the server sent before has been given.
  void mark() {
    const uint8_t one = 1;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, own_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1, &one);
    xcb_flush(c_);
  }

  // Gives `window` the keyboard focus, as a window manager gives it to a
  // window it has just mapped.
  void focus(xcb_window_t window) {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(c_);
  }

  // The process that says it owns `window` (0 when it does not say).
  pid_t pidOf(xcb_window_t window) {
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
      pid = pid_t(*static_cast<const uint32_t *>(xcb_get_property_value(reply)));
    std::free(reply);
    return pid;
  }

  // Whether `window` stands for another (a dialog's WM_TRANSIENT_FOR).
  bool transient(xcb_window_t window) {
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool is = reply && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    return is;
  }

  // The window's pixels now; false when they cannot be read (gone, not
  // mapped, not a true-colour window).
  bool pixels(xcb_window_t window, XPicture &out) {
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    if (!g) return false;
    const int w = g->width, h = g->height;
    std::free(g);
    xcb_get_image_reply_t *img = xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(w), uint16_t(h), ~0u), nullptr);
    if (!img) return false;
    const bool ok = img->depth >= 24 && xcb_get_image_data_length(img) >= w * h * 4;
    if (ok) {
      out.width = w;
      out.height = h;
      out.pixels.resize(size_t(w) * size_t(h));
      const uint32_t *data = reinterpret_cast<const uint32_t *>(xcb_get_image_data(img));
      for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = data[i] & 0xffffffu;
    }
    std::free(img);
    return ok;
  }

  // A key typed into `window` (a key symbol: 'a' to 'z', 0xff09 Tab, 0xff0d
  // Return, ...); false when the keyboard has no key for it.
  bool key(xcb_window_t window, xcb_keysym_t sym, uint16_t state = 0) {
    const xcb_keycode_t code = keys_.code(sym);
    if (!code) return false;
    SendKey(c_, root_, window, code, state);
    return true;
  }

  // Asks `window` to close, as the close button of its frame does.
  void close(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocolsAtom_;
    event.data.data32[0] = deleteAtom_;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(c_);
  }

private:
  // The DAMAGE extension's requests and its one event.
  enum : uint8_t { kQueryVersion = 0, kCreate = 1 };
  static constexpr uint8_t kEveryRectangle = 0;  // a notice for each rectangle drawn
  static xcb_extension_t *damageExtension() {
    static xcb_extension_t extension = {"DAMAGE", 0};
    return &extension;
  }
  // Sends one request of the extension (libxcb fills in the opcodes and the length).
  unsigned request(uint8_t opcode, void *body, size_t size, bool isVoid) {
    iovec parts[4];
    parts[2].iov_base = body;
    parts[2].iov_len = size;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = (-size) & 3;
    xcb_protocol_request_t req{2, damageExtension(), opcode, uint8_t(isVoid)};
    return xcb_send_request(c_, 0, parts + 2, &req);
  }

  xcb_atom_t atom(const char *name) {
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
  }

  Event translate(const xcb_generic_event_t *raw) const {
    Event e;
    e.at = std::chrono::steady_clock::now();
    const uint8_t type = raw->response_type & 0x7f;
    if (type == damageEvent_) {
      // type, level, sequence, then the drawable drawn into.
      uint32_t drawable;
      std::memcpy(&drawable, reinterpret_cast<const char *>(raw) + 4, 4);
      e.kind = Event::Drawn;
      e.window = drawable;
    } else if (type == XCB_CREATE_NOTIFY) {
      e.kind = Event::Created;
      e.window = reinterpret_cast<const xcb_create_notify_event_t *>(raw)->window;
    } else if (type == XCB_MAP_NOTIFY) {
      e.kind = Event::Mapped;
      e.window = reinterpret_cast<const xcb_map_notify_event_t *>(raw)->window;
    } else if (type == XCB_PROPERTY_NOTIFY && reinterpret_cast<const xcb_property_notify_event_t *>(raw)->window == own_) {
      e.kind = Event::Marked;
    }
    return e;
  }

  xcb_connection_t *c_ = nullptr;
  xcb_window_t root_ = 0, own_ = 0;
  uint8_t damageEvent_ = 0;
  xcb_atom_t pidAtom_ = 0, protocolsAtom_ = 0, deleteAtom_ = 0;
  XKeyMap keys_;
};

} // namespace qel::bench
#endif
