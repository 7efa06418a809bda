#include "platform/richedit/richeditcontrol.h"
#include "platform/richedit/textsearch.h"

#include "platform/codepage.h"
#include "platform/textfold.h"
#include "platform/richedit/rtfreader.h"
#include "platform/richedit/rtfwriter.h"
#include "platform/richedit/textprops.h"
#include "platform/richedit/units.h"

#include <QAbstractTextDocumentLayout>
#include <QAbstractUndoItem>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextLayout>
#include <QTextList>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace qel::re {

namespace {

// Our RTF reader, unless a test or tool puts another in its place.
RtfReadFunction &rtfReaderSlot() {
  // Function-local static, so a reader set through setRtfReader serves every control in the
  // program from then on. This slot inserts RTF at a cursor.
  static RtfReadFunction reader = [](const QByteArray &rtf, QTextCursor &cursor) { return insertRtf(rtf, cursor); };
  return reader;
}
// The slot for reading a whole RTF document; readRtf fills the document it is given.
RtfDocumentReadFunction &rtfDocReaderSlot() {
  static RtfDocumentReadFunction reader = [](const QByteArray &rtf, QTextDocument *doc) { return readRtf(rtf, doc); };
  return reader;
}

// U+2029 and U+2028 are what QTextCursor::selectedText gives for a paragraph break and a line
// break, U+FFFC stands for an inline object such as a picture, and U+FDD0 and U+FDD1 are the marks
// Qt puts where a frame begins and ends.
constexpr char16_t kParagraph = 0x2029;
constexpr char16_t kLineSep = 0x2028;
constexpr char16_t kObject = 0xFFFC;
constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;

// Selecting by word (SCF_WORD) uses the same word characters as Find's whole-word test, so both
// agree on where a word ends.
bool isWordChar(QChar c) { return isFindWordChar(c); }

// Our line breaks as the document holds them.
QString toDocumentText(const QString &text) {
  // Each caller break becomes one document character: "a\r\nb\nc\vd" becomes a, U+2029, b, U+2029,
  // c, U+2028, d. A CRLF pair counts as one break, so the result may be shorter than the input.
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r')) {
      // Swallows the '\n' of a CRLF pair so that the pair makes a single paragraph.
      if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
      out.append(QChar(kParagraph));
    } else if (c == QLatin1Char('\n')) {
      out.append(QChar(kParagraph));
    } else if (c == QLatin1Char('\v')) {
      out.append(QChar(kLineSep));
    } else if (c == QChar(kObject) || c.unicode() == 0) {
      // An object character without its object would break the position count.
      continue;
    } else {
      out.append(c);
    }
  }
  return out;
}

QString fromDocumentText(QString s) {
  s.replace(QChar(kParagraph), QLatin1Char('\r'));
  // The marks where a table and its cells start and where it ends break lines as well.
  s.replace(QChar(kFrameStart), QLatin1Char('\r'));
  s.replace(QChar(kFrameEnd), QLatin1Char('\r'));
  s.replace(QChar(kLineSep), QLatin1Char('\v'));
  return s;
}

// Only image formats count as objects; selectionType counts every other character as text.
bool isObjectFormat(const QTextCharFormat &f) { return f.isImageFormat(); }

// The character format of the first paragraph's mark is kept outside the
// document's undo steps: this step puts it back with the rest of an edit.
class FirstParagraphMarkStep : public QAbstractUndoItem {
public:
  // `before` is the first paragraph mark's format when the step is made, `after` the one the edit
  // gives it.
  FirstParagraphMarkStep(QTextDocument *document, QTextCharFormat before, QTextCharFormat after)
      : document_(document), before_(std::move(before)), after_(std::move(after)) {}
  // A cursor made on the document stands at position 0, so setBlockCharFormat reaches only the
  // first paragraph.
  void undo() override { QTextCursor(document_).setBlockCharFormat(before_); }
  void redo() override { QTextCursor(document_).setBlockCharFormat(after_); }

private:
  QTextDocument *document_;  // owns this step
  QTextCharFormat before_, after_;
};

// Maps the paragraph numbering kinds to Qt list styles; any value not listed, bullets among them,
// draws a disc.
QTextListFormat::Style listStyleFor(int numbering) {
  switch (numbering) {
    case PFN_ARABIC: return QTextListFormat::ListDecimal;
    case PFN_LCLETTER: return QTextListFormat::ListLowerAlpha;
    case PFN_UCLETTER: return QTextListFormat::ListUpperAlpha;
    case PFN_LCROMAN: return QTextListFormat::ListLowerRoman;
    case PFN_UCROMAN: return QTextListFormat::ListUpperRoman;
    default: return QTextListFormat::ListDisc;
  }
}

} // namespace

// The left margin strip in which a click selects the line beside it.
class SelectionBarWidget : public QWidget {
public:
  // A child of the edit, so Qt deletes it along with the edit; it shows an arrow rather than the
  // edit's I-beam.
  explicit SelectionBarWidget(RichEditControl *edit) : QWidget(edit), edit_(edit) {
    setCursor(Qt::ArrowCursor);
  }

protected:
  // The strip's top lines up with the viewport's (layoutSelectionBar), so the click's y with x at
  // 0 names the same line in viewport coordinates.
  void mousePressEvent(QMouseEvent *e) override {
    if (e->button() != Qt::LeftButton) return;
    const QPoint vp(0, int(e->position().y()));
    QTextCursor c = edit_->cursorForPosition(vp);
    c.movePosition(QTextCursor::StartOfLine);
    c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    // Takes in the character that ends the line, unless the line ends the text, so the selection
    // reaches the start of the next line.
    if (c.position() < edit_->textLength()) c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    edit_->setTextCursor(c);
    edit_->setFocus(Qt::MouseFocusReason);
  }
  // Painted in the viewport's base colour so the strip looks like part of the page;
  // setBackgroundColor repaints it.
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), edit_->viewport()->palette().color(QPalette::Base));
  }

private:
  RichEditControl *edit_;
};

// An empty function leaves its slot as it was, so either reader can be replaced alone; the change
// reaches every control.
void RichEditControl::setRtfReader(RtfReadFunction insert, RtfDocumentReadFunction whole) {
  if (insert) rtfReaderSlot() = std::move(insert);
  if (whole) rtfDocReaderSlot() = std::move(whole);
}

// Builds the default character format from the widget's font, then wires the document's signals to
// the change, undo and selection handlers. clearUndo comes last, so setup leaves no undo step and
// listeners receive one undoStateChanged.
RichEditControl::RichEditControl(QWidget *parent) : QTextEdit(parent) {
  setAcceptRichText(false);  // our own paste path; Qt's HTML never comes in
  setUndoRedoEnabled(true);
  QTextDocument *doc = document();
  doc->setDocumentMargin(2);
  QTextOption opt = doc->defaultTextOption();
  // The same tab distance is set on the document's default option and on the widget.
  opt.setTabStopDistance(twipsToUnits(kDefaultTabTwips));
  doc->setDefaultTextOption(opt);
  setTabStopDistance(twipsToUnits(kDefaultTabTwips));
  QFont f = font();
  defaultFormat_.setFontFamilies(QStringList{f.family()});
  // pointSizeF is -1 for a font sized in pixels; 10 points is used then.
  defaultFormat_.setFontPointSize(f.pointSizeF() > 0 ? f.pointSizeF() : 10);
  doc->setDefaultFont(f);
  setCurrentCharFormat(defaultFormat_);

  // Each document undo step reaches onUndoCommandAdded, which gives it a kind; the two cursor
  // signals share onCursorMoved, which reports each selection only once.
  connect(doc, &QTextDocument::contentsChanged, this, [this] { onContentsChanged(); });
  connect(doc, &QTextDocument::undoCommandAdded, this, [this] { onUndoCommandAdded(); });
  connect(this, &QTextEdit::cursorPositionChanged, this, [this] { onCursorMoved(); });
  connect(this, &QTextEdit::selectionChanged, this, [this] { onCursorMoved(); });
  // Offers to keep the copied data while the application and its clipboard still exist, before the
  // control is destroyed.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { releaseClipboard(); });
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  updateSelectionPalette();
  clearUndo();
}

// releaseClipboard returns at once when clipboardData_ is null, so running it again after
// aboutToQuit does nothing.
RichEditControl::~RichEditControl() { releaseClipboard(); }

// ---- text and positions ----------------------------------------------------

int RichEditControl::textLength() const { return std::max(0, document()->characterCount() - 1); }

// An end of -1 means the end of the text.
QString RichEditControl::text() const { return textRange(0, -1); }

// Not undoable, and clearUndo then wipes the document's stacks, so the new text cannot be undone;
// the caret goes to the start.
void RichEditControl::setText(const QString &text) {
  putWholeText(text, false);
  // Setting the whole text starts afresh, as loading does.
  clearUndo();
  document()->setModified(false);
  QTextCursor start(document());
  setTextCursor(start);
}

// Undoable with the first paragraph mark's format. The modified flag is left as the edit sets it.
void RichEditControl::replaceAllText(const QString &text) {
  putWholeText(text, true);
  QTextCursor start(document());
  setTextCursor(start);
}

// The waiting attributes are dropped, as the position they wait at is gone. The whole exchange
// sits in one edit block, so it undoes as one step.
void RichEditControl::putWholeText(const QString &text, bool undoable) {
  pending_.reset();
  QTextDocument *doc = document();
  QTextCursor c(doc);
  c.beginEditBlock();
  // First in the step, so Undo puts the mark's format back last, on the
  // paragraph the rest of the step has restored.
  if (undoable && doc->isUndoRedoEnabled())
    doc->appendUndoItem(new FirstParagraphMarkStep(doc, doc->firstBlock().charFormat(), defaultFormat_));
  c.select(QTextCursor::Document);
  c.removeSelectedText();
  // Removing everything leaves one empty paragraph that keeps its old paragraph format; resetting
  // it stops the old indents and numbering carrying over.
  c.setBlockFormat(QTextBlockFormat());
  c.setBlockCharFormat(defaultFormat_);
  c.insertText(toDocumentText(text), defaultFormat_);
  c.endEditBlock();
}

