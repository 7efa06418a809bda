// The main window on a real X server, driven by xdotool as a user drives
// it; a child test process shows the window and tells what happens.
// - On a light and on a dark desktop the toolbar pictures are drawn in the
//   desktop's button text colour and the disabled entries of the Edit menu
//   stay readable (at least 3:1), measured on what the X server shows. The
//   palette changes while the window is up: the pictures follow it.
// - The font box's list, opened while a name is typed, scrolls by its
//   scroll bar and by the wheel without ending the typing.

#include "tests/app/mainwindow_fixture.h"
#include "tests/support/privatexserver.h"
#include "tests/toolbars/thmtestpalette.h"
#include "tests/toolbars/x11child.h"

#include "app/formattingbar.h"
#include "app/mainactions.h"
#include "app/mainbars.h"
#include "app/tf_options.h"
#include "print/richpreview.h"
#include "platform/richedit/formatrecords.h"
#include "toolbars/core/colormath.h"
#include "toolbars/core/tbview.h"
#include "toolbars/paint/thmlists.h"
#include "toolbars/qt/tbeditsession.h"
#include "toolbars/qt/tbpopupwindow.h"
#include "toolbars/qt/tbtoolbar.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QListWidget>
#include <QTabWidget>
#include <QHash>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace qel;
using namespace qel::test;
using namespace qel::toolbars;
using namespace qel::toolbars::test;

namespace {

TColor ColorOf(QRgb rgb) { return TColor(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16)); }

// What the X server shows now.
QImage Screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32); }

// How many pixels of `rect` have each colour, and the most frequent colour
// (the background).
std::pair<QHash<QRgb, int>, QRgb> ColourCounts(const QImage &image, const QRect &rect) {
  QHash<QRgb, int> count;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      ++count[image.pixel(x, y) & 0xFFFFFF];
  QRgb back = 0;
  for (auto it = count.begin(); it != count.end(); ++it)
    if (it.value() > count.value(back, -1)) back = it.key();
  return {count, back};
}

// The most frequent colour in `rect`, and the one most frequent among those
// that differ from it: background and ink of a caption or a picture.
std::pair<QRgb, QRgb> BackgroundAndInk(const QImage &image, const QRect &rect) {
  const auto [count, back] = ColourCounts(image, rect);
  QRgb ink = back;
  int most = 0;
  for (auto it = count.begin(); it != count.end(); ++it)
    if (ContrastRatio(ColorOf(it.key()), ColorOf(back)) >= 1.15 && it.value() > most) {
      most = it.value();
      ink = it.key();
    }
  return {back, ink};
}

QString Ratio(QRgb a, QRgb b) { return QString::number(ContrastRatio(ColorOf(a), ColorOf(b)), 'f', 2); }

TTbrPopupWindow *OpenPopup() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *popup = dynamic_cast<TTbrPopupWindow *>(w); popup && popup->isVisible()) return popup;
  return nullptr;
}

} // namespace

