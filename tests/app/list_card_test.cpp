#include "tests/app/list_fixture.h"

#include "app/printcards.h"
#include "app/textexport.h"
#include "platform/richedit/textsearch.h"

using namespace qel;
using namespace qel::test;

TEST_F(ListWindowTest, EditsSurviveMovingAwayAndBack) {
  cards({"alpha", "bravo", "charlie"});
  EXPECT_EQ(editorText(), QStringLiteral("body of alpha\r"));
  typeIntoEditor(QStringLiteral("alpha, edited"));
  EXPECT_TRUE(CardBodyChanged);
  EXPECT_TRUE(FileModified);
  action("ac_Next")->trigger();
  EXPECT_FALSE(CardBodyChanged);
  EXPECT_EQ(editorText(), QStringLiteral("body of bravo\r"));
  EXPECT_GT(cardTitled("alpha")->LastOpen, 0);
  action("ac_First")->trigger();
  EXPECT_EQ(editorText(), QStringLiteral("alpha, edited"));
  EXPECT_EQ(cardTitled("bravo")->LastOpen, 0);  // only the edited card is stamped

  // Leaving by a refilter stores too, before the list changes.
  typeIntoEditor(QStringLiteral("alpha again"));
  window->e_record->setText(QStringLiteral("char"));
  EXPECT_EQ(window->ShownCard(), cardTitled("charlie"));
  window->e_record->clear();
  EXPECT_EQ(editorText(), QStringLiteral("alpha again"));

  // An emptied card keeps the stored empty body.
  typeIntoEditor(QString());
  window->StoreCurrentCard();
  EXPECT_EQ(cardTitled("alpha")->BodyBytes(), EmptyBody());
}

TEST_F(ListWindowTest, EditIsStoredIntoTheCardItWasMadeOnWhenTheListChanges) {
  cards({"alpha", "bravo", "charlie"});
  window->SelectCard(1);
  typeIntoEditor(QStringLiteral("bravo edited"));
  // Another card is added in front without a refilter: index 1 now is "alpha".
  auto aaa = TCrdPtr::Make(1, QStringLiteral("u"));
  aaa->Title = QStringLiteral("aaa");
  aaa->StoreBodyBytes("aaa body\r\n");
  AllCards.AddCrd(aaa);
  FilteredCards.InsertObject(0, aaa->Title, aaa);
  window->RefilterCards();
  EXPECT_EQ(bodyText(cardTitled("bravo")), QStringLiteral("bravo edited"));
  EXPECT_EQ(cardTitled("alpha")->BodyText(), QByteArray("body of alpha\r\n"));
  EXPECT_EQ(aaa->BodyText(), QByteArray("aaa body\r\n"));
}

TEST_F(ListWindowTest, CardDeletedWhileItsEditIsPending) {
  cards({"alpha", "bravo", "charlie"});
  window->SelectCard(1);
  typeIntoEditor(QStringLiteral("bravo edited"));
  const qint64 bodySize = CurrentBodyFile().size();
  TCrdPtr bravo = cardTitled("bravo");
  AllCards.Delete(AllCards.IndexOfObject(bravo.get()));
  window->RefilterCards();  // index 1 is "charlie" now
  EXPECT_EQ(filtered(), QStringList({"alpha", "charlie"}));
  EXPECT_EQ(cardTitled("charlie")->BodyText(), QByteArray("body of charlie\r\n"));
  EXPECT_EQ(cardTitled("alpha")->BodyText(), QByteArray("body of alpha\r\n"));
  EXPECT_EQ(CurrentBodyFile().size(), bodySize);  // nothing written for the deleted card
  EXPECT_FALSE(CardBodyChanged);
  EXPECT_EQ(window->ShownCard(), cardTitled("alpha"));
  EXPECT_EQ(editorText(), QStringLiteral("body of alpha\r"));
}

TEST_F(ListWindowTest, EmptyListShowsNoCardAndClearsTheEditor) {
  cards({"alpha", "bravo"});
  window->e_record->setText(QStringLiteral("zzz"));
  EXPECT_EQ(window->ShownCard(), nullptr);
  EXPECT_EQ(ShownCardIndex, -1);
  EXPECT_EQ(window->CurrentCard(), nullptr);
  EXPECT_TRUE(editorText().isEmpty());
  EXPECT_TRUE(window->pn_Header->text().isEmpty());
  EXPECT_FALSE(window->m_Card->isVisibleTo(window.get()));
  for (const char *a : {"ac_First", "ac_Previous", "ac_Next", "ac_Last"}) EXPECT_FALSE(action(a)->isEnabled()) << a;
  // Whatever lands in the editor now belongs to no card.
  typeIntoEditor(QStringLiteral("stray"));
  window->e_record->clear();
  EXPECT_EQ(cardTitled("alpha")->BodyText(), QByteArray("body of alpha\r\n"));
  EXPECT_EQ(editorText(), QStringLiteral("body of alpha\r"));
}

