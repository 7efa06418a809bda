/*
 * Tests of RichEditControl that drive it through its public calls and through key presses sent
 * straight to the widget, then read back text, positions, formats, overlays, undo state, clipboard
 * data, streams and print layout. Probe subclasses the control to count its notifications and to
 * answer its protected-text and save-clipboard questions from fields the test sets. Each test
 * builds its own controls, but the system clipboard is shared. The undo test pastes what its own
 * cut put there, and the clipboard test replaces the clipboard data several times, so each paste
 * reads what was set just before it.
 */
#include "platform/richedit/richeditcontrol.h"
#include "platform/richedit/textprops.h"
#include "platform/richedit/units.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPicture>
#include <QTextBlock>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace qel::re;

namespace {

// Records notifications and answers protected-text requests.
class Probe : public RichEditControl {
public:
  // Returned by notifyProtected: false refuses the change to protected text, true lets it go
  // through.
  bool allowProtected = false;
  // One entry per protected-text question, in the order asked, so a test can check each message
  // and range.
  std::vector<ProtectedChange> protectedAsks;
  std::vector<LinkNotify> linkEvents;
  // Bumped only when the control calls the matching hook, so a test sets the event mask before it
  // expects any count.
  int changes = 0, selChanges = 0, resizes = 0;
  // Answer to notifySaveClipboard. The clipboard test sets it to false before releasing to take
  // the copied data off the clipboard.
  bool keepClipboard = true;
  int saveClipboardAsks = 0;

  using RichEditControl::allowChange;

protected:
  void notifyChange() override { ++changes; }
  void notifySelectionChange() override { ++selChanges; }
  void notifyRequestResize(const QRect &) override { ++resizes; }
  // Records the request before answering, so refused changes are counted as well.
  bool notifyProtected(const ProtectedChange &pc) override {
    protectedAsks.push_back(pc);
    return allowProtected;
  }
  void notifyLink(const LinkNotify &l) override { linkEvents.push_back(l); }
  // The two int arguments are ignored; only the number of calls and the answer matter here.
  bool notifySaveClipboard(int, int) override {
    ++saveClipboardAsks;
    return keepClipboard;
  }
};

// Sends only a key press, with no release, and sendEvent delivers it at once, so its effect is
// visible when this returns. Backspace and Delete pass no text.
void key(QWidget &w, int k, const QString &text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, k, mods, text);
  QApplication::sendEvent(&w, &press);
}

void type(QWidget &w, const QString &text) {
  // ASCII letters are sent with their upper-case code as the key, for example 'a' becomes 0x41
  // with text "a"; other characters go as key 0 carrying only the text.
  for (QChar c : text) key(w, c.unicode() < 128 ? c.toUpper().unicode() : 0, QString(c));
}

QImage redImage() {
  // A small solid picture used for inserted pictures and for image data on the clipboard.
  QImage img(8, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  return img;
}

} // namespace

TEST(RichEditControl, PositionTable) {
  RichEditControl e;
  // "\r\n" and a lone "\n" both become one "\r" paragraph break. Inserting X at 2 gives
  // "abX\rcd\ref", where 6 is the end of "cd".
  e.setText(QStringLiteral("ab\r\ncd\nef"));
  e.setSel(2, 2);
  e.replaceSel(QStringLiteral("X"));
  // "abX" | "cd" | "ef"; then a picture at the end of "cd".
  e.setSel(6, 6);
  e.insertPicture(redImage());
  // The picture counts as one U+FFFC character, so the length is 3+1+3+1+2 = 10.
  ASSERT_EQ(e.text(), QStringLiteral("abX\rcd") + QChar(0xFFFC) + QStringLiteral("\ref"));
  EXPECT_EQ(e.textLength(), 10);
  EXPECT_EQ(e.lineCount(), 3);

  struct Row {
    int line, index, length;
    const char *text;
  };
  const Row rows[] = {{0, 0, 3, "abX"}, {1, 4, 3, nullptr}, {2, 8, 2, "ef"}};
  for (const Row &r : rows) {
    EXPECT_EQ(e.lineIndex(r.line), r.index) << r.line;
    EXPECT_EQ(e.lineLength(r.index), r.length) << r.line;
    EXPECT_EQ(e.lineFromChar(r.index + r.length), r.line) << r.line;
    if (r.text) { EXPECT_EQ(e.line(r.line), QString::fromLatin1(r.text)); }
  }
  EXPECT_EQ(e.lineIndex(3), -1);

  struct Sel {
    int s, e, gotS, gotE;
    const char *text;
    int type;
  };
  // An end of -1 means the text end (10), and 400 is clamped to 10. A lone "\r" is text without
  // SEL_MULTICHAR, and the picture alone is SEL_OBJECT.
  const Sel sels[] = {
      {0, 2, 0, 2, "ab", SEL_TEXT | SEL_MULTICHAR},
      {3, 4, 3, 4, "\r", SEL_TEXT},
      {6, 7, 6, 7, nullptr, SEL_OBJECT},
      {5, 7, 5, 7, nullptr, SEL_TEXT | SEL_OBJECT},
      {8, -1, 8, 10, "ef", SEL_TEXT | SEL_MULTICHAR},
      {0, -1, 0, 10, nullptr, SEL_TEXT | SEL_MULTICHAR | SEL_OBJECT},
      {4, 4, 4, 4, "", SEL_EMPTY},
      {9, 400, 9, 10, "f", SEL_TEXT},
  };
  for (const Sel &s : sels) {
    e.setSel(s.s, s.e);
    // -2 starting values show that getSel wrote both ends.
    int gs = -2, ge = -2;
    e.getSel(gs, ge);
    EXPECT_EQ(gs, s.gotS) << s.s << ".." << s.e;
    EXPECT_EQ(ge, s.gotE) << s.s << ".." << s.e;
    EXPECT_EQ(e.selStart(), s.gotS);
    EXPECT_EQ(e.selLength(), s.gotE - s.gotS);
    if (s.text) { EXPECT_EQ(e.selText(), QString::fromLatin1(s.text)); }
    EXPECT_EQ(e.selectionType(), s.type) << s.s << ".." << s.e;
  }
  // -1 as start removes the selection, caret at its end.
  e.setSel(1, 3);
  // Start -1 drops the selection 1..3 and leaves the caret at 3.
  e.setSel(-1, 0);
  EXPECT_EQ(e.selStart(), 3);
  EXPECT_EQ(e.selLength(), 0);
  // Range 2..5 covers X, the break and c; end -1 runs to the end; a start past the length gives an
  // empty string.
  EXPECT_EQ(e.textRange(2, 5), QStringLiteral("X\rc"));
  EXPECT_EQ(e.textRange(8, -1), QStringLiteral("ef"));
  EXPECT_EQ(e.textRange(20, 30), QString());
}