// The program side: the window in the classic light palette, then in a dark
// one. It says how the Bold button's picture reads ("GLYPH <palette> <ratio>"),
// and whenever a menu is open how its disabled entries read ("MENU <palette>
// <lowest ratio> <entries>").
TEST_F(MainWindowTest, DISABLED_PaletteChild) {
  TPaletteGuard light(ClassicColors);
  const QString path = makeCardFile(QStringLiteral("palette.qel"), {"alpha", "bravo"});
  start({path});
  window->move(0, 0);
  window->e_record->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTest::qWait(300);

  QString palette = QStringLiteral("light");
  auto glyph = [&] {
    TTbrCustomItem *bold = FindBarItem(window.get(), MainActions::ButtonName(QStringLiteral("a_Bold")));
    TTbrItemViewer *viewer = bold ? window->Toolbar_formatting->View()->Find(bold) : nullptr;
    if (!viewer) return Say(QStringLiteral("GLYPH none"));
    const QRect rect(window->Toolbar_formatting->mapToGlobal(viewer->BoundsRect.topLeft() +
                                                             window->Toolbar_formatting->ClientRect().topLeft()),
                     viewer->BoundsRect.size());
    const auto [back, ink] = BackgroundAndInk(Screen(), rect.adjusted(3, 3, -3, -3));
    Say(QStringLiteral("GLYPH %1 %2").arg(palette, Ratio(back, ink)));
  };
  glyph();

  bool measured = false;
  QTimer poll;
  poll.setInterval(100);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TTbrPopupWindow *popup = OpenPopup();
    if (!popup) {
      if (measured && palette == QLatin1String("light")) {
        // The menu closed: the desktop turns dark while the window is up.
        measured = false;
        palette = QStringLiteral("dark");
        QApplication::setPalette(MakePalette(DarkColors));
        QTimer::singleShot(500, [&] { glyph(); });
      }
      return;
    }
    if (measured) return;
    measured = true;
    QTimer::singleShot(500, [&, popup] {
      if (OpenPopup() != popup) return;
      const QImage screen = Screen();
      double lowest = 100;
      QStringList entries;
      TTbrView *view = popup->View();
      for (int i = 0; i < view->ViewerCount(); ++i) {
        TTbrItemViewer *viewer = view->Viewers(i);
        if (viewer->Item->Enabled() || viewer->Item->Caption().isEmpty() || !viewer->Item->Visible()) continue;
        // The caption's part of the entry (right of the picture column).
        const QRect entry = viewer->BoundsRect.adjusted(28, 2, -20, -2);
        const QRect rect(popup->mapToGlobal(entry.topLeft() + popup->ClientRect().topLeft()), entry.size());
        const auto [back, ink] = BackgroundAndInk(screen, rect);
        lowest = std::min(lowest, ContrastRatio(ColorOf(back), ColorOf(ink)));
        entries << QString(viewer->Item->Caption()).remove(u'&').remove(u' ') + u':' + Ratio(back, ink);
      }
      Say(QStringLiteral("MENU %1 %2 %3").arg(palette, QString::number(lowest, 'f', 2), entries.join(u',')));
    });
  });
  poll.start();
  ServeTheTest();
}

TEST(MainWindowPaletteX11, PicturesAndDisabledEntriesReadOnLightAndDarkDesktops) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "xdotool missing";
  TPrivateXServer x;
  if (!x.Start()) GTEST_SKIP() << "no Xvfb";
  TChild child(x.Display(), QStringLiteral("MainWindowTest.DISABLED_PaletteChild"));
  auto ratio = [](const QString &line, int field) { return line.section(u' ', field, field).toDouble(); };

  const QString lightGlyph = child.Expect(QStringLiteral("GLYPH"));
  ASSERT_FALSE(lightGlyph.isEmpty()) << child.Process.readAllStandardError().constData();
  EXPECT_TRUE(lightGlyph.startsWith(QStringLiteral("GLYPH light"))) << lightGlyph.toStdString();
  EXPECT_GE(ratio(lightGlyph, 2), 4.5) << lightGlyph.toStdString();

  child.Xdo(Args("key alt+e"));
  const QString lightMenu = child.Expect(QStringLiteral("MENU"), 20000);
  ASSERT_FALSE(lightMenu.isEmpty()) << "Alt+E opened no menu";
  EXPECT_FALSE(lightMenu.section(u' ', 3).isEmpty()) << "no disabled entry: " << lightMenu.toStdString();
  EXPECT_GE(ratio(lightMenu, 2), 3.0) << lightMenu.toStdString();
  // Out of the menu and out of the menu bar.
  child.Xdo(Args("key Escape"));
  child.Xdo(Args("key Escape"));

  const QString darkGlyph = child.Expect(QStringLiteral("GLYPH"), 20000);
  EXPECT_TRUE(darkGlyph.startsWith(QStringLiteral("GLYPH dark"))) << darkGlyph.toStdString();
  EXPECT_GE(ratio(darkGlyph, 2), 4.5) << darkGlyph.toStdString();

  child.Xdo(Args("key alt+e"));
  const QString darkMenu = child.Expect(QStringLiteral("MENU"), 20000);
  ASSERT_FALSE(darkMenu.isEmpty()) << "Alt+E opened no menu";
  EXPECT_TRUE(darkMenu.startsWith(QStringLiteral("MENU dark"))) << darkMenu.toStdString();
  EXPECT_GE(ratio(darkMenu, 2), 3.0) << darkMenu.toStdString();
  child.Xdo(Args("key Escape"));
}