// An end below 0 or past the text means the text's end, and the start is clamped to [0, length]. A
// range given backwards, as (5, 2), yields an empty string rather than being swapped.
QString RichEditControl::textRange(int start, int end) const {
  const int len = textLength();
  if (end < 0 || end > len) end = len;
  start = std::clamp(start, 0, len);
  if (end <= start) return QString();
  QTextCursor c(document());
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  // selectedText returns the document's break characters; they are turned back into '\r' and '\v'.
  return fromDocumentText(c.selectedText());
}

// start is never after end, whichever way the selection was made.
void RichEditControl::getSel(int &start, int &end) const {
  const QTextCursor c = textCursor();
  start = c.selectionStart();
  end = c.selectionEnd();
}

// A negative start drops the selection and leaves the caret at its end. Otherwise end is clamped
// to the text, and a start after end gives a selection whose caret sits at end: setSel(0, -1)
// selects all, setSel(9, 2) selects 2..9 backwards.
void RichEditControl::setSel(int start, int end) {
  const int len = textLength();
  QTextCursor c = textCursor();
  if (start < 0) {
    c.setPosition(c.selectionEnd());
  } else {
    if (end < 0 || end > len) end = len;
    start = std::min(start, len);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
  }
  setTextCursor(c);
}

int RichEditControl::selStart() const { return textCursor().selectionStart(); }
int RichEditControl::selLength() const {
  const QTextCursor c = textCursor();
  return c.selectionEnd() - c.selectionStart();
}
// Uses textRange, so breaks come back as '\r' and '\v'.
QString RichEditControl::selText() const {
  const QTextCursor c = textCursor();
  return textRange(c.selectionStart(), c.selectionEnd());
}

void RichEditControl::scrollCaret() { ensureCursorVisible(); }

// Counts object characters and other characters inside the selection, with each paragraph mark in
// it counting as a character. Selecting "ab" and a picture gives two characters and one object:
// SEL_TEXT | SEL_MULTICHAR | SEL_OBJECT.
int RichEditControl::selectionType() const {
  const QTextCursor c = textCursor();
  const int s = c.selectionStart(), e = c.selectionEnd();
  if (s == e) return SEL_EMPTY;
  int objects = 0, chars = 0;
  for (QTextBlock b = document()->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      const int fs = std::max(frag.position(), s), fe = std::min(frag.position() + frag.length(), e);
      if (fe <= fs) continue;
      if (isObjectFormat(frag.charFormat())) objects += fe - fs;
      else chars += fe - fs;
    }
    // A block's length includes its paragraph mark, so this is the mark's position.
    const int brk = b.position() + b.length() - 1;
    if (brk >= s && brk < e) ++chars;
  }
  int t = 0;
  if (chars > 0) t |= SEL_TEXT;
  if (chars > 1) t |= SEL_MULTICHAR;
  if (objects > 0) t |= SEL_OBJECT;
  if (objects > 1) t |= SEL_MULTIOBJECT;
  return t;
}

// The format of the character at pos. No fragment covers a paragraph mark, so at a mark the
// block's character format is returned; an invalid block gives an empty format.
QTextCharFormat RichEditControl::formatAt(int pos) const {
  const QTextBlock b = document()->findBlock(pos);
  if (!b.isValid()) return QTextCharFormat();
  for (auto it = b.begin(); !it.atEnd(); ++it) {
    const QTextFragment f = it.fragment();
    if (pos >= f.position() && pos < f.position() + f.length()) return f.charFormat();
  }
  return b.charFormat();
}

// Layers f over defaultFormat_, so any property the text does not set comes from the default.
QTextCharFormat RichEditControl::resolved(const QTextCharFormat &f) const {
  QTextCharFormat r = defaultFormat_;
  r.merge(f);
  // A colour of the text's own wins over the default's automatic colour
  // (the automatic flag is only ever stored as set).
  if (f.hasProperty(QTextFormat::ForegroundBrush) && !f.boolProperty(CharAutoColor)) r.clearProperty(CharAutoColor);
  if (f.hasProperty(QTextFormat::BackgroundBrush) && !f.boolProperty(CharAutoBackColor))
    r.clearProperty(CharAutoBackColor);
  return r;
}

// Waiting attributes win while the caret is still where they were set. Otherwise the format of the
// character before the caret applies, at a paragraph's start the one after it, and in an empty
// paragraph the format of its mark.
QTextCharFormat RichEditControl::insertionFormat() const {
  const QTextCursor c = textCursor();
  if (pending_ && !c.hasSelection() && c.position() == pendingPos_) return *pending_;
  const int pos = c.selectionStart();
  const QTextBlock b = document()->findBlock(pos);
  QTextCharFormat f;
  if (pos > b.position()) f = formatAt(pos - 1);
  else if (b.length() > 1) f = formatAt(pos);
  else f = b.charFormat();
  if (f.isImageFormat()) {
    // Text typed beside a picture takes its text attributes, not the image.
    QTextCharFormat plain = f;
    // Turning the object type off and removing the picture properties leaves only the text
    // attributes.
    plain.setObjectType(QTextFormat::NoObject);
    for (int p : {int(QTextFormat::ImageName), int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight),
                  int(PicBlip), int(PicBlipType), int(PicWidth), int(PicHeight), int(PicGoalWidthTwips),
                  int(PicGoalHeightTwips), int(PicScaleX), int(PicScaleY), int(ObjRawGroup), int(ObjClass)})
      plain.clearProperty(p);
    f = QTextCharFormat(plain);
  }
  return resolved(f);
}

// Text that is empty after translation, such as one made only of object characters or NULs,
// returns without touching the document.
void RichEditControl::insertTextAt(QTextCursor &cursor, const QString &text, const QTextCharFormat &format) {
  const QString doc = toDocumentText(text);
  if (doc.isEmpty()) return;
  cursor.insertText(doc, format);
}

// The canUndo argument is not used. In plain mode the text takes the default format; the deletion
// and the insertion share one edit block, so they undo together.
void RichEditControl::replaceSel(const QString &text, bool /*canUndo*/) {
  QTextCursor c = textCursor();
  const QTextCharFormat f = plainMode_ ? defaultFormat_ : insertionFormat();
  c.beginEditBlock();
  if (c.hasSelection()) c.removeSelectedText();
  insertTextAt(c, text, f);
  c.endEditBlock();
  pending_.reset();
  setTextCursor(c);
}

// The picture is kept twice: as a document image resource, which Qt draws, and as PNG bytes with
// pixel and twip sizes in the format's own properties.
void RichEditControl::insertPicture(const QImage &image) {
  if (image.isNull()) return;
  QByteArray png;
  {
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
  }
  // Shown at its own resolution (96 dpi when it names none).
  const int dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 3780;
  const int dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 3780;
  // 1440 twips to the inch, and dots per metre times 0.0254 gives dots per inch. With the 3780
  // fallback (96.012 dpi), 96 pixels give lround(96 * 1440 / 96.012) = 1440 twips, one inch.
  const int wTwips = int(std::lround(image.width() * 1440.0 / (dpmX * 0.0254)));
  const int hTwips = int(std::lround(image.height() * 1440.0 / (dpmY * 0.0254)));
  // The control's address and a running count make the name unique, so two pictures never share
  // one resource.
  const QString name = QStringLiteral("%1:%2-%3").arg(QLatin1String(kImageResourceScheme)).arg(quintptr(this)).arg(++imageCounter_);
  document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
  QTextImageFormat f;
  // The picture carries the text attributes at the caret, so text typed next to it keeps them
  // (insertionFormat strips the picture again).
  f.merge(insertionFormat());
  f.setObjectType(QTextFormat::ImageObject);
  f.setName(name);
  f.setWidth(twipsToUnits(wTwips));
  f.setHeight(twipsToUnits(hTwips));
  f.setProperty(PicBlip, png);
  f.setProperty(PicBlipType, int(PicPng));
  f.setProperty(PicWidth, image.width());
  f.setProperty(PicHeight, image.height());
  f.setProperty(PicGoalWidthTwips, wTwips);
  f.setProperty(PicGoalHeightTwips, hTwips);
  QTextCursor c = textCursor();
  c.beginEditBlock();
  if (c.hasSelection()) c.removeSelectedText();
  // One object character holds the picture in the text.
  c.insertText(QString(QChar(kObject)), f);
  c.endEditBlock();
  pending_.reset();
  setTextCursor(c);
}

// ---- lines -----------------------------------------------------------------

int RichEditControl::lineCount() const { return document()->blockCount(); }

// Here lines are paragraphs, not wrapped screen lines. A negative line means the caret's
// paragraph; a number past the last paragraph gives -1.
int RichEditControl::lineIndex(int line) const {
  if (line < 0) line = textCursor().block().blockNumber();
  const QTextBlock b = document()->findBlockByNumber(line);
  return b.isValid() ? b.position() : -1;
}

// Length without the paragraph mark. A negative charPos means the caret's paragraph, and a
// position past the text counts as the last paragraph.
int RichEditControl::lineLength(int charPos) const {
  const QTextBlock b = charPos < 0 ? textCursor().block() : document()->findBlock(std::min(charPos, textLength()));
  return b.isValid() ? b.length() - 1 : 0;
}

// The paragraph's text without its mark, or empty for a number past the last paragraph.
QString RichEditControl::line(int index) const {
  const QTextBlock b = document()->findBlockByNumber(index);
  if (!b.isValid()) return QString();
  return textRange(b.position(), b.position() + b.length() - 1);
}