TEST(RichEditControl, PendingInsertionFormat) {
  RichEditControl e;
  e.setText(QStringLiteral("Hello"));
  e.setSel(5, 5);
  CharFormat bold;
  bold.mask = CFM_BOLD | CFM_SIZE;
  bold.effects = CFE_BOLD;
  bold.yHeight = 360;
  // On an empty selection the format is kept as waiting attributes for the next insertion rather
  // than applied to any text.
  ASSERT_TRUE(e.setCharFormat(bold, SCF_SELECTION));
  // Reading the empty selection gives the waiting attributes.
  EXPECT_TRUE(e.charFormat(SCF_SELECTION).effects & CFE_BOLD);
  // The inserted 11 characters at 5..16, break included, take bold and height 360.
  e.replaceSel(QStringLiteral(" World\rNext"));
  EXPECT_EQ(e.text(), QStringLiteral("Hello World\rNext"));
  e.setSel(0, 5);
  CharFormat r = e.charFormat(SCF_SELECTION);
  EXPECT_TRUE(r.mask & CFM_BOLD);
  // The mask bit set means all of "Hello" agrees; the effect bit clear says it is not bold.
  EXPECT_FALSE(r.effects & CFE_BOLD);
  e.setSel(5, -1);
  r = e.charFormat(SCF_SELECTION);
  EXPECT_TRUE((r.mask & CFM_BOLD) && (r.effects & CFE_BOLD));
  EXPECT_EQ(r.yHeight, 360);
  // Mixed selection: the member's mask bit is cleared.
  e.setSel(3, 8);
  // 3..8 spans plain "lo" and bold " Wo", so both bold and size are reported as mixed.
  EXPECT_FALSE(e.charFormat(SCF_SELECTION).mask & CFM_BOLD);
  EXPECT_FALSE(e.charFormat(SCF_SELECTION).mask & CFM_SIZE);

  // Moving the caret drops the waiting attributes; text then takes the
  // character before it.
  e.setSel(2, 2);
  CharFormat italic;
  italic.mask = CFM_ITALIC;
  italic.effects = CFE_ITALIC;
  e.setCharFormat(italic, SCF_SELECTION);
  // Moving from 2 to 3 discards the waiting italic, so "y" takes the format of the "l" before it
  // and stays upright.
  e.setSel(3, 3);
  e.replaceSel(QStringLiteral("y"));
  e.setSel(3, 4);
  EXPECT_FALSE(e.charFormat(SCF_SELECTION).effects & CFE_ITALIC);
  EXPECT_EQ(e.text().left(6), QStringLiteral("Helylo"));

  // Typing also takes the waiting attributes.
  e.setSel(0, 0);
  e.setCharFormat(italic, SCF_SELECTION);
  // A typed character at 0 uses the waiting italic just as replaceSel would.
  type(e, QStringLiteral("Q"));
  e.setSel(0, 1);
  EXPECT_EQ(e.selText(), QStringLiteral("Q"));
  EXPECT_TRUE(e.charFormat(SCF_SELECTION).effects & CFE_ITALIC);
}