TEST_F(ListWindowTest, NavigationButtonsFollowThePosition) {
  cards({"a", "b", "c"});
  struct Step {
    const char *action;
    int index;
    bool back, forward;
  };
  const Step steps[] = {
      {"ac_Last", 2, true, false}, {"ac_Next", 2, true, false},    {"ac_Previous", 1, true, true},
      {"ac_First", 0, false, true}, {"ac_Previous", 0, false, true}, {"ac_Next", 1, true, true},
  };
  for (const Step &s : steps) {
    action(s.action)->trigger();
    EXPECT_EQ(window->CurrentCardIndex(), s.index) << s.action;
    EXPECT_EQ(ShownCardIndex, s.index) << s.action;
    EXPECT_EQ(action("ac_First")->isEnabled(), s.back) << s.action;
    EXPECT_EQ(action("ac_Previous")->isEnabled(), s.back) << s.action;
    EXPECT_EQ(action("ac_Next")->isEnabled(), s.forward) << s.action;
    EXPECT_EQ(action("ac_Last")->isEnabled(), s.forward) << s.action;
  }
  window->e_record->setText(QStringLiteral("b"));  // one card: nowhere to go
  for (const char *a : {"ac_First", "ac_Previous", "ac_Next", "ac_Last"}) EXPECT_FALSE(action(a)->isEnabled()) << a;
}

TEST_F(ListWindowTest, StatusPanelsHeaderAndColour) {
  cards({"Tom & Jerry", "alpha", "bravo"});
  TCrdPtr tom = cardTitled("Tom & Jerry");
  tom->Color = 0x0000FF;  // red in the framework's colour value
  tom->LastOpen = 46000.5;
  window->e_record->setText(QStringLiteral("o"));  // bravo, Tom & Jerry
  EXPECT_EQ(panel(0), QStringLiteral("Total: 3"));
  EXPECT_EQ(panel(1), QStringLiteral("Selected: 1"));
  EXPECT_EQ(panel(2), QStringLiteral("Filtered: 2"));
  EXPECT_EQ(panel(3), QString());  // bravo was never changed
  action("ac_Next")->trigger();
  EXPECT_EQ(window->pn_Header->text(), QStringLiteral("Tom & Jerry"));
  EXPECT_TRUE(panel(3).startsWith(QStringLiteral("Card last modified: "))) << panel(3).toStdString();
  EXPECT_TRUE(panel(3).endsWith(QStringLiteral("  12:00:00"))) << panel(3).toStdString();
  EXPECT_EQ(window->m_Card->backgroundColor(), QColor(255, 0, 0));
  action("ac_First")->trigger();
  EXPECT_NE(window->m_Card->backgroundColor(), QColor(255, 0, 0));  // the option's card colour

  window->lw_List->selectAll();
  EXPECT_EQ(panel(1), QStringLiteral("Selected: 2"));
  EXPECT_EQ(window->SelectedCardCount(), 2);
}

TEST_F(ListWindowTest, SelectingTheShownCardAgainDoesNotReload) {
  cards({"alpha", "bravo"});
  typeIntoEditor(QStringLiteral("unsaved"));
  window->lw_List->setCurrentIndex(window->lw_List->model()->index(0, 0));
  EXPECT_TRUE(CardBodyChanged);  // no store and reload happened
  EXPECT_EQ(editorText(), QStringLiteral("unsaved"));
  window->lw_List->setCurrentIndex(window->lw_List->model()->index(1, 0));
  EXPECT_EQ(window->ShownCard(), cardTitled("bravo"));
  EXPECT_EQ(bodyText(cardTitled("alpha")), QStringLiteral("unsaved"));
}

TEST_F(ListWindowTest, UnreadableBodyStillFinishesTheRebuild) {
  cards({"alpha", "bravo"});
  TCrdPtr alpha = cardTitled("alpha");
  alpha->ADR = 1 << 20;  // beyond the end of the body file
  alpha->SIZ = 50;
  EXPECT_ANY_THROW(window->RefilterCards());
  EXPECT_EQ(filtered(), QStringList({"alpha", "bravo"}));
  EXPECT_EQ(window->lw_List->model()->rowCount(), 2);
  EXPECT_EQ(panel(2), QStringLiteral("Filtered: 2"));
  EXPECT_EQ(window->CurrentCardIndex(), 0);
  EXPECT_EQ(window->ShownCard(), alpha);
  EXPECT_TRUE(EditorReady);
  EXPECT_TRUE(editorText().isEmpty());  // never the previous card's text
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Typing replaces the unreadable body of that card.
  typeIntoEditor(QStringLiteral("new alpha"));
  action("ac_Next")->trigger();
  EXPECT_EQ(bodyText(alpha), QStringLiteral("new alpha"));
  EXPECT_EQ(bodyText(cardTitled("bravo")), QStringLiteral("body of bravo\r"));
}