// A negative charPos means the start of the selection.
int RichEditControl::lineFromChar(int charPos) const {
  if (charPos < 0) charPos = textCursor().selectionStart();
  const QTextBlock b = document()->findBlock(std::min(charPos, textLength()));
  return b.isValid() ? b.blockNumber() : 0;
}

// ---- formats ---------------------------------------------------------------

std::pair<int, int> RichEditControl::wordRangeAt(int pos) const {
  // Spreads from pos over word characters within its paragraph. In "foo bar", pos 5 gives 4..7; a
  // pos between two non-word characters gives an empty range.
  const QTextBlock b = document()->findBlock(pos);
  const QString t = b.text();
  int i = pos - b.position();
  int s = i, e = i;
  while (s > 0 && isWordChar(t.at(s - 1))) --s;
  while (e < t.size() && isWordChar(t.at(e))) ++e;
  return {b.position() + s, b.position() + e};
}

// SCF_ALL takes the whole text, and SCF_WORD with an empty selection takes the word at the caret;
// an empty range reports what typing would insert. Otherwise each distinct fragment format,
// resolved over the default, is intersected into the result. Paragraph marks are not counted.
CharFormat RichEditControl::charFormat(int scope) const {
  if (scope == SCF_DEFAULT) return charFormatFromQt(defaultFormat_);
  QTextCursor c = textCursor();
  int s = c.selectionStart(), e = c.selectionEnd();
  if (scope & SCF_ALL) {
    s = 0;
    e = textLength();
  } else if ((scope & SCF_WORD) && s == e) {
    std::tie(s, e) = wordRangeAt(s);
  }
  if (s == e) return charFormatFromQt(insertionFormat());
  bool first = true;
  CharFormat acc;
  // Fragments share a few formats: each format is folded in once.
  std::vector<int> seen;
  for (QTextBlock b = document()->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (frag.position() + frag.length() <= s || frag.position() >= e) continue;
      const int index = frag.charFormatIndex();
      if (std::find(seen.begin(), seen.end(), index) != seen.end()) continue;
      seen.push_back(index);
      const CharFormat r = charFormatFromQt(resolved(frag.charFormat()));
      if (first) acc = r, first = false;
      else intersectCharFormat(acc, r);
    }
  }
  // No fragment lay in the range, for example one holding only paragraph marks.
  if (first) return charFormatFromQt(insertionFormat());
  return acc;
}

// delta is what the record sets on an empty format. The fast path stays open only while merging
// delta into each distinct format of the range, marks included, gives what applyCharFormat gives;
// one format that differs switches to rewriting every piece.
void RichEditControl::applyCharRecord(const CharFormat &record, int s, int e) {
  QTextCursor c(document());
  c.beginEditBlock();
  // A record that only sets properties (bold, a size, a face...) is the same
  // as merging what it sets into every fragment: one merge over the range
  // then serves, which on a long text is far quicker than a write per
  // fragment. Each distinct format is checked once.
  QTextCharFormat delta;
  applyCharFormat(record, delta);
  bool mergeable = true;
  bool any = false;
  std::vector<int> checked;
  // Runs once per format index; later fragments with the same format are skipped.
  auto check = [&](int index, const QTextCharFormat &before) {
    if (std::find(checked.begin(), checked.end(), index) != checked.end()) return;
    checked.push_back(index);
    QTextCharFormat merged = before, applied = before;
    merged.merge(delta);
    applyCharFormat(record, applied);
    if (!(merged == applied)) mergeable = false;
  };
  for (QTextBlock b = document()->findBlock(s); mergeable && b.isValid() && b.position() < e; b = b.next()) {
    for (auto it = b.begin(); mergeable && !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      // Skips fragments that do not overlap [s, e).
      if (std::min(frag.position() + frag.length(), e) <= std::max(frag.position(), s)) continue;
      any = true;
      check(frag.charFormatIndex(), frag.charFormat());
    }
    // The paragraph mark's format is checked too when the mark lies in the range, since
    // mergeCharFormat will change it.
    const int brk = b.position() + b.length() - 1;
    if (brk >= s && brk < e) {
      any = true;
      check(b.charFormatIndex(), b.charFormat());
    }
  }
  // With `any` false the range holds no characters; the slow path below then finds no pieces and
  // changes nothing.
  if (mergeable && any) {
    c.setPosition(s);
    c.setPosition(e, QTextCursor::KeepAnchor);
    c.mergeCharFormat(delta);
    c.endEditBlock();
    return;
  }
  // Collect first: changing formats re-cuts the fragments.
  struct Piece { int s, e; QTextCharFormat f; };
  // Each piece is the part of a fragment inside the range, with its new format worked out before
  // anything is written.
  std::vector<Piece> pieces;
  for (QTextBlock b = document()->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      const int fs = std::max(frag.position(), s), fe = std::min(frag.position() + frag.length(), e);
      if (fe <= fs) continue;
      QTextCharFormat f = frag.charFormat();
      applyCharFormat(record, f);
      pieces.push_back({fs, fe, f});
    }
    const int brk = b.position() + b.length() - 1;
    if (brk >= s && brk < e) {
      QTextCharFormat f = b.charFormat();
      applyCharFormat(record, f);
      // A mark is one position, so its piece is brk..brk+1.
      pieces.push_back({brk, brk + 1, f});
    }
  }
  for (const Piece &p : pieces) {
    c.setPosition(p.s);
    c.setPosition(p.e, QTextCursor::KeepAnchor);
    c.setCharFormat(p.f);
  }
  c.endEditBlock();
}

// SCF_DEFAULT changes defaultFormat_ and the document's default font, and on an empty text also
// the first mark and the current format. Plain mode always works on the whole text and the default
// as well. An empty range makes the attributes wait in pending_. Returns false only when a
// protected range's handler refuses.
bool RichEditControl::setCharFormat(const CharFormat &record, int scope) {
  if (scope == SCF_DEFAULT) {
    applyCharFormat(record, defaultFormat_);
    QFont f = document()->defaultFont();
    const QStringList fam = defaultFormat_.fontFamilies().toStringList();
    if (!fam.isEmpty()) f.setFamily(fam.first());
    if (defaultFormat_.fontPointSize() > 0) f.setPointSizeF(defaultFormat_.fontPointSize());
    document()->setDefaultFont(f);
    if (textLength() == 0) {
      QTextCursor c(document());
      c.setBlockCharFormat(defaultFormat_);
      setCurrentCharFormat(defaultFormat_);
    }
    return true;
  }
  QTextCursor c = textCursor();
  int s = c.selectionStart(), e = c.selectionEnd();
  if ((scope & SCF_ALL) || plainMode_) {
    s = 0;
    e = textLength();
  } else if ((scope & SCF_WORD) && s == e) {
    std::tie(s, e) = wordRangeAt(s);
  }
  // The caret position is kept, so the attributes are used only if text is typed there.
  if (s == e && !(scope & SCF_ALL) && !plainMode_) {
    // An empty selection: the attributes wait for the next inserted text.
    QTextCharFormat f = insertionFormat();
    applyCharFormat(record, f);
    pending_ = f;
    pendingPos_ = c.position();
    // While suppressChange_ is raised, onContentsChanged sends no change notification.
    ++suppressChange_;
    QTextEdit::setCurrentCharFormat(f);
    --suppressChange_;
    return true;
  }
  // Plain mode with an empty text: only the default changes, and text inserted later takes it.
  if (plainMode_ && s == e) {
    applyCharFormat(record, defaultFormat_);
    return true;
  }
  // A record that changes only protection needs no permission, so protected text can still be
  // unprotected.
  if (record.mask != CFM_PROTECTED && !allowChange(EM_SETCHARFORMAT, s, e)) return false;
  UndoKindScope kind(*this, UID_UNKNOWN);
  applyCharRecord(record, s, e);
  // In plain mode the default follows the text, so later inserts match it.
  if (plainMode_) applyCharFormat(record, defaultFormat_);
  return true;
}

// Intersects the formats of the paragraphs the selection touches, each distinct format once. A
// selection ending exactly at a paragraph's start leaves that paragraph out: selecting paragraph 1
// with its mark ends at paragraph 2's start and reports only paragraph 1.
ParaFormat RichEditControl::paraFormat() const {
  const QTextCursor c = textCursor();
  const int s = c.selectionStart();
  int e = c.selectionEnd();
  QTextBlock b = document()->findBlock(s);
  QTextBlock last = document()->findBlock(e);
  if (e > s && last.position() == e && last != b) last = last.previous();
  ParaFormat acc = paraFormatFromQt(b.blockFormat());
  std::vector<int> seen{b.blockFormatIndex()};  // each paragraph format folded in once
  while (b != last && b.isValid()) {
    b = b.next();
    const int index = b.blockFormatIndex();
    if (std::find(seen.begin(), seen.end(), index) != seen.end()) continue;
    seen.push_back(index);
    intersectParaFormat(acc, paraFormatFromQt(b.blockFormat()));
  }
  return acc;
}

// Finds paragraphs the same way as paraFormat, or takes all of them in plain mode. The protection
// check spans from the first paragraph's start to the last paragraph's mark.
bool RichEditControl::setParaFormat(const ParaFormat &record) {
  QTextCursor sel = textCursor();
  int s = sel.selectionStart(), e = sel.selectionEnd();
  if (plainMode_) {
    s = 0;
    e = textLength();
  }
  QTextBlock first = document()->findBlock(s);
  QTextBlock last = document()->findBlock(e);
  if (e > s && last.position() == e && last != first) last = last.previous();
  if (!allowChange(EM_SETPARAFORMAT, first.position(), last.position() + last.length() - 1)) return false;
  UndoKindScope kind(*this, UID_UNKNOWN);
  QTextCursor c(document());
  c.beginEditBlock();
  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    QTextBlockFormat f = b.blockFormat();
    applyParaFormat(record, f);
    c.setPosition(b.position());
    c.setBlockFormat(f);
    if (b == last) break;
  }
  // Only records that touch numbering rebuild the Qt lists.
  if (record.mask & (PFM_NUMBERING | PFM_NUMBERINGSTYLE | PFM_NUMBERINGSTART))
    syncNumberingLists(first.blockNumber(), last.blockNumber());
  c.endEditBlock();
  return true;
}

