// The Import commands through the scripted prompts: ".crd" files several at
// a time, text files delimited and paragraph-separated.

#include "app/dlg_export.h"
#include "app/dlg_import.h"
#include "platform/codepage.h"
#include "cardcommands_fixture.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QRadioButton>

using namespace qel;
using qel::test::Answer;
using qel::test::CardCommandsTest;

namespace {

// Fixture for the import and export tests: writes input files into the fixture's folder and builds
// ".crd" bytes in memory.
class ImportTest : public CardCommandsTest {
protected:
  // Returns the path even when the open fails; the failure is recorded as a test failure, and the
  // caller then works on a missing or empty file.
  QString write(const QString &name, const QByteArray &bytes) {
    const QString path = dir + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // A ".crd" file of cards with plain text.
  static QByteArray crd(const QList<std::pair<QByteArray, QByteArray>> &cards) {
    // The layout is the signature, a 16-bit little-endian card count, one 52-byte index entry per
    // card, then the data blocks in card order.
    QByteArray d("MGC");
    auto put16 = [](QByteArray &b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    put16(d, int(cards.size()));
    QByteArray data;
    // The 5 header bytes are the 3 signature bytes and the 2 count bytes; each entry has 6 + 4 + 1
    // + 41 = 52 bytes. With two cards the first data block starts at 5 + 104 = 109.
    const int first = 5 + 52 * int(cards.size());
    for (const auto &[title, text] : cards) {
      d.append(QByteArray(6, '\0'));
      // Each entry points at its own block, so the second card's offset is 109 plus the first
      // block's length: 2 + 2 + text size.
      const int offset = first + int(data.size());
      for (int i = 0; i < 4; ++i) d.append(char((offset >> (8 * i)) & 0xFF));
      d.append('\0');
      // Titles are zero-padded to 41 bytes; a title longer than that does not fit this layout.
      d.append(title + QByteArray(41 - title.size(), '\0'));
      // Each data block is a zero 16-bit field, the 16-bit text length, then the text itself.
      put16(data, 0);
      put16(data, int(text.size()));
      data.append(text);
    }
    return d + data;
  }
};

TEST_F(ImportTest, CrdFilesImportTogetherAndABadOneIsNamedAndSkipped) {
  cards({"old"});
  const QString good = write("good.crd", crd({{"Anna", "line 1\r\nline 2"}, {"Anna", "second"}}));
  const QString notCrd = write("text.crd", "hello");
  QByteArray cut = crd({{"Cut", "text that is cut"}});
  // Dropping the last 4 bytes leaves the block shorter than its stated length, so the file passes
  // the signature check but its card cannot be read whole.
  cut.chop(4);
  const QString truncated = write("cut.crd", cut);
  const QString name = CurrentFileName;
  // The three paths come back from one open-file prompt, one per line. The two OK answers cover
  // the two messages.
  ui.answer(Answer::openFile(good + "\n" + notCrd + "\n" + truncated)).answerButton(IDOK).answerButton(IDOK);
  window->actions().item(QStringLiteral("ImportMSCardfile1"))->trigger();
  const QStringList messages = ui.messageTexts();
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0], "Probably " + notCrd + " is not Microsoft CRD file.");
  EXPECT_TRUE(messages[1].contains(truncated));
  // Only the good file adds cards, after the existing "old". Both cards keep the duplicate title
  // "Anna".
  EXPECT_EQ(allTitles(), (QStringList{"old", "Anna", "Anna"}));
  EXPECT_EQ(bodyText(*AllCards.Objects(1)), "line 1\rline 2\r");  // each line stored with its line end
  EXPECT_EQ(FilteredCards.Count(), 3);
  EXPECT_TRUE(FileModified);
  // Importing adds cards to the open file and marks it modified, but never renames it.
  EXPECT_EQ(CurrentFileName, name);
}

TEST_F(ImportTest, DelimitedTextWithCharactersBeyondTheCodePage) {
  // "\u00c3\u00a9" fits the code page, but its bytes C3 A9 would read back as "\u00e9".
  const QString file = write("cards.csv", "Euro \xE2\x82\xAC;price;2\r\nOhm \xCE\xA9;\xCE\xA9 law\r\nno delimiter\r\n"
                                          "Look-alike;\xC3\x83\xC2\xA9\r\n");
  // SetSourceType(0) picks the delimited layout. The first field becomes the title and each
  // further field becomes a body line.
  ui.answer(Answer::openFile(file)).answer(Answer::dialog(QDialog::Accepted, [](QDialog &d) {
    auto &imp = static_cast<Tf_Import &>(d);
    imp.SetSourceType(0);
    imp.e_Delimiter->setText(";");
  }));
  window->actions().item(QStringLiteral("ImportText1"))->trigger();
  EXPECT_TRUE(ui.allAnswered());
  EXPECT_EQ(allTitles(), (QStringList{"Euro \u20AC", "Ohm \u03A9", "no delimiter", "Look-alike"}));
  // "price" and "2" each become a line ending in CR. The line without a delimiter gives a title
  // with an empty body.
  EXPECT_EQ(bodyText(*AllCards.Objects(0)), "price\r2\r");
  EXPECT_EQ(bodyText(*AllCards.Objects(1)), "\u03A9 law");
  EXPECT_EQ(bodyText(*AllCards.Objects(2)), "");
  // Valid UTF-8 is decoded as UTF-8, so these four bytes give the two characters they encode, not
  // "é".
  EXPECT_EQ(bodyText(*AllCards.Objects(3)), "\u00C3\u00A9");
  EXPECT_TRUE(FileModified);
}

TEST_F(ImportTest, ParagraphTextAndACancelChangesNothing) {
  const QString file = write("notes.txt", "First\r\nmore\r\n\r\nSecond\r\n");
  // A rejected import dialog stops before any card is added or the file is marked modified.
  ui.answer(Answer::openFile(file)).answer(Answer::dialog(QDialog::Rejected));
  window->actions().item(QStringLiteral("ImportText1"))->trigger();
  EXPECT_EQ(AllCards.Count(), 0);
  EXPECT_FALSE(FileModified);
  ui.answer(Answer::openFile(file)).answer(Answer::dialog(QDialog::Accepted, [](QDialog &d) {
    // Source type 1 splits on blank lines. The first line of each paragraph is the title, and the
    // body keeps that line too, as the check below shows.
    static_cast<Tf_Import &>(d).SetSourceType(1);
  }));
  window->actions().item(QStringLiteral("ImportText1"))->trigger();
  EXPECT_EQ(allTitles(), (QStringList{"First", "Second"}));
  EXPECT_EQ(bodyText(*AllCards.Objects(0)), "First\rmore\r");
}

TEST_F(ImportTest, TheDialogRefusesAnEmptyDelimiterAndTakesCtrlTab) {
  Tf_Import dialog;
  EXPECT_TRUE(dialog.m_Sample->toPlainText().startsWith("TITLE,contents,contents,contents\n"));
  dialog.e_Delimiter->clear();
  // Ctrl+Tab puts a TAB into the delimiter field, and the sample is rebuilt with it.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
  QApplication::sendEvent(dialog.e_Delimiter, &press);
  EXPECT_EQ(dialog.Delimiter(), "\t");
  EXPECT_TRUE(dialog.m_Sample->toPlainText().startsWith("TITLE\tcontents"));
  dialog.e_Delimiter->clear();
  dialog.show();
  // The queued OK answers the warning that accept() raises for an empty delimiter. The dialog then
  // stays open.
  ui.answerButton(IDOK);
  dialog.accept();
  EXPECT_EQ(ui.messageTexts(), QStringList{"Please enter a delimiter."});
  EXPECT_TRUE(dialog.isVisible());
  dialog.SetSourceType(1);
  // The paragraph layout needs no delimiter, so its field is disabled and the sample shows
  // blank-line-separated blocks.
  EXPECT_FALSE(dialog.e_Delimiter->isEnabled());
  EXPECT_EQ(dialog.m_Sample->toPlainText(), "TITLE\ncontents\ncontents\n\nTITLE\ncontents");
}

} // namespace

