/*
 * Runs poppler's command-line tools on a PDF a test has written and turns their output into
 * values: page count and size from pdfinfo, text and word boxes from pdftotext, and a page bitmap
 * from pdftoppm. Each helper goes through runTool, which keeps only standard output, and then
 * parses that text. When a tool fails, the parse finds nothing and the helper gives -1, an empty
 * size or text, no words or a null image.
 */
#pragma once
// The PDF judges of the print tests: poppler's pdfinfo and pdftotext.

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace qel::test {

// pdftoppm is not looked for.
inline bool havePdfTools() {
  return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Standard error and the exit code are dropped; after 30 seconds it returns whatever output had
// arrived.
inline QString runTool(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Page count, -1 when pdfinfo does not read the file.
inline int pdfPages(const QString &pdf) {
  const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
  const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Page size in points.
inline QSizeF pdfPageSize(const QString &pdf) {
  const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
  // For A4 the line reads about "Page size: 595.28 x 841.89 pts".
  const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
  return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// The text of one page (1-based), or of all pages with page = 0.
inline QString pdfText(const QString &pdf, int page = 0) {
  QStringList args{QStringLiteral("-layout")};
  if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
  args << pdf << QStringLiteral("-");
  return runTool(QStringLiteral("pdftotext"), args);
}

struct PdfWord {
  int page = 0;
  QString text;
  QRectF box;  // points, from the page's top left
};

inline QList<PdfWord> pdfWords(const QString &pdf) {
  // -bbox prints XHTML with a page element per page and word elements carrying the box corners.
  const QString xml = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  QList<PdfWord> words;
  QXmlStreamReader r(xml);
  int page = 0;
  while (!r.atEnd()) {
    r.readNext();
    if (!r.isStartElement()) continue;
    // Page starts are counted, so words get 1-based page numbers.
    if (r.name() == QLatin1String("page")) ++page;
    if (r.name() != QLatin1String("word")) continue;
    const auto a = r.attributes();
    PdfWord w;
    w.page = page;
    const double x0 = a.value(QLatin1String("xMin")).toDouble(), y0 = a.value(QLatin1String("yMin")).toDouble();
    w.box = QRectF(QPointF(x0, y0), QPointF(a.value(QLatin1String("xMax")).toDouble(), a.value(QLatin1String("yMax")).toDouble()));
    // readElementText moves past the word's end tag.
    w.text = r.readElementText();
    words.append(w);
  }
  return words;
}

// The pointer points into words; page 0 matches any page.
inline const PdfWord *findWord(const QList<PdfWord> &words, const QString &text, int page = 0) {
  for (const PdfWord &w : words)
    if (w.text == text && (page == 0 || w.page == page)) return &w;
  return nullptr;
}

// One page (1-based) drawn by pdftoppm at `dpi`; a null image when it cannot be drawn.
inline QImage pdfPageImage(const QString &pdf, int page, int dpi, const QString &outPrefix) {
  // -singlefile writes outPrefix.png without a page suffix.
  runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                       QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                       QStringLiteral("-png"), pdf, outPrefix});
  return QImage(outPrefix + QStringLiteral(".png"));
}

} // namespace qel::test
