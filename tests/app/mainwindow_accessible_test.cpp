// The main window's menu bar as an accessibility client finds it, walking
// down from the window through Qt's accessibility interfaces.

#include "tests/app/mainwindow_fixture.h"
#include "tests/toolbars/menuscript.h"
#include "toolbars/core/tbview.h"
#include "toolbars/qt/tbtoolbar.h"
#include "toolbars/qt/thmwindows.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QPointer>
#include <QStatusBar>
#include <QElapsedTimer>
#include <QTest>

namespace qel::test {
namespace {

// Depth-first search that checks the start node itself first, then the children in order, and
// returns the first node with the role. Children are searched only down to eight levels below the
// start, and a null node yields null.
QAccessibleInterface *FindRole(QAccessibleInterface *node, QAccessible::Role role, int depth = 0) {
  if (!node || node->role() == role) return node;
  for (int i = 0; depth < 8 && i < node->childCount(); ++i)
    if (QAccessibleInterface *found = FindRole(node->child(i), role, depth + 1)) return found;
  return nullptr;
}

QStringList ChildNames(QAccessibleInterface *node) {
  QStringList names;
  // Names of the direct children only; a null node gives an empty list.
  for (int i = 0; node && i < node->childCount(); ++i) names << node->child(i)->text(QAccessible::Name);
  return names;
}

TEST_F(MainWindowTest, AClientFindsTheMenuBarByItsItemsAndOpensFileThroughItsAction) {
  start({});
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QAccessibleInterface *bar = FindRole(QAccessible::queryAccessibleInterface(window.get()), QAccessible::MenuBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->object(), window->Toolbar_Menu);
  EXPECT_EQ(bar->text(QAccessible::Name), "Menu");
  // The menu bar is found by its role alone, then identified by its object and by the names of its
  // top-level items.
  EXPECT_EQ(ChildNames(bar), (QStringList{"File", "Edit", "Card", "Tools", "Help"}));
  QAccessibleInterface *file = bar->child(0);
  EXPECT_EQ(file->text(QAccessible::Accelerator), "Alt+f");
  ASSERT_NE(file->actionInterface(), nullptr);
  EXPECT_EQ(file->actionInterface()->actionNames().value(0), "Open");

  QStringList entries;
  QString defaultWhileOpen;
  toolbars::test::TScript script;
  // This step expects to run while the File menu is open: the item then has the popup as its one
  // child, and its default action has turned into Close.
  script.Then([&] {
    ASSERT_EQ(file->childCount(), 1);
    QAccessibleInterface *menu = file->child(0);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), "File");
    entries = ChildNames(menu);
    defaultWhileOpen = file->actionInterface()->actionNames().value(0);
    file->actionInterface()->doAction(defaultWhileOpen); // closes the menu and ends the session
  });
  script.Start();
  // Opens File the way a client does. The loop below pumps events for at most 30 seconds, until
  // the script is done and the modal driver has stopped.
  file->actionInterface()->doAction("Open");
  QElapsedTimer timer;
  timer.start();
  while (!(script.Done() && !toolbars::TTbrQtModalDriver::Running()) && timer.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(toolbars::TTbrQtModalDriver::Running());
  EXPECT_EQ(defaultWhileOpen, "Close");
  ASSERT_GE(entries.size(), 3);
  // Only the start of the first two entries is compared, and all entries are printed on failure.
  EXPECT_TRUE(entries[0].startsWith("New")) << entries.join(u'|').toStdString();
  EXPECT_TRUE(entries[1].startsWith("Open")) << entries.join(u'|').toStdString();
  EXPECT_EQ(entries[2], "Merge ...");
  // After Close, the menu view has no open viewer and has left menu mode, and the user was asked
  // nothing.
  EXPECT_EQ(window->Toolbar_Menu->View()->OpenViewerView(), nullptr);
  EXPECT_FALSE(window->Toolbar_Menu->View()->InMenuMode());
  EXPECT_TRUE(ui.prompts().empty());
}

// The action text and the action button name themselves by their captions.
TEST_F(MainWindowTest, TheActionTextAndItsButtonHaveTheirCaptionsAsNames) {
  start({});
  QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(window->Toolbar_Actions);
  ASSERT_NE(bar, nullptr);
  const QStringList names = ChildNames(bar);
  EXPECT_TRUE(names.contains("Action Text")) << names.join(u'|').toStdString();
  // With no text the button stands for going to the card of that title.
  EXPECT_TRUE(names.contains("Go to Card")) << names.join(u'|').toStdString();
  // The button's name follows the action text: an e-mail address turns it into the send command.
  window->SetActionText(QStringLiteral("someone@example.org"));
  EXPECT_TRUE(ChildNames(bar).contains("Send eMail ...")) << ChildNames(bar).join(u'|').toStdString();
}

// The font box names itself by its caption, as the action text does.
TEST_F(MainWindowTest, TheFontBoxHasItsCaptionAsName) {
  start({});
  QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(window->Toolbar_formatting);
  ASSERT_NE(bar, nullptr);
  QStringList names = ChildNames(bar);
  EXPECT_TRUE(names.contains("Font")) << names.join(u'|').toStdString();
}

// The editor's right-click menu is one of the window's themed menus: a
// popup menu to accessibility clients, its hints in the status line, and
// its entries run through the editor.
TEST_F(MainWindowTest, TheEditorsRightClickMenuIsAThemedMenuWithHintsInTheStatusLine) {
  const QString path = makeCardFile(QStringLiteral("cards.qel"), {"alpha"});
  start({path});
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  TReRichEdit &editor = *window->m_Card;
  ASSERT_TRUE(editor.isVisible());
  editor.setFocus();
  // The editor gets the focus with the caret at the start, so the card's text is there for Select
  // All to take.
  editor.setSel(0, 0);

  QStringList entries;
  QString role, hint;
  QPointer<QWidget> shown;
  toolbars::test::TScript script;
  script.Then([&] {
    // A plain Qt popup is closed and the step ends without reading anything, so role stays empty
    // and the role check fails.
    if (QWidget *plain = QApplication::activePopupWidget()) {
      plain->close(); // a plain menu: not what the window shows
      return;
    }
    toolbars::TThmPopupWindow *popup = nullptr;
    // The themed menu is a top-level TThmPopupWindow; the last visible one in the list is taken.
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *p = dynamic_cast<toolbars::TThmPopupWindow *>(w); p && p->isVisible()) popup = p;
    ASSERT_NE(popup, nullptr);
    shown = popup;
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(popup);
    ASSERT_NE(menu, nullptr);
    role = menu->role() == QAccessible::PopupMenu ? "popup menu" : "other";
    entries = ChildNames(menu);
    entries.removeAll(QString());
    QTest::keyClick(popup, Qt::Key_Up); // from nothing to the last entry
  });
  script.Then([&] {
    // The status line now holds the hint of the highlighted last entry, Select All.
    hint = window->StatusBar->currentMessage();
    // The QPointer becomes null if the popup was destroyed, and then Return goes to the window
    // instead.
    QTest::keyClick(shown ? shown.data() : static_cast<QWidget *>(window.get()), Qt::Key_Return);
  });
  script.Start();
  const QPoint at = editor.viewport()->rect().center();
  // A keyboard context-menu event at the centre of the viewport opens the editor's right-click
  // menu without a mouse.
  QContextMenuEvent event(QContextMenuEvent::Keyboard, at, editor.viewport()->mapToGlobal(at));
  QApplication::sendEvent(editor.viewport(), &event);
  QElapsedTimer timer;
  timer.start();
  while (!(script.Done() && !toolbars::TTbrQtModalDriver::Running()) && timer.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  QCoreApplication::processEvents();

  EXPECT_EQ(role, "popup menu");
  EXPECT_EQ(entries, (QStringList{"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"}));
  EXPECT_EQ(hint, "Selects the whole text");
  // Running Select All leaves the whole text, which is not empty, selected.
  EXPECT_EQ(editor.selLength(), editor.textLength());
  EXPECT_GT(editor.selLength(), 0);
  EXPECT_FALSE(toolbars::TTbrQtModalDriver::Running());
}

} // namespace
} // namespace qel::test