// Bullets and numbers are shown by Qt lists rebuilt from the paragraphs'
// numbering properties; consecutive paragraphs with the same numbering share
// one list so they count on.
void RichEditControl::syncNumberingLists(int fromBlock, int toBlock) {
  QTextDocument *doc = document();
  // Starts one paragraph early, so a changed paragraph can join the list of the one before it. The
  // walk ends after handling the paragraph that follows the range, or at the end when there is
  // none.
  QTextBlock b = doc->findBlockByNumber(std::max(0, fromBlock - 1));
  const QTextBlock stop = doc->findBlockByNumber(toBlock + 1);
  QTextCursor c(doc);
  QTextList *current = nullptr;
  int currentKey = -1;
  for (; b.isValid(); b = b.next()) {
    const QTextBlockFormat bf = b.blockFormat();
    const int numbering = bf.intProperty(ParaNumbering);
    QTextList *in = b.textList();
    if (numbering == 0) {
      if (in) in->remove(b);
      current = nullptr;
      currentKey = -1;
    } else {
      const int style = bf.intProperty(ParaNumberingStyle);
      // Numbering and style together say whether two paragraphs belong in one list: numbering 2
      // with style 0 gives 0x20000. Consecutive paragraphs with the same key share a list.
      const int key = numbering * 0x10000 + style;
      if (!current || currentKey != key) {
        // A paragraph that already heads a list with the same key keeps it, so running this again
        // rebuilds nothing.
        if (in && in->format().intProperty(ParaNumbering) * 0x10000 + in->format().intProperty(ParaNumberingStyle) == key &&
            in->itemNumber(b) == 0) {
          current = in;
        } else {
          QTextListFormat lf;
          lf.setStyle(listStyleFor(numbering));
          // Qt draws the marker left of the first line; with the hanging indent
          // of a bullet paragraph that is left of the page, so the list gets one
          // step of indent to hold it. Only the display moves: the paragraph's
          // own indents stay as read and are written back unchanged.
          lf.setIndent(1);
          lf.setProperty(ParaNumbering, numbering);
          lf.setProperty(ParaNumberingStyle, style);
          if (numbering != PFN_BULLET) {
            switch (style) {
              case PFNS_PARENS: lf.setNumberPrefix(QStringLiteral("(")); lf.setNumberSuffix(QStringLiteral(")")); break;
              case PFNS_PERIOD: lf.setNumberSuffix(QStringLiteral(".")); break;
              case PFNS_PLAIN: case PFNS_NONUMBER: lf.setNumberSuffix(QString()); break;
              default: lf.setNumberSuffix(QStringLiteral(")")); break;
            }
          }
          if (in) in->remove(b);
          c.setPosition(b.position());
          current = c.createList(lf);
          // createList rewrites the block's format; keep our properties on it.
          QTextBlockFormat nf = bf;
          // Ties the paragraph to the new list and sets its block indent property to 0.
          nf.setObjectIndex(current->objectIndex());
          nf.setIndent(0);
          c.setBlockFormat(nf);
        }
        currentKey = key;
      } else if (in != current) {
        if (in) in->remove(b);
        current->add(b);
      }
    }
    // The stop paragraph itself is handled before the walk ends.
    if (stop.isValid() && b == stop) break;
  }
}

// ---- state and options -----------------------------------------------------

bool RichEditControl::isModified() const { return document()->isModified(); }
void RichEditControl::setModified(bool modified) { document()->setModified(modified); }

// Returns the previous mask. Links are shown only under ENM_LINK, so the overlay is rebuilt at
// once.
unsigned RichEditControl::setEventMask(unsigned mask) {
  const unsigned old = eventMask_;
  eventMask_ = mask;
  updateOverlay();
  return old;
}

bool RichEditControl::wordWrap() const { return lineWrapMode() != QTextEdit::NoWrap; }
void RichEditControl::setWordWrap(bool on) { setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap); }

// A limit below 2, including 0 (undo off), is reported as single-level.
int RichEditControl::textMode() const {
  return (plainMode_ ? TM_PLAINTEXT : TM_RICHTEXT) | (undoLimit_ < 2 ? TM_SINGLELEVELUNDO : TM_MULTILEVELUNDO);
}

// Refused once there is text. Plain wins when both bits are set, and TM_MULTILEVELUNDO does not
// raise a limit already lowered.
bool RichEditControl::setTextMode(int mode) {
  if (textLength() > 0) return false;
  if (mode & TM_PLAINTEXT) plainMode_ = true;
  else if (mode & TM_RICHTEXT) plainMode_ = false;
  if (mode & TM_SINGLELEVELUNDO) setUndoLimit(1);
  pending_.reset();
  return true;
}

// An 8-pixel viewport margin makes room for the strip; the widget is made once and then only shown
// or hidden.
void RichEditControl::setSelectionBar(bool on) {
  selectionBar_ = on;
  if (on && !selectionBarWidget_) selectionBarWidget_ = new SelectionBarWidget(this);
  if (selectionBarWidget_) selectionBarWidget_->setVisible(on);
  setViewportMargins(on ? 8 : 0, 0, 0, 0);
  layoutSelectionBar();
}

// The strip sits in the margin just left of the viewport, as tall as it.
void RichEditControl::layoutSelectionBar() {
  if (!selectionBarWidget_) return;
  const QRect vr = viewport()->geometry();
  selectionBarWidget_->setGeometry(vr.left() - 8, vr.top(), 8, vr.height());
}

// Runs updateOverlay when the control shows.
void RichEditControl::showEvent(QShowEvent *e) {
  QTextEdit::showEvent(e);
  // Links of text loaded while hidden are found when the control shows.
  updateOverlay();
}

void RichEditControl::resizeEvent(QResizeEvent *e) {
  QTextEdit::resizeEvent(e);
  layoutSelectionBar();
}

void RichEditControl::setHideSelection(bool hide) {
  hideSelection_ = hide;
  updateSelectionPalette();
}

// Only the Inactive group changes, so the selection disappears while another widget has focus and
// shows again with focus. Otherwise the application's inactive colours come back.
void RichEditControl::updateSelectionPalette() {
  QPalette p = palette();
  const QPalette app = QApplication::palette(this);
  if (hideSelection_) {
    p.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Inactive, QPalette::Text));
  } else {
    p.setColor(QPalette::Inactive, QPalette::Highlight, app.color(QPalette::Inactive, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, app.color(QPalette::Inactive, QPalette::HighlightedText));
  }
  setPalette(p);
}

// Zero or less restores kDefaultMaxLength. The limit is checked on typing, input methods, pictures
// and pastes, not by setText or streamIn.
void RichEditControl::setMaxLength(int length) { maxLength_ = length <= 0 ? kDefaultMaxLength : length; }

QColor RichEditControl::backgroundColor() const { return viewport()->palette().color(QPalette::Base); }

// The viewport paints the base, so it gets the palette as well as the widget. Readable colours
// depend on the background, so the overlay is rebuilt.
void RichEditControl::setBackgroundColor(const QColor &color) {
  QPalette p = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, QPalette::Base, color);
  setPalette(p);
  viewport()->setPalette(p);
  if (selectionBarWidget_) selectionBarWidget_->update();
  markOverlayDirty();
}

// A hidden selection draws its text in the text colour, so the selection palette is updated too.
void RichEditControl::setDefaultTextColor(const QColor &color) {
  QPalette p = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, QPalette::Text, color);
  setPalette(p);
  viewport()->setPalette(p);
  updateSelectionPalette();  // a hidden selection shows the text's colour
  markOverlayDirty();
}

// ink maps a colour and the background under it to the colour to show; the overlay is rebuilt at
// the next paint.
void RichEditControl::setShownInk(ShownInk ink) {
  shownInk_ = std::move(ink);
  markOverlayDirty();
}

// The rebuild waits for paintEvent; update only schedules that paint.
void RichEditControl::markOverlayDirty() {
  overlayDirty_ = true;
  viewport()->update();
}

void RichEditControl::paintEvent(QPaintEvent *e) {
  // Found here rather than at every change: a card being loaded or typed in
  // changes many times between two paints.
  if (overlayDirty_) updateOverlay();
  QTextEdit::paintEvent(e);
}

// The link colour and the base both come from the palette.
void RichEditControl::changeEvent(QEvent *e) {
  QTextEdit::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange) markOverlayDirty();
}

// The link list is rebuilt by the updateOverlay call below.
void RichEditControl::setAutoUrlDetect(bool on) {
  autoUrlDetect_ = on;
  linksDirty_ = true;
  updateOverlay();
}

// ---- notifications ---------------------------------------------------------

void RichEditControl::onContentsChanged() {
  // Marks links and overlay stale. With address detection on and the control visible, one
  // zero-delay timer rebuilds the overlay after the event loop regains control;
  // formatUpdatePending_ keeps at most one queued. The print layout is dropped because it is a
  // copy of the old text.
  linksDirty_ = true;
  overlayDirty_ = true;
  if (autoUrlDetect_ && !formatUpdatePending_ && isVisible()) {
    formatUpdatePending_ = true;
    QTimer::singleShot(0, this, [this] {
      formatUpdatePending_ = false;
      updateOverlay();
    });
  }
  if (formatDoc_) formatDoc_.reset();
  if (suppressChange_ == 0 && (eventMask_ & ENM_CHANGE)) notifyChange();
  // Lays the text out now, so a change of its height is reported at once.
  if ((eventMask_ & ENM_REQUESTRESIZE) && resizeRequestWanted()) {
    // Height rounded up, reported only when it changes: 101.2 and 101.8 both give 102 and send one
    // notification.
    const int h = int(std::ceil(document()->size().height()));
    if (h != lastHeight_) {
      lastHeight_ = h;
      notifyRequestResize(QRect(0, 0, viewport()->width(), h));
    }
  }
}