TEST(RichEditControl, WordAndDefaultFormats) {
  RichEditControl e;
  e.setText(QStringLiteral("one two three"));
  e.setSel(5, 5);  // inside "two"
  CharFormat u;
  u.mask = CFM_UNDERLINE;
  u.effects = CFE_UNDERLINE;
  // SCF_WORD applies the format to the word around the caret: 5 lies in "two" at 4..7, and "one"
  // is untouched.
  e.setCharFormat(u, SCF_SELECTION | SCF_WORD);
  e.setSel(4, 7);
  EXPECT_TRUE(e.charFormat(SCF_SELECTION).effects & CFE_UNDERLINE);
  e.setSel(0, 3);
  EXPECT_FALSE(e.charFormat(SCF_SELECTION).effects & CFE_UNDERLINE);

  RichEditControl empty;
  CharFormat def;
  def.mask = CFM_FACE | CFM_SIZE;
  def.szFaceName = QStringLiteral("Courier New");
  def.yHeight = 280;
  // The default format of an empty control is what later inserted text takes, as the face and size
  // checks below show.
  empty.setCharFormat(def, SCF_DEFAULT);
  EXPECT_EQ(empty.charFormat(SCF_DEFAULT).yHeight, 280);
  empty.replaceSel(QStringLiteral("abc"));
  empty.setSel(0, -1);
  EXPECT_EQ(empty.charFormat(SCF_SELECTION).szFaceName, QStringLiteral("Courier New"));
  EXPECT_EQ(empty.charFormat(SCF_SELECTION).yHeight, 280);
}

TEST(RichEditControl, ParagraphFormatsAndBullets) {
  RichEditControl e;
  e.setText(QStringLiteral("a\rb\rc"));
  // Positions: a=0, break=1, b=2, break=3. The selection ends inside block 1, so blocks 0 and 1
  // change and block 2 does not.
  e.setSel(0, 3);  // "a\rb": the first two paragraphs
  ParaFormat p;
  p.mask = PFM_NUMBERING | PFM_STARTINDENT | PFM_ALIGNMENT;
  p.wNumbering = PFN_BULLET;
  p.dxStartIndent = 360;
  p.wAlignment = PFA_CENTER;
  ASSERT_TRUE(e.setParaFormat(p));
  const QTextBlock a = e.document()->findBlockByNumber(0);
  const QTextBlock b = e.document()->findBlockByNumber(1);
  const QTextBlock c = e.document()->findBlockByNumber(2);
  // ParaNumbering is the control's own block property; the bullet is also built as a real
  // QTextList shared by both blocks.
  EXPECT_EQ(a.blockFormat().intProperty(ParaNumbering), PFN_BULLET);
  EXPECT_EQ(b.blockFormat().intProperty(ParaNumbering), PFN_BULLET);
  EXPECT_EQ(c.blockFormat().intProperty(ParaNumbering), 0);
  ASSERT_NE(a.textList(), nullptr);
  EXPECT_EQ(a.textList(), b.textList());
  EXPECT_EQ(c.textList(), nullptr);
  e.setSel(0, 5);
  // Over all three blocks the numbering differs, so its mask bit is cleared.
  const ParaFormat mixed = e.paraFormat();
  EXPECT_FALSE(mixed.mask & PFM_NUMBERING);
  e.setSel(1, 1);
  EXPECT_EQ(e.paraFormat().dxStartIndent, 360);
  EXPECT_EQ(e.paraFormat().wAlignment, PFA_CENTER);
  // A selection ending at a paragraph start leaves that paragraph alone.
  e.setSel(0, 2);
  p.mask = PFM_NUMBERING;
  p.wNumbering = 0;
  e.setParaFormat(p);
  EXPECT_EQ(e.document()->findBlockByNumber(0).textList(), nullptr);
  EXPECT_NE(e.document()->findBlockByNumber(1).textList(), nullptr);
}

TEST(RichEditControl, LinesAreParagraphsUnderWordWrap) {
  RichEditControl e;
  e.resize(120, 200);
  e.setWordWrap(true);
  e.show();
  QString longLine;
  for (int i = 0; i < 40; ++i) longLine += QStringLiteral("word ");
  e.setText(longLine + QStringLiteral("\rshort"));
  // Asking for the document size forces layout, so the block's visual line count below is real.
  e.document()->size();
  ASSERT_GT(e.document()->firstBlock().layout()->lineCount(), 3);  // wrapped on screen
  EXPECT_EQ(e.lineCount(), 2);
  EXPECT_EQ(e.lineIndex(1), int(longLine.size()) + 1);
  EXPECT_EQ(e.lineLength(10), int(longLine.size()));
  EXPECT_EQ(e.lineFromChar(150), 0);
  EXPECT_EQ(e.line(1), QStringLiteral("short"));
  e.setWordWrap(false);
  EXPECT_FALSE(e.wordWrap());
  EXPECT_EQ(e.lineCount(), 2);
}

