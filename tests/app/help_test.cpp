// Help: the routing of help requests, F1, pop-ups, the About box, the help
// window's links and the shipped help folder.

#include "tests/app/mainwindow_fixture.h"

#include "app/aboutbox.h"
#include "app/mainbars.h"
#include "toolbars/qt/tbtoolbar.h"
#include "shell/helpwindow.h"
#include "shell/htmlhelp.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

using namespace qel;
using namespace qel::test;

namespace {

const QString kHelp = QStringLiteral(QEL_PROGRAM_DIR "/help");

struct RecordingViewer : THelpViewer {
  // SetHelpViewer returns the viewer that was installed before, which the destructor puts back, so
  // this recorder only captures help calls during its own lifetime.
  RecordingViewer() { previous = SetHelpViewer(this); }
  ~RecordingViewer() override { SetHelpViewer(previous); }
  void ShowPage(const QString &, const QString &path, const QString &anchor) override {
    // Only the file name is recorded, not the folder, so the expected strings stay the same
    // wherever the help folder lives; an anchor is appended as "#anchor".
    calls << QStringLiteral("page ") + QFileInfo(path).fileName() + (anchor.isEmpty() ? QString() : "#" + anchor);
  }
  void ShowPopup(const QString &text, const QPoint &pos) override {
    // Only the first 20 characters of the text are kept; for example, "Header and footer co" is
    // exactly 20 characters.
    calls << QStringLiteral("popup %1,%2 ").arg(pos.x()).arg(pos.y()) + text.left(20);
  }
  void CloseAll() override { calls << QStringLiteral("close"); }
  // Calls are taken oldest first, so a test checks them in the order they were made; "<nothing>"
  // stands for an empty queue and lets a test assert that no call happened.
  QString take() { return calls.isEmpty() ? QStringLiteral("<nothing>") : calls.takeFirst(); }
  QStringList calls;
  THelpViewer *previous = nullptr;
};

class HelpTest : public MainWindowTest {
protected:
  // Starts the window with no arguments and then points it at the shipped help folder, so contexts
  // resolve to real pages.
  void startWithHelp() {
    start({});
    window->HelpFilePath = kHelp;
  }
  // A fixture member, so each HelpTest sends its help calls to this recorder from the start.
  RecordingViewer viewer;
};

TEST_F(HelpTest, RequestsAreRoutedToPagesAndPopups) {
  startWithHelp();
  // Each row holds a command, its data and the single call expected from it. Row order matters:
  // the HELP_SETPOPUP_POS row packs (30, -40) with PackPoint and records nothing, and the next
  // row's pop-up is expected at that point. Data 4242 has no pop-up text, and command 257 is not a
  // help command, so both expect nothing.
  struct Case {
    unsigned command;
    quintptr data;
    const char *expected;
  } cases[] = {
      {HELP_CONTEXT, 1100, "page Filter.htm"},
      {HELP_CONTEXT, 1302, "page Options.htm#view"},
      {HELP_CONTEXT, 9999, "page Contents.htm"},  // no page for it: the contents
      {HELP_INDEX, 0, "page Contents.htm"},
      {HELP_FINDER, 7, "page Contents.htm"},      // a number with no topic: the contents
      {HELP_FINDER, 1100, "page Filter.htm"},     // the topic given
      {HELP_FINDER, 1302, "page Options.htm#view"},
      {HELP_SETPOPUP_POS, PackPoint(QPoint(30, -40)), "<nothing>"},
      {HELP_CONTEXTPOPUP, 1411, "popup 30,-40 Header and footer co"},
      {HELP_CONTEXTPOPUP, 4242, "<nothing>"},      // no text: no pop-up
      {257, 0, "<nothing>"},
  };
  for (const Case &c : cases) {
    // ApplicationHelp is expected to return false for every row, whether or not it showed
    // anything.
    EXPECT_FALSE(window->ApplicationHelp(c.command, c.data));
    EXPECT_EQ(viewer.take(), QString::fromLatin1(c.expected)) << c.command << " " << c.data;
  }
  // The position set by the table is still stored after the pop-ups that used it.
  EXPECT_EQ(window->PopupPosition(), QPoint(30, -40));

  window->actions()[QStringLiteral("Contents1")]->trigger();
  EXPECT_EQ(viewer.take(), QStringLiteral("page Contents.htm"));
  window->actions()[QStringLiteral("GettingStarted1")]->trigger();
  EXPECT_EQ(viewer.take(), QStringLiteral("page Start.htm"));
  // The answer is queued before the trigger because WebSite1 asks for an OpenUrl prompt, whose
  // text must be the home page address.
  ui.answer(Answer::accept(PromptKind::OpenUrl));
  window->actions()[QStringLiteral("WebSite1")]->trigger();
  ASSERT_FALSE(ui.prompts().empty());
  EXPECT_EQ(ui.prompts().back().kind, PromptKind::OpenUrl);
  EXPECT_EQ(ui.prompts().back().text, kHomePageUrl);

  // A help folder that is not there shows nothing rather than an empty window.
  window->HelpFilePath = dir + "/no help";
  // With the folder missing, a known context such as 1100 reaches no viewer call at all.
  window->HelpContext(1100);
  EXPECT_EQ(viewer.take(), QStringLiteral("<nothing>"));
  window->HelpFilePath = kHelp;

  window->CloseHelpWindows();
  EXPECT_EQ(viewer.take(), QStringLiteral("close"));
  // Destroying the window is expected to close the help windows once more, just as the explicit
  // CloseHelpWindows call did.
  window.reset();
  EXPECT_EQ(viewer.take(), QStringLiteral("close"));
}

TEST_F(HelpTest, F1TakesTheContextOfTheFirstParentThatHasOne) {
  startWithHelp();
  // The global position of a widget's top-left corner, to compare with the stored pop-up position.
  auto origin = [](QWidget *w) { return w->mapToGlobal(QPoint(0, 0)); };
  // e_record is expected to give Filter.htm, with the pop-up position taken from ListPanel, the
  // ancestor whose context answered.
  window->HelpForWidget(window->e_record);
  EXPECT_EQ(viewer.take(), QStringLiteral("page Filter.htm"));
  EXPECT_EQ(window->PopupPosition(), origin(window->ListPanel));
  window->HelpForWidget(window->m_Card);
  EXPECT_EQ(viewer.take(), QStringLiteral("page Card.htm"));
  EXPECT_EQ(window->PopupPosition(), origin(window->pn_Card));
  // A control with a context of its own; the status bar has none and falls to the window's.
  window->lw_List->setProperty("helpContext", 1900);
  window->HelpForWidget(window->lw_List);
  EXPECT_EQ(viewer.take(), QStringLiteral("page ImportExport.htm"));
  window->HelpForWidget(window->StatusPanels[0]);
  EXPECT_EQ(viewer.take(), QStringLiteral("page Contents.htm"));
  // A widget with no parent has no context anywhere above it, so it gets the contents page.
  QWidget loose;
  window->HelpForWidget(&loose);
  EXPECT_EQ(viewer.take(), QStringLiteral("page Contents.htm"));

  // The key itself, from the focused control.
  window->m_Card->setFocus();
  // Events are processed so that the focus change takes effect before the key is sent.
  QApplication::processEvents();
  QTest::keyClick(window->m_Card, Qt::Key_F1);
  EXPECT_EQ(viewer.take(), QStringLiteral("page Card.htm"));
  EXPECT_EQ(viewer.take(), QStringLiteral("<nothing>"));  // once per key
}

TEST_F(HelpTest, AboutBoxTexts) {
  startWithHelp();
  ui.answer(Answer::dialog(QDialog::Accepted, [](QDialog &d) {
    d.show();
    auto &box = static_cast<TAboutBox &>(d);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Qel Moravine"));
    EXPECT_EQ(box.lbl_Version->text(), QStringLiteral("Version: 3.3c    (2007.09.20)"));
    EXPECT_TRUE(box.lbl_HomePage->text().contains(QStringLiteral("visit Qel Moravine home page")));
    d.hide();
  }));
  window->actions()[QStringLiteral("About1")]->trigger();
  ASSERT_EQ(ui.prompts().size(), 1u);
  EXPECT_EQ(ui.prompts().at(0).detail, QStringLiteral("AboutBox"));
}

TEST(HelpWindow, LinksStayInsideTheFolderOrGoToTheDesktop) {
  ScriptedUi ui;
  THelpWindow window(kHelp);
  // More than ten contents entries shows that the folder was read, not just that the window
  // opened.
  EXPECT_GT(window.lb_Contents->count(), 10);
  window.ShowPage(kHelp + "/File.htm");
  const QUrl file = window.tb_Page->source();
  // A relative path that climbs out of the folder, an absolute path and an ftp link are each
  // expected to leave the page as it was and to raise no prompt.
  window.LinkClicked(QUrl(QStringLiteral("../../CMakeCache.txt")));
  window.LinkClicked(QUrl(QStringLiteral("/etc/passwd")));
  window.LinkClicked(QUrl(QStringLiteral("ftp://example.org/x.htm")));
  EXPECT_EQ(window.tb_Page->source(), file);
  EXPECT_TRUE(ui.prompts().empty());
  ui.answer(Answer::accept(PromptKind::OpenUrl));
  window.LinkClicked(QUrl(QStringLiteral("https://example.org/page")));
  ASSERT_EQ(ui.prompts().size(), 1u);
  EXPECT_EQ(ui.prompts().at(0).text, QStringLiteral("https://example.org/page"));
  // A relative page with a fragment is shown inside the window, keeping the fragment, and enables
  // Back.
  window.LinkClicked(QUrl(QStringLiteral("Options.htm#print")));
  EXPECT_TRUE(window.tb_Page->source().toLocalFile().endsWith(QStringLiteral("/Options.htm")));
  EXPECT_EQ(window.tb_Page->source().fragment(), QStringLiteral("print"));
  EXPECT_TRUE(window.b_Back->isEnabled());
  window.b_Back->click();
  EXPECT_EQ(window.tb_Page->source(), file);
}

// The contents mark the page shown whichever way it came; the window opens
// inside the screen, however large it was asked to be.
TEST(HelpWindow, ContentsFollowBackAndForwardAndTheWindowFitsTheScreen) {
  THelpWindow window(kHelp);
  // The page name stored under Qt::UserRole in the selected contents item, or empty when nothing
  // is selected.
  auto marked = [&] {
    const QListWidgetItem *item = window.lb_Contents->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
  };
  window.ShowPage(kHelp + "/File.htm");
  EXPECT_EQ(marked(), "File.htm");
  window.LinkClicked(QUrl(QStringLiteral("Options.htm")));
  EXPECT_EQ(marked(), "Options.htm");
  window.b_Back->click();
  EXPECT_EQ(marked(), "File.htm");
  window.b_Forward->click();
  EXPECT_EQ(marked(), "Options.htm");

  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Asking for twice the available area, PlaceOnScreen must shrink the window to fit inside that
  // area.
  window.resize(area.width() * 2, area.height() * 2);
  window.PlaceOnScreen(nullptr);
  EXPECT_TRUE(area.contains(window.geometry())) << window.geometry().height() << " in " << area.height();
  window.resize(400, 300);
  window.PlaceOnScreen(nullptr);
  EXPECT_EQ(window.size(), QSize(400, 300));
  // A size that already fits is kept, and the window is centred to within 40 pixels of Manhattan
  // distance.
  EXPECT_LE((window.geometry().center() - area.center()).manhattanLength(), 40);
}

// ---- the shipped folder ----

QString readFile(const QString &path) {
  QFile f(path);
  // An unreadable file yields an empty string, so a later contains() check on it fails.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList pages() { return QDir(kHelp).entryList({QStringLiteral("*.htm")}, QDir::Files); }

bool anchorExists(const QString &page, const QString &anchor) {
  // An empty anchor counts as present; otherwise the page's raw text must contain name="anchor"
  // literally.
  return anchor.isEmpty() || readFile(kHelp + "/" + page).contains(QStringLiteral("name=\"%1\"").arg(anchor));
}

TEST(HelpFolder, PagesLinksAndContexts) {
  ASSERT_TRUE(QFileInfo(kHelp + "/Contents.htm").isFile());
  ASSERT_TRUE(QFileInfo(kHelp + "/Start.htm").isFile());
  static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
  // Every link resolves; every page is reachable from the contents.
  QSet<QString> reached{QStringLiteral("Contents.htm")};
  QStringList queue{QStringLiteral("Contents.htm")};
  // Breadth-first walk over the links, starting from Contents.htm.
  while (!queue.isEmpty()) {
    const QString page = queue.takeFirst();
    for (auto it = href.globalMatch(readFile(kHelp + "/" + page)); it.hasNext();) {
      const QString link = it.next().captured(1);
      // The "http" prefix also covers https, so web links are skipped here.
      if (link.startsWith(QLatin1String("http"))) continue;
      // A link like "#top" has an empty file part and targets the current page; "Options.htm#view"
      // targets Options.htm with the anchor "view".
      const QString target = link.section('#', 0, 0).isEmpty() ? page : link.section('#', 0, 0);
      EXPECT_TRUE(QFileInfo(kHelp + "/" + target).isFile()) << page.toStdString() << " -> " << link.toStdString();
      EXPECT_TRUE(anchorExists(target, link.section('#', 1))) << page.toStdString() << " -> " << link.toStdString();
      // The reached set keeps each page to one visit, so links that form cycles cannot loop
      // forever.
      if (!reached.contains(target)) {
        reached.insert(target);
        queue << target;
      }
    }
  }
  // Any .htm file not reached from the contents fails the test.
  for (const QString &page : pages()) EXPECT_TRUE(reached.contains(page)) << page.toStdString() << " not reachable";

  const THelpFolder folder(kHelp);
  // Each context maps to "page" or "page#anchor", and both the page and its anchor must exist.
  for (auto it = folder.Contexts().begin(); it != folder.Contexts().end(); ++it) {
    EXPECT_FALSE(folder.PagePath(it.value()).isEmpty()) << it.key();
    EXPECT_TRUE(anchorExists(it.value().section('#', 0, 0), it.value().section('#', 1))) << it.key();
  }
  // Each context the program uses needs either a page or pop-up text.
  for (int context : UsedHelpContexts())
    EXPECT_TRUE(folder.Contexts().contains(context) || !folder.PopupText(context).isEmpty()) << context;
  EXPECT_FALSE(folder.PopupText(kHeadersFootersPopup).isEmpty());

  // Every page loads.
  QTextBrowser browser;
  for (const QString &page : pages()) {
    browser.setSource(QUrl::fromLocalFile(kHelp + "/" + page));
    // More than 100 characters of plain text rules out pages that load empty.
    EXPECT_GT(browser.toPlainText().size(), 100) << page.toStdString();
  }
}

TEST_F(HelpTest, EveryMenuCaptionIsExplained) {
  start({});
  QString all;
  for (const QString &page : pages()) {
    // A fresh browser for each page, and the plain text of all pages is joined into one searchable
    // string.
    QTextBrowser browser;
    browser.setSource(QUrl::fromLocalFile(kHelp + "/" + page));
    all += browser.toPlainText() + "\n";
  }
  QStringList missing;
  // Every entry of the menu bar, its menus' titles included.
  ForEachBarItem(window->Toolbar_Menu, [&](toolbars::TTbrCustomItem *item) {
    // Separators, embedded groups and recent-file entries are skipped, since they have no fixed
    // caption to look for.
    if (item->HasStyle(toolbars::tbis::Separator) || item->HasStyle(toolbars::tbis::EmbeddedGroup) ||
        item->Name().startsWith(QLatin1String("MRUItem")))
      return;
    QString caption = item->Caption();
    // Removes each "&" that is not followed by another "&": "&File" becomes "File", and "&&"
    // becomes "&". Trailing dots are then chopped, so "Save &As..." becomes "Save As".
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    caption = caption.trimmed();
    while (caption.endsWith('.')) caption.chop(1);
    caption = caption.trimmed();
    // A plain substring match anywhere in the help text counts as the caption being explained.
    if (!all.contains(caption)) missing << caption;
  });
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
}

} // namespace