namespace {

TThmCustomListViewer *OpenList(TTbrPopupWindow *popup) {
  if (!popup) return nullptr;
  for (int i = 0; i < popup->View()->ViewerCount(); ++i)
    if (auto *list = dynamic_cast<TThmCustomListViewer *>(popup->View()->Viewers(i))) return list;
  return nullptr;
}

} // namespace

// The program side: the font box with forty names, eight rows at a time.
// "READY font=x,y", then when its list opens "LIST down=x,y rows=x,y" (the
// scroll bar's down arrow, the middle of the rows); each time the list
// scrolls "OFFSET <first row> typing=<0/1> text=<the box's text>"; when the
// list closes "CLOSED text=<text>".
TEST_F(MainWindowTest, DISABLED_FontBoxChild) {
  const QString path = makeCardFile(QStringLiteral("fonts.qel"), {"alpha"});
  start({path});
  window->move(0, 0);
  QStringList names;
  for (int i = 0; i < 40; ++i) names << QStringLiteral("Face%1").arg(i, 2, 10, QLatin1Char(u'0'));
  window->cb_Font->SetStrings(names);
  window->cb_Font->SetMaxVisibleItems(8);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTest::qWait(300);
  TTbrItemViewer *box = window->Toolbar_formatting->View()->Find(window->cb_Font);
  ASSERT_TRUE(box);
  const QPoint font = window->Toolbar_formatting->mapToGlobal(
      box->BoundsRect.center() - QPoint(20, 0) + window->Toolbar_formatting->ClientRect().topLeft());
  Say(QStringLiteral("READY font=%1").arg(PointText(font)));

  TThmCustomListViewer *shown = nullptr;
  int offset = -1;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TTbrPopupWindow *popup = OpenPopup();
    TThmCustomListViewer *list = OpenList(popup);
    if (!list) {
      if (shown) Say(QStringLiteral("CLOSED text=%1").arg(window->cb_Font->Text()));
      shown = nullptr;
      return;
    }
    TThmListViewerLogic &logic = list->Logic();
    const QPoint origin = list->BoundsRect.topLeft() + popup->ClientRect().topLeft();
    if (list != shown) {
      TThmScrollBar *bar = logic.ScrollBar();
      if (!bar || !logic.RowsHidden()) return; // not laid out yet
      shown = list;
      offset = logic.Offset();
      const QRect b = bar->Bounds();
      Say(QStringLiteral("LIST down=%1 rows=%2")
              .arg(PointText(popup->mapToGlobal(origin + QPoint(b.center().x(), b.bottom() - b.width() / 2))),
                   PointText(popup->mapToGlobal(origin + QPoint(list->BoundsRect.width() / 3, list->BoundsRect.height() / 2)))));
      return;
    }
    if (logic.Offset() != offset) {
      offset = logic.Offset();
      Say(QStringLiteral("OFFSET %1 typing=%2 text=%3")
              .arg(offset)
              .arg(IsInPlaceEditor(QApplication::focusWidget()) ? 1 : 0)
              .arg(window->cb_Font->Text()));
    }
  });
  poll.start();
  ServeTheTest();
}