TEST(RichEditControl, ProtectedTextRefusedAndAllowed) {
  Probe e;
  e.setEventMask(ENM_CHANGE | ENM_PROTECTED);
  e.setText(QStringLiteral("free LOCKED free"));
  // 5..11 is "LOCKED".
  e.setSel(5, 11);
  CharFormat prot;
  prot.mask = CFM_PROTECTED;
  prot.effects = CFE_PROTECTED;
  ASSERT_TRUE(e.setCharFormat(prot, SCF_SELECTION));
  const QString before = e.text();

  // Refused: typing over, deleting inside, cutting, replacing by format.
  e.setSel(7, 7);
  // Backspace at 7 would delete position 6, so the first question reports 6..7 with WM_KEYDOWN.
  // Typing "z" at 7 asks with WM_CHAR, Delete over 4..8 asks again, then the cut and the format
  // change, five questions in all.
  key(e, Qt::Key_Backspace);
  type(e, QStringLiteral("z"));
  e.setSel(4, 8);
  key(e, Qt::Key_Delete);
  e.cut();
  CharFormat bold;
  bold.mask = CFM_BOLD;
  bold.effects = CFE_BOLD;
  EXPECT_FALSE(e.setCharFormat(bold, SCF_SELECTION));
  EXPECT_EQ(e.text(), before);
  ASSERT_EQ(e.protectedAsks.size(), 5u);
  EXPECT_EQ(e.protectedAsks[0].msg, unsigned(WM_KEYDOWN));
  EXPECT_EQ(e.protectedAsks[0].start, 6);
  EXPECT_EQ(e.protectedAsks[0].end, 7);
  EXPECT_EQ(e.protectedAsks[1].msg, unsigned(WM_CHAR));
  EXPECT_EQ(e.protectedAsks[3].msg, unsigned(WM_CUT));
  EXPECT_EQ(e.protectedAsks[4].msg, unsigned(EM_SETCHARFORMAT));

  // Next to protected text is free.
  e.setSel(2, 2);
  // Typing at 2 in the first "free" touches no protected text, so nothing is asked and the
  // protected run moves to 6..12.
  type(e, QStringLiteral("x"));
  EXPECT_EQ(e.text(), QStringLiteral("frxee LOCKED free"));
  EXPECT_EQ(e.protectedAsks.size(), 5u);

  // A handler that allows it.
  e.allowProtected = true;
  e.setSel(8, 8);
  // With the handler allowing it, backspace at 8 removes the "O" at 7.
  key(e, Qt::Key_Backspace);
  EXPECT_EQ(e.text(), QStringLiteral("frxee LCKED free"));
  EXPECT_EQ(e.protectedAsks.size(), 6u);

  // Without the event mask bit nothing is protected.
  e.allowProtected = false;
  // Without ENM_PROTECTED the protection is not enforced and nobody is asked: backspace at 8
  // removes the "C" at 7.
  e.setEventMask(ENM_CHANGE);
  e.setSel(8, 8);
  key(e, Qt::Key_Backspace);
  EXPECT_EQ(e.text(), QStringLiteral("frxee LKED free"));
}

TEST(RichEditControl, UndoKindsAndLimit) {
  Probe e;
  e.setFocus();
  type(e, QStringLiteral("abc"));
  EXPECT_EQ(e.undoName(), UID_TYPING);
  // After typing "abc", backspace records a delete step and leaves "ab".
  key(e, Qt::Key_Backspace);
  EXPECT_EQ(e.undoName(), UID_DELETE);
  e.setSel(0, 1);
  // Cutting "a" leaves "b" and puts "a" on the clipboard, which the paste at 1 then brings back as
  // "ba".
  e.cut();
  EXPECT_EQ(e.text(), QStringLiteral("b"));
  EXPECT_EQ(e.undoName(), UID_CUT);
  e.setSel(1, 1);
  e.paste();
  EXPECT_EQ(e.text(), QStringLiteral("ba"));
  EXPECT_EQ(e.undoName(), UID_PASTE);

  e.undo();
  EXPECT_EQ(e.text(), QStringLiteral("b"));
  EXPECT_EQ(e.redoName(), UID_PASTE);
  EXPECT_EQ(e.undoName(), UID_CUT);
  // This undoes the cut. The redo below cuts again, giving "b" with the cut on top of the undo
  // stack once more.
  e.undo();
  EXPECT_EQ(e.redoName(), UID_CUT);
  EXPECT_EQ(e.undoName(), UID_DELETE);
  e.redo();
  EXPECT_EQ(e.undoName(), UID_CUT);
  EXPECT_EQ(e.text(), QStringLiteral("b"));

  // Limit: only the last two steps can be undone.
  Probe l;
  // Four steps are made (type a, delete, type b, delete), but only the last two survive: undo
  // restores "b", then removes it, and a third undo changes nothing.
  l.setUndoLimit(2);
  l.setFocus();
  type(l, QStringLiteral("a"));
  key(l, Qt::Key_Backspace);
  type(l, QStringLiteral("b"));
  key(l, Qt::Key_Backspace);
  EXPECT_TRUE(l.canUndo());
  l.undo();
  EXPECT_EQ(l.text(), QStringLiteral("b"));
  l.undo();
  EXPECT_EQ(l.text(), QString());
  EXPECT_FALSE(l.canUndo());
  EXPECT_EQ(l.undoName(), UID_UNKNOWN);
  l.undo();
  EXPECT_EQ(l.text(), QString());
  EXPECT_TRUE(l.canRedo());

  // Limit 0: no undo at all.
  Probe none;
  // With limit 0 no step is kept, even for typed text.
  none.setUndoLimit(0);
  type(none, QStringLiteral("q"));
  EXPECT_FALSE(none.canUndo());
}