TEST_F(ListWindowTest, KeysMoveTheFocusBetweenFilterListAndEditor) {
  cards({"alpha", "bravo"});
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  window->e_record->setFocus();
  key(window->e_record, Qt::Key_Down);
  EXPECT_TRUE(window->lw_List->hasFocus());
  key(window->lw_List, Qt::Key_Return);
  EXPECT_TRUE(window->m_Card->hasFocus());
  key(window->m_Card, Qt::Key_F6);
  EXPECT_TRUE(window->e_record->hasFocus());
  key(window->e_record, Qt::Key_F6);
  EXPECT_TRUE(window->lw_List->hasFocus());
  key(window->lw_List, Qt::Key_F6);
  EXPECT_TRUE(window->m_Card->hasFocus());
}

// A plain body reads as UTF-8 where it is valid UTF-8 with a byte beyond
// ASCII, else in the legacy code page, one decision for the whole body, the
// same wherever it is read: the editor, Find, the text export and printing.
// Shown and left unedited, the body keeps its bytes; edited, its characters.
TEST_F(ListWindowTest, PlainBodiesReadAsUtf8WhereTheyAreUtf8) {
  const struct {
    const char *title;
    QByteArray body;
    QString text;
  } cases[] = {
      {"utf8", "\xc4\xb1l\xc4\xb1k\r\nPijamal\xc4\xb1 ya\xc4\x9f\xc4\xb1z\r\n",
       QStringLiteral(u"\u0131l\u0131k\nPijamal\u0131 ya\u011f\u0131z")},
      {"legacy", "caf\xe9 \x80\r\n", QStringLiteral(u"caf\u00e9 \u20ac")},
      // One byte that is not UTF-8 makes the whole body legacy text.
      {"mixed", "\xc4\xb1l\xc4\xb1k\r\n\xe9\r\n", QStringLiteral(u"\u00c4\u00b1l\u00c4\u00b1k\n\u00e9")},
  };
  double created = 46000;
  for (const auto &c : cases) {
    auto card = TCrdPtr::Make(created += 1, QStringLiteral("u"));
    card->Title = QString::fromLatin1(c.title);
    card->StoreBodyBytes(c.body);
    AllCards.AddCrd(card);
  }
  window->RefilterCards();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    const TCrdPtr card = cardTitled(QString::fromLatin1(c.title));
    window->SelectCard(FilteredCards.IndexOfObject(card.get()));
    QString shown = c.text;
    EXPECT_EQ(editorText(), shown.replace(QLatin1Char('\n'), QLatin1Char('\r')) + QLatin1Char('\r'));
    EXPECT_EQ(re::bodySearchText(card->BodyText()), QString(c.text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")) +
                                                        QStringLiteral("\r\n"));
    EXPECT_EQ(PlainBodyLines(*card), c.text.split(QLatin1Char('\n')));
  }
  // Printing joins the bodies as the editor shows them.
  re::RichEditControl joined;
  ASSERT_TRUE(JoinCards(joined, false, {}, false, {}));
  for (const auto &c : cases) EXPECT_TRUE(joined.text().contains(QString(c.text).replace(QLatin1Char('\n'), QLatin1Char('\r'))));

  // Shown and left without an edit: the same bytes, as a save writes them.
  window->SelectCard(0);
  for (const auto &c : cases) EXPECT_EQ(cardTitled(QString::fromLatin1(c.title))->BodyBytes(), c.body);
  // Edited: the characters stay (as RTF, which holds any of them).
  const TCrdPtr utf8 = cardTitled(QStringLiteral("utf8"));
  window->SelectCard(FilteredCards.IndexOfObject(utf8.get()));
  window->m_Card->setSel(0, 0);
  window->m_Card->replaceSel(QStringLiteral(u"\u00e7ok "));
  window->StoreCurrentCard();
  EXPECT_TRUE(utf8->BodyBytes().startsWith("{\\rtf"));
  EXPECT_EQ(bodyText(utf8), QStringLiteral(u"\u00e7ok \u0131l\u0131k\rPijamal\u0131 ya\u011f\u0131z\r"));
}