// Waiting attributes are dropped once the caret leaves their position or selects. Both cursor
// signals arrive here, so a selection is reported only when anchor or caret differ from the last
// one reported.
void RichEditControl::onCursorMoved() {
  const QTextCursor c = textCursor();
  if (pending_ && (c.hasSelection() || c.position() != pendingPos_)) pending_.reset();
  if (c.anchor() == lastAnchor_ && c.position() == lastPos_) return;
  lastAnchor_ = c.anchor();
  lastPos_ = c.position();
  if (eventMask_ & ENM_SELCHANGE) notifySelectionChange();
}

// An undo or redo may change the formats of the selection without moving it;
// whoever shows those formats learns of it as of a selection change.
void RichEditControl::reportFormatsUnderUnmovedSelection(int anchor, int pos) {
  if (lastAnchor_ != anchor || lastPos_ != pos) return;  // the move was reported
  if (eventMask_ & ENM_SELCHANGE) notifySelectionChange();
}

// An empty range counts as protected only when the characters on both sides are protected, so
// typing at a protected run's edge is allowed. With "ab" protected and "c" not, a caret at 1 is
// protected and at 2 is not; at the text's ends it never is.
bool RichEditControl::isRangeProtected(int s, int e) const {
  if (s > e) std::swap(s, e);
  if (s == e) {
    if (s <= 0 || s >= textLength()) return false;
    return formatAt(s - 1).boolProperty(CharProtected) && formatAt(s).boolProperty(CharProtected);
  }
  for (QTextBlock b = document()->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (frag.position() + frag.length() <= s || frag.position() >= e) continue;
      if (frag.charFormat().boolProperty(CharProtected)) return true;
    }
    const int brk = b.position() + b.length() - 1;
    // A protected paragraph mark in the range also protects it.
    if (brk >= s && brk < e && b.charFormat().boolProperty(CharProtected)) return true;
  }
  return false;
}

// Without ENM_PROTECTED, or outside protected text, the change goes ahead with no notification;
// otherwise the handler's answer decides.
bool RichEditControl::allowChange(unsigned msg, int start, int end, quintptr wParam) {
  if (!(eventMask_ & ENM_PROTECTED)) return true;
  if (!isRangeProtected(start, end)) return true;
  ProtectedChange pc;
  pc.msg = msg;
  pc.wParam = wParam;
  pc.start = std::min(start, end);
  pc.end = std::max(start, end);
  return notifyProtected(pc);
}

// ---- user input ------------------------------------------------------------

bool RichEditControl::checkUserInsert(int incoming) {
  // The length once the selection is replaced: 100 characters with 10 selected and 5 coming gives
  // 95. An insert of nothing always passes.
  const int after = textLength() - selLength() + incoming;
  if (incoming > 0 && after > maxLength_) {
    QApplication::beep();
    return false;
  }
  return true;
}

// A read-only control hands keys straight to QTextEdit. Undo, redo, cut, copy and paste go through
// this class's own methods, so their checks and kinds apply.
void RichEditControl::keyPressEvent(QKeyEvent *e) {
  if (isReadOnly()) {
    QTextEdit::keyPressEvent(e);
    return;
  }
  if (e == QKeySequence::Undo) { undo(); e->accept(); return; }
  if (e == QKeySequence::Redo) { redo(); e->accept(); return; }
  if (e == QKeySequence::Cut) { cut(); e->accept(); return; }
  if (e == QKeySequence::Copy) { copy(); e->accept(); return; }
  if (e == QKeySequence::Paste) { paste(); e->accept(); return; }

  const QTextCursor c = textCursor();
  int s = c.selectionStart(), en = c.selectionEnd();
  const bool deleting = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
                        e == QKeySequence::DeleteStartOfWord || e == QKeySequence::DeleteEndOfWord ||
                        e == QKeySequence::DeleteEndOfLine || e == QKeySequence::DeleteCompleteLine;
  if (deleting) {
    if (s == en) {
      // With no selection a probe cursor marks what the key would delete, so protection is checked
      // on that range; delete keys not named here probe the next character.
      QTextCursor probe = c;
      if (e == QKeySequence::DeleteStartOfWord) probe.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
      else if (e == QKeySequence::DeleteEndOfWord) probe.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
      else if (e == QKeySequence::DeleteEndOfLine) probe.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      else if (e->key() == Qt::Key_Backspace) probe.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
      else probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
      s = probe.selectionStart();
      en = probe.selectionEnd();
    }
    // Nothing to delete, as Backspace at the start; the key is eaten.
    if (s == en) { e->accept(); return; }
    if (!allowChange(WM_KEYDOWN, s, en, quintptr(e->key()))) { e->accept(); return; }
    UndoKindScope kind(*this, UID_DELETE);
    QTextEdit::keyPressEvent(e);
    return;
  }
  const QString t = e->text();
  const bool isReturn = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  // Return, Enter, a printable character, or Tab when Tab does not move focus, all without Ctrl or
  // Meta.
  const bool typing = isReturn || (!t.isEmpty() && (t.at(0).isPrint() || (t.at(0) == QLatin1Char('\t') && !tabChangesFocus())) &&
                                   !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)));
  if (typing) {
    // The handler receives the character, '\r' for Return.
    if (!allowChange(WM_CHAR, s, en, quintptr(isReturn ? '\r' : t.at(0).unicode()))) { e->accept(); return; }
    if (!checkUserInsert(isReturn ? 1 : int(t.size()))) { e->accept(); return; }
    UndoKindScope kind(*this, UID_TYPING);
    // Setting the waiting attributes as the current format makes QTextEdit type in them.
    if (pending_ && !c.hasSelection() && c.position() == pendingPos_) {
      // Keep the waiting attributes for what is typed now.
      ++suppressChange_;
      QTextEdit::setCurrentCharFormat(*pending_);
      --suppressChange_;
    }
    QTextEdit::keyPressEvent(e);
    return;
  }
  // Movement and other keys need no checks.
  QTextEdit::keyPressEvent(e);
}

// Only committed text is checked; text still being composed passes through.
void RichEditControl::inputMethodEvent(QInputMethodEvent *e) {
  if (!e->commitString().isEmpty()) {
    const QTextCursor c = textCursor();
    if (!allowChange(WM_CHAR, c.selectionStart(), c.selectionEnd()) || !checkUserInsert(int(e->commitString().size()))) {
      e->accept();
      return;
    }
  }
  UndoKindScope kind(*this, UID_TYPING);
  QTextEdit::inputMethodEvent(e);
}

// hitTest works in document coordinates, so the scroll offsets are added; ExactHit gives -1 away
// from text. The link is reported before QTextEdit handles the press.
void RichEditControl::mousePressEvent(QMouseEvent *e) {
  if (autoUrlDetect_ && (eventMask_ & ENM_LINK) &&
      (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)) {
    const int pos = document()->documentLayout()->hitTest(
        e->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::ExactHit);
    if (pos >= 0) {
      if (const auto link = linkAt(pos)) {
        notifyLink({e->button() == Qt::LeftButton ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, link->start, link->start + link->length});
      }
    }
  }
  QTextEdit::mousePressEvent(e);
}

// The link under the pointer is found before QTextEdit handles the release and reported after.
void RichEditControl::mouseReleaseEvent(QMouseEvent *e) {
  std::optional<LinkRange> link;
  if (autoUrlDetect_ && (eventMask_ & ENM_LINK) &&
      (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)) {
    const int pos = document()->documentLayout()->hitTest(
        e->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::ExactHit);
    if (pos >= 0) link = linkAt(pos);
  }
  QTextEdit::mouseReleaseEvent(e);
  if (link) notifyLink({e->button() == Qt::LeftButton ? WM_LBUTTONUP : WM_RBUTTONUP, link->start, link->start + link->length});
}

// The cursor shape changes only when the pointer moves onto, off or between links.
void RichEditControl::mouseMoveEvent(QMouseEvent *e) {
  QTextEdit::mouseMoveEvent(e);
  if (!autoUrlDetect_ || !(eventMask_ & ENM_LINK)) return;
  const int pos = document()->documentLayout()->hitTest(
      e->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::ExactHit);
  const auto link = pos >= 0 ? linkAt(pos) : std::nullopt;
  if (link != hoverLink_) {
    hoverLink_ = link;
    viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::IBeamCursor);
  }
}

void RichEditControl::dropEvent(QDropEvent *e) {
  // Moving text out of a protected range needs the same permission as
  // cutting it; without it the text is copied instead.
  if (e->source() == this && e->dropAction() == Qt::MoveAction) {
    const QTextCursor c = textCursor();
    if (c.hasSelection() && !allowChange(WM_CUT, c.selectionStart(), c.selectionEnd())) e->setDropAction(Qt::CopyAction);
  }
  // Text the drop inserts reaches insertFromMimeData with this kind, which picks the drop message
  // for protection.
  UndoKindScope kind(*this, UID_DRAGDROP);
  QTextEdit::dropEvent(e);
}