TEST(RichEditControl, MaxLengthLimitsUserInputOnly) {
  Probe e;
  e.setMaxLength(3);
  // Typing stops at 3 characters, so "d" is dropped.
  type(e, QStringLiteral("abcd"));
  EXPECT_EQ(e.text(), QStringLiteral("abc"));
  // replaceSel at caret 3 ignores the limit and yields seven characters.
  e.replaceSel(QStringLiteral("defg"));  // programs are not limited
  EXPECT_EQ(e.text(), QStringLiteral("abcdefg"));
  e.setMaxLength(0);
  // Zero is read back as 0xFFFFFF.
  EXPECT_EQ(e.maxLength(), 0xFFFFFF);
}

TEST(RichEditControl, LinksAreAnOverlayOnly) {
  Probe e;
  e.setEventMask(ENM_LINK);
  e.setAutoUrlDetect(true);
  e.show();
  // Positions: x=0, break=1, "see "=2..5, so the 15-character address starts at 6; the comma after
  // it is not part of the link.
  e.setText(QStringLiteral("x\rsee www.example.com, ok"));
  const int undoSteps = e.document()->availableUndoSteps();
  const auto links = e.links();
  ASSERT_EQ(links.size(), 1);
  EXPECT_EQ(links[0].start, 6);
  EXPECT_EQ(links[0].length, 15);
  // Pending events are run before the overlay is read.
  QApplication::processEvents();
  EXPECT_EQ(e.extraSelections().size(), 1);
  // The link shows as one extra selection, adds no undo step and sets no CFE_LINK, underline or
  // modified flag in the document.
  EXPECT_EQ(e.document()->availableUndoSteps(), undoSteps);
  e.setSel(6, 7);
  EXPECT_FALSE(e.charFormat(SCF_SELECTION).effects & CFE_LINK);
  EXPECT_FALSE(e.charFormat(SCF_SELECTION).effects & CFE_UNDERLINE);
  EXPECT_FALSE(e.isModified());
  e.setAutoUrlDetect(false);
  EXPECT_TRUE(e.links().isEmpty());
}

// Text shown in another colour than its own is an overlay too: the runs
// whose colour the control is told to show otherwise (joined across
// fragments, cut around links, which keep the link colour), while the
// document, its formats, the undo steps and the modified flag stay.
TEST(RichEditControl, ShownColoursAreAnOverlayOnly) {
  Probe e;
  e.setEventMask(ENM_LINK);
  e.setAutoUrlDetect(true);
  e.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
  // "navy see " is 0..9, the address 9..24, " here" 24..29, a break at 29, "plain" 30..35, a break
  // at 35, and "navy again" 36..46.
  e.setText(QStringLiteral("navy see www.example.com here\rplain\rnavy again"));
  CharFormat navy;
  navy.mask = CFM_COLOR;
  navy.crTextColor = toColorRef(QColor(0, 0, 128));
  for (auto [from, to] : {std::pair{0, 29}, std::pair{36, 46}}) {
    e.setSel(from, to);
    e.setCharFormat(navy, SCF_SELECTION);
  }
  CharFormat bold;  // a second fragment inside the first run
  bold.mask = CFM_BOLD;
  bold.effects = CFE_BOLD;
  // Bold on 2..4 splits the navy run into several fragments, which the overlay must join back into
  // one run.
  e.setSel(2, 4);
  e.setCharFormat(bold, SCF_SELECTION);
  e.setSel(-1, 0);
  e.setModified(false);
  const int undoSteps = e.document()->availableUndoSteps();
  // The function maps navy to white and keeps other colours; its second colour argument is unused
  // here.
  e.setShownInk([](const QColor &ink, const QColor &) { return ink == QColor(0, 0, 128) ? QColor(Qt::white) : ink; });
  e.viewport()->repaint();

  std::vector<std::tuple<int, int, QRgb>> shown;
  for (const QTextEdit::ExtraSelection &s : e.extraSelections())
    shown.emplace_back(s.cursor.selectionStart(), s.cursor.selectionEnd(), s.format.foreground().color().rgb());
  const QRgb link = e.palette().color(QPalette::Link).rgb(), white = QColor(Qt::white).rgb();
  // The link overlay comes first in its link colour, then the white runs in text order: 0..9 and
  // 24..29 around the link, and 36..46.
  const std::vector<std::tuple<int, int, QRgb>> expected{{9, 24, link}, {0, 9, white}, {24, 29, white}, {36, 46, white}};
  EXPECT_EQ(shown, expected);
  e.setSel(0, 3);
  // The document still holds navy, so only the display changed, with no undo step and no modified
  // flag.
  EXPECT_EQ(e.charFormat(SCF_SELECTION).crTextColor, toColorRef(QColor(0, 0, 128)));
  EXPECT_EQ(e.document()->availableUndoSteps(), undoSteps);
  EXPECT_FALSE(e.isModified());

  // Without the function the text shows in its own colours again.
  e.setShownInk({});
  e.viewport()->repaint();
  // With an empty function only the link overlay remains.
  EXPECT_EQ(e.extraSelections().size(), 1);
}