TEST(MainWindowFontBoxX11, TheListScrollsWhileANameIsTyped) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "xdotool missing";
  TPrivateXServer x;
  if (!x.Start()) GTEST_SKIP() << "no Xvfb";
  TChild child(x.Display(), QStringLiteral("MainWindowTest.DISABLED_FontBoxChild"));
  const QString ready = child.Expect(QStringLiteral("READY"));
  ASSERT_FALSE(ready.isEmpty()) << child.Process.readAllStandardError().constData();
  child.Learn(ready);

  child.ClickOn(QStringLiteral("font"));
  child.Xdo(Args("type face1"));
  child.Xdo(Args("key F4"));
  const QString list = child.Expect(QStringLiteral("LIST"), 20000);
  ASSERT_FALSE(list.isEmpty()) << "F4 opened no list";
  child.Learn(list);

  // The scroll bar's arrow: one row on, still typing, the completed name kept.
  child.ClickOn(QStringLiteral("down"));
  const QString arrow = child.Expect(QStringLiteral("OFFSET"), 10000);
  EXPECT_TRUE(arrow.endsWith(QStringLiteral("typing=1 text=Face10"))) << arrow.toStdString();
  const int afterArrow = arrow.section(u' ', 1, 1).toInt();
  // The wheel over the rows: further on.
  child.Xdo(child.MoveTo(QStringLiteral("rows")) << QStringLiteral("click") << QStringLiteral("5"));
  const QString wheel = child.Expect(QStringLiteral("OFFSET"), 10000);
  EXPECT_GT(wheel.section(u' ', 1, 1).toInt(), afterArrow) << wheel.toStdString();
  EXPECT_TRUE(wheel.endsWith(QStringLiteral("typing=1 text=Face10"))) << wheel.toStdString();

  // The typing goes on where it was.
  child.Xdo(Args("type 5"));
  child.Xdo(Args("key Return"));
  EXPECT_EQ(child.Expect(QStringLiteral("CLOSED"), 10000), QStringLiteral("CLOSED text=Face15"));
}

namespace {

// How the ink in `rect` reads on its background: the most frequent colour
// is the background; the ink is the colour that stands out most from it
// among those covering a few pixels at least (the core of a letter or of a
// picture's shape; a shaded face has many near colours, each frequent).
double PeakInkRatio(const QImage &image, const QRect &rect) {
  const auto [count, back] = ColourCounts(image, rect);
  constexpr int enough = 3;
  double best = 1;
  for (auto it = count.begin(); it != count.end(); ++it)
    if (it.value() >= enough) best = std::max(best, ContrastRatio(ColorOf(it.key()), ColorOf(back)));
  return best;
}

// PeakInkRatio of `rect` (global) on the X server, read again until the ink
// reads with `need` or a generous deadline passes: what a user sees once
// the window has drawn it.
double InkRatio(const QRect &rect, double need) {
  QElapsedTimer timer;
  timer.start();
  double ratio = 0;
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ratio = PeakInkRatio(Screen(), rect);
  } while (ratio < need && timer.elapsed() < 5000);
  return ratio;
}

void SayInk(const QString &name, const QRect &rect, double need) {
  Say(QStringLiteral("INK %1 %2").arg(name, QString::number(rect.isEmpty() ? 0 : InkRatio(rect, need), 'f', 2)));
}

QRect GlobalRect(const QWidget *w, const QRect &local) { return QRect(w->mapToGlobal(local.topLeft()), local.size()); }

// The ink in `rect` (global) that stands out most from the most frequent
// colour there (the background), among colours covering a few pixels and
// other than `ignore`, and how it reads on that background; read again until
// it reads with `need` or a generous deadline passes.
std::pair<QRgb, double> ShownInk(const QRect &rect, double need, QRgb ignore = 0xFF000000) {
  QElapsedTimer timer;
  timer.start();
  QRgb ink = 0;
  double ratio = 0;
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const auto [count, back] = ColourCounts(Screen(), rect);
    ratio = 1;
    for (auto it = count.begin(); it != count.end(); ++it) {
      const double r = ContrastRatio(ColorOf(it.key()), ColorOf(back));
      if (it.value() >= 3 && it.key() != (ignore & 0xFFFFFF) && r > ratio) {
        ratio = r;
        ink = it.key();
      }
    }
  } while (ratio < need && timer.elapsed() < 5000);
  return {ink, ratio};
}

