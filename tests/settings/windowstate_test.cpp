// Window, list-pane and printer state in the store, the placement of a stored
// window rectangle, and the recently used files.

#include "platform/registry.h"
#include "settings/printerstate.h"
#include "settings/windowstate.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testenv.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace qel;

namespace {

// Each test gets a new folder named after it, and XDG_CONFIG_HOME points there. The store file
// read by storeText therefore starts absent, and no test sees values another one wrote.
class Store : public ::testing::Test {
protected:
  void SetUp() override {
    const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    dir_ = test::freshDir(QStringLiteral("windowstate-") + name);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(dir_).constData(), 1);
  }
  // Reads the store's hkcu.reg text file under that folder. It returns an empty string when the
  // file cannot be opened, so a missing store fails every contains check instead of ending the
  // run.
  QString storeText() const {
    QFile f(dir_ + "/qel-moravine/hkcu.reg");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // Writes raw values into a key.
  static void put(const QString &key, const std::function<void(TRegistry &)> &write) {
    // The leading backslash is put on the key before it is opened, and true lets the key be
    // created. ASSERT_TRUE inside this void helper leaves only put, not the calling test, and then
    // write is never run.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QLatin1Char('\\') + key, true));
    write(reg);
    reg.CloseKey();
  }
  QString dir_;
  test::ScriptedUi script_;
};

// Renders a double the way the expected float lines are compared: its 8 bytes in memory order,
// each as two hex digits, joined by commas after "hex:". For example, 0.0 gives eight "00" fields.
QString floatText(double v) {
  QByteArray b(8, 0);
  std::memcpy(b.data(), &v, 8);
  QStringList hex;
  // The cast to quint8 keeps bytes above 0x7f from turning negative. Width 2 with a '0' fill turns
  // 0x7 into "07".
  for (char c : b) hex << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0'));
  return QStringLiteral("hex:") + hex.join(QLatin1Char(','));
}

// The dword texts are the fields in hex: 11 is 0b, 22 is 16, 700 is 2bc, 500 is 1f4, 180 is b4 and
// 410 is 19a. Window values go under StartUp, the two flags under Options, and the page values
// under Printer.
TEST_F(Store, EveryValueRoundTripsUnderItsName) {
  TWindowStateRecord r;
  r.WindowState = TWindowStateRecord::wsNormal;
  r.Left = 11;
  r.Top = 22;
  r.Width = 700;
  r.Height = 500;
  r.ListWidth = 180;
  r.ListHeight = 410;
  r.WordWrap = false;
  r.LockCards = true;
  TPrinterPageState printer;
  printer.Portrait = false;
  // SetMarginMm reports whether the value was taken, and a top margin of 0 is accepted. The other
  // tests use this to tell accepted margins from rejected ones.
  ASSERT_TRUE(printer.SetMarginMm(msLeft, 12.5));
  ASSERT_TRUE(printer.SetMarginMm(msRight, 7));
  ASSERT_TRUE(printer.SetMarginMm(msTop, 0));
  ASSERT_TRUE(printer.SetMarginMm(msBottom, 33.25));
  SaveWindowStateRecord(r, printer);

  const QString text = storeText();
  for (const QString &line : {
           QStringLiteral("[HKEY_CURRENT_USER\\Software\\Qel Moravine\\StartUp]"),
           QStringLiteral("\"WindowState\"=dword:00000000"), QStringLiteral("\"Left\"=dword:0000000b"),
           QStringLiteral("\"Top\"=dword:00000016"), QStringLiteral("\"Width\"=dword:000002bc"),
           QStringLiteral("\"Height\"=dword:000001f4"), QStringLiteral("\"ListWidth\"=dword:000000b4"),
           QStringLiteral("\"ListHeight\"=dword:0000019a"),
           QStringLiteral("[HKEY_CURRENT_USER\\Software\\Qel Moravine\\Options]"),
           QStringLiteral("\"WordWrap\"=dword:00000000"), QStringLiteral("\"Lock cards\"=dword:00000001"),
           QStringLiteral("[HKEY_CURRENT_USER\\Software\\Qel Moravine\\Printer]"),
           QStringLiteral("\"PageOrientation_Portrait\"=dword:00000000"),
           QStringLiteral("\"MarginLeft\"=") + floatText(12.5), QStringLiteral("\"MarginRight\"=") + floatText(7),
           QStringLiteral("\"MarginTop\"=") + floatText(0), QStringLiteral("\"MarginBottom\"=") + floatText(33.25)})
    EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();

  // Loading into a new, default page state shows that orientation and margins come from the store
  // and not from the object saved above.
  TPrinterPageState back;
  const TWindowStateRecord loaded = LoadWindowStateRecord(back);
  EXPECT_EQ(loaded.WindowState, 0);
  EXPECT_EQ(loaded.Left, 11);
  EXPECT_EQ(loaded.Top, 22);
  EXPECT_EQ(loaded.Width, 700);
  EXPECT_EQ(loaded.Height, 500);
  EXPECT_EQ(loaded.ListWidth, 180);
  EXPECT_EQ(loaded.ListHeight, 410);
  EXPECT_EQ(loaded.WordWrap, false);
  EXPECT_EQ(loaded.LockCards, true);
  EXPECT_FALSE(back.Portrait);
  EXPECT_EQ(back.MarginMm(msLeft), 12.5);
  EXPECT_EQ(back.MarginMm(msRight), 7);
  EXPECT_EQ(back.MarginMm(msTop), 0);
  EXPECT_EQ(back.MarginMm(msBottom), 33.25);
}

// The normal save puts 5, 6, 640 and 480 in the store. The maximised save then writes only
// WindowState, so loading gives the old Left and Width back with state 2, which a restore can use
// for the normal rectangle.
TEST_F(Store, MaximisedKeepsTheEarlierNormalRectangle) {
  TPrinterPageState printer;
  TWindowStateRecord normal;
  normal.Left = 5;
  normal.Top = 6;
  normal.Width = 640;
  normal.Height = 480;
  SaveWindowStateRecord(normal, printer);
  TWindowStateRecord maximised;
  maximised.WindowState = TWindowStateRecord::wsMaximized;
  maximised.Left = 0;  // not written: the window is not in its normal state
  maximised.Width = 1280;
  SaveWindowStateRecord(maximised, printer);
  const TWindowStateRecord back = LoadWindowStateRecord(printer);
  EXPECT_EQ(back.WindowState, 2);
  EXPECT_EQ(back.Left, 5);
  EXPECT_EQ(back.Width, 640);
  EXPECT_TRUE(storeText().contains(QStringLiteral("\"WindowState\"=dword:00000002")));
}

// Values written with the wrong type (string, binary, integer for a float) or out of range are
// skipped on load, and each field keeps its default. Top, written with the right integer type,
// shows that valid neighbours still come through.
TEST_F(Store, MistypedAndUnusableValuesAreLeftOut) {
  put(QStringLiteral("Software\\Qel Moravine\\StartUp"), [](TRegistry &reg) {
    reg.WriteString(QStringLiteral("Left"), QStringLiteral("10"));
    reg.WriteBinaryData(QStringLiteral("Width"), QByteArray(4, 1));
    reg.WriteInteger(QStringLiteral("Top"), 3);
  });
  put(QStringLiteral("Software\\Qel Moravine\\Options"),
      [](TRegistry &reg) { reg.WriteString(QStringLiteral("WordWrap"), QStringLiteral("1")); });
  put(QStringLiteral("Software\\Qel Moravine\\Printer"), [](TRegistry &reg) {
    reg.WriteString(QStringLiteral("PageOrientation_Portrait"), QStringLiteral("0"));
    reg.WriteFloat(QStringLiteral("MarginLeft"), -4);
    reg.WriteFloat(QStringLiteral("MarginRight"), std::numeric_limits<double>::infinity());
    reg.WriteFloat(QStringLiteral("MarginTop"), 400);  // beyond an A4 page
    reg.WriteInteger(QStringLiteral("MarginBottom"), 10);
  });
  TPrinterPageState printer;
  // A default-constructed state: each rejected margin must read back equal to this default for its
  // side.
  const TPrinterPageState design;
  const TWindowStateRecord r = LoadWindowStateRecord(printer);
  // On an int, EXPECT_FALSE checks for zero, so Left and Width stayed at 0.
  EXPECT_FALSE(r.Left);
  EXPECT_FALSE(r.Width);
  EXPECT_EQ(r.Top, 3);
  EXPECT_FALSE(r.WordWrap);
  EXPECT_TRUE(printer.Portrait);
  for (TMarginSide side : {msLeft, msRight, msTop, msBottom}) EXPECT_EQ(printer.MarginMm(side), design.MarginMm(side));
}

TEST_F(Store, MarginsSetInInchesAreStoredInMillimetres) {
  TPrinterPageState printer;
  printer.SetMeasureUnit(TPrinterPageState::Inches);
  printer.SetMargin(msLeft, 1.0);
  printer.SetMargin(msTop, 0.5);
  // {} is a default window record; only the printer part is checked here.
  SaveWindowStateRecord({}, printer);
  EXPECT_TRUE(storeText().contains(QStringLiteral("\"MarginLeft\"=") + floatText(25.4)));

  TPrinterPageState back;
  back.SetMeasureUnit(TPrinterPageState::Inches);
  LoadWindowStateRecord(back);
  // EXPECT_DOUBLE_EQ allows a few units of rounding, since an inch value goes through millimetres
  // and back.
  EXPECT_DOUBLE_EQ(back.Margin(msLeft), 1.0);
  EXPECT_DOUBLE_EQ(back.Margin(msTop), 0.5);
  EXPECT_DOUBLE_EQ(back.MarginMm(msTop), 12.7);
  back.SetMeasureUnit(TPrinterPageState::Millimeters);
  EXPECT_DOUBLE_EQ(back.Margin(msLeft), 25.4);
}

// The flag is false when the value is absent or stored as a string, and true only for the integer
// 1 written below.
TEST_F(Store, ReadOptionBoolIsFalseUnlessStoredAsANumber) {
  EXPECT_FALSE(ReadOptionBool(QStringLiteral("StartMinimized")));
  put(QStringLiteral("Software\\Qel Moravine\\Options"), [](TRegistry &reg) {
    reg.WriteInteger(QStringLiteral("StartMinimized"), 1);
    reg.WriteString(QStringLiteral("SysTray"), QStringLiteral("1"));
  });
  EXPECT_TRUE(ReadOptionBool(QStringLiteral("StartMinimized")));
  EXPECT_FALSE(ReadOptionBool(QStringLiteral("SysTray")));
}

// Cases traced. "monitor gone": 1500 + 700 passes the 1280 edge, so x becomes 1280 - 700 = 580.
// "far up-left" is pushed to 0,0. "tiny" grows to the 240x180 minimum where it is. "larger than
// the screen" shrinks to 1280x800. With no screens only the minimum size applies, and x -9000
// stays.
TEST(PlaceOnScreens, KeepsTheWindowWhereItCanBeReached) {
  const QList<QRect> one{QRect(0, 0, 1280, 800)};
  const QList<QRect> two{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
  const QSize min(240, 180);
  struct Case {
    const char *what;
    QList<QRect> screens;
    QRect stored, expected;
  } cases[] = {
      {"on screen", one, QRect(100, 50, 700, 500), QRect(100, 50, 700, 500)},
      {"across two screens", two, QRect(1000, 50, 700, 500), QRect(1000, 50, 700, 500)},
      {"monitor gone", one, QRect(1500, 100, 700, 500), QRect(580, 100, 700, 500)},
      {"far up-left", one, QRect(-3000, -2000, 700, 500), QRect(0, 0, 700, 500)},
      {"title above the screen", one, QRect(100, -200, 700, 500), QRect(100, 0, 700, 500)},
      {"tiny", one, QRect(10, 10, 0, -5), QRect(10, 10, 240, 180)},
      {"larger than the screen", one, QRect(0, 0, 3000, 2000), QRect(0, 0, 1280, 800)},
      {"on the second screen", two, QRect(1400, 100, 600, 400), QRect(1400, 100, 600, 400)},
      {"no screens known", {}, QRect(-9000, 0, 10, 10), QRect(-9000, 0, 240, 180)},
  };
  // Each case's label is printed with a failure.
  for (const Case &c : cases) EXPECT_EQ(PlaceOnScreens(c.stored, c.screens, min), c.expected) << c.what;
}

// With the window system's frame around it (title bar 24, borders 4): the
// whole window, frame included, ends on the free area.
TEST(PlaceOnScreens, PutsTheWholeFramedWindowOnTheFreeArea) {
  // Traces with frame left 4, top 24, right 4, bottom 4. "title bar above the top": y 10 < 24
  // becomes 24. "status bar below": x = 1600 - 4 - 1100 = 496 and y = 1000 - 4 - 917 = 79. "taller
  // than the screen": height 800 - 24 - 4 = 772 at (4, 24). "past the right edge": 2304 - 4 - 700
  // = 1600. "below the lower screen": 768 - 4 - 480 = 284.
  const QList<QRect> one{QRect(0, 0, 1280, 800)};
  const QList<QRect> two{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
  const QList<QRect> large{QRect(0, 0, 1600, 1000)};
  const QMargins frame(4, 24, 4, 4);
  const QSize min(240, 180);
  struct Case {
    const char *what;
    QList<QRect> screens;
    QRect stored, expected;
  } cases[] = {
      {"whole with its frame", one, QRect(100, 100, 700, 500), QRect(100, 100, 700, 500)},
      {"title bar above the top", one, QRect(100, 10, 700, 500), QRect(100, 24, 700, 500)},
      {"status bar below the screen", large, QRect(568, 270, 1100, 917), QRect(496, 79, 1100, 917)},
      {"taller than the screen", one, QRect(0, 0, 700, 900), QRect(4, 24, 700, 772)},
      {"across two screens", two, QRect(1000, 50, 700, 500), QRect(1000, 50, 700, 500)},
      {"past the last screen's right edge", two, QRect(1700, 50, 700, 500), QRect(1600, 50, 700, 500)},
      {"below the lower screen's bottom", two, QRect(1400, 300, 600, 480), QRect(1400, 284, 600, 480)},
  };
  // The frame argument makes the whole framed window fit the free area, while the stored rectangle
  // is the client part.
  for (const Case &c : cases) EXPECT_EQ(PlaceOnScreens(c.stored, c.screens, min, frame), c.expected) << c.what;
}

} // namespace
