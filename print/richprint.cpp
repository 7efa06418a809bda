/*
 * Lays out and prints a rich-edit document page by page on a printer, with a columned header and
 * footer, an optional logo and page borders, and runs the same layout for a preview. Geometry
 * methods turn user units (inches or millimetres) into device pixels through the printer's
 * resolution, and fall back to fixed paper figures and 600 dpi when no printer is present. Print
 * calls BeginDoc, then repeatedly asks the editor to format text into the twips rectangle built by
 * FormatRange, calls NewPage between pages, and finishes with EndDoc. Each new page goes through
 * DrawPageDecoration, which writes the header and footer through WriteColumns. The cursor fields
 * x_, y_, lineCount_ and pageNumber_ are shared by the line and page methods, and the margin,
 * title and orientation setters refuse changes while printing.
 */
#include "print/richprint.h"

#include "platform/datetime.h"
#include "platform/richedit/richeditcontrol.h"
#include "print/richprntprogdlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QStringList>
#include <cmath>
#include <limits>

namespace qel {

namespace {

constexpr double kMmPerInch = 25.4;
// The resolution assumed when no printer can be asked.
constexpr int kFallbackDpi = 600;

// Saves a value and puts it back on every way out.
template <typename T> class Restore {
public:
  explicit Restore(T &ref) : ref_(ref), saved_(ref) {}
  ~Restore() { ref_ = saved_; }

private:
  T &ref_;
  T saved_;
};

// Returns 0 for any value outside the open int range, and also for NaN, since NaN fails both
// comparisons; otherwise it truncates toward zero. Example: 3.9 gives 3, and 1e12 gives 0.
int clampToInt(double v) {
  if (!(v > double(std::numeric_limits<int>::min()) && v < double(std::numeric_limits<int>::max()))) return 0;
  return int(v);
}

} // namespace

// A null printer argument falls back to the shared Printer() object. SetMeasureUnit skips
// converting margins while constructing_ is set, and this flag is cleared here as the last step.
TRichPrinter::TRichPrinter(TPrinter *printer) : printer_(printer ? printer : &Printer()) {
  headerFont_ = QFont(QStringLiteral("Courier New"));
  headerFont_.setPointSizeF(10);
  SetOptions_Dialog(poMargins);
  constructing_ = false;
}

// Closes the progress dialog if one was made; the owning pointer then frees it.
TRichPrinter::~TRichPrinter() {
  if (progress_) progress_->close();
}

// ---- geometry ----------------------------------------------------------------

int TRichPrinter::dpiX() const {
  // No printer, or a printer that reports zero or a negative resolution, yields 600 dpi. dpiY
  // follows the same rule.
  const int d = hasPrinter() ? printer_->dpiX() : 0;
  return d > 0 ? d : kFallbackDpi;
}

int TRichPrinter::dpiY() const {
  const int d = hasPrinter() ? printer_->dpiY() : 0;
  return d > 0 ? d : kFallbackDpi;
}

int TRichPrinter::UnitsToPixelsX(double v) const {
  // Millimetres are turned into inches first, then scaled by the resolution and rounded. Example:
  // 25.4 mm at 600 dpi is 1 inch, which gives 600 pixels.
  const double inches = measureUnit_ == muMillimeters ? v / kMmPerInch : v;
  return clampToInt(std::round(dpiX() * inches));
}

int TRichPrinter::UnitsToPixelsY(double v) const {
  const double inches = measureUnit_ == muMillimeters ? v / kMmPerInch : v;
  return clampToInt(std::round(dpiY() * inches));
}

double TRichPrinter::PixelsToUnitsX(double p) const {
  // The inverse of UnitsToPixelsX, without rounding. Example: 300 pixels at 600 dpi is 0.5 in, or
  // 12.7 mm.
  const double inches = p / dpiX();
  return measureUnit_ == muMillimeters ? inches * kMmPerInch : inches;
}

double TRichPrinter::PixelsToUnitsY(double p) const {
  const double inches = p / dpiY();
  return measureUnit_ == muMillimeters ? inches * kMmPerInch : inches;
}

double TRichPrinter::PaperWidth() const {
  // Without a printer a fixed width of 210 mm or 8.5 in is returned; otherwise the physical paper
  // width in pixels is converted to units.
  if (!hasPrinter()) return measureUnit_ == muMillimeters ? 210 : 8.5;
  return PixelsToUnitsX(printer_->physicalSize().width());
}

double TRichPrinter::PaperHeight() const {
  if (!hasPrinter()) return measureUnit_ == muMillimeters ? 297 : 11;
  return PixelsToUnitsY(printer_->physicalSize().height());
}

double TRichPrinter::PageWidth() const {
  // The printable width is what the printer reports as its page size; without a printer it is 198
  // mm or 8 in.
  if (!hasPrinter()) return measureUnit_ == muMillimeters ? 198 : 8;
  return PixelsToUnitsX(printer_->pageSize().width());
}

double TRichPrinter::PageHeight() const {
  if (!hasPrinter()) return measureUnit_ == muMillimeters ? 284 : 10.5;
  return PixelsToUnitsY(printer_->pageSize().height());
}

double TRichPrinter::GutterLeft() const {
  // The gutter is the unprintable strip before the printable area, read from the printer's
  // physical offset.
  if (!hasPrinter()) return measureUnit_ == muMillimeters ? 6 : 0.25;
  return PixelsToUnitsX(printer_->physicalOffset().x());
}

double TRichPrinter::GutterTop() const {
  if (!hasPrinter()) return measureUnit_ == muMillimeters ? 6 : 0.25;
  return PixelsToUnitsY(printer_->physicalOffset().y());
}

// The right and bottom gutters are whatever remains of the paper after the printable area and the
// left or top gutter. Example: without a printer, 8.5 − 8 − 0.25 gives 0.25 in.
double TRichPrinter::GutterRight() const { return PaperWidth() - PageWidth() - GutterLeft(); }
double TRichPrinter::GutterBottom() const { return PaperHeight() - PageHeight() - GutterTop(); }

// Margins are measured from the paper edge, but drawing is relative to the printable area, so the
// gutter is subtracted. Example: a 1 in margin with a 0.25 in gutter at 600 dpi gives 450 pixels.
int TRichPrinter::LeftMarginPixels() const { return UnitsToPixelsX(marginLeft_ - GutterLeft()); }
int TRichPrinter::RightMarginPixels() const { return UnitsToPixelsX(marginRight_ - GutterRight()); }
int TRichPrinter::TopMarginPixels() const { return UnitsToPixelsY(marginTop_ - GutterTop()); }
// The bottom margin is never less than one line high, so the footer written inside it has room.
int TRichPrinter::BottomMarginPixels() const {
  return std::max(UnitsToPixelsY(marginBottom_ - GutterBottom()), lineHeight_);
}

// The printable width less both margins, computed in double so the subtraction cannot overflow
// before clampToInt. Print rejects a result at or below zero.
int TRichPrinter::TextWidthPixels() const {
  return clampToInt(double(UnitsToPixelsX(PageWidth())) - LeftMarginPixels() - RightMarginPixels());
}

int TRichPrinter::TextHeightPixels() const {
  return clampToInt(double(UnitsToPixelsY(PageHeight())) - TopMarginPixels() - BottomMarginPixels());
}

// Integer division makes these values zero below 600 dpi, and a zero pen width draws the device's
// thinnest line. At 1200 dpi the inset is 12 pixels and the pens are 4.
int TRichPrinter::ColumnInset() const { return (dpiX() / 600) * 6; }
int TRichPrinter::BorderPenWidthX() const { return (dpiX() / 600) * 2; }
int TRichPrinter::BorderPenWidthY() const { return (dpiY() / 600) * 2; }

// ---- fonts and lines -----------------------------------------------------------

QFont TRichPrinter::deviceFont() const {
  // The point size on the device's own resolution, in device pixels, so the
  // printer canvas and a page picture draw the same glyph sizes.
  QFont f = headerFont_;
  double points = headerFont_.pointSizeF();
  // When the font has no point size, a pixel size is read as if at 96 dpi, so 12 px gives 9 pt.
  // When the font has neither, 10 pt is used.
  if (points <= 0) points = headerFont_.pixelSize() > 0 ? headerFont_.pixelSize() * 72.0 / 96.0 : 10;
  // Points become device pixels, with a minimum of 1. Example: 10 pt at 600 dpi gives 83 pixels.
  f.setPixelSize(std::max(1, int(std::lround(points * dpiY() / 72.0))));
  return f;
}

void TRichPrinter::SetFont_HeaderFooter(const QFont &font, const QColor &color) {
  headerFont_ = font;
  // Pure white, compared without alpha, would not show on paper, so it is replaced by black.
  headerColor_ = (color.rgb() & 0xFFFFFF) == 0xFFFFFF ? QColor(Qt::black) : color;
  // Font and line height are refreshed, so header text drawn after this call uses the new font.
  refreshCanvasFont();
  recomputeLineHeight();
}

void TRichPrinter::refreshCanvasFont() {
  // Without a canvas there is nothing to set; BeginDoc and DrawPageDecoration call this again
  // later.
  if (!canvas_) return;
  canvas_->setFont(deviceFont());
  canvas_->setPen(headerColor_);
}

void TRichPrinter::recomputeLineHeight() {
  // With neither a printer nor a preview, fixed metrics keep the layout arithmetic working.
  if (!hasPrinter() && !previewing_) {
    lineHeight_ = 10;
    lineAscent_ = 8;
    return;
  }
  const QFontMetrics fm(deviceFont());
  // The line step is the font height plus its leading. lineAscent_ puts the baseline below a
  // cell's top in WriteColumns.
  lineHeight_ = fm.height() + fm.leading();
  lineAscent_ = fm.ascent();
}

int TRichPrinter::CanvasTextWidth(const QString &text) const {
  return QFontMetrics(deviceFont()).horizontalAdvance(text);
}

// ---- header and footer -----------------------------------------------------------

QString TRichPrinter::FitText(const QString &text, int width) const {
  // With no device there is nothing to measure against, so the text is returned whole.
  if (!hasPrinter() && !previewing_) return text;
  if (text.isEmpty() || CanvasTextWidth(text) <= width) return text;
  // Binary search for the longest prefix that fits: lower rises while a prefix is narrower than
  // the width, and upper falls while it is wider. The loop stops on an exact fit, a repeated probe
  // or crossed bounds. Example: ten characters 10 wide each, fitted into 35, probe 5, 3, 4, 3, and
  // three characters are kept.
  int upper = int(text.size()), lower = 1, probe = 0, previous = -1;
  for (;;) {
    probe = (upper + lower) / 2;
    if (probe == previous) break;
    previous = probe;
    const int w = CanvasTextWidth(text.left(probe));
    if (w > width) upper = probe;
    else if (w < width) lower = probe;
    else break;
    if (lower >= upper) break;
  }
  return text.left(probe);
}

namespace {

void ReplaceMacro(QString &text, const QString &name, const QString &value) {
  // When the value itself contains the macro name, the text is left untouched.
  if (value.contains(name)) return;
  text.replace(name, value);
}

} // namespace

// {$LINE} and {$PAGE} take the current lineCount_ and pageNumber_. The clock is read once, so date
// and time come from the same moment.
QString TRichPrinter::ExpandMacros(const QString &text) const {
  QString t = text;
  ReplaceMacro(t, QStringLiteral("{$LINE}"), QString::number(lineCount_));
  ReplaceMacro(t, QStringLiteral("{$PAGE}"), QString::number(pageNumber_));
  const TDateTime now = Now();
  ReplaceMacro(t, QStringLiteral("{$DATE}"), FormatDateTime(QStringLiteral("ddddd"), now));
  ReplaceMacro(t, QStringLiteral("{$TIME}"), FormatDateTime(QStringLiteral("tt"), now));
  ReplaceMacro(t, QStringLiteral("{$TITLE}"), Title());
  return t;
}

void TRichPrinter::WriteColumns(const QString &text) {
  // Column formats and item texts are split on '|' and paired by position. Items beyond the number
  // of formats are dropped, and missing items print as empty.
  const QStringList columnFormats = columnFormat_.split(QLatin1Char('|'));
  const QStringList items = text.split(QLatin1Char('|'));
  x_ = LeftMarginPixels();
  for (qsizetype i = 0; i < columnFormats.size(); ++i) {
    QString column = columnFormats[i];
    // Widths are written and read with "." in every locale.
    const QString defaultWidth = QString::number(defaultColumnWidth_, 'f', 3);
    // An empty format means left alignment at the default width, and a bare alignment sign gets
    // the default width appended. Example: with a 2 in default, '>' becomes '>2.000'.
    if (column.isEmpty()) column = QLatin1Char('<') + defaultWidth;
    else if (column == QLatin1String("<") || column == QLatin1String(">") || column == QLatin1String("^")) column += defaultWidth;
    enum { Left, Right, Centre } align = Left;
    // The first character picks the alignment. Any other first character means left alignment, and
    // the whole string is read as the width.
    if (column.startsWith(QLatin1Char('<'))) column.remove(0, 1);
    else if (column.startsWith(QLatin1Char('>'))) { align = Right; column.remove(0, 1); }
    else if (column.startsWith(QLatin1Char('^'))) { align = Centre; column.remove(0, 1); }
    bool ok = false;
    double width = column.toDouble(&ok);
    if (!ok) width = defaultColumnWidth_;
    const int columnWidth = UnitsToPixelsX(width);

    QString t = i < items.size() ? items[i] : QString();
    // Macros are expanded before fitting, so the clipping applies to the final text.
    if (t.contains(QLatin1String("{$"))) t = ExpandMacros(t);
    t = FitText(t, columnWidth);
    const int textWidth = CanvasTextWidth(t);
    int offset = 0;
    if (align == Right) offset = columnWidth - textWidth;
    else if (align == Centre) offset = (columnWidth - textWidth) / 2;
    const int inset = ColumnInset();
    // The inset moves text away from the column edge only when it fits with room to spare; centred
    // text gets no inset. Example: a 1200-pixel column with 800-pixel right-aligned text at 600
    // dpi gets offset 400 − 6 = 394.
    if (textWidth < columnWidth - inset) {
      if (align == Right) offset -= inset;
      else if (align == Left) offset += inset;
    }
    // The position is the text cell's top; Qt draws at the baseline.
    if (canvas_ && !t.isEmpty()) canvas_->drawText(QPoint(x_ + offset, TopMarginPixels() + y_ + lineAscent_), t);
    x_ += columnWidth;
  }
  // Only a line inside the text area advances the cursor. Header lines (negative y_) and footer
  // lines (past the text height) leave it alone, so they cannot start a new page.
  if (y_ >= 0 && y_ < TextHeightPixels()) NewLine();
}

int TRichPrinter::NewLine() {
  x_ = 0;
  y_ += lineHeight_;
  ++lineCount_;
  // The next line must also fit, so the page breaks as soon as one more line would reach the text
  // height. NewPage then resets the cursor through DrawPageDecoration.
  if (y_ + lineHeight_ >= TextHeightPixels()) NewPage();
  return lineCount_;
}

void TRichPrinter::DrawPageDecoration() {
  ShowStatus(QStringLiteral("Currently Printing"));
  // The column format is borrowed for the header and footer, and put back when the method returns
  // or throws.
  Restore<QString> keepFormat(columnFormat_);
  if (!Header.isEmpty()) {
    refreshCanvasFont();
    recomputeLineHeight();
    const int top = TopMarginPixels();
    y_ = int(std::lround((top - lineHeight_) / 2.0)) - top;
    columnFormat_ = HeaderFormat;
    WriteColumns(Header);
    if (!logo_.isNull() && canvas_) {
      const double paperW = PaperWidth(), paperH = PaperHeight();
      const int textW = TextWidthPixels(), textH = TextHeightPixels();
      // Logo fields are in paper units and are scaled by the text area over the paper size. The
      // logo's top is placed just below the header line.
      const QRect logoRect(int(std::lround(LogoLeft / paperW * textW)) + LeftMarginPixels(),
                           int(std::lround(LogoTop / paperH * textH)) + ((top - lineHeight_) / 2) + lineHeight_,
                           int(std::lround(LogoWidth / paperW * textW)), int(std::lround(LogoHeight / paperH * textH)));
      // Save and restore keep the dotted outline pen and empty brush from leaking into later text.
      canvas_->save();
      canvas_->setPen(QPen(Qt::black, 0, Qt::DotLine));
      canvas_->setBrush(Qt::NoBrush);
      canvas_->drawRect(logoRect);
      canvas_->drawImage(logoRect, logo_);
      canvas_->restore();
    }
  }
  if (!Footer.isEmpty()) {
    refreshCanvasFont();
    recomputeLineHeight();
    // The footer line is centred in the bottom margin below the text area. Example: a 300-pixel
    // margin and a 100-pixel line put it at text height + 100.
    y_ = ((BottomMarginPixels() - lineHeight_) / 2) + TextHeightPixels();
    columnFormat_ = FooterFormat;
    WriteColumns(Footer);
  }
  // The cursor and line count restart at the top of the body only after the header and footer are
  // drawn.
  x_ = 0;
  y_ = 0;
  lineCount_ = 0;
  // OnNewPage runs after the reset, so its output starts at the top of the page.
  if (OnNewPage) OnNewPage(this);
  if (!canvas_ || !PageBorders) return;
  const int l = LeftMarginPixels(), t = TopMarginPixels(), w = TextWidthPixels(), h = TextHeightPixels();
  canvas_->save();
  // A zero width is the device's thinnest line.
  canvas_->setPen(QPen(Qt::black, BorderPenWidthY()));
  // Borders stand BorderOffset outside the text area. The bottom line and the ends of the side
  // lines are placed twice the offset below the area.
  const int b = UnitsToPixelsY(BorderOffset);
  if (PageBorders & pbTop) canvas_->drawLine(l - b, t - b, l + w + b, t - b);
  if (PageBorders & pbBottom) canvas_->drawLine(l - b, t + h + 2 * b, l + w + b, t + h + 2 * b);
  canvas_->setPen(QPen(Qt::black, BorderPenWidthX()));
  const int d = UnitsToPixelsX(BorderOffset);
  if (PageBorders & pbLeft) canvas_->drawLine(l - d, t - d, l - d, t + h + 2 * d);
  if (PageBorders & pbRight) canvas_->drawLine(l + w + d, t - d, l + w + d, t + h + 2 * d);
  canvas_->restore();
}

// ---- progress ---------------------------------------------------------------------

void TRichPrinter::ShowStatus(const QString *status) {
  // The dialog exists only while ShowProgress is set and a print or preview is running. Otherwise
  // any dialog is closed and freed, which is how the final call in EndDoc hides it.
  if (ShowProgress && (printing() || previewing_)) {
    if (!progress_) progress_ = std::make_unique<TRichPrntProgDlg>();
    if (progress_->isHidden()) progress_->show();
    // A null status keeps the last status text, while the title and page number are still
    // refreshed.
    if (status) progress_->lblStatus->setText(*status);
    progress_->lblTitle->setText(Title());
    progress_->lblPageNumber->setText(QString::number(pageNumber_));
    progress_->repaint();
  } else if (progress_) {
    if (progress_->isVisible()) progress_->close();
    progress_.reset();
  }
}

// ---- the run -------------------------------------------------------------------------

void TRichPrinter::BeginDoc() {
  // Stored settings are loaded first when SaveMargins is set, so OnBeginDoc sees them.
  if (SaveMargins) LoadSettings();
  if (OnBeginDoc) OnBeginDoc(this);
  if (!previewing_) {
    try {
      printer_->beginDoc();
    } catch (const EPrinter &e) {
      // A failure to start becomes ELinePrinter; for PDF output the printer's own message is kept.
      throw ELinePrinter(printer_->qprinter().outputFormat() == QPrinter::PdfFormat
                             ? e.message()
                             : QStringLiteral("Not be able to start the printing."));
    }
    // Only a real print takes the printer's canvas; in preview canvas_ is left as it is.
    canvas_ = printer_->canvas();
  }
  refreshCanvasFont();
  // Font and metrics are applied to the canvas before the first page's decoration is drawn.
  recomputeLineHeight();
  ShowStatus(previewing_ ? QStringLiteral("Preparing to Print Preview") : QStringLiteral("Preparing to Print"));
  lineCount_ = 0;
  pageNumber_ = FirstPageNumber;
  DrawPageDecoration();
}

int TRichPrinter::NewPage() {
  if (!previewing_) {
    try {
      printer_->newPage();
    } catch (const EPrinter &) {
      throw ELinePrinter(QStringLiteral("Not be able to print a new page."));
    }
  }
  ++pageNumber_;
  // In preview the page just finished is stored before the new one is decorated.
  if (previewing_) StorePreviewPage(true);
  DrawPageDecoration();
  return pageNumber_;
}

void TRichPrinter::EndDoc() {
  ShowStatus(previewing_ ? QStringLiteral("Finished Preparing Preview") : QStringLiteral("Finished Printing"));
  // after stores the last preview page, ends preview mode, drops the canvas, hides the dialog and
  // calls OnEndDoc. It runs on both the normal path and the throwing path.
  auto after = [this] {
    if (previewing_) {
      StorePreviewPage(false);
      previewing_ = false;
    }
    canvas_ = nullptr;
    ShowStatus(nullptr);
    if (OnEndDoc) OnEndDoc(this);
  };
  try {
    if (!previewing_) {
      try {
        printer_->endDoc();
      } catch (const EPrinter &) {
        throw ELinePrinter(printer_->qprinter().outputFormat() == QPrinter::PdfFormat
                               ? QStringLiteral("Not be able to print to a file.")
                               : QStringLiteral("Not be able to end the printing."));
      }
    }
  } catch (...) {
    after();
    throw;
  }
  after();
}

void TRichPrinter::FormatRange() {
  // Values are widened to 64 bits so that multiplying by 1440 twips per inch cannot overflow. The
  // right and bottom edges are inclusive. Example: 450 pixels at 600 dpi gives 1080 twips.
  const qint64 l = LeftMarginPixels(), t = TopMarginPixels(), w = TextWidthPixels(), h = TextHeightPixels();
  rcTwips_ = QRect(QPoint(int(l * 1440 / dpiX()), int(t * 1440 / dpiY())),
                   QPoint(int((l + w) * 1440 / dpiX()) - 1, int((t + h) * 1440 / dpiY()) - 1));
}

bool TRichPrinter::remainderIsBlank(int from) const {
  // What is left after a page may be only paragraph ends, blanks and form
  // feeds; such a rest gets no page of its own. Anything else is printed.
  const int len = re_->textLength();
  for (int pos = from; pos < len; ++pos) {
    const QChar c = re_->document()->characterAt(pos);
    if (!c.isSpace() && c != QChar(QChar::ParagraphSeparator)) return false;
  }
  return true;
}

void TRichPrinter::Print(re::RichEditControl &re, int firstPageNumber) {
  re_ = &re;
  FirstPageNumber = firstPageNumber;
  // Line height must be current before the text area is measured, because the bottom margin
  // depends on it.
  recomputeLineHeight();
  // Margins that leave no text area would print pages that hold nothing.
  if (TextWidthPixels() <= 0 || TextHeightPixels() <= 0)
    throw ELinePrinter(QStringLiteral("The margins leave no room for text on the page."));

  BeginDoc();
  const QSize dpi(dpiX(), dpiY());
  try {
    FormatRange();
    const int length = re.textLength();
    // The editor's format cache is freed before the run, after it, and on failure.
    re.freeFormatRangeCache();
    int start = 0, next = 0, previous = 0;
    bool finished = false;
    do {
      // formatRange draws from start into the twips rectangle and returns the first character it
      // did not place, or −1. Drawing is requested only when a canvas exists.
      next = re.formatRange(canvas_, rcTwips_, rcTwips_, start, -1, canvas_ != nullptr, dpi);
      previous = start;
      start = next;
      // A new page is started only when text remains and that text is not all blank.
      if (next < length && next != -1) {
        if (remainderIsBlank(next)) {
          finished = true;
        } else {
          NewPage();
          FormatRange();
        }
      }
    } while (next < length && next != -1 && next > previous && !finished);
    re.freeFormatRangeCache();
  } catch (...) {
    re.freeFormatRangeCache();
    // On failure a real job is aborted, preview mode ends and the dialog is hidden before the
    // exception is rethrown; EndDoc is not called.
    if (!previewing_) printer_->abort();
    canvas_ = nullptr;
    previewing_ = false;
    ShowStatus(nullptr);
    throw;
  }
  EndDoc();
}

// ---- properties ---------------------------------------------------------------------

void TRichPrinter::SetMeasureUnit(TMeasureUnit unit) {
  if (unit == measureUnit_) return;
  measureUnit_ = unit;
  if (!constructing_) {
    // Values are converted by the unit ratio, so a 1 in margin becomes 25.4 mm. During
    // construction nothing is converted.
    const double f = unit == muInches ? 1 / kMmPerInch : kMmPerInch;
    SetMarginTop(marginTop_ * f);
    SetMarginBottom(marginBottom_ * f);
    SetMarginLeft(marginLeft_ * f);
    SetMarginRight(marginRight_ * f);
    BorderOffset *= f;
    defaultColumnWidth_ *= f;
    LogoHeight *= f;
    LogoLeft *= f;
    LogoTop *= f;
    LogoWidth *= f;
    FooterFormat = convertFormat(FooterFormat, f);
    HeaderFormat = convertFormat(HeaderFormat, f);
    // The margins are clamped again against the gutters, now measured in the new unit.
    ReapplyValues();
  }
  // The page setup flags are rebuilt so the dialog works in the new unit.
  SetOptions_Dialog(optionsDialog_);
}

QString TRichPrinter::convertFormat(const QString &format, double factor) const {
  // The width of a one-column format in the new unit, right-aligned; a format
  // whose width does not read as a number is left as it is.
  bool ok = false;
  // The first character is taken as the alignment and the rest is read as the width, so
  // multi-column formats containing '|' stay as they are. Example: '<2' scaled by 25.4 becomes '>
  // 50.800'.
  const double width = format.mid(1).toDouble(&ok);
  if (!ok) return format;
  return QLatin1Char('>') + QString::number(width * factor, 'f', 3).rightJustified(8);
}

void TRichPrinter::ReapplyValues() {
  // Re-clamps the current margins. It is skipped while printing, because the setters would throw.
  if (printing()) return;
  SetMarginTop(marginTop_);
  SetMarginBottom(marginBottom_);
  SetMarginLeft(marginLeft_);
  SetMarginRight(marginRight_);
}

void TRichPrinter::SetMarginTop(double v) {
  if (printing()) throw ELinePrinter(QStringLiteral("Unable to change top margin while printing"));
  // Each margin is kept between its own gutter and the paper size less the opposite gutter.
  if (v < GutterTop()) v = GutterTop();
  else if (v > PaperHeight() - GutterBottom()) v = PaperHeight() - GutterBottom();
  marginTop_ = v;
}

void TRichPrinter::SetMarginBottom(double v) {
  if (printing()) throw ELinePrinter(QStringLiteral("Unable to change bottom margin while printing"));
  if (v < GutterBottom()) v = GutterBottom();
  else if (v >= PaperHeight() - GutterTop()) v = PaperHeight() - GutterTop();
  marginBottom_ = v;
}

void TRichPrinter::SetMarginLeft(double v) {
  if (printing()) throw ELinePrinter(QStringLiteral("Unable to change left margin while printing"));
  if (v < GutterLeft()) v = GutterLeft();
  else if (v > PaperWidth() - GutterRight()) v = PaperWidth() - GutterRight();
  marginLeft_ = v;
}

void TRichPrinter::SetMarginRight(double v) {
  if (printing()) throw ELinePrinter(QStringLiteral("Unable to change right margin while printing"));
  if (v < GutterRight()) v = GutterRight();
  else if (v >= PaperWidth() - GutterLeft()) v = PaperWidth() - GutterLeft();
  marginRight_ = v;
}

QString TRichPrinter::Title() const {
  return hasPrinter() ? printer_->title() : QStringLiteral("<Unknown>");
}

void TRichPrinter::SetTitle(const QString &title) {
  if (printing()) throw ELinePrinter(QStringLiteral("Unable to change title while printing"));
  if (hasPrinter()) printer_->setTitle(title);
}

QPageLayout::Orientation TRichPrinter::Orientation() const {
  return hasPrinter() ? printer_->orientation() : QPageLayout::Portrait;
}

void TRichPrinter::SetOrientation(QPageLayout::Orientation orientation) {
  if (printing()) throw ELinePrinter(QStringLiteral("Unable to change orientation while printing"));
  if (hasPrinter()) printer_->setOrientation(orientation);
}

void TRichPrinter::SetOptions_Dialog(TPageOptions options) {
  unsigned flags = 0;
  // Disabling margins overrides asking for them, and poMargins is dropped from the stored options
  // as well.
  if (options & poDisableMargins) {
    flags |= PSD_DISABLEMARGINS;
    options &= ~unsigned(poMargins);
  } else if (options & poMargins) {
    flags |= PSD_MARGINS;
  }
  if (options & poDisableOrientation) flags |= PSD_DISABLEORIENTATION;
  if (options & poDisablePaper) flags |= PSD_DISABLEPAPERSIZE;
  if (options & poDisablePrinter) flags |= PSD_DISABLEPRINTER;
  // The dialog's unit follows the measure unit.
  flags |= measureUnit_ == muMillimeters ? PSD_INHUNDREDTHSOFMILLIMETERS : PSD_INTHOUSANDTHSOFINCHES;
  optionsDialog_ = options;
  pageSetupFlags_ = flags;
}

} // namespace qel
