/*
 * Folds UTF-16 text one unit at a time so that a folded text keeps every position, while a
 * surrogate pair is folded as one character and written back as two units. The forward and
 * backward searches never copy the haystack. Each haystack unit is folded as it is compared,
 * through foldedAt, against a needle that the caller has already passed through FoldCase. A needle
 * not folded this way can miss matches that differ only in case.
 */
#include "platform/textfold.h"

#include <QChar>

namespace qel {

namespace detail {
char16_t FoldedNonAscii(char16_t c) {
  if (c == 0x0130 || c == 0x0131) return u'i';  // İ and ı
  if (QChar::isSurrogate(c)) return c;
  return char16_t(QChar::toCaseFolded(char32_t(c)));
}
} // namespace detail

namespace {
// A character beyond the first plane folded; it stays as it is where its
// folding would not take two units (no such folding exists).
inline char32_t foldedWide(char32_t ucs) {
  const char32_t folded = QChar::toCaseFolded(ucs);
  return QChar::requiresSurrogates(folded) ? folded : ucs;
}

// The folded unit at `i` of `text`: a surrogate of a pair gives its part of
// the folded pair.
inline char16_t foldedAt(const char16_t *text, size_t size, size_t i) {
  const char16_t c = text[i];
  // A lone surrogate with no partner on either side is compared unchanged.
  if (!QChar::isSurrogate(c)) return FoldedUnit(c);
  // Each half of a pair rebuilds the whole character, so a match that begins or ends between the
  // halves still compares the correct half.
  if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1]))
    return QChar::highSurrogate(foldedWide(QChar::surrogateToUcs4(c, text[i + 1])));
  if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text[i - 1]))
    return QChar::lowSurrogate(foldedWide(QChar::surrogateToUcs4(text[i - 1], c)));
  return c;
}
} // namespace

void FoldCaseInto(const char16_t *in, size_t n, char16_t *out) {
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = in[i];
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
      const char32_t folded = foldedWide(QChar::surrogateToUcs4(c, in[i + 1]));
      out[i] = QChar::highSurrogate(folded);
      out[i + 1] = QChar::lowSurrogate(folded);
      // The low surrogate has already been written, so it is skipped.
      ++i;
    } else {
      out[i] = FoldedUnit(c);
    }
  }
}

QString FoldCase(QStringView text) {
  QString out(text.size(), Qt::Uninitialized);
  FoldCaseInto(reinterpret_cast<const char16_t *>(text.data()), size_t(text.size()),
               reinterpret_cast<char16_t *>(out.data()));
  return out;
}

qsizetype IndexOfFolded(QStringView hay, QStringView foldedNeedle, qsizetype from) {
  const qsizetype n = foldedNeedle.size();
  if (n == 0 || from < 0) return -1;
  const char16_t *h = reinterpret_cast<const char16_t *>(hay.data());
  const char16_t *f = reinterpret_cast<const char16_t *>(foldedNeedle.data());
  const size_t size = size_t(hay.size());
  const char16_t first = f[0];
  // The bound keeps i + n within hay, so no unit past the end is read, and a `from` beyond the
  // last start makes no pass.
  for (size_t i = size_t(from); i + size_t(n) <= size; ++i) {
    // A mismatch on the first unit rejects the position before the full comparison.
    if (foldedAt(h, size, i) != first) continue;
    size_t k = 1;
    while (k < size_t(n) && foldedAt(h, size, i + k) == f[k]) ++k;
    if (k == size_t(n)) return qsizetype(i);
  }
  return -1;
}

qsizetype LastIndexOfFolded(QStringView hay, QStringView foldedNeedle, qsizetype from) {
  const qsizetype n = foldedNeedle.size();
  // A needle longer than hay returns here, before `last` could go negative.
  if (n == 0 || n > hay.size()) return -1;
  const char16_t *h = reinterpret_cast<const char16_t *>(hay.data());
  const char16_t *f = reinterpret_cast<const char16_t *>(foldedNeedle.data());
  const size_t size = size_t(hay.size());
  const qsizetype last = hay.size() - n;
  // A negative `from`, or one past the last possible start, begins at that last start. For
  // example, a hay of 5 units and a needle of 2 gives last = 3.
  for (qsizetype i = from < 0 || from > last ? last : from; i >= 0; --i) {
    size_t k = 0;
    while (k < size_t(n) && foldedAt(h, size, size_t(i) + k) == f[k]) ++k;
    if (k == size_t(n)) return i;
  }
  return -1;
}

} // namespace qel