// How the letters of a hint read on the face the style paints under them:
// the hint's ink in `text` against each colour of the empty face right of
// it (`face`), the worst of them.
double HintRatio(const QRect &text, const QRect &face, double need) {
  QElapsedTimer timer;
  timer.start();
  double worst = 0;
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QImage screen = Screen();
    const auto [faces, back] = ColourCounts(screen, face);
    const auto [inks, behind] = ColourCounts(screen, text);
    QRgb ink = back;
    for (auto it = inks.begin(); it != inks.end(); ++it)
      if (it.value() >= 3 && ContrastRatio(ColorOf(it.key()), ColorOf(back)) > ContrastRatio(ColorOf(ink), ColorOf(back)))
        ink = it.key();
    worst = 100;
    for (auto it = faces.begin(); it != faces.end(); ++it)
      if (it.value() >= 3) worst = std::min(worst, ContrastRatio(ColorOf(ink), ColorOf(it.key())));
  } while (worst < need && timer.elapsed() < 5000);
  return worst;
}

// An item's face on its toolbar, in global coordinates; empty when not shown.
QRect ItemRect(TTbrCustomToolbar *bar, TTbrCustomItem *item) {
  if (!bar->isVisible()) return QRect();
  TTbrItemViewer *viewer = item ? bar->View()->Find(item) : nullptr;
  if (!viewer || !viewer->Show) return QRect();
  return GlobalRect(bar, viewer->BoundsRect.translated(bar->ClientRect().topLeft()));
}

} // namespace