std::vector<ContextMenuEntry> RichEditControl::contextMenuEntries() {
  // Undo, cut and paste go through the checks above.
  const bool ro = isReadOnly();
  const bool sel = textCursor().hasSelection();
  // An empty entry stands for a separator.
  return {
      {tr("&Undo"), tr("Takes back the last change"), !ro && canUndo(), [this] { undo(); }},
      {tr("&Redo"), tr("Makes the last change taken back again"), !ro && canRedo(), [this] { redo(); }},
      {},
      {tr("Cu&t"), tr("Moves the selected text to the clipboard"), !ro && sel, [this] { cut(); }},
      {tr("&Copy"), tr("Copies the selected text to the clipboard"), sel, [this] { copy(); }},
      {tr("&Paste"), tr("Puts the clipboard's contents in place of the selection"), !ro && canPaste(),
       [this] { paste(); }},
      {},
      {tr("Select &All"), tr("Selects the whole text"), true, [this] { selectAll(); }},
  };
}

// A presenter, when set, shows the entries instead of the QMenu below.
void RichEditControl::contextMenuEvent(QContextMenuEvent *e) {
  const std::vector<ContextMenuEntry> entries = contextMenuEntries();
  if (contextMenuPresenter_) {
    contextMenuPresenter_(e->globalPos(), entries);
    return;
  }
  QMenu menu(this);
  for (const ContextMenuEntry &entry : entries) {
    if (entry.caption.isEmpty())
      menu.addSeparator();
    else
      menu.addAction(entry.caption, this, entry.run)->setEnabled(entry.enabled);
  }
  menu.exec(e->globalPos());
}

// ---- undo ------------------------------------------------------------------

void RichEditControl::onUndoCommandAdded() {
  // One entry per undo step of the document; typing that Qt merges into the
  // step before adds none.
  undoKinds_.push_back(currentKind_);
  // A new step empties Qt's redo stack, so the redo kinds go too.
  redoKinds_.clear();
  // Keeps only the newest kinds: with a limit of 3 and four kinds, the oldest is erased.
  if (undoLimit_ > 0 && int(undoKinds_.size()) > undoLimit_)
    undoKinds_.erase(undoKinds_.begin(), undoKinds_.begin() + (int(undoKinds_.size()) - undoLimit_));
  emit undoStateChanged();
}

// A negative limit counts as 0, which turns the document's undo off and clears everything. Returns
// the limit in force.
int RichEditControl::setUndoLimit(int limit) {
  undoLimit_ = std::max(0, limit);
  document()->setUndoRedoEnabled(undoLimit_ > 0);
  if (undoLimit_ == 0) clearUndo();
  else if (int(undoKinds_.size()) > undoLimit_)
    undoKinds_.erase(undoKinds_.begin(), undoKinds_.begin() + (int(undoKinds_.size()) - undoLimit_));
  return undoLimit_;
}

// Needs a kind as well as the document's step, so steps whose kinds were trimmed off cannot be
// undone here.
bool RichEditControl::canUndo() const { return !undoKinds_.empty() && document()->isUndoAvailable(); }
bool RichEditControl::canRedo() const { return !redoKinds_.empty() && document()->isRedoAvailable(); }

// The kinds move before the document does: whoever the document's change
// notifications reach already sees the undo and redo kinds in step.
void RichEditControl::undo() {
  // anchor and pos are taken before the document changes, so reportFormatsUnderUnmovedSelection
  // can tell whether onCursorMoved already reported a move.
  if (!canUndo() || isReadOnly()) return;
  pending_.reset();
  redoKinds_.push_back(undoKinds_.back());
  undoKinds_.pop_back();
  const int anchor = lastAnchor_, pos = lastPos_;
  document()->undo();
  ensureCursorVisible();
  emit undoStateChanged();
  reportFormatsUnderUnmovedSelection(anchor, pos);
}

void RichEditControl::redo() {
  if (!canRedo() || isReadOnly()) return;
  pending_.reset();
  undoKinds_.push_back(redoKinds_.back());
  redoKinds_.pop_back();
  const int anchor = lastAnchor_, pos = lastPos_;
  document()->redo();
  ensureCursorVisible();
  emit undoStateChanged();
  reportFormatsUnderUnmovedSelection(anchor, pos);
}

// UID_UNKNOWN when nothing can be undone or redone.
int RichEditControl::undoName() const { return canUndo() ? undoKinds_.back() : UID_UNKNOWN; }
int RichEditControl::redoName() const { return canRedo() ? redoKinds_.back() : UID_UNKNOWN; }

// Both kind lists are emptied with the document's stacks.
void RichEditControl::clearUndo() {
  document()->clearUndoRedoStacks();
  undoKinds_.clear();
  redoKinds_.clear();
  emit undoStateChanged();
}

// ---- clipboard -------------------------------------------------------------

QMimeData *RichEditControl::createMimeDataFromSelection() const {
  // The plain text drops objects and turns both break kinds into '\n'; outside plain mode an RTF
  // copy of the selection goes along with it.
  auto *mime = new QMimeData;
  const QTextCursor c = textCursor();
  QString plain = textRange(c.selectionStart(), c.selectionEnd());
  plain.remove(QChar(kObject));
  plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  plain.replace(QLatin1Char('\v'), QLatin1Char('\n'));
  mime->setData(QStringLiteral("text/plain"), plain.toUtf8());
  if (!plainMode_) {
    RtfWriteOptions o;
    o.selectionOnly = true;
    o.selectionStart = c.selectionStart();
    o.selectionEnd = c.selectionEnd();
    mime->setData(QStringLiteral("text/rtf"), writeRtf(*document(), o));
  }
  return mime;
}

bool RichEditControl::mimeHasPicture(const QMimeData &source) const { return source.hasImage(); }

QImage RichEditControl::pictureFromMimeData(const QMimeData &source) const {
  return qvariant_cast<QImage>(source.imageData());
}

bool RichEditControl::canInsertFromMimeData(const QMimeData *source) const {
  if (!source) return false;
  // Plain mode takes text only; otherwise RTF, a picture or text.
  if (plainMode_) return source->hasText();
  return source->hasFormat(QStringLiteral("text/rtf")) || source->hasFormat(QStringLiteral("application/rtf")) ||
         mimeHasPicture(*source) || source->hasText();
}