TEST(RichEditControl, ClipboardMimeRoundTrip) {
  RichEditControl src;
  src.setText(QStringLiteral("Plain\rBold"));
  src.setSel(6, 10);
  CharFormat bold;
  bold.mask = CFM_BOLD;
  bold.effects = CFE_BOLD;
  src.setCharFormat(bold, SCF_SELECTION);
  src.setSel(0, -1);
  src.copy();
  const QMimeData *m = QApplication::clipboard()->mimeData();
  ASSERT_NE(m, nullptr);
  // The copy carries plain text and RTF but no HTML, and the plain text uses "\n" where the
  // control uses "\r".
  EXPECT_TRUE(m->hasFormat(QStringLiteral("text/plain")));
  EXPECT_TRUE(m->hasFormat(QStringLiteral("text/rtf")));
  EXPECT_FALSE(m->hasHtml());
  EXPECT_EQ(m->text(), QStringLiteral("Plain\nBold"));
  EXPECT_TRUE(m->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));

  RichEditControl dst;
  ASSERT_TRUE(dst.canPaste());
  dst.paste();
  // Pasting prefers the RTF, so "Bold" at 6..10 stays bold and "Plain" stays plain.
  EXPECT_EQ(dst.text(), QStringLiteral("Plain\rBold"));
  EXPECT_EQ(dst.undoName(), UID_PASTE);
  // The RTF came in: the formatting survived.
  dst.setSel(6, 10);
  EXPECT_TRUE(dst.charFormat(SCF_SELECTION).effects & CFE_BOLD);
  dst.setSel(0, 5);
  EXPECT_FALSE(dst.charFormat(SCF_SELECTION).effects & CFE_BOLD);
  dst.undo();
  // A paste is a single undo step, so one undo empties the control.
  EXPECT_EQ(dst.textLength(), 0);

  // Only the selection is copied.
  src.setSel(1, 3);
  src.copy();
  RichEditControl part;
  part.paste();
  EXPECT_EQ(part.text(), QStringLiteral("la"));

  // HTML never comes in; text does.
  auto *html = new QMimeData;
  // HTML is ignored and the text form is pasted, so "bold" arrives without bold.
  html->setHtml(QStringLiteral("<b>bold</b>"));
  html->setText(QStringLiteral("bold"));
  QApplication::clipboard()->setMimeData(html);
  RichEditControl h;
  h.paste();
  EXPECT_EQ(h.text(), QStringLiteral("bold"));
  h.setSel(0, -1);
  EXPECT_FALSE(h.charFormat(SCF_SELECTION).effects & CFE_BOLD);

  // An image pastes as one picture character.
  auto *img = new QMimeData;
  // Image data pastes as a single picture character whose selection type is SEL_OBJECT.
  img->setImageData(redImage());
  QApplication::clipboard()->setMimeData(img);
  RichEditControl p;
  p.paste();
  EXPECT_EQ(p.textLength(), 1);
  p.setSel(0, 1);
  EXPECT_EQ(p.selectionType(), SEL_OBJECT);
}

TEST(RichEditControl, SaveClipboardHookCanTakeDataOff) {
  {
    Probe e;
    e.setText(QStringLiteral("keep"));
    e.setSel(0, -1);
    e.copy();
    // Releasing asks the hook once; its false answer takes the copied text off, so after the
    // control is gone the clipboard holds no text.
    e.keepClipboard = false;
    e.releaseClipboard();
    EXPECT_EQ(e.saveClipboardAsks, 1);
  }
  const QMimeData *left = QApplication::clipboard()->mimeData();
  EXPECT_TRUE(!left || !left->hasText());
}

TEST(RichEditControl, NotificationsFollowEventMask) {
  Probe e;
  // setText runs before any event mask is set, so no change is counted.
  e.setText(QStringLiteral("abc"));
  EXPECT_EQ(e.changes, 0);
  e.setEventMask(ENM_CHANGE | ENM_SELCHANGE | ENM_REQUESTRESIZE);
  e.setSel(1, 2);
  EXPECT_EQ(e.selChanges, 1);
  // Replacing 1..2 with three paragraphs fires at least one change and one resize request.
  e.replaceSel(QStringLiteral("x\ry\rz"));
  EXPECT_GE(e.changes, 1);
  EXPECT_GE(e.resizes, 1);
  e.setModified(false);
  EXPECT_FALSE(e.isModified());
  // Typing sets the modified flag again after it was cleared.
  type(e, QStringLiteral("q"));
  EXPECT_TRUE(e.isModified());
}

