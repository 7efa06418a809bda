/*
 * Gives each card command test a main window over its own card file in a fresh folder, with
 * prompts answered by a scripted UiServices. SetUp clears the shared globals (main state, body
 * file, AllCards, FilteredCards, clipboard file), then builds the window and sets the list
 * options. TearDown destroys the window before clearing the same globals. The helpers read and
 * change the global card lists that the window shows, so they work only between SetUp and
 * TearDown.
 */
#pragma once
// A main window over a small card file of its own for the card command
// tests; prompts go to a scripted UiServices.

#include "app/mainstate.h"
#include "app/tf_main.h"
#include "cards/bodyfile.h"
#include "cards/cardclipboard.h"
#include "cards/crd.h"
#include "richedit/rerichedit.h"
#include "settings/options.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <gtest/gtest.h>

#include <memory>

namespace qel::test {

class CardCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder is named after the suite and the test, so no two tests share files.
    dir = freshDir(QString::fromLatin1(info->test_suite_name()) + "_" + QString::fromLatin1(info->name()));
    ResetMainState();
    CurrentFileName = dir + "/cards.qel";
    ResetBodyFile();
    FilteredCards.Clear();
    AllCards.Clear();
    DeleteClipboardFile();
    window = std::make_unique<Tf_Main>();
    AppOptions->FilterFromStart = false;
    AppOptions->FilterWholeWords = false;
    AppOptions->SortList = true;
    window->SetListSortByTitle(true);
  }
  void TearDown() override {
    // The window goes first, while the lists it shows still hold their cards.
    window.reset();
    FilteredCards.Clear();
    AllCards.Clear();
    DeleteClipboardFile();
    DeleteBodyFile();
    delete AppOptions;
    // Nulled so no later code reaches the deleted options.
    AppOptions = nullptr;
  }

  // Cards with plain bodies "body of <title>", then the list rebuilt.
  void cards(std::initializer_list<const char *> titles) {
    // Stamps step by one from 46000, so cards({"a","b"}) gives Created 46001 with UID "u46001",
    // then 46002 with "u46002".
    double created = 46000;
    for (const char *t : titles) {
      created += 1;
      auto c = TCrdPtr::Make(created, QStringLiteral("u%1").arg(created));
      c->Title = QString::fromUtf8(t);
      c->StoreBodyBytes("body of " + QByteArray(t) + "\r\n");
      AllCards.AddCrd(c);
    }
    window->RefilterCards();
    // Cleared after the refilter, so every test starts unmodified.
    FileModified = false;
  }
  TCrdPtr cardTitled(const QString &title) const {
    for (const auto &item : AllCards.Items())
      if (item.title == title) return item.card;
    return nullptr;
  }
  QStringList allTitles() const {
    QStringList out;
    for (int i = 0; i < AllCards.Count(); ++i) out << AllCards.Strings(i);
    return out;
  }
  // Selects exactly these titles of the filtered list; the focus item stays where it is unless `focus` names one.
  void select(const QStringList &titles, const QString &focus = QString()) {
    QItemSelectionModel *sm = window->lw_List->selectionModel();
    sm->clearSelection();
    for (int i = 0; i < FilteredCards.Count(); ++i) {
      const QModelIndex at = window->lw_List->model()->index(i, 0);
      // NoUpdate moves the focus item without changing the selection.
      if (FilteredCards.Strings(i) == focus) sm->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
      if (titles.contains(FilteredCards.Strings(i))) sm->select(at, QItemSelectionModel::Select);
    }
    // Brings the enabled state of the Edit actions in line with the new selection.
    window->UpdateEditMenu();
  }
  static QString bodyText(const TCrd &card) {
    const QByteArray body = card.BodyText();
    re::RichEditControl reader;
    // Read as plain text when the body does not start as RTF or the RTF stream fails.
    if (!body.startsWith("{\\rtf") || !reader.streamIn(body, re::SF_RTF)) reader.streamIn(body, re::SF_TEXT);
    return reader.text();
  }
  QAction *action(const char *name) const { return window->actions()[QString::fromLatin1(name)]; }

  QString dir;
  ScriptedUi ui;
  std::unique_ptr<Tf_Main> window;
};

} // namespace qel::test
