/*
 * Saves and restores the main window's layout, two options and the printer's page setup in the
 * settings store through TRegistry2000, and fits a stored window rectangle onto the screens.
 * Saving and loading use the same value names, and the same kMargins table, so each side finds
 * what the other wrote. Each of the three keys is opened, used and closed before the next is
 * opened, because every key is named from the root. Loading sets only what it finds, so anything
 * missing keeps the record's defaults or the printer's current state. PlaceOnScreens is separate:
 * pure geometry with no access to the store.
 */
#include "settings/windowstate.h"

#include "settings/options.h"
#include "settings/printerstate.h"
#include "settings/registry2000.h"

#include <QRegion>

#include <algorithm>

namespace qel {

namespace {

// Both keys sit under the program key: StartUp holds the window and list pane geometry, Printer
// holds the page orientation and margins.
const QString kStartUp = kProgramKey + QStringLiteral("\\StartUp");
const QString kPrinter = kProgramKey + QStringLiteral("\\Printer");

struct MarginName {
  TMarginSide side;
  const char *name;
};
// Save and load both walk this table, so every side is written and read under the same value name
// and in the same order.
const MarginName kMargins[] = {
    {msLeft, "MarginLeft"}, {msRight, "MarginRight"}, {msTop, "MarginTop"}, {msBottom, "MarginBottom"}};

// Sets `out` only when the value exists and can be read as T. Otherwise `out` is left as it was,
// which is absent for a freshly built record. bool goes through ReadBoolIfExists and every other T
// through ReadIntegerIfExists.
template <class T> void readOptional(const TRegistry2000 &reg, const char *name, std::optional<T> &out) {
  T value{};
  bool found = false;
  if constexpr (std::is_same_v<T, bool>)
    found = reg.ReadBoolIfExists(QString::fromLatin1(name), value);
  else
    found = reg.ReadIntegerIfExists(QString::fromLatin1(name), value);
  if (found) out = value;
}

} // namespace

void SaveWindowStateRecord(const TWindowStateRecord &r, const TPrinterPageState &printer) {
  TRegistry2000 reg;
  // Saving passes true here and loading passes false, where a missing key just skips that group's
  // reads.
  reg.OpenKeyTolerant(kStartUp, true);
  reg.WriteInteger(QStringLiteral("WindowState"), r.WindowState);
  // Position and size are written only for a normal window. Saving while maximized or minimized
  // leaves the earlier normal geometry in the store untouched.
  if (r.WindowState == TWindowStateRecord::wsNormal) {
    if (r.Left) reg.WriteInteger(QStringLiteral("Left"), *r.Left);
    if (r.Top) reg.WriteInteger(QStringLiteral("Top"), *r.Top);
    if (r.Width) reg.WriteInteger(QStringLiteral("Width"), *r.Width);
    if (r.Height) reg.WriteInteger(QStringLiteral("Height"), *r.Height);
  }
  if (r.ListWidth) reg.WriteInteger(QStringLiteral("ListWidth"), *r.ListWidth);
  if (r.ListHeight) reg.WriteInteger(QStringLiteral("ListHeight"), *r.ListHeight);
  reg.CloseKey();

  // The previous key must be closed first because kOptionsKey is a path from the root, not from
  // StartUp.
  reg.OpenKeyTolerant(kOptionsKey, true);
  if (r.WordWrap) reg.WriteBool(QStringLiteral("WordWrap"), *r.WordWrap);
  if (r.LockCards) reg.WriteBool(QStringLiteral("Lock cards"), *r.LockCards);
  reg.CloseKey();

  reg.OpenKeyTolerant(kPrinter, true);
  reg.WriteBool(QStringLiteral("PageOrientation_Portrait"), printer.Portrait);
  // One float per side, in millimetres, in kMargins order.
  for (const MarginName &m : kMargins) reg.WriteFloat(QString::fromLatin1(m.name), printer.MarginMm(m.side));
  reg.CloseKey();
}

TWindowStateRecord LoadWindowStateRecord(TPrinterPageState &printer) {
  TWindowStateRecord r;
  TRegistry2000 reg;
  // When StartUp is missing the record keeps WindowState wsNormal and every optional stays empty.
  if (reg.OpenKeyTolerant(kStartUp, false)) {
    readOptional(reg, "Left", r.Left);
    readOptional(reg, "Top", r.Top);
    readOptional(reg, "Width", r.Width);
    readOptional(reg, "Height", r.Height);
    // Read straight into the int, so a missing value keeps wsNormal. The number is not checked
    // against the enum here.
    reg.ReadIntegerIfExists(QStringLiteral("WindowState"), r.WindowState);
    readOptional(reg, "ListWidth", r.ListWidth);
    readOptional(reg, "ListHeight", r.ListHeight);
  }
  reg.CloseKey();  // the next keys are named from the root
  if (reg.OpenKeyTolerant(kOptionsKey, false)) {
    readOptional(reg, "WordWrap", r.WordWrap);
    readOptional(reg, "Lock cards", r.LockCards);
  }
  reg.CloseKey();
  // Printer values go straight into the caller's object, so any value that is not found keeps the
  // printer's current setting.
  if (reg.OpenKeyTolerant(kPrinter, false)) {
    reg.ReadBoolIfExists(QStringLiteral("PageOrientation_Portrait"), printer.Portrait);
    for (const MarginName &m : kMargins) {
      double mm;
      // SetMarginMm is called only for a margin that was actually read.
      if (reg.ReadFloatIfExists(QString::fromLatin1(m.name), mm)) printer.SetMarginMm(m.side, mm);
    }
  }
  reg.CloseKey();
  return r;
}

// Returns false both when the Options key is missing and when the value is missing, since `value`
// starts false and is only overwritten by a successful read.
bool ReadOptionBool(const QString &name) {
  TRegistry2000 reg;
  bool value = false;
  if (reg.OpenKeyTolerant(kOptionsKey, false)) reg.ReadBoolIfExists(name, value);
  return value;
}

} // namespace qel