// The program side on a dark desktop whose tooltip colour stays light: it
// says how each text and picture with a colour of its own reads where it
// is drawn ("INK <name> <ratio>"), then "DONE".
TEST_F(MainWindowTest, DISABLED_InksChild) {
  TPaletteGuard dark(DarkColors);
  // A card of the sample file's cream colour whose body is in the default colour.
  auto card = TCrdPtr::Make(46001, QStringLiteral("u1"));
  card->Title = QStringLiteral("About");
  card->Color = 0xDCF8FF;
  card->StoreBodyBytes(QByteArray(40, 'M') + "\r\n" + QByteArray(40, 'M') + "\r\n");
  AllCards.AddCrd(card);
  auto second = TCrdPtr::Make(46002, QStringLiteral("u2"));
  second->Title = QStringLiteral("Second");
  second->StoreBodyBytes("two\r\n");
  AllCards.AddCrd(second);
  QuietHost host;
  const QString path = dir + QStringLiteral("/inks.qel");
  ASSERT_TRUE(SaveCardsFile(host, path));
  resetCards();
  start({path});
  window->resize(1000, 700);
  window->move(0, 0);
  window->SetActionText(QStringLiteral("WWWWWWWW"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

  QWidget *viewport = window->m_Card->viewport();
  const QRect text = window->m_Card->cursorRect(window->m_Card->textCursor());
  SayInk(QStringLiteral("card"), GlobalRect(viewport, QRect(0, text.top(), viewport->width() / 2, text.height() * 2)), 4.5);
  // The size alone, left of the button's drop-down arrow.
  const QRect size = ItemRect(window->Toolbar_formatting, window->b_FontSize);
  SayInk(QStringLiteral("fontsize"), size.adjusted(2, 3, -size.width() / 2, -3), 3);
  const auto button = [&](const char *action) {
    return ItemRect(window->Toolbar_Navigation, FindBarItem(window.get(), MainActions::ButtonName(QString::fromLatin1(action)))).adjusted(3, 3, -3, -3);
  };
  SayInk(QStringLiteral("next"), button("ac_Next"), 3);
  SayInk(QStringLiteral("last"), button("ac_Last"), 3);
  SayInk(QStringLiteral("first-disabled"), button("ac_First"), 3);
  SayInk(QStringLiteral("previous-disabled"), button("ac_Previous"), 3);
  // The text inside the box's frame.
  SayInk(QStringLiteral("actiontext"), ItemRect(window->Toolbar_Actions, window->e_Action).adjusted(6, 6, -6, -6), 3);

  // A desktop that derives its shades from a dark face makes its light
  // shade darker than the face; the style still paints a combo box's face
  // lighter than the face.
  QPalette shades = QApplication::palette();
  shades.setColor(QPalette::Light, QColor(DarkColors.Face).darker(200));
  QApplication::setPalette(shades);
  // The options dialog as the command opens it, measured while it is up.
  ui.answer(Answer::dialog(QDialog::Rejected, [&](QDialog &dialog) {
    auto &options = static_cast<Tf_Options &>(dialog);
    options.pc_Options->setCurrentIndex(0);
    options.e_BakLocation->clear();
    options.show();
    if (!QTest::qWaitForWindowExposed(&options)) return;
    SayInk(QStringLiteral("backuphint"), GlobalRect(options.e_BakLocation, options.e_BakLocation->rect().adjusted(3, 3, -3, -3)), 3);
    options.pc_Options->setCurrentIndex(1);
    QComboBox *schemes = options.cb_Predefined;
    schemes->setCurrentIndex(-1);
    // The hint's letters against the combo box's face right of them, as the
    // style paints it (shaded lighter than the button colour).
    QStyleOptionComboBox opt;
    opt.initFrom(schemes);
    const QRect field = schemes->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, schemes);
    const int hintWidth = schemes->fontMetrics().horizontalAdvance(schemes->placeholderText());
    const QRect letters(field.left(), field.top() + 2, std::min(hintWidth + 4, field.width()), field.height() - 4);
    const QRect face(letters.right() + 6, letters.top(), field.right() - letters.right() - 8, letters.height());
    Say(QStringLiteral("INK schemehint %1")
            .arg(QString::number(HintRatio(GlobalRect(schemes, letters), GlobalRect(schemes, face), 3), 'f', 2)));
    QListWidget *list = options.l_sample_records;
    SayInk(QStringLiteral("samplelist"), GlobalRect(list->viewport(), list->visualItemRect(list->item(0)).united(list->visualItemRect(list->item(2)))), 4.5);
    options.hide();
  }));
  window->a_OptionsExecute(0);

  // The print preview's rulers: their numbers on the ruler's button face
  // (the numbers' band above the centre line, the grey ticks left out).
  window->a_FilePrintPreviewExecute();
  TRichPreviewForm *preview = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *f = qobject_cast<TRichPreviewForm *>(w)) preview = f;
  if (preview && QTest::qWaitForWindowExposed(preview)) {
    const QRect box = preview->ScrollBox1->geometry();
    const QRect numbers(box.left() + 1, box.top() - 21, box.width() - 2, 9);
    const auto [ink, ratio] = ShownInk(GlobalRect(preview, numbers), 4.5, 0x808080);
    Say(QStringLiteral("INK rulernumbers %1").arg(QString::number(ratio, 'f', 2)));
    preview->close();
  } else {
    Say(QStringLiteral("INK rulernumbers 0"));
  }
  Say(QStringLiteral("DONE"));
  ServeTheTest();
}