// A call outside any scope counts as a paste, and a drop is checked with the drop message. RTF
// comes first, then a picture, then text, each tried only if the one before was missing or
// unreadable.
void RichEditControl::insertFromMimeData(const QMimeData *source) {
  if (!source || isReadOnly()) return;
  const QTextCursor c = textCursor();
  const int kindNow = currentKind_ == UID_UNKNOWN ? UID_PASTE : currentKind_;
  const unsigned msg = kindNow == UID_DRAGDROP ? WM_DROPFILES : WM_PASTE;
  if (!allowChange(msg, c.selectionStart(), c.selectionEnd())) return;
  UndoKindScope kind(*this, kindNow);
  if (!plainMode_) {
    for (const QString &type : {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")}) {
      if (!source->hasFormat(type)) continue;
      const QByteArray rtf = source->data(type);
      QTextCursor at = textCursor();
      // RTF is refused only when the text left after removing the selection is already at the
      // limit; its own length is not counted.
      const int before = textLength() - (at.selectionEnd() - at.selectionStart());
      if (before >= maxLength_) { QApplication::beep(); return; }
      if (insertRtfAt(rtf, at)) {
        setTextCursor(at);
        return;
      }
    }
    if (mimeHasPicture(*source)) {
      const QImage img = pictureFromMimeData(*source);
      if (!img.isNull()) {
        // A picture counts as one character.
        if (!checkUserInsert(1)) return;
        insertPicture(img);
        return;
      }
    }
  }
  if (source->hasText()) {
    QString t = source->text();
    // Text is cut to the room left: with a limit of 100, 95 characters and no selection, a paste
    // of 10 puts in 5.
    const int room = maxLength_ - (textLength() - selLength());
    if (room <= 0 && !t.isEmpty()) { QApplication::beep(); return; }
    QString doc = toDocumentText(t);
    if (doc.size() > room) doc.truncate(room);
    QTextCursor at = textCursor();
    const QTextCharFormat f = plainMode_ ? defaultFormat_ : insertionFormat();
    at.beginEditBlock();
    if (at.hasSelection()) at.removeSelectedText();
    at.insertText(doc, f);
    at.endEditBlock();
    setTextCursor(at);
  }
}

// Needs a reader and data starting "{\rtf" once whitespace is trimmed. The read and the list
// rebuild share one edit block.
bool RichEditControl::insertRtfAt(const QByteArray &rtf, QTextCursor &cursor) {
  const RtfReadFunction &reader = rtfReaderSlot();
  if (!reader) return false;
  if (!rtf.trimmed().startsWith("{\\rtf")) return false;
  // Read into a scratch document first, so bad input leaves ours untouched.
  QTextCursor at = cursor;
  // The first paragraph is taken from the selection's start before the read changes positions.
  const int firstBlock = document()->findBlock(std::min(cursor.position(), cursor.anchor())).blockNumber();
  at.beginEditBlock();
  const bool ok = reader(rtf, at);
  if (ok) {
    // Bullets and numbers of the inserted paragraphs are shown as those of a
    // whole document are.
    syncNumberingLists(firstBlock, at.block().blockNumber());
  }
  at.endEditBlock();
  // The caller's cursor moves only after a successful read.
  if (ok) cursor = at;
  return ok;
}

// Permission is asked before anything reaches the clipboard; the deletion is one undo step of kind
// UID_CUT.
void RichEditControl::cut() {
  if (isReadOnly()) return;
  const QTextCursor c = textCursor();
  if (!c.hasSelection()) return;
  if (!allowChange(WM_CUT, c.selectionStart(), c.selectionEnd())) return;
  copy();
  UndoKindScope kind(*this, UID_CUT);
  QTextCursor d = textCursor();
  d.removeSelectedText();
  setTextCursor(d);
}

// Objects are recorded as 0, 1 or 2 for more than one, with the character count, for
// notifySaveClipboard later. The pointer the clipboard hands back is kept to tell later whether
// the clipboard still holds this copy.
void RichEditControl::copy() {
  const QTextCursor c = textCursor();
  if (!c.hasSelection()) return;
  QMimeData *mime = createMimeDataFromSelection();
  const int t = selectionType();
  clipboardObjects_ = (t & SEL_OBJECT) ? ((t & SEL_MULTIOBJECT) ? 2 : 1) : 0;
  clipboardChars_ = selLength();
  QApplication::clipboard()->setMimeData(mime);
  clipboardData_ = QApplication::clipboard()->mimeData();
}

// Opens the paste kind, so insertFromMimeData checks with the paste message.
void RichEditControl::paste() {
  if (isReadOnly()) return;
  const QMimeData *m = QApplication::clipboard()->mimeData();
  if (!canInsertFromMimeData(m)) return;
  UndoKindScope kind(*this, UID_PASTE);
  insertFromMimeData(m);
  ensureCursorVisible();
}

bool RichEditControl::canPaste() const { return canInsertFromMimeData(QApplication::clipboard()->mimeData()); }

// Acts only while the clipboard still holds this control's copy; then the handler decides whether
// it stays, and false clears it. The pointer is cleared first, so a second call does nothing.
void RichEditControl::releaseClipboard() {
  if (!clipboardData_) return;
  QClipboard *cb = QApplication::clipboard();
  const bool ours = cb->mimeData() == clipboardData_;
  clipboardData_ = nullptr;
  if (!ours) return;
  if (!notifySaveClipboard(clipboardObjects_, clipboardChars_)) cb->clear();
}

// ---- streams ---------------------------------------------------------------

bool RichEditControl::streamIn(const QByteArray &data, int format) {
  // The low four bits name the format; SFF_SELECTION replaces the selection instead of the whole
  // text.
  const bool selection = (format & SFF_SELECTION) != 0;
  const int basic = format & 0x0F;
  const bool rtf = basic == SF_RTF || basic == SF_RTFNOOBJS;
  if (rtf && plainMode_) {
    // Plain-text mode takes no formatting; RTF is refused.
    return false;
  }
  // No change notifications while loading; one is sent at the end on success.
  ++suppressChange_;
  bool ok = true;
  if (rtf) {
    if (!rtfReaderSlot() || !data.trimmed().startsWith("{\\rtf")) {
      ok = false;
    } else if (selection) {
      QTextCursor at = textCursor();
      ok = insertRtfAt(data, at);
      if (ok) setTextCursor(at);
    } else {
      // The reader leaves the document untouched when it cannot read.
      ok = rtfDocReaderSlot() && rtfDocReaderSlot()(data, document());
      if (ok) {
        undoKinds_.clear();
        redoKinds_.clear();
      }
    }
  } else {
    QString t;
    if (format & SF_UNICODE) {
      // Two bytes per character in host order; an odd trailing byte is dropped (5 bytes give 2
      // characters).
      t = QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData()), data.size() / 2);
    } else {
      // Single-byte text: UTF-8 where it reads as UTF-8, else the code page.
      t = decodeTextField(data);
    }
    if (selection) {
      QTextCursor at = textCursor();
      const QTextCharFormat f = plainMode_ ? defaultFormat_ : insertionFormat();
      at.beginEditBlock();
      if (at.hasSelection()) at.removeSelectedText();
      insertTextAt(at, t, f);
      at.endEditBlock();
      setTextCursor(at);
    } else {
      // Undo is off during setText, so a load leaves no undo step.
      const bool undoOn = document()->isUndoRedoEnabled();
      document()->setUndoRedoEnabled(false);
      setText(t);
      document()->setUndoRedoEnabled(undoOn);
      undoKinds_.clear();
      redoKinds_.clear();
    }
  }
  --suppressChange_;
  // Nothing is notified when loading fails. A whole load also rebuilds the lists with undo off,
  // clears the stacks, marks the text unmodified and puts the caret at the start.
  if (ok) {
    pending_.reset();
    if (!selection) {
      // Tying bullet paragraphs to their lists is part of loading: it must not
      // leave an undo step that would take a bullet off the loaded card.
      const bool undoOn = document()->isUndoRedoEnabled();
      document()->setUndoRedoEnabled(false);
      syncNumberingLists(0, document()->blockCount());
      document()->setUndoRedoEnabled(undoOn);
      document()->clearUndoRedoStacks();
      document()->setModified(false);
      setTextCursor(QTextCursor(document()));
    }
    if (eventMask_ & ENM_CHANGE) notifyChange();
    emit undoStateChanged();
  }
  return ok;
}

// Plain mode always writes text, even when RTF is asked. Text drops objects and turns '\r' into
// "\r\n" ("a\rb" gives "a\r\nb"); '\v' stays as it is.
QByteArray RichEditControl::streamOut(int format) const {
  const bool selection = (format & SFF_SELECTION) != 0;
  const int basic = format & 0x0F;
  const QTextCursor c = textCursor();
  const int s = selection ? c.selectionStart() : 0;
  const int e = selection ? c.selectionEnd() : textLength();
  if ((basic == SF_RTF || basic == SF_RTFNOOBJS) && !plainMode_) {
    RtfWriteOptions o;
    o.selectionOnly = selection;
    o.selectionStart = s;
    o.selectionEnd = e;
    o.withoutObjects = basic == SF_RTFNOOBJS;
    return writeRtf(*document(), o);
  }
  QString t = textRange(s, e);
  t.remove(QChar(kObject));
  t.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
  // The UTF-16 code units are copied as they lie in memory, in host byte order.
  if (format & SF_UNICODE) return QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
  // What streaming in reads back unchanged: no character becomes '?'.
  return encodeTextField(t);
}

// ---- links -----------------------------------------------------------------

void RichEditControl::rescanLinks() const {
  // Rebuilds the cached list for the whole text, paragraph by paragraph. Hyperlink runs come
  // first; address-like text found by findLinks is added unless it overlaps one of them. Each
  // paragraph's links are appended in position order.
  links_.clear();
  linksDirty_ = false;
  if (!autoUrlDetect_) return;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    // Hyperlink fields first: their result text need not look like an address.
    QList<LinkRange> fields;
    QString href;
    int id = 0;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat cf = f.charFormat();
      const QString h = cf.isAnchor() ? cf.anchorHref() : QString();
      const int fid = cf.intProperty(CharFieldId);
      if (h.isEmpty()) {
        href.clear();
        continue;
      }
      // Adjacent fragments with the same target and field id form one link, as when a format
      // change splits a link's text.
      if (h == href && fid == id && !fields.isEmpty() && fields.back().start + fields.back().length == f.position())
        fields.back().length += f.length();
      else
        fields.append({f.position(), f.length()});
      href = h;
      id = fid;
    }
    qsizetype next = 0;
    for (const LinkRange &r : findLinks(b.text())) {
      const LinkRange at{b.position() + r.start, r.length};
      while (next < fields.size() && fields[next].start + fields[next].length <= at.start) links_.append(fields[next++]);
      if (next < fields.size() && fields[next].start < at.start + at.length) continue;  // inside a field's result
      links_.append(at);
    }
    while (next < fields.size()) links_.append(fields[next++]);
  }
}

// After moving one character right, the cursor reports the format of the character at `start`. Its
// target is returned when it is a hyperlink, else the text of the range.
QString RichEditControl::linkTarget(int start, int end) const {
  QTextCursor c(document());
  c.setPosition(std::clamp(start, 0, textLength()));
  c.movePosition(QTextCursor::NextCharacter);
  const QTextCharFormat cf = c.charFormat();
  if (cf.isAnchor() && !cf.anchorHref().isEmpty()) return cf.anchorHref();
  return textRange(start, end);
}

// Rebuilt only when a change marked the list stale.
QList<LinkRange> RichEditControl::links() const {
  if (linksDirty_) rescanLinks();
  return links_;
}

// A linear walk; the first range holding position wins.
std::optional<LinkRange> RichEditControl::linkAt(int position) const {
  for (const LinkRange &r : links())
    if (position >= r.start && position < r.start + r.length) return r;
  return std::nullopt;
}

// Links come first and readable colours after; shownInkSelections cuts its runs around the links
// so they keep the link colour.
void RichEditControl::updateOverlay() {
  overlayDirty_ = false;
  // Links and shown colours are extra selections: neither the document nor
  // the undo stack sees them.
  QList<QTextEdit::ExtraSelection> sels;
  QList<LinkRange> shownLinks;
  if (autoUrlDetect_ && (eventMask_ & ENM_LINK)) {
    shownLinks = links();
    QColor linkColor = palette().color(QPalette::Link);
    // The link colour is also made readable on the background.
    if (shownInk_) linkColor = shownInk_(linkColor, backgroundColor());
    for (const LinkRange &r : shownLinks) {
      QTextEdit::ExtraSelection s;
      s.cursor = QTextCursor(document());
      s.cursor.setPosition(r.start);
      s.cursor.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
      s.format.setForeground(linkColor);
      s.format.setFontUnderline(true);
      sels.append(s);
    }
  }
  sels += shownInkSelections(shownLinks);
  setExtraSelections(sels);
}

