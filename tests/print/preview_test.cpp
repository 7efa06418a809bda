/*
 * Tests the rich-text print preview, from the settings it keeps to the PDF its pages print to.
 * Settings are saved and read back through the registry. The page-setup dialog is driven by
 * ScriptedUi, which gets each answer before the call that opens the dialog. The page store and
 * PreviewSizing are called directly, the window tests build a form from QPicture pages and send it
 * keys and clicks, and the preview runs compare a preview with a PDF printed from the same cards.
 * Forms are closed through closeAndDelete so that the removal of their page folders can be
 * checked.
 */
#include "print/previewpages.h"
#include "print/richpreview.h"
#include "print/richprint.h"

#include "platform/registry.h"
#include "platform/richedit/richeditcontrol.h"
#include "platform/tempfolder.h"
#include "tests/print/pdftools.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include "print/pagesetupdlg.h"
#include <QPainter>
#include <QPicture>
#include <QTest>
#include <QWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

using namespace qel;
using namespace qel::test;

namespace {

// A PDF printer in a folder from freshDir, named after the test and set to A4 portrait at 300 dpi
// with 5 mm device margins, so each test starts from the same page.
struct PdfPrinter {
  explicit PdfPrinter(const QString &name) {
    file = freshDir(QStringLiteral("preview")) + name + QStringLiteral(".pdf");
    printer.setPdfFile(file);
    printer.qprinter().setResolution(300);
    printer.qprinter().setPageSize(QPageSize(QPageSize::A4));
    printer.qprinter().setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    printer.setOrientation(QPageLayout::Portrait);
  }
  TPrinter printer;
  QString file;
};

// The margins every run uses; the page setup test reads them back as 2500 and 2000 hundredths of a
// millimetre. ShowProgress is switched off for every run.
void instance(TRichPrinter &rp) {
  rp.SetMarginTop(20);
  rp.SetMarginBottom(20);
  rp.SetMarginLeft(25);
  rp.SetMarginRight(20);
  rp.SetTitle(QStringLiteral("Cards"));
  rp.ShowProgress = false;
}

// Cards joined with form feeds: one page each.
QString cards(int n) {
  QStringList l;
  for (int i = 1; i <= n; ++i) l << QStringLiteral("Card%1 body").arg(i);
  // cards(3) gives "Card1 body\r\f\rCard2 body\r\f\rCard3 body": a form feed between cards, none
  // after the last.
  return l.join(QStringLiteral("\r\f\r"));
}

void keyClick(QWidget *w, int key) {
  // Only a press is sent, straight to w with sendEvent, so the window's focus handling is
  // bypassed; the tests that need focus use QTest::keyClick on the window instead.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

void rightClick(QWidget *w) {
  const QPointF at(5, 5);
  // A press only, at (5, 5) inside w, with its screen position mapped from there.
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

void closeAndDelete(TRichPreviewForm *f) {
  f->close();
  // Flushing the deferred deletes right away lets a form that is deleted on close be gone before
  // the caller checks its QPointer or its folder.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList previewFolders() {
  // Names of the preview-* folders in the temp folder; runs compare the list before and after a
  // preview.
  return QDir(TempFolderPath()).entryList({QStringLiteral("preview-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

QPicture onePage(const QString &text) {
  QPicture pic;
  QPainter p(&pic);
  // One line of text drawn at (10, 20) is each test page's whole content.
  p.drawText(10, 20, text);
  p.end();
  return pic;
}

} // namespace

// ---- the settings store ----

TEST(RichPrintSettings, MarginsUnitAndOrientationRoundTrip) {
  PdfPrinter pdf(QStringLiteral("store"));
  {
    TRichPrinter rp(&pdf.printer);
    rp.SetMeasureUnit(muInches);
    rp.SetMarginLeft(1.25);
    rp.SetMarginTop(0.75);
    rp.SetMarginRight(0.5);
    rp.SetMarginBottom(1);
    rp.SetOrientation(QPageLayout::Landscape);
    // Saved from an instance that the closing brace destroys, so the values read below can only
    // come from the store.
    rp.SaveSettings();
  }
  // Back to portrait first, so the landscape expected below must come from LoadSettings.
  pdf.printer.setOrientation(QPageLayout::Portrait);
  TRichPrinter rp(&pdf.printer);
  rp.LoadSettings();
  EXPECT_EQ(rp.MeasureUnit(), muInches);
  EXPECT_DOUBLE_EQ(rp.MarginLeft(), 1.25);
  EXPECT_DOUBLE_EQ(rp.MarginTop(), 0.75);
  EXPECT_DOUBLE_EQ(rp.MarginRight(), 0.5);
  EXPECT_DOUBLE_EQ(rp.MarginBottom(), 1);
  EXPECT_EQ(rp.Orientation(), QPageLayout::Landscape);

  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\RichPrint.Settings\\Marges"), false));
  // The raw layout the test expects: unit and orientation as string codes, "0" for inches and for
  // landscape, and each margin as an 8-byte binary value.
  EXPECT_EQ(reg.ReadString(QStringLiteral("CodeMeasurement")), QStringLiteral("0"));
  EXPECT_EQ(reg.ReadString(QStringLiteral("CodeDirection")), QStringLiteral("0"));
  EXPECT_EQ(reg.GetDataType(QStringLiteral("MarginLeft")), TRegDataType::rdBinary);
  EXPECT_EQ(reg.GetDataSize(QStringLiteral("MarginLeft")), 8);
  // A missing value and one of the wrong type keep the current margins.
  reg.DeleteValue(QStringLiteral("MarginTop"));
  reg.WriteString(QStringLiteral("MarginLeft"), QStringLiteral("oops"));
  reg.CloseKey();
  // Preset margins that LoadSettings must keep: MarginTop was deleted and MarginLeft is now a
  // string, while MarginRight still loads as 0.5.
  TRichPrinter again(&pdf.printer);
  again.SetMeasureUnit(muInches);
  again.SetMarginTop(1.5);
  again.SetMarginLeft(2);
  EXPECT_NO_THROW(again.LoadSettings());
  EXPECT_DOUBLE_EQ(again.MarginTop(), 1.5);
  EXPECT_DOUBLE_EQ(again.MarginLeft(), 2);
  EXPECT_DOUBLE_EQ(again.MarginRight(), 0.5);
  pdf.printer.setOrientation(QPageLayout::Portrait);
}

// ---- page setup ----

TEST(RichPrintPageSetup, DialogUnitsConfirmAndCancel) {
  PdfPrinter pdf(QStringLiteral("setup"));
  TRichPrinter rp(&pdf.printer);
  instance(rp);
  // QMargins in left, top, right, bottom order: 25 mm left gives 2500 and 20 mm gives 2000.
  EXPECT_EQ(rp.PageSetupDialogMargins(), QMargins(2500, 2000, 2000, 2000));
  rp.SetMeasureUnit(muInches);
  rp.SetMarginLeft(1);
  // In inches the same call counts thousandths: 1 inch gives 1000.
  EXPECT_EQ(rp.PageSetupDialogMargins().left(), 1000);
  rp.SetMeasureUnit(muMillimeters);

  ScriptedUi ui;
  // Cancel: the margins come back from the dialog's values, rounded to its
  // hundredths of a millimetre.
  rp.SetMarginLeft(25.00449);
  QMarginsF shown;
  // The callback records what the dialog shows, then sets 40 before the dialog is rejected; the 40
  // must not reach the printer.
  ui.answer(Answer::dialog(QDialog::Rejected, [&](QDialog &d) {
    auto &dlg = static_cast<TPageSetupDlg &>(d);
    shown = QMarginsF(dlg.se_MarginLeft->value(), dlg.se_MarginTop->value(), dlg.se_MarginRight->value(),
                      dlg.se_MarginBottom->value());
    dlg.se_MarginLeft->setValue(40);  // then cancelled
  }));
  EXPECT_FALSE(rp.PageSetup());
  // 25.00449 mm shows as 25.00.
  EXPECT_NEAR(shown.left(), 25, 1e-9);
  EXPECT_DOUBLE_EQ(rp.MarginLeft(), 25);
  ASSERT_EQ(ui.prompts().size(), 1u);
  // Each prompt records which dialog was shown.
  EXPECT_EQ(ui.prompts()[0].detail, QStringLiteral("PageSetupDialog"));

  // Confirmed: the user's margins, paper and orientation.
  ui.answer(Answer::dialog(QDialog::Accepted, [](QDialog &d) {
    auto &dlg = static_cast<TPageSetupDlg &>(d);
    dlg.rb_Landscape->setChecked(true);
    dlg.se_MarginLeft->setValue(30);
    dlg.se_MarginTop->setValue(15);
    dlg.se_MarginRight->setValue(12.5);
    dlg.se_MarginBottom->setValue(18);
  }));
  EXPECT_TRUE(rp.PageSetup());
  EXPECT_EQ(rp.Orientation(), QPageLayout::Landscape);
  EXPECT_DOUBLE_EQ(rp.MarginLeft(), 30);
  EXPECT_DOUBLE_EQ(rp.MarginTop(), 15);
  EXPECT_DOUBLE_EQ(rp.MarginRight(), 12.5);
  EXPECT_DOUBLE_EQ(rp.MarginBottom(), 18);
  // Landscape turns A4's long side across: the paper is about 297 mm wide.
  EXPECT_NEAR(rp.PaperWidth(), 297, 0.5);

  // Disabled margins and orientation cannot be changed through the dialog.
  rp.SetOptions_Dialog(poDisableMargins | poDisableOrientation);
  ui.answer(Answer::dialog(QDialog::Accepted, [](QDialog &d) {
    auto &dlg = static_cast<TPageSetupDlg &>(d);
    // isEnabledTo(&dlg) looks at the controls only up to the dialog, so it holds whether or not
    // the dialog is on screen.
    EXPECT_FALSE(dlg.se_MarginLeft->isEnabledTo(&dlg));
    EXPECT_FALSE(dlg.rb_Portrait->isEnabledTo(&dlg));
    EXPECT_TRUE(dlg.cb_Paper->isEnabledTo(&dlg));
    dlg.rb_Portrait->setChecked(true);
    dlg.se_MarginLeft->setValue(40);
  }));
  EXPECT_TRUE(rp.PageSetup());
  // The values confirmed before stay, although the callback changed both controls.
  EXPECT_EQ(rp.Orientation(), QPageLayout::Landscape);
  EXPECT_DOUBLE_EQ(rp.MarginLeft(), 30);
  // Every answer handed to ScriptedUi has been used.
  EXPECT_TRUE(ui.allAnswered());
}

// ---- the page store ----

TEST(PreviewPages, CompressedPagesAndTheirFolder) {
  // A file in the temp folder itself, named like the first page; the store must write into its own
  // folder and leave this file in place.
  const QString sibling = TempFolderPath() + QStringLiteral("PreviewMetafile0");
  {
    QFile f(sibling);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));  // a file that is not the preview's
  }
  QString folder;
  {
    TPreviewPageStore store(true);
    ASSERT_TRUE(store.ok());
    folder = store.folder();
    // All group and other permission bits must be clear, leaving the folder to its owner.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFileInfo(folder).permissions() & others);
    ASSERT_TRUE(store.store(onePage(QStringLiteral("one"))));
    ASSERT_TRUE(store.store(onePage(QStringLiteral("two"))));
    // Pages are numbered from 0 in the order stored, each as a .CPR file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{QStringLiteral("PreviewMetafile0.CPR"), QStringLiteral("PreviewMetafile1.CPR")}));
    QPicture back;
    ASSERT_TRUE(store.load(1, back));
    EXPECT_FALSE(back.isNull());
    EXPECT_FALSE(store.load(2, back));
    // A damaged page file reads as missing.
    QFile f(store.fileName(0));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Short invalid content replaces page 0.
    f.write("\x78\x01garbage");
    f.close();
    EXPECT_FALSE(store.load(0, back));
  }
  // The store's destruction at the brace is expected to remove its folder.
  EXPECT_FALSE(QDir(folder).exists());
  EXPECT_TRUE(QFile::exists(sibling));
  QFile::remove(sibling);

  QByteArray out;
  const QByteArray data(100000, 'x');
  // The 100000 bytes come back whole when no limit is passed.
  EXPECT_TRUE(inflatePage(deflatePage(data), out));
  EXPECT_EQ(out, data);
  EXPECT_FALSE(inflatePage(deflatePage(data), out, 1000));  // beyond the limit
  EXPECT_FALSE(inflatePage(deflatePage(data).left(20), out));  // cut short
}

// ---- the window ----

TEST(PreviewSizing, PortraitAndLandscapeOnScreens) {
  // Screen size, page height over width (0 for none), expected form height (0: not checked) and
  // expected page image width in pixels.
  struct Case {
    QSize screen;
    double ratio;
    int formHeight, pageImageWidth;
  } cases[] = {
      // Portrait A4 on a tall screen: the height decides.
      {{1920, 1080}, 297.0 / 210, 1026, int(std::lround(((1026 - 27) * 0.98 - 87) / (297.0 / 210)))},
      // Landscape on a narrow screen: the width is held to 98 % of the screen
      // and the height shrinks by the same factor.
      {{800, 1200}, 210.0 / 297, 0, 784},
      // No ratio: the A4 proportion.
      {{1920, 1080}, 0, 1026, int(std::lround(((1026 - 27) * 0.98 - 87) * 0.707))},
  };
  // First case traced: (1026 − 27) × 0.98 − 87 = 892.02, and 892.02 / (297 / 210) = 630.7, rounded
  // to 631; the third case gives 892.02 × 0.707 = 630.7, also 631.
  for (const Case &c : cases) {
    const PreviewGeometry g = PreviewSizing(c.screen, c.ratio, 40);
    EXPECT_EQ(g.pageImageWidth, c.pageImageWidth) << c.screen.width();
    if (c.formHeight) { EXPECT_EQ(g.formHeight, c.formHeight); }
    EXPECT_LE(g.formWidth, c.screen.width());
    EXPECT_LE(g.formHeight, c.screen.height());
    // The client area is 27 pixels lower than the form.
    EXPECT_EQ(g.clientHeight, g.formHeight - 27);
    // bottom() is the image's last row, so +1 is the row below it and the panel starts 3 rows
    // further down.
    EXPECT_EQ(g.panel.top(), g.image.bottom() + 1 + 3);
  }
  const PreviewGeometry narrow = PreviewSizing({800, 1200}, 210.0 / 297, 40);
  // lround applies before the division: (1140 − 27) × 0.98 − 87 = 1003.74 rounds to 1004, and 1004
  // / (210 / 297) = 1419.9, truncated to 1419.
  const int unlimited = int(std::lround((1140 - 27) * 0.98 - 87) / (210.0 / 297));
  EXPECT_LT(narrow.formHeight, 1140);
  // The height shrinks by the factor that held the width: 800 / 1.0204 ≈ 784 against 1419 is about
  // 0.55 of the uncapped height.
  EXPECT_NEAR(double(narrow.formHeight) / 1140, (800 / 1.0204) / unlimited, 0.01);
}

class PreviewWindow : public ::testing::Test {
protected:
  TRichPreviewForm *form(int pages, const QSize &screen) {
    // The page store here is built with false, over A4 at 300 dpi: 2480 × 3508 pixels for 210 ×
    // 297 mm. finishBuilding follows the last addPage; the caller owns the form and frees it with
    // closeAndDelete.
    auto store = std::make_unique<TPreviewPageStore>(false);
    auto *f = new TRichPreviewForm(std::move(store), {QSize(2480, 3508), muMillimeters, 210, 297}, pdf.printer, screen);
    for (int i = 0; i < pages; ++i) f->addPage(onePage(QString::number(i + 1)));
    f->finishBuilding();
    return f;
  }
  PdfPrinter pdf{QStringLiteral("window")};
};

TEST_F(PreviewWindow, NavigationInOneWindow) {
  TRichPreviewForm *f = form(3, QSize(800, 1200));
  // On an 800 × 1200 screen one window shows one page; the 2400 × 1000 screen below gives two.
  EXPECT_FALSE(f->twoWindows());
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Print Preview"));
  EXPECT_EQ(f->Label10->text(), QStringLiteral("(3)"));
  EXPECT_FALSE(f->b_Prev->isEnabled());
  keyClick(f, Qt::Key_PageDown);
  EXPECT_EQ(f->currentIndex(), 1);
  // The edit shows the 1-based number padded to four characters.
  EXPECT_EQ(f->Edit1->text(), QStringLiteral("   2"));
  keyClick(f, Qt::Key_End);
  EXPECT_EQ(f->currentIndex(), 2);
  EXPECT_FALSE(f->b_Next->isEnabled());
  keyClick(f, Qt::Key_PageDown);
  EXPECT_EQ(f->currentIndex(), 2);
  keyClick(f, Qt::Key_Home);
  EXPECT_EQ(f->currentIndex(), 0);
  f->Edit1->setText(QStringLiteral("3"));
  f->pageNumberTyped();
  EXPECT_EQ(f->currentIndex(), 2);
  // No page 9 among three: the first page is shown.
  f->Edit1->setText(QStringLiteral("9"));
  f->pageNumberTyped();
  EXPECT_EQ(f->currentIndex(), 0);
  // Zoom: L in, S out, never below 100 %.
  keyClick(f, Qt::Key_L);
  EXPECT_EQ(f->lbl_ZoomPercent->text(), QStringLiteral("200%"));
  // At 200 % the image is wider than the scroll box around it.
  EXPECT_GT(f->Image1->width(), f->ScrollBox1->width());
  keyClick(f, Qt::Key_S);
  keyClick(f, Qt::Key_S);
  EXPECT_EQ(f->lbl_ZoomPercent->text(), QStringLiteral("100%"));
  EXPECT_FALSE(f->SpeedButton3->isEnabled());
  keyClick(f, Qt::Key_L);
  // A right click on the image after zooming in brings the zoom back to 1.0.
  rightClick(f->Image1);
  EXPECT_DOUBLE_EQ(f->zoom(), 1.0);
  closeAndDelete(f);
}

// The rulers are scaled to the page image: what the window shows of them
// after a zoom is what it draws at that zoom, without anything else having
// to repaint it first.
TEST_F(PreviewWindow, RulersFollowTheZoom) {
  TRichPreviewForm *f = form(3, QSize(800, 1200));
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  const QRect box = f->ScrollBox1->geometry();
  // Strips 22 pixels wide above and to the left of the scroll box, where the rulers are.
  const QRect rulers[] = {QRect(box.left(), box.top() - 22, box.width(), 22),
                          QRect(box.left() - 22, box.top(), 22, box.height())};
  // shown grabs what the screen holds, while drawn renders the widget now; both are converted to
  // RGB32 so that equal pixels compare equal.
  const auto shown = [&](const QRect &r) {
    return f->screen()->grabWindow(f->winId(), r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(QImage::Format_RGB32);
  };
  const auto drawn = [&](const QRect &r) { return f->grab(r).toImage().convertToFormat(QImage::Format_RGB32); };
  const auto showsAsDrawn = [&] {
    return std::all_of(std::begin(rulers), std::end(rulers), [&](const QRect &r) { return shown(r) == drawn(r); });
  };
  ASSERT_TRUE(QTest::qWaitFor(showsAsDrawn, 30000));
  const QImage atFit = shown(rulers[0]);
  const struct {
    Qt::Key key;
    const char *percent;
  } steps[] = {{Qt::Key_L, "200%"}, {Qt::Key_L, "300%"}, {Qt::Key_S, "200%"}};
  for (const auto &step : steps) {
    SCOPED_TRACE(step.percent);
    QTest::keyClick(f->windowHandle(), step.key);
    ASSERT_EQ(f->lbl_ZoomPercent->text(), QString::fromLatin1(step.percent));
    EXPECT_TRUE(QTest::qWaitFor(showsAsDrawn, 30000));
    // Each zoom, including the step back to 200 %, must change the top ruler from what it was at
    // fit.
    EXPECT_NE(shown(rulers[0]), atFit);
  }
  closeAndDelete(f);
}

// Keys typed by the user arrive through the window at whichever control has
// the focus: the scroll box when the window opens, the page edit after Tab
// (where Home and End are the caret's, see below).
TEST_F(PreviewWindow, KeysWorkWhicheverControlHasTheFocus) {
  TRichPreviewForm *f = form(3, QSize(800, 1200));
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f));
  QWindow *w = f->windowHandle();
  // QTest::keyClick on the QWindow delivers press and release to the focus widget, unlike keyClick
  // above.
  auto type = [&](Qt::Key key) { QTest::keyClick(w, key); };
  for (bool tabbed : {false, true}) {
    SCOPED_TRACE(tabbed ? "after Tab" : "as opened");
    if (tabbed) {
      type(Qt::Key_Tab);
      ASSERT_EQ(QApplication::focusWidget(), f->Edit1);
    } else {
      ASSERT_NE(QApplication::focusWidget(), nullptr);
    }
    type(Qt::Key_PageDown);
    EXPECT_EQ(f->currentIndex(), 1);
    type(Qt::Key_PageUp);
    EXPECT_EQ(f->currentIndex(), 0);
    // Home and End are checked only before Tab, as in the edit they move the caret.
    if (!tabbed) {
      type(Qt::Key_End);
      EXPECT_EQ(f->currentIndex(), 2);
      type(Qt::Key_Home);
      EXPECT_EQ(f->currentIndex(), 0);
    }
    type(Qt::Key_L);
    EXPECT_EQ(f->lbl_ZoomPercent->text(), QStringLiteral("200%"));
    type(Qt::Key_S);
    EXPECT_EQ(f->lbl_ZoomPercent->text(), QStringLiteral("100%"));
    EXPECT_EQ(f->Edit1->text().trimmed(), QStringLiteral("1"));
  }
  closeAndDelete(f);
}

// In the page edit the keys that edit it are its own: a number typed over
// the selection shows that page and stays as typed; Home and End move the
// caret; another entry shows the first page; the page keys still page.
TEST_F(PreviewWindow, TypingInThePageEditShowsThatPage) {
  TRichPreviewForm *f = form(4, QSize(800, 1200));
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f));
  QTest::mouseClick(f->Edit1, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), f->Edit1);
  QWindow *w = f->windowHandle();
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int page;          // the index shown after the key
    const char *text;  // the edit's text after it
    int caret;         // -1: not looked at
  } steps[] = {
      {Qt::Key_A, Qt::ControlModifier, 0, "   1", -1},
      {Qt::Key_4, Qt::NoModifier, 3, "4", 1},
      {Qt::Key_Home, Qt::NoModifier, 3, "4", 0},
      {Qt::Key_2, Qt::NoModifier, 0, "24", 1},  // no page 24: the first
      {Qt::Key_End, Qt::NoModifier, 0, "24", 2},
      {Qt::Key_Backspace, Qt::NoModifier, 1, "2", 1},
      {Qt::Key_Left, Qt::NoModifier, 1, "2", 0},
      {Qt::Key_Delete, Qt::NoModifier, 0, "", 0},
      {Qt::Key_3, Qt::NoModifier, 2, "3", 1},
      {Qt::Key_PageUp, Qt::NoModifier, 1, "   2", -1},
      {Qt::Key_PageDown, Qt::NoModifier, 2, "   3", -1},
  };
  // Traced: Ctrl+A selects "   1", and 4 replaces it and shows index 3. After Home the 2 makes
  // "24", so the first page is shown. Backspace at the end leaves "2", index 1. Delete at the
  // start empties the edit, index 0. Then 3 shows index 2, and PageUp and PageDown rewrite the
  // padded number.
  for (const Step &s : steps) {
    SCOPED_TRACE(QKeySequence(s.key | s.modifiers).toString().toStdString());
    QTest::keyClick(w, s.key, s.modifiers);
    EXPECT_EQ(f->currentIndex(), s.page);
    EXPECT_EQ(f->Edit1->text(), QString::fromLatin1(s.text));
    if (s.caret >= 0) { EXPECT_EQ(f->Edit1->cursorPosition(), s.caret); }
  }
  // Left, the edit shows the page shown.
  QTest::keyClick(w, Qt::Key_2);
  QTest::keyClick(w, Qt::Key_Tab);
  EXPECT_EQ(f->Edit1->text(), QStringLiteral("   1"));
  closeAndDelete(f);
}

