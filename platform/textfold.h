#pragma once
// Letter case aside: the one rule by which the title filter, Find (titles and
// bodies) and the editor's own find match text without regard to case, so
// they never disagree about what a search finds.
//
// Each character is folded on its own (simple case folding), so a folded
// text keeps the length and the positions of the original: "ß" stays one
// letter and does not match "ss", the capital "ẞ" folds to it. The four
// letters i, I, ı and İ all fold to "i": Turkish and Azerbaijani pair I with
// ı and İ with i, other languages I with i, and on most keyboards a user types
// the plain I for either. So "ILIK" finds "ılık", "izmir" and "İZMİR" find
// "İzmir", and "PIJAMALI" finds "Pijamalı", whatever the locale.

#include <QString>
#include <QStringView>

#include <cstddef>

namespace qel {

namespace detail {
char16_t FoldedNonAscii(char16_t c);
} // namespace detail

// One UTF-16 unit folded. A surrogate stays as it is (FoldCase and
// FoldCaseInto fold a pair as the character it is).
inline char16_t FoldedUnit(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
  return detail::FoldedNonAscii(c);
}

// `n` units of `in` folded into `out` (which may be `in`).
void FoldCaseInto(const char16_t *in, size_t n, char16_t *out);

// The text folded, of the same length.
QString FoldCase(QStringView text);

// The first position at or after `from` where `foldedNeedle` (folded by
// FoldCase) stands in `hay` folded; -1 when none, for an empty needle and
// for a negative `from`. `hay` is not copied.
qsizetype IndexOfFolded(QStringView hay, QStringView foldedNeedle, qsizetype from = 0);

// The last such position at or before `from` (-1: from the end on).
qsizetype LastIndexOfFolded(QStringView hay, QStringView foldedNeedle, qsizetype from = -1);

// The same as IndexOfFolded for a needle not folded yet.
inline qsizetype IndexOfCaseAside(QStringView hay, QStringView needle, qsizetype from = 0) {
  return IndexOfFolded(hay, FoldCase(needle), from);
}

} // namespace qel