namespace qel {

QRect PlaceOnScreens(const QRect &stored, const QList<QRect> &available, const QSize &minimum, const QMargins &frame) {
  QRect r = stored;
  // The size grows to the minimum before any placement. For example, a stored 100x80 with a
  // minimum of 300x200 becomes 300x200 at the same top-left corner.
  r.setWidth(std::max(r.width(), minimum.width()));
  r.setHeight(std::max(r.height(), minimum.height()));
  // With no screen areas known, only the minimum size is applied.
  if (available.isEmpty()) return r;

  // Where it is, it stays when it lies whole on the free area, frame and all
  // (across two screens too).
  QRect outer = r.marginsAdded(frame);
  // The screens are joined into one region, so a window that straddles two adjacent screens counts
  // as lying whole on the free area. For example, with screens at x 0..1919 and 1920..3839, a
  // window spanning x 1800..2100 stays where it is.
  QRegion free;
  for (const QRect &a : available) free += a;
  if (free.intersected(outer) == QRegion(outer)) return r;

  // Otherwise onto the screen it overlaps most (the first when none),
  // shrunk to that screen where it must be, and moved no further than needed.
  int best = 0;
  // Starting at -1 lets the first screen win even when every overlap is 0. The strict comparison
  // keeps the earliest screen on ties.
  qint64 bestArea = -1;
  for (int i = 0; i < available.size(); ++i) {
    const QRect overlap = outer.intersected(available.at(i));
    // The product is taken in 64 bits so that very large rectangles cannot overflow int.
    const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  const QRect screen = available.at(best);
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  // The outer rectangle is shrunk to the screen, but kept at least one pixel wider than the frame
  // so the inner area is never empty. For example, a 1500-wide outer rectangle on a 1280-wide
  // screen becomes 1280 wide.
  if (outer.width() > screen.width()) outer.setWidth(std::max(screen.width(), frameWidth + 1));
  if (outer.height() > screen.height()) outer.setHeight(std::max(screen.height(), frameHeight + 1));
  // The rectangle moves only as far as needed to fit. For example, on a screen spanning x 0..1279
  // an outer width of 400 allows left edges 0..880, so a left edge of 1100 becomes 880. The
  // std::max keeps clamp's upper bound at or above its lower bound when the rectangle is still
  // wider than the screen.
  outer.moveLeft(std::clamp(outer.left(), screen.left(), std::max(screen.left(), screen.right() - outer.width() + 1)));
  outer.moveTop(std::clamp(outer.top(), screen.top(), std::max(screen.top(), screen.bottom() - outer.height() + 1)));
  // The frame is taken off again, so the result describes the inner area just as `stored` did.
  return outer.marginsRemoved(frame);
}

} // namespace qel
