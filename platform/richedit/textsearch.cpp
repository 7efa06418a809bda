/*
 * Finds a needle in plain text, either exactly or through the case folding of textfold.h, and then
 * filters each candidate by its word boundaries. bodySearchText turns a stored body into the plain
 * text such a search runs over.
 */
#include "platform/richedit/textsearch.h"

#include "platform/codepage.h"
#include "platform/textfold.h"
#include "platform/richedit/richeditcontrol.h"
#include "platform/richedit/rtfreader.h"

namespace qel::re {

bool isFindWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('\''); }

qsizetype findForward(QStringView hay, QStringView needle, qsizetype from, int flags) {
  if (needle.isEmpty() || from < 0) return -1;
  // Letter case aside as the filter and Find compare titles.
  const bool matchCase = flags & FR_MATCHCASE;
  const QString folded = matchCase ? QString() : FoldCase(needle);
  auto next = [&](qsizetype at) { return matchCase ? hay.indexOf(needle, at) : IndexOfFolded(hay, folded, at); };
  // A candidate that fails the whole-word test is retried one unit later, so overlapping
  // candidates are all tried. For example, "aa" in "aaa" fails at 0 (an 'a' follows) and at 1 (an
  // 'a' precedes), giving -1.
  for (qsizetype i = next(from); i >= 0; i = next(i + 1)) {
    if (!(flags & FR_WHOLEWORD)) return i;
    const bool before = i > 0 && isFindWordChar(hay.at(i - 1));
    const bool after = i + needle.size() < hay.size() && isFindWordChar(hay.at(i + needle.size()));
    if (!before && !after) return i;
  }
  return -1;
}

QString bodySearchText(QByteArrayView body) {
  if (body == QByteArrayView("\0\r\n", 3)) return QString();
  if (body.startsWith("{\\rtf")) {
    QString text;
    // A body that starts like RTF but that the reader rejects falls through to plain-text
    // decoding.
    if (rtfToPlainText(body.data(), body.size(), text)) return text;
  }
  return decodeTextField(body.data(), body.size());
}

} // namespace qel::re