TEST_F(PreviewWindow, NavigationInTwoWindowsAndOnePage) {
  TRichPreviewForm *f = form(5, QSize(2400, 1000));
  ASSERT_TRUE(f->twoWindows());
  EXPECT_EQ(f->secondWindow()->lbl_Page->text(), QStringLiteral("Page: 2"));
  // With two windows each step moves by two pages: index 0 to 2 to 4.
  f->nextPage();
  EXPECT_EQ(f->currentIndex(), 2);
  EXPECT_EQ(f->secondWindow()->lbl_Page->text(), QStringLiteral("Page: 4"));
  f->nextPage();
  EXPECT_EQ(f->currentIndex(), 4);
  EXPECT_TRUE(f->secondWindow()->lbl_Page->isHidden());  // nothing after the last page
  EXPECT_FALSE(f->b_Next->isEnabled());
  f->previousPage();
  EXPECT_EQ(f->currentIndex(), 2);
  f->lastPage();
  EXPECT_EQ(f->currentIndex(), 4);
  // Page 4 is the second of the pair starting at page 3.
  f->Edit1->setText(QStringLiteral("4"));
  f->pageNumberTyped();
  EXPECT_EQ(f->currentIndex(), 2);  // pages 3 and 4
  f->Edit1->setText(QStringLiteral("3"));
  f->pageNumberTyped();
  EXPECT_EQ(f->currentIndex(), 2);
  closeAndDelete(f);

  TRichPreviewForm *one = form(1, QSize(2400, 1000));
  EXPECT_FALSE(one->twoWindows());
  // With a single page the edit is read-only.
  EXPECT_TRUE(one->Edit1->isReadOnly());
  EXPECT_FALSE(one->b_Next->isEnabled());
  closeAndDelete(one);

  TRichPreviewForm *two = form(2, QSize(2400, 1000));
  ASSERT_TRUE(two->twoWindows());
  EXPECT_FALSE(two->b_Next->isEnabled());
  EXPECT_FALSE(two->b_Prev->isEnabled());
  closeAndDelete(two);
}