// On a dark desktop the card's default text reads on the card's own light
// colour (4.5:1), and the window's fixed inks (the size button's dark red,
// the blue arrows, greyed arrows, the action text's navy, the options
// dialog's hints, measured against the face the style paints under them, and
// its sample list on the light tooltip colour) at least 3:1; the print
// preview's ruler numbers on its dark ruler 4.5:1.
TEST(MainWindowPaletteX11, TextAndFixedInksReadOnADarkDesktop) {
  TPrivateXServer x;
  if (!x.Start()) GTEST_SKIP() << "no Xvfb";
  TChild child(x.Display(), QStringLiteral("MainWindowTest.DISABLED_InksChild"));
  const std::pair<const char *, double> needs[] = {
      {"card", 4.5},       {"fontsize", 3},   {"next", 3},       {"last", 3},         {"first-disabled", 3},
      {"previous-disabled", 3}, {"actiontext", 3}, {"backuphint", 3}, {"schemehint", 3}, {"samplelist", 4.5},
      {"rulernumbers", 4.5},
  };
  for (const auto &[name, need] : needs) {
    const QString line = child.Expect(QStringLiteral("INK ") + QLatin1String(name) + u' ');
    ASSERT_FALSE(line.isEmpty()) << name << ": " << child.Process.readAllStandardError().constData();
    EXPECT_GE(line.section(u' ', 2, 2).toDouble(), need) << line.toStdString();
  }
  EXPECT_FALSE(child.Expect(QStringLiteral("DONE")).isEmpty());
}