// Works out one colour per character format, for formats with their own ink or highlight only. The
// fragments are then walked, and runs of one colour become extra selections.
QList<QTextEdit::ExtraSelection> RichEditControl::shownInkSelections(const QList<LinkRange> &linkRanges) const {
  if (!shownInk_) return {};
  const QPalette p = viewport()->palette();
  const QColor base = p.color(QPalette::Base);
  const QColor text = p.color(QPalette::Text);
  // The colour to show for each character format of the document, invalid
  // where the text shows as it is. A document holds a handful of formats,
  // and in most none needs another colour: then no text is walked.
  const QList<QTextFormat> formats = document()->allFormats();
  std::vector<QColor> shown(formats.size());
  bool any = false;
  for (qsizetype i = 0; i < formats.size(); ++i) {
    if (!formats[i].isCharFormat()) continue;
    const QTextCharFormat cf = formats[i].toCharFormat();
    // Pictures and objects keep their look.
    if (cf.objectType() != QTextFormat::NoObject) continue;
    const bool ownInk = cf.hasProperty(QTextFormat::ForegroundBrush) && cf.foreground().style() != Qt::NoBrush;
    const bool ownBack = cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() != Qt::NoBrush;
    // Text in the automatic colour was given a colour that reads on the
    // control's background; on a highlight of its own it may not.
    if (!ownInk && !ownBack) continue;
    const QColor ink = ownInk ? cf.foreground().color() : text;
    // A highlight that is not fully opaque counts as the control's base.
    const QColor back = ownBack && cf.background().color().alpha() == 255 ? cf.background().color() : base;
    const QColor readable = shownInk_(ink, back);
    // Only a colour that differs from the ink in RGB needs a selection.
    if (readable.isValid() && readable.rgb() != ink.rgb()) {
      shown[size_t(i)] = readable;
      any = true;
    }
  }
  if (!any) return {};
  QList<QTextEdit::ExtraSelection> sels;
  // A run of 10..30 with a link at 15..20 becomes 10..15 and 20..30.
  auto add = [&](int start, int end, const QColor &color) {
    // A link shows in the link colour: the run is cut around it (an extra
    // selection that only colours text is not drawn where an earlier one
    // already drew on the same line).
    for (const LinkRange &l : linkRanges) {
      if (l.start + l.length <= start || l.start >= end) continue;
      if (l.start > start) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(document());
        s.cursor.setPosition(start);
        s.cursor.setPosition(l.start, QTextCursor::KeepAnchor);
        s.format.setForeground(color);
        sels.append(s);
      }
      start = l.start + l.length;
    }
    if (start >= end) return;
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(document());
    s.cursor.setPosition(start);
    s.cursor.setPosition(end, QTextCursor::KeepAnchor);
    s.format.setForeground(color);
    sels.append(s);
  };
  int runStart = -1, runEnd = -1;
  QColor runColor;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const int index = f.charFormatIndex();
      const QColor color = index >= 0 && size_t(index) < shown.size() ? shown[size_t(index)] : QColor();
      if (!color.isValid()) continue;
      // Runs of one colour join across fragments and paragraph breaks.
      const bool follows = f.position() == runEnd || (f.position() == b.position() && runEnd == b.position() - 1);
      if (runStart >= 0 && follows && color == runColor) {
        runEnd = f.position() + f.length();
        continue;
      }
      if (runStart >= 0) add(runStart, runEnd, runColor);
      runStart = f.position();
      runEnd = f.position() + f.length();
      runColor = color;
    }
  }
  if (runStart >= 0) add(runStart, runEnd, runColor);
  return sels;
}

// ---- find ------------------------------------------------------------------

int RichEditControl::findText(const QString &what, int start, int end, int flags, int *foundEnd) const {
  // An empty needle finds nothing. start and end are clamped and put in order, and the search runs
  // over the range's text with breaks as '\r'. The returned position and *foundEnd are in
  // whole-text positions.
  if (what.isEmpty()) return -1;
  const int len = textLength();
  if (end < 0 || end > len) end = len;
  start = std::clamp(start, 0, len);
  if (start > end) std::swap(start, end);
  const QString hay = textRange(start, end);
  // A "\r\n" or "\n" in the needle becomes the single '\r' the range's text holds.
  const QString needle = toDocumentText(what).replace(QChar(kParagraph), QLatin1Char('\r'));
  const bool matchCase = flags & FR_MATCHCASE;
  const QString folded = matchCase ? QString() : FoldCase(needle);
  auto previous = [&](qsizetype at) { return matchCase ? hay.lastIndexOf(needle, at) : LastIndexOfFolded(hay, folded, at); };
  auto wholeWordOk = [&](qsizetype i) {
    if (!(flags & FR_WHOLEWORD)) return true;
    const bool before = i > 0 && isFindWordChar(hay.at(i - 1));
    const bool after = i + needle.size() < hay.size() && isFindWordChar(hay.at(i + needle.size()));
    return !before && !after;
  };
  qsizetype found = -1;
  if (flags & FR_DOWN) {
    // The same matching as the search over bodies that are not loaded.
    found = findForward(hay, needle, 0, flags);
  } else {
    // Searching up starts at the end and steps back one position past each match that fails the
    // whole-word test; a match at 0 is the last one tried.
    for (qsizetype i = previous(-1); i >= 0; i = i > 0 ? previous(i - 1) : -1)
      if (wholeWordOk(i)) { found = i; break; }
  }
  if (found < 0) return -1;
  if (foundEnd) *foundEnd = start + int(found + needle.size());
  return start + int(found);
}

// ---- printing --------------------------------------------------------------

void RichEditControl::freeFormatRangeCache() { formatDoc_.reset(); }

// rc is in twips. Lays out a cached copy of the text at rc's width and fits lines from cpMin until
// the height is full, a break-before paragraph comes or a form feed ends the page. Returns the
// first position not on the page, or the length when all is done.
int RichEditControl::formatRange(QPainter *painter, const QRect &rc, const QRect &, int cpMin, int cpMax, bool render,
                                 const QSize &targetDpi) {
  const int len = textLength();
  if (cpMax < 0 || cpMax > len) cpMax = len;
  if (cpMin >= cpMax) return len;
  cpMin = std::max(0, cpMin);
  const qreal width = std::max<qreal>(1, twipsToUnits(rc.width()));
  const qreal height = std::max<qreal>(1, twipsToUnits(rc.height()));
  if (!formatDoc_) {
    // Kept until the text changes or freeFormatRangeCache runs; a new width only relays it out.
    formatDoc_.reset(document()->clone());
    formatDoc_->setDocumentMargin(0);
    formatDoc_->setTextWidth(width);
  } else if (!qFuzzyCompare(formatDoc_->textWidth(), width)) {
    formatDoc_->setTextWidth(width);
  }
  QTextDocument *doc = formatDoc_.get();
  QAbstractTextDocumentLayout *layout = doc->documentLayout();
  doc->size();  // lays the document out

  QTextBlock b = doc->findBlock(cpMin);
  qreal top = -1;
  qreal bottom = 0;
  int next = cpMax;
  bool any = false;
  for (; b.isValid() && b.position() < cpMax; b = b.next()) {
    const QRectF br = layout->blockBoundingRect(b);
    QTextLayout *tl = b.layout();
    // A page break before a paragraph counts only once something is on the page.
    const bool breakBefore = (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) && any;
    if (breakBefore) {
      next = b.position();
      break;
    }
    bool stop = false;
    for (int i = 0; i < tl->lineCount(); ++i) {
      const QTextLine line = tl->lineAt(i);
      const int lineStart = b.position() + line.textStart();
      const int lineEnd = lineStart + line.textLength();
      // Skips lines ending at or before cpMin, unless the line ends at its paragraph's mark.
      if (lineEnd <= cpMin && lineEnd < b.position() + b.length() - 1) continue;
      if (lineStart >= cpMax) { next = cpMax; stop = true; break; }
      const qreal lt = br.top() + line.y();
      const qreal lb = lt + line.height();
      if (top < 0) top = lt;
      // The first line always goes on, however tall, so every page holds at least one line.
      if (any && lb - top > height) {
        // At least one past cpMin, so each call moves forward.
        next = std::max(lineStart, cpMin + 1);
        stop = true;
        break;
      }
      any = true;
      bottom = lb;
      // A form feed ends the page after its line; the paragraph mark that
      // ends that line goes with it, so the next page does not open with an
      // empty line.
      // A page cannot end inside a line: a form feed ends it after its line.
      if (b.text().mid(line.textStart(), line.textLength()).contains(QChar(0x0C))) {
        next = lineEnd;
        if (next == b.position() + b.length() - 1) ++next;
        stop = true;
        break;
      }
    }
    if (stop) break;
  }
  // Nothing fitted: one past cpMin, so the caller still moves on.
  if (!any) return std::min(len, cpMin + 1);
  if (render && painter) {
    painter->save();
    const QPaintDevice *dev = painter->device();
    // The target's resolution when one is given, else the device's, else kUnitsPerInch (scale 1).
    const int dpiX = targetDpi.isValid() ? targetDpi.width() : dev ? dev->logicalDpiX() : kUnitsPerInch;
    const int dpiY = targetDpi.isValid() ? targetDpi.height() : dev ? dev->logicalDpiY() : kUnitsPerInch;
    const qreal sx = dpiX / qreal(kUnitsPerInch);
    const qreal sy = dpiY / qreal(kUnitsPerInch);
    // Moves the origin to rc's corner in device pixels, scales document units to the device, then
    // lifts the text so its first line sits at the top.
    painter->translate(twipsToPixels(rc.left(), dpiX), twipsToPixels(rc.top(), dpiY));
    painter->scale(sx, sy);
    painter->translate(0, -top);
    // A line taller than the area (a large picture) is cut at its bottom:
    // below lie the footer and the edge of the paper.
    const QRectF clip(0, top, width, std::min(bottom - top, height));
    painter->setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext ctx;
    // The lines just above and below the page touch its edges: keep them out
    // of what is drawn, not only out of sight (a PDF holds clipped text).
    constexpr qreal kEdge = 0.01;
    ctx.clip = clip.adjusted(0, kEdge, 0, -kEdge);
    // Text with no colour of its own prints black, whatever the screen palette.
    ctx.palette.setColor(QPalette::Text, Qt::black);
    layout->draw(painter, ctx);
    painter->restore();
  }
  // Never past the text's end.
  return std::min(next, len);
}

} // namespace qel::re