// ---- preview runs, judged by the PDF of the same text ----

class PreviewRun : public ::testing::Test {
protected:
  void SetUp() override {
    if (!havePdfTools()) GTEST_SKIP() << "pdfinfo/pdftotext not installed";
  }
};

TEST_F(PreviewRun, PagesMatchThePrintAndARangePrintsAsOneJob) {
  PdfPrinter pdf(QStringLiteral("same"));
  TRichPrinter rp(&pdf.printer);
  instance(rp);
  re::RichEditControl e;
  QString text = cards(3) + QStringLiteral("\r\f\r");
  // Three cards and at least two pages of Long lines, hence at least 5 printed pages.
  for (int i = 0; i < 120; ++i) text += QStringLiteral("Long%1\r").arg(i);  // runs over a page
  e.setText(text);
  rp.Print(e, 1);
  const int printed = pdfPages(pdf.file);
  ASSERT_GE(printed, 5);

  ScriptedUi ui;
  const QStringList before = previewFolders();
  // The QPointer turns null when the form is deleted, which the end of the test checks.
  QPointer<TRichPreviewForm> f = rp.Preview(e);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->store().count(), printed);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Print Preview"));
  EXPECT_EQ(previewFolders().size(), before.size() + 1);
  // The compression switch was written; this instance does not compress.
  rp.CompressPreview = false;

  // Pages 2 to 4 from the preview: one job, three pages, the right ones.
  const QString range = freshDir(QStringLiteral("range")) + QStringLiteral("range.pdf");
  pdf.printer.setPdfFile(range);
  ui.answer(Answer::dialog(QDialog::Accepted, [](QDialog &d) {
    QPrinter *p = static_cast<QPrintDialog &>(d).printer();
    p->setPrintRange(QPrinter::PageRange);
    p->setFromTo(2, 4);
  }));
  // The preview is on page 2 when P prints, and stays there.
  f->showPage(1);
  keyClick(f, Qt::Key_P);
  EXPECT_EQ(f->currentIndex(), 1);
  ASSERT_EQ(pdfPages(range), 3);
  EXPECT_TRUE(pdfText(range, 1).contains(QStringLiteral("Card2")));
  EXPECT_TRUE(pdfText(range, 2).contains(QStringLiteral("Card3")));
  EXPECT_TRUE(pdfText(range, 3).contains(QStringLiteral("Long0")));
  // The first page of the range still reads "Page 2", its number in the whole text.
  EXPECT_TRUE(pdfText(range, 1).contains(QStringLiteral("Page 2")));

  const QString folder = f->store().folder();
  closeAndDelete(f);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(f.isNull());
  EXPECT_FALSE(QDir(folder).exists());
  EXPECT_EQ(previewFolders(), before);
}

