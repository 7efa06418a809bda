/*
 * Turns card bodies into plain lines and builds the text-export lines in one of three layouts. The
 * joined lines are then sorted (title-only layout) and encoded into the file's bytes.
 */
#include "app/textexport.h"

#include "cards/crd.h"
#include "cards/textimport.h"
#include "platform/codepage.h"
#include "platform/collation.h"
#include "platform/richedit/rtfreader.h"

#include <algorithm>

namespace qel {

QStringList PlainBodyLines(const TCrd &card) {
  const QByteArray body = card.BodyText();
  QString text;
  // Only a body that starts as RTF and that the RTF reader accepts is read as RTF; anything else
  // is decoded as a text field.
  if (body.startsWith("{\\rtf") && re::rtfToPlainText(body, text)) {
    text.remove(QChar(0xFFFC));  // pictures and objects leave nothing
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  }
  return TextFileLines(decodeTextField(body));
}

void ExportCard(const QString &title, const QStringList &body, const TExportLayout &l, bool sample, QStringList &lines) {
  const qsizetype count = sample ? qMin<qsizetype>(body.size(), 51) : body.size();
  // Type 0 writes the title only, type 1 writes the title and all body lines on one line, and any
  // other type writes the title line followed by one line per body line.
  switch (l.type) {
    case 0:
      lines.append(title);
      break;
    case 1: {
      QString s = l.bh + title + l.ah;
      for (qsizetype i = 0; i < count; ++i) {
        // For a sample, the line is cut to 300 characters before each body line is added, so the
        // last addition can still take it past 300.
        if (sample && s.size() > 300) s.truncate(300);
        s += l.bc + body.at(i) + l.ac;
      }
      lines.append(s);
      break;
    }
    default:
      lines.append(l.bh + title + l.ah);
      for (qsizetype i = 0; i < count; ++i) lines.append(l.bc + body.at(i) + l.ac);
      break;
  }
  if (l.line) lines.append(l.sep);
}

QByteArray ExportFileBytes(QStringList lines, const TExportLayout &layout) {
  if (layout.type == 0)
    // In the order of the title list: the user's alphabet, letter case aside.
    std::stable_sort(lines.begin(), lines.end(), [&collation = TCollation::User()](const QString &a, const QString &b) {
      return collation.Compare(a, b) < 0;
    });
  QString text;
  for (const QString &line : lines) text += line + QStringLiteral("\r\n");
  bool fits = true;
  // Uses the legacy code page when every character fits in it, else UTF-8.
  const QByteArray legacy = encodeLegacy(text, &fits);
  return fits ? legacy : text.toUtf8();
}

} // namespace qel