namespace {

// The place of the text from..to of a line of the card editor, in global
// coordinates.
QRect TextRect(const Tf_Main &w, int from, int to) {
  QTextCursor c(w.m_Card->document());
  c.setPosition(from);
  const QRect start = w.m_Card->cursorRect(c);
  c.setPosition(to);
  const QRect end = w.m_Card->cursorRect(c);
  return GlobalRect(w.m_Card->viewport(), QRect(start.left(), start.top(), end.left() - start.left(), start.height()));
}

QString Hex(QRgb c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

} // namespace

// The program side on a dark desktop: cards whose text has colours of its
// own. It says how each text reads where it is shown and in what colour
// ("SHOWN <name> <ratio> <#rrggbb>"), and what the card keeps ("STORED
// <name> <colour of the text as the formatting reads it> <RTF holds it>").
TEST_F(MainWindowTest, DISABLED_ChosenColoursChild) {
  TPaletteGuard dark(DarkColors);
  struct Card {
    const char *title;
    TColor color;  // the card's own colour
    const char *body;
  } cards[] = {
      // A navy heading on the default card colour, which follows the desktop's dark base.
      {"Heading", kNoColor,
       "{\\rtf1\\ansi{\\colortbl ;\\red0\\green0\\blue128;}\\cf1\\b\\fs40 WWWWWWWW\\cf0\\b0\\fs20\\par plain\\par}"},
      // Text in the automatic (light) colour on a yellow highlight of its own.
      {"Marked", kNoColor,
       "{\\rtf1\\ansi{\\colortbl ;\\red255\\green255\\blue0;}\\fs40\\highlight1 MMMMMMMM\\highlight0\\par}"},
      // Light yellow text on the card's own cream colour.
      {"Own", 0xDCF8FF,
       "{\\rtf1\\ansi{\\colortbl ;\\red255\\green255\\blue128;}\\cf1\\fs40 MMMMMMMM\\cf0\\par}"},
  };
  double created = 47000;
  for (const Card &c : cards) {
    created += 1;
    auto card = TCrdPtr::Make(created, QStringLiteral("u%1").arg(created));
    card->Title = QString::fromLatin1(c.title);
    card->Color = c.color;
    card->StoreBodyBytes(QByteArray(c.body));
    AllCards.AddCrd(card);
  }
  QuietHost host;
  const QString path = dir + QStringLiteral("/chosen.qel");
  ASSERT_TRUE(SaveCardsFile(host, path));
  resetCards();
  start({path});
  window->resize(1000, 700);
  window->move(0, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

  for (int i = 0; i < FilteredCards.Count(); ++i) {
    window->SelectCard(i);
    const QString name = FilteredCards.Strings(i);
    const auto [ink, ratio] = ShownInk(TextRect(*window, 0, 8), 3);
    Say(QStringLiteral("SHOWN %1 %2 %3").arg(name, QString::number(ratio, 'f', 2), Hex(ink)));
    window->m_Card->setSel(0, 8);
    const re::CharFormat f = window->m_Card->charFormat(re::SCF_SELECTION);
    const bool inRtf = window->m_Card->streamOut(re::SF_RTF).contains(name == QLatin1String("Marked")
                                                                         ? "\\red255\\green255\\blue0;"
                                                                         : name == QLatin1String("Own") ? "\\red255\\green255\\blue128;"
                                                                                                        : "\\red0\\green0\\blue128;");
    Say(QStringLiteral("STORED %1 %2 %3")
            .arg(name, Hex(name == QLatin1String("Marked") ? f.crBackColor : f.crTextColor), inRtf ? "rtf" : "lost"));
    window->m_Card->setSel(-1, 0);
  }

  // The title list in a navy font of the user's choice on the desktop's dark base.
  AppOptions->ListColor = TColor(0xFF000005);  // the window colour
  AppOptions->ListFont.Color = 0x800000;
  window->ApplyOptions();
  QListView *list = window->lw_List;
  const QRect row = list->visualRect(list->model()->index(1, 0));
  const int width = list->fontMetrics().horizontalAdvance(list->model()->index(1, 0).data().toString());
  const auto [ink, ratio] = ShownInk(GlobalRect(list->viewport(), QRect(row.left(), row.top(), width + 6, row.height())), 3);
  Say(QStringLiteral("SHOWN list %1 %2").arg(QString::number(ratio, 'f', 2), Hex(ink)));
  Say(QStringLiteral("DONE"));
  ServeTheTest();
}

// On a dark desktop, text whose colour would not read on the background it
// is drawn on (its own highlight, the card's own colour, the default card
// colour that follows the desktop) is shown in a colour that reads (3:1),
// the navy staying blue; the card keeps the colours it was given, in its
// formatting and in its RTF. The title list's own font colour too.
TEST(MainWindowPaletteX11, ChosenColoursShowReadablyAndStayStored) {
  TPrivateXServer x;
  if (!x.Start()) GTEST_SKIP() << "no Xvfb";
  TChild child(x.Display(), QStringLiteral("MainWindowTest.DISABLED_ChosenColoursChild"));
  const struct {
    const char *name, *stored;
  } cards[] = {{"Heading", "#800000"}, {"Marked", "#00ffff"}, {"Own", "#80ffff"}};
  for (const auto &c : cards) {
    const QString shown = child.Expect(QStringLiteral("SHOWN ") + QLatin1String(c.name) + u' ');
    ASSERT_FALSE(shown.isEmpty()) << c.name << ": " << child.Process.readAllStandardError().constData();
    EXPECT_GE(shown.section(u' ', 2, 2).toDouble(), 3.0) << shown.toStdString();
    if (QLatin1String(c.name) == QLatin1String("Heading")) {
      const QColor ink(shown.section(u' ', 3, 3));
      EXPECT_GT(ink.blue(), ink.red() + 40) << "not blue: " << shown.toStdString();
    }
    EXPECT_EQ(child.Expect(QStringLiteral("STORED ") + QLatin1String(c.name) + u' '),
              QStringLiteral("STORED %1 %2 rtf").arg(QLatin1String(c.name), QLatin1String(c.stored)));
  }
  const QString list = child.Expect(QStringLiteral("SHOWN list "));
  ASSERT_FALSE(list.isEmpty());
  EXPECT_GE(list.section(u' ', 2, 2).toDouble(), 3.0) << list.toStdString();
  const QColor ink(list.section(u' ', 3, 3));
  EXPECT_GT(ink.blue(), ink.red() + 40) << "not blue: " << list.toStdString();
  EXPECT_FALSE(child.Expect(QStringLiteral("DONE")).isEmpty());
}