TEST_F(PreviewRun, CompressedPagesOnlyAndTwoPreviewsApart) {
  PdfPrinter pdf(QStringLiteral("two"));
  TRichPrinter rp(&pdf.printer);
  instance(rp);
  rp.CompressPreview = true;
  re::RichEditControl e;
  e.setText(cards(2));
  ScriptedUi ui;
  QPointer<TRichPreviewForm> a = rp.Preview(e);
  QPointer<TRichPreviewForm> b = rp.Preview(e);
  ASSERT_TRUE(a && b);
  // Two previews from one printer keep separate folders.
  EXPECT_NE(a->store().folder(), b->store().folder());
  for (TRichPreviewForm *f : {a.data(), b.data()})
    EXPECT_EQ(QDir(f->store().folder()).entryList(QDir::Files),
              (QStringList{QStringLiteral("PreviewMetafile0.CPR"), QStringLiteral("PreviewMetafile1.CPR")}));
  a->showPage(1);  // painting leaves no uncompressed file behind
  EXPECT_EQ(QDir(a->store().folder()).entryList(QDir::Files).size(), 2);
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\RichPrint.Settings\\Compress"), false));
  EXPECT_EQ(reg.ReadString(QStringLiteral("CompressPreview")), QStringLiteral("1"));
  const QString bFolder = b->store().folder();
  closeAndDelete(a);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QDir(bFolder).exists());  // closing one leaves the other's pages
  closeAndDelete(b);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(QDir(bFolder).exists());
}

TEST_F(PreviewRun, APageThatCannotBeWrittenStopsTheBuild) {
  PdfPrinter pdf(QStringLiteral("fail"));
  TRichPrinter rp(&pdf.printer);
  instance(rp);
  rp.CompressPreview = false;
  re::RichEditControl e;
  e.setText(cards(4));
  ScriptedUi ui;
  ui.answerButton(IDOK);
  // When the second page starts, its file name is taken by a folder.
  rp.OnNewPage = [](TRichPrinter *p) {
    if (p->PageNumber() != 2) return;
    const QStringList folders = previewFolders();
    for (const QString &d : folders) QDir(TempFolderPath() + d).mkdir(QStringLiteral("PreviewMetafile1"));
  };
  QPointer<TRichPreviewForm> f = rp.Preview(e);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->store().count(), 1);  // the page built so far stays viewable
  EXPECT_EQ(ui.messageTexts(), QStringList{QStringLiteral("Can not save the page information (MetaFiles)")});
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Print Preview"));
  closeAndDelete(f);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