TEST(RichEditControl, StreamsPlainText) {
  RichEditControl e;
  // Each of "\r\n", "\n" and "\r" becomes one break, and the lone byte 0xE9, not valid UTF-8,
  // reads as é.
  const QByteArray in("one\r\ntwo\nthree\r\xe9");
  ASSERT_TRUE(e.streamIn(in, SF_TEXT));
  EXPECT_EQ(e.text(), QStringLiteral("one\rtwo\rthree\r\u00e9"));
  EXPECT_FALSE(e.isModified());
  // Text goes out with "\r\n" breaks and é as 0xE9 again.
  EXPECT_EQ(e.streamOut(SF_TEXT), QByteArray("one\r\ntwo\r\nthree\r\n\xe9"));
  e.setSel(4, 7);
  EXPECT_EQ(e.streamOut(SF_TEXT | SFF_SELECTION), QByteArray("two"));
  ASSERT_TRUE(e.streamIn(QByteArray("2"), SF_TEXT | SFF_SELECTION));
  EXPECT_EQ(e.line(1), QStringLiteral("2"));
  // RTF that is not RTF is refused and changes nothing.
  EXPECT_FALSE(e.streamIn(QByteArray("not rtf"), SF_RTF));
  EXPECT_EQ(e.line(1), QStringLiteral("2"));
  const QByteArray rtf = e.streamOut(SF_RTF);
  EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
  RichEditControl back;
  ASSERT_TRUE(back.streamIn(rtf, SF_RTF));
  EXPECT_EQ(back.text(), e.text());
  EXPECT_FALSE(back.isModified());
  EXPECT_FALSE(back.canUndo());
  // Text "one\r2\rthree\ré" has 13 units; the three breaks grow to "\r\n", giving 16 units of 2
  // bytes each, 32 bytes.
  EXPECT_EQ(e.streamOut(SF_TEXT | SF_UNICODE).size(), 2 * (e.textLength() + 3));

  // Single-byte text that is UTF-8 reads as UTF-8, and text goes out as what
  // reads back the same: the code page where it holds the text and its bytes
  // are not taken for UTF-8, else UTF-8.
  const struct {
    QString text;
    QByteArray bytes;
  } texts[] = {
      {QStringLiteral(u"caf\u00e9"), "caf\xe9"},
      {QStringLiteral(u"\u0131l\u0131k"), "\xc4\xb1l\xc4\xb1k"},
      {QStringLiteral(u"\u00c3\u00a9"), "\xc3\x83\xc2\xa9"},
  };
  // "caf\xe9" is not UTF-8 and goes back as one byte. "ılık" read as UTF-8 goes back as UTF-8.
  // "Ã©" written in the code page that gives é as 0xE9 would be C3 A9, which would read back as
  // UTF-8 é, so UTF-8 is written instead.
  for (const auto &t : texts) {
    RichEditControl plain;
    ASSERT_TRUE(plain.streamIn(t.bytes, SF_TEXT));
    EXPECT_EQ(plain.text(), t.text);
    EXPECT_EQ(plain.streamOut(SF_TEXT), t.bytes);
  }
}

TEST(RichEditControl, PlainTextModeAndTextMode) {
  RichEditControl e;
  e.setText(QStringLiteral("x"));
  // The mode can change only while the control is empty, so it is refused for "x" and accepted
  // after clearing.
  EXPECT_FALSE(e.setTextMode(TM_PLAINTEXT));  // only while empty
  e.setText(QString());
  ASSERT_TRUE(e.setTextMode(TM_PLAINTEXT));
  EXPECT_TRUE(e.plainTextMode());
  e.replaceSel(QStringLiteral("ab"));
  e.setSel(0, 1);
  CharFormat bold;
  bold.mask = CFM_BOLD;
  bold.effects = CFE_BOLD;
  e.setCharFormat(bold, SCF_SELECTION);
  e.setSel(1, 2);
  // In plain-text mode a format applies to all text, so bolding 0..1 also bolds 1..2, and RTF
  // output is not RTF.
  EXPECT_TRUE(e.charFormat(SCF_SELECTION).effects & CFE_BOLD);  // all of it
  EXPECT_FALSE(e.streamOut(SF_RTF).startsWith("{\\rtf"));
}

TEST(RichEditControl, FindText) {
  RichEditControl e;
  e.setText(QStringLiteral("cat concat Cat\rcat"));
  int end = 0;
  // Text: "cat" 0..3, "concat" 4..10 holding "cat" at 7..10, "Cat" 11..14, a break, then "cat"
  // 15..18. From 1 downward the first match is 7, ending at 10.
  EXPECT_EQ(e.findText(QStringLiteral("cat"), 1, -1, FR_DOWN, &end), 7);
  EXPECT_EQ(end, 10);
  // The whole-word and match-case searches both skip the "cat" inside "concat" and land on "Cat"
  // at 11.
  EXPECT_EQ(e.findText(QStringLiteral("cat"), 1, -1, FR_DOWN | FR_WHOLEWORD), 11);
  EXPECT_EQ(e.findText(QStringLiteral("Cat"), 0, -1, FR_DOWN | FR_MATCHCASE), 11);
  // Without FR_DOWN the search runs backward over 0..14 and returns the last match there, 11,
  // ignoring case.
  EXPECT_EQ(e.findText(QStringLiteral("cat"), 0, 14, 0), 11);  // backward: the last
  EXPECT_EQ(e.findText(QStringLiteral("dog"), 0, -1, FR_DOWN), -1);
}

