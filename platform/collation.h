#pragma once
// The alphabetical order of titles in the user's language, letter case
// aside: the collation of the locale the user chose for sorting (LC_ALL,
// else LC_COLLATE, else LANG), comparing letters and accents but not case.
// German puts "Ä" beside "A", Swedish after "Z", Czech "ch" after "h": the
// collator knows, we do not. Under the C and POSIX locales titles keep the
// order of their case-folded code units.
//
// A collator's comparison and its sort keys cost about a microsecond a
// title, too much for a million of them. Most comparisons need neither: a
// table made from the collator itself gives the primary weights (the
// letters, accents and case aside) of each character of the common
// alphabetic blocks (one weight, or two for "ß" weighed as "ss") and of each
// pair that the collator weighs as one letter (Czech "ch"). Two titles whose
// weights differ before the first character the table cannot tell are
// ordered by those weights, as the collator would order them. The collator
// itself compares only titles with the same letters that differ in accents,
// and titles that reach a character the table leaves to it (one followed by
// a combining mark, a pair that begins a longer contraction, a Chinese
// character).

#include <QLocale>
#include <QString>
#include <QStringView>

#include <atomic>
#include <memory>
#include <string>

namespace qel {

class TCollation {
public:
  // The user's collation, made at the first call.
  static const TCollation &User();
  // The collation of `locale` (the C locale: code-unit order); made once per
  // locale and kept for the run.
  static const TCollation &ForLocale(const QLocale &locale);

  ~TCollation();
  TCollation(const TCollation &) = delete;
  TCollation &operator=(const TCollation &) = delete;

  // Whether titles keep the order of their case-folded code units.
  bool CodeUnitOrder() const { return !impl_; }
  // The locale whose order this is ("C" for code units).
  QString LocaleName() const { return name_; }

  // Makes the table of weights now (else the first comparison or packing
  // makes it): a few milliseconds, better spent before a file is opened.
  void Prepare() const;

  // Negative, 0 or positive as `a` stands before, with or after `b`; 0 for
  // titles that differ in letter case only. Safe on several threads at once.
  int Compare(QStringView a, QStringView b) const;

  // The unit at `i` of a text of `size` units case-folded as the code-unit
  // order folds it: on its own, a surrogate as the whole text folds.
  static char16_t CodeUnitFoldedAt(const char16_t *text, size_t size, size_t i) {
    const char16_t u = text[i];
    if (u < 0x80) return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
    return CodeUnitFoldedSlow(text, size, i);
  }

  // ---- for sorting many titles in a collation that is not the code-unit order

  // The weight standing for a character the table cannot tell.
  static constexpr quint16 kUnknown = 0xFFFF;
  struct Weights {
    // Four primary weights of 16 bits, the first in the top bits: 0 past the
    // end of the title, kUnknown from the first weight the table cannot tell
    // on. Two titles whose weights differ at a place before either's first
    // kUnknown stand in the order of those weights.
    quint64 head = 0;
    int known = 0;      // how many of the four are not kUnknown
    bool more = false;  // the title has weights beyond the four
    // Every character packed has no accent weight of its own: two titles of
    // the same weights whose characters are all plain are equal.
    bool plain = false;
    // Every character up to here gave one weight (none two, no two one), so
    // the weights from the next place on begin at the character of that place.
    bool aligned = true;
  };
  // The weights of `text` from its `from`-th weight on; `aligned`: as the
  // packing of the weights before `from` said (else the text is walked from
  // its beginning). The weights before `from` must be known ones.
  Weights PackWeights(QStringView text, size_t from, bool aligned = false) const {
    if (aligned)
      if (const quint16 *table = table_.load(std::memory_order_acquire)) {
        Weights w;
        if (packStraight(table, text, from, w)) return w;
      }
    return packWalking(text, from, aligned);
  }
  // Appends the collator's sort key of `text` to `key`: two keys compare as
  // bytes (unsigned) as Compare compares their texts; the key ends with a 0
  // byte and holds no other.
  void AppendSortKey(QStringView text, std::string &key) const;

private:
  struct Impl;
  explicit TCollation(const QLocale &locale);

  // The table's entries, by character below kTableEnd (see Impl), once made.
  static constexpr char16_t kTableEnd = 0x20D0;
  static constexpr quint16 kWeight = 0x0FFF, kTwo = 0x1000, kPlain = 0x4000, kJoins = 0x8000;
  mutable std::atomic<const quint16 *> table_{nullptr};
  // Whether the two characters begin a contraction.
  bool joinedPair(char16_t first, char16_t next) const;
  // The weights when the four characters from `from` on each give one
  // weight on their own and the one after them is one the table holds (the
  // common case); false, and `w` undefined, otherwise.
  bool packStraight(const quint16 *table, QStringView text, size_t from, Weights &w) const {
    const char16_t *t = text.utf16();
    const size_t n = size_t(text.size());
    const size_t have = n > from ? (n - from < 5 ? n - from : 5) : 0;
    quint16 e[5] = {};
    for (size_t j = 0; j < have; ++j) {
      const char16_t c = t[from + j];
      e[j] = c < kTableEnd ? table[c] : 0;
      if (!(e[j] & kWeight) || (e[j] & kTwo)) return false;
    }
    for (size_t j = 0; j < 4 && j + 1 < have; ++j)
      if ((e[j] & kJoins) && joinedPair(t[from + j], t[from + j + 1])) return false;
    w.head = 0;
    w.plain = true;
    for (size_t j = 0; j < 4; ++j) {
      w.head = (w.head << 16) | (e[j] & kWeight);
      if (j < have) w.plain = w.plain && (e[j] & kPlain);
    }
    w.known = 4;
    w.more = have == 5;
    w.aligned = true;
    return true;
  }
  Weights packWalking(QStringView text, size_t from, bool aligned) const;
  static char16_t CodeUnitFoldedSlow(const char16_t *text, size_t size, size_t i);
  std::unique_ptr<Impl> impl_;
  QString name_;
};

} // namespace qel