namespace {

// Export tests reuse the import fixture, so an exported file can be read back in.
class ExportTest : public ImportTest {
protected:
  // Exports through the dialog with this layout; returns the file's bytes.
  QByteArray exportWith(const std::function<void(Tf_Export &)> &fill) {
    const QString file = dir + "/out.txt";
    QFile::remove(file);
    // The answers are queued in the order the prompts come: the export dialog first, then the
    // save-file name.
    ui.answer(Answer::dialog(QDialog::Accepted, [fill](QDialog &d) { fill(static_cast<Tf_Export &>(d)); }))
        .answer(Answer::saveFile(file));
    window->actions().item(QStringLiteral("ExportText1"))->trigger();
    EXPECT_TRUE(ui.allAnswered());
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
};

TEST_F(ExportTest, LayoutsAsATable) {
  cards({"bravo", "Alpha", "charlie"});  // bodies "body of <title>"
  // A rich card exports its text.
  re::RichEditControl rich;
  rich.setText(QStringLiteral("bold line\rsecond"));
  // The card gets an RTF body, and the export writes only its text, one line per paragraph.
  cardTitled("charlie")->StoreBodyBytes(rich.streamOut(re::SF_RTF));
  const struct {
    const char *name;
    std::function<void(Tf_Export &)> fill;
    QByteArray expected;
  } cases[] = {
      {"multi line, defaults", [](Tf_Export &) {},
       "bravo\r\n  body of bravo\r\nAlpha\r\n  body of Alpha\r\ncharlie\r\n  bold line\r\n  second\r\n"},
      {"multi line with TABs and a separator",
       [](Tf_Export &d) {
         d.e_bh->setText("[");
         d.e_ah->setText("]\t");
         d.e_bc->setText("\t");
         d.e_ac->setText(";");
         d.chb_Line->setChecked(true);
         d.e_Line->setText("----");
       },
       "[bravo]\t\r\n\tbody of bravo;\r\n----\r\n[Alpha]\t\r\n\tbody of Alpha;\r\n----\r\n[charlie]\t\r\n\tbold line;\r\n"
       "\tsecond;\r\n----\r\n"},
      {"single line",
       [](Tf_Export &d) {
         // With the single-line layout each card is one line, with its title and body lines joined
         // by e_bc.
         d.rb_Type[1]->setChecked(true);
         d.e_bc->setText("|");
       },
       "bravo|body of bravo\r\nAlpha|body of Alpha\r\ncharlie|bold line|second\r\n"},
      {"list only, sorted without case, empty separators among them",
       [](Tf_Export &d) {
         // In the list-only layout the three empty separator lines sort ahead of the titles, and
         // "Alpha" comes before "bravo" because case is ignored.
         d.rb_Type[0]->setChecked(true);
         d.chb_Line->setChecked(true);
         d.e_Line->clear();
       },
       "\r\n\r\n\r\nAlpha\r\nbravo\r\ncharlie\r\n"},
  };
  for (const auto &c : cases) {
    // Clears answers and messages left over from the previous case.
    ui.clear();
    EXPECT_EQ(exportWith([&](Tf_Export &d) {
                // Every case starts from this baseline, a multi-line layout with a two-space body
                // indent, and c.fill then overrides only what it sets.
                d.rb_Type[2]->setChecked(true);
                d.e_bh->clear();
                d.e_ah->clear();
                d.e_bc->setText("  ");
                d.e_ac->clear();
                d.chb_Line->setChecked(false);
                d.chb_selected->setChecked(false);
                c.fill(d);
              }),
              c.expected)
        << c.name;
  }
  // The sample shows a list-only export in list order, unsorted.
  window->f_Export->rb_Type[0]->setChecked(true);
  // The sample keeps the list order, bravo first, even though the list-only export itself is
  // sorted.
  window->f_Export->chb_Line->setChecked(false);
  window->f_Export->BuildSample();
  EXPECT_EQ(window->f_Export->m_Sample->toPlainText(), "bravo\nAlpha\ncharlie");
}

// A list-only export is sorted as the title list is: in the user's alphabet
// (German puts "Öl" beside "O", Swedish after "Z"), letter case aside.
TEST_F(ExportTest, ListOnlyIsSortedAsTheTitleList) {
  cards({"zebra", "Öl", "apple", "Ozean", "Äpfel"});
  QStringList list;
  // The expected order is read from the filtered list, so the check follows whatever collation
  // that list uses.
  for (int i = 0; i < FilteredCards.Count(); ++i) list << FilteredCards.Strings(i);
  const QByteArray file = exportWith([](Tf_Export &d) {
    d.rb_Type[0]->setChecked(true);
    d.chb_Line->setChecked(false);
    d.chb_selected->setChecked(false);
  });
  EXPECT_EQ(decodeTextField(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), list);
}

TEST_F(ExportTest, SelectedOnlyWithNothingSelectedGivesAnEmptyFile) {
  cards({"a", "b"});
  window->lw_List->selectionModel()->clearSelection();
  // With "selected only" checked and nothing selected, the file is written but holds zero bytes.
  EXPECT_EQ(exportWith([](Tf_Export &d) { d.chb_selected->setChecked(true); }), QByteArray());
}

TEST_F(ExportTest, TitlesBeyondTheCodePageSurviveExportAndImport) {
  cards({});
  auto add = [](const QString &title) {
    auto c = NewCrd();
    c->Title = title;
    c->StoreBodyBytes("x\r\n");
    AllCards.AddCrd(c);
  };
  add(QStringLiteral("Euro \u20AC"));
  add(QStringLiteral("Ohm \u03A9"));
  window->RefilterCards();
  const QByteArray bytes = exportWith([](Tf_Export &d) {
    d.rb_Type[1]->setChecked(true);
    d.e_bc->setText(";");
    d.chb_selected->setChecked(false);
  });
  EXPECT_EQ(bytes, "Euro \xE2\x82\xAC;x\r\nOhm \xCE\xA9;x\r\n");  // UTF-8: the Omega has no legacy byte
  // All cards are cleared before the import, so the titles found afterwards come only from the
  // exported file.
  ClearCards(AllCards);
  window->RefilterCards();
  ui.answer(Answer::openFile(dir + "/out.txt")).answer(Answer::dialog(QDialog::Accepted, [](QDialog &d) {
    auto &imp = static_cast<Tf_Import &>(d);
    imp.SetSourceType(0);
    imp.e_Delimiter->setText(";");
  }));
  window->actions().item(QStringLiteral("ImportText1"))->trigger();
  // The Euro sign and the Omega come back unchanged, because the exported UTF-8 is read back as
  // UTF-8.
  EXPECT_EQ(allTitles(), (QStringList{"Euro \u20AC", "Ohm \u03A9"}));
}

} // namespace