TEST(RichEditControl, RtfInsertedAtTheSelectionShowsItsBullets) {
  const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}\\f0 Intro\\par"
                         "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200 One\\par"
                         "{\\pntext\\f1\\'B7\\tab}Two\\par}";
  RichEditControl e;
  e.setText(QStringLiteral("Title"));
  e.setSel(5, 5);
  // The RTF goes in at the caret after "Title"; only the two paragraphs with bullet markup become
  // list paragraphs, not "Intro".
  ASSERT_TRUE(e.streamIn(rtf, SF_RTF | SFF_SELECTION));
  QStringList bulleted;
  for (QTextBlock b = e.document()->begin(); b.isValid(); b = b.next())
    if (b.textList()) bulleted << b.text();
  EXPECT_EQ(bulleted, (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
}

TEST(RichEditControl, FormatRangeAlwaysMakesProgress) {
  RichEditControl e;
  QString t;
  for (int i = 0; i < 30; ++i) t += QStringLiteral("Line %1\r").arg(i);
  e.setText(t);
  e.setSel(0, 0);
  // A picture 4000 pixels high at the start makes a line taller than a whole page.
  e.insertPicture(QImage(40, 4000, QImage::Format_RGB32));  // taller than a page
  QPicture pic;
  QPainter p(&pic);
  const QRect page(0, 0, 12240, 15840);
  const QRect small(720, 720, 5000, 1000);  // a few lines per page
  int start = 0, pages = 0;
  const int len = e.textLength();
  // The 1000-page cap stops the loop if a call ever fails to advance; each call must return a
  // position past its start.
  while (start < len && pages < 1000) {
    const int next = e.formatRange(&p, small, page, start, -1, true);
    ASSERT_GT(next, start);
    start = next;
    ++pages;
  }
  p.end();
  EXPECT_EQ(start, len);
  EXPECT_GT(pages, 5);
  EXPECT_LT(pages, 40);
  // The cache is released before measuring with no painter and no drawing.
  e.freeFormatRangeCache();
  // The tall picture's line fills the first page alone; the rest fits one.
  const int afterPicture = e.formatRange(nullptr, page, page, 0, -1, false);
  EXPECT_EQ(afterPicture, e.lineIndex(1));
  EXPECT_EQ(e.formatRange(nullptr, page, page, afterPicture, -1, false), len);
}

// A line taller than the text area is drawn on it alone and cut at the
// area's edges: nothing of it reaches the footer band or below the paper.
TEST(RichEditControl, FormatRangeCutsATallLineAtTheTextArea) {
  RichEditControl e;
  // Positions: "before" 0..6, a break at 6, an empty paragraph at 7 that receives the picture, a
  // break at 8, and "after" from 9.
  e.setText(QStringLiteral("before\r\rafter"));
  e.setSel(7, 7);
  QImage tall(150, 6000, QImage::Format_RGB32);  // about 1.5 by 60 inches
  tall.fill(Qt::black);
  e.insertPicture(tall);
  QImage page(816, 1056, QImage::Format_RGB32);  // Letter at 96 dpi
  page.fill(Qt::white);
  const QRect paper(0, 0, 12240, 15840);
  // At 96 dpi 1440 twips is 96 pixels, so the area covers 96..480 across and 96..384 down.
  const QRect area(1440, 1440, 4 * 1440, 3 * 1440);  // 96..480 across, 96..384 down
  QPainter p(&page);
  // Drawing starts at 7 with a given 96-by-96 resolution and returns 9, after the picture's line
  // only.
  const int next = e.formatRange(&p, area, paper, 7, -1, true, QSize(96, 96));
  p.end();
  EXPECT_EQ(next, 9);  // the picture's line alone
  QRect inked;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (page.pixel(x, y) != qRgb(255, 255, 255)) inked |= QRect(x, y, 1, 1);
  ASSERT_FALSE(inked.isEmpty());
  // Every non-white pixel must lie inside the text area, so the 6000-pixel picture is cut at its
  // edges.
  EXPECT_TRUE(QRect(QPoint(96, 96), QPoint(480, 384)).contains(inked)) << inked.bottom();
}

TEST(RichEditControl, OptionsKeepText) {
  RichEditControl e;
  e.setText(QStringLiteral("abc"));
  type(e, QStringLiteral("d"));
  // Turning the selection bar and hide-selection options on and off must not touch the text, the
  // colour or the modified flag.
  e.setSelectionBar(true);
  e.setHideSelection(false);
  e.setBackgroundColor(QColor(10, 20, 30));
  e.setSelectionBar(false);
  EXPECT_EQ(e.backgroundColor(), QColor(10, 20, 30));
  EXPECT_EQ(e.textLength(), 4);
  EXPECT_TRUE(e.isModified());
  // The default tab stop is 720 twips, converted by twipsToUnits.
  EXPECT_DOUBLE_EQ(e.document()->defaultTextOption().tabStopDistance(), twipsToUnits(720));
}

TEST(RichEditControl, LoadingBulletsLeavesNothingToUndo) {
  // Bullet paragraphs between plain ones, as a card's body often has them.
  const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\pard\\f0 Intro\\par"
                         "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200 One\\par"
                         "{\\pntext\\f1\\'B7\\tab}Two\\par"
                         "{\\pntext\\f1\\'B7\\tab}Three\\par"
                         "\\pard Outro\\par}";
  RichEditControl e;
  ASSERT_TRUE(e.streamIn(rtf, SF_RTF));
  // Loading RTF with bullet paragraphs records no undo step and leaves the control unmodified.
  EXPECT_FALSE(e.canUndo());
  EXPECT_FALSE(e.isModified());
  const QByteArray loaded = e.streamOut(SF_RTF);
  // With nothing to undo, undo must leave the RTF output exactly as loaded.
  e.undo();
  EXPECT_EQ(e.streamOut(SF_RTF), loaded);
}
