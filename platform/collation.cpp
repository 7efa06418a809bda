#include "platform/collation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace qel {

namespace {

// ICU's name of a locale ("de", "sr_Latn", "zh_Hant_TW"...).
QByteArray icuLocaleId(const QLocale &locale) {
  const QByteArray tag = locale.bcp47Name().toLatin1();
  char id[ULOC_FULLNAME_CAPACITY] = {};
  int32_t parsed = 0;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uloc_forLanguageTag(tag.constData(), id, sizeof id - 1, &parsed, &status);
  if (U_FAILURE(status) || length <= 0) return locale.name().toLatin1();
  return QByteArray(id, length);
}

} // namespace

struct TCollation::Impl {
  UCollator *collator = nullptr;  // second strength; cloned for each thread that uses it
  // The table is made at the first comparison or packing, once.
  std::atomic<bool> tableMade{false};
  std::mutex making;
  void ensureTable(std::atomic<const quint16 *> &published) {
    if (tableMade.load(std::memory_order_acquire)) return;
    const std::lock_guard<std::mutex> lock(making);
    if (tableMade.load(std::memory_order_relaxed)) return;
    makeTable();
    tableMade.store(true, std::memory_order_release);
    published.store(entries.data(), std::memory_order_release);
  }
  // Each character's entry: its primary weight in the low bits (1 and up in
  // the collator's order; 0 for a character left to the collator); kTwo for
  // a character weighed as two letters ("ß" as "ss"), its second weight in
  // `second`; kPlain for a character with no accent weight of its own (only
  // the common one: titles of the same primary weights made of such
  // characters only are equal); kJoins for one that begins a pair of a
  // contraction (Czech "ch"), found in `pairs`.
  std::vector<quint16> entries;
  std::vector<quint16> second;
  // Pairs of characters of a contraction, by first << 16 | second, sorted:
  // the entry of a pair the collator weighs as one letter (weight and
  // kPlain), 0 for any other (a pair that begins a longer contraction, or
  // one weighed otherwise), which the collator is left to order.
  struct Pair {
    quint32 chars;
    quint16 entry;
    bool operator<(const Pair &o) const { return chars < o.chars; }
  };
  std::vector<Pair> pairs;

  ~Impl() {
    if (collator) ucol_close(collator);
  }

  UCollator *forThisThread() const;
  void makeTable();
  int compare(QStringView a, QStringView b) const;

  // The characters the table may hold: Latin, Greek, Cyrillic, Armenian,
  // Hebrew, Arabic and their extensions, general punctuation and currency
  // signs. Others are left to the collator.
  static bool tableCandidate(char16_t c) {
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x800) || (c >= 0x1E00 && c < kTableEnd);
  }
  quint16 entryOf(char16_t c) const { return c < kTableEnd ? entries[c] : 0; }
  // The pair's entry; -1 for characters that are no pair of a contraction.
  int pairEntry(char16_t first, char16_t next) const {
    const Pair probe{quint32(first) << 16 | next, 0};
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), probe);
    return it != pairs.end() && it->chars == probe.chars ? it->entry : -1;
  }

  // The primary weights of a text one after another, as far as the table
  // tells them: 0 past the end, kUnknown from the first character the table
  // cannot tell on (one it does not hold, or one followed by a character it
  // does not hold, which might join it: a combining mark).
  struct Walk {
    const Impl &m;
    const char16_t *t;
    size_t n;
    size_t i = 0;          // the next character
    quint16 pending = 0;   // the second weight of a character weighed as two
    bool unknown = false;
    bool plain = true;     // every character walked is plain
    bool aligned = true;   // every character walked gave one weight

    quint16 next() {
      if (pending) return std::exchange(pending, quint16(0));
      if (unknown) return kUnknown;
      if (i >= n) return 0;
      const char16_t c = t[i];
      quint16 e = m.entryOf(c);
      size_t length = 1;
      if ((e & kJoins) && i + 1 < n) {
        const int pair = m.pairEntry(c, t[i + 1]);
        if (pair >= 0) {
          e = quint16(pair);
          length = 2;
          aligned = false;
        }
      }
      if (!(e & kWeight) || (i + length < n && !(m.entryOf(t[i + length]) & kWeight))) {
        unknown = true;
        return kUnknown;
      }
      i += length;
      plain = plain && (e & kPlain);
      if (e & kTwo) {
        pending = m.second[c];
        aligned = false;
      }
      return e & kWeight;
    }
  };
};

UCollator *TCollation::Impl::forThisThread() const {
  // A collator is used by one thread at a time: each thread gets a clone,
  // kept for the thread's life (the collations themselves live for the run).
  struct Clones {
    std::vector<std::pair<const Impl *, UCollator *>> list;
    ~Clones() {
      for (auto &c : list) ucol_close(c.second);
    }
  };
  thread_local Clones clones;
  for (const auto &c : clones.list)
    if (c.first == this) return c.second;
  UErrorCode status = U_ZERO_ERROR;
  UCollator *clone = ucol_clone(collator, &status);
  if (U_FAILURE(status) || !clone) throw std::bad_alloc();
  clones.list.emplace_back(this, clone);
  return clone;
}

void TCollation::Impl::makeTable() {
  entries.assign(kTableEnd, 0);
  second.assign(kTableEnd, 0);
  pairs.clear();
  UErrorCode status = U_ZERO_ERROR;
  // The primary weights alone: a clone at the first strength, case level off.
  UCollator *primary = ucol_clone(collator, &status);
  if (U_FAILURE(status) || !primary) return;  // an empty table: the collator decides everything
  ucol_setAttribute(primary, UCOL_STRENGTH, UCOL_PRIMARY, &status);
  ucol_setAttribute(primary, UCOL_CASE_LEVEL, UCOL_OFF, &status);
  const bool numeric = ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) == UCOL_ON;
  // With a level of its own for letter case, no two texts that differ in it are equal.
  const bool caseLevel = ucol_getAttribute(collator, UCOL_CASE_LEVEL, &status) == UCOL_ON;
  UCollationElements *elements = ucol_openElements(collator, nullptr, 0, &status);
  USet *contractions = uset_openEmpty();
  if (U_SUCCESS(status)) ucol_getContractionsAndExpansions(collator, contractions, nullptr, true, &status);
  if (U_FAILURE(status) || !elements) {
    // Contractions unknown: the table tells nothing.
    if (elements) ucol_closeElements(elements);
    uset_close(contractions);
    ucol_close(primary);
    return;
  }

  uint8_t key[128];
  auto primaryKey = [&](const UChar *text, int32_t length) {
    const int32_t n = ucol_getSortKey(primary, text, length, key, sizeof key);
    return n > 0 && n <= int32_t(sizeof key) ? std::string(reinterpret_cast<const char *>(key), size_t(n)) : std::string();
  };
  // The accent weights of a second-strength sort key (after the level
  // separator 1, with the terminator); those of "a" are the common weight alone.
  auto accents = [&](const UChar *text, int32_t length) {
    const int32_t n = ucol_getSortKey(collator, text, length, key, sizeof key);
    if (n <= 0 || n > int32_t(sizeof key)) return std::string("?");
    const uint8_t *separator = static_cast<const uint8_t *>(memchr(key, 1, size_t(n)));
    return separator ? std::string(reinterpret_cast<const char *>(separator + 1), key + n - separator - 1)
                     : std::string("?");
  };
  const UChar a = u'a';
  const std::string common = accents(&a, 1);
  // The primary weights of a text's collation elements (the short form of
  // each: the first half of a weight too long for one element), whether any
  // is such a long one, and whether the text is plain: one element whose
  // accent weight is the common one.
  auto weigh = [&](const UChar *text, int32_t length, std::vector<int32_t> &weights, bool &longWeight,
                   bool &plain) -> bool {
    weights.clear();
    longWeight = false;
    UErrorCode s = U_ZERO_ERROR;
    ucol_setText(elements, text, length, &s);
    int count = 0;
    for (int32_t ce; U_SUCCESS(s) && (ce = ucol_next(elements, &s)) != UCOL_NULLORDER;) {
      if ((ce & 0xC0) == 0xC0) {  // the second half of a long weight
        longWeight = true;
        continue;
      }
      ++count;
      if (ucol_primaryOrder(ce) != 0) weights.push_back(ucol_primaryOrder(ce));
    }
    plain = !caseLevel && count == 1 && common.size() == 2 && accents(text, length) == common;
    return bool(U_SUCCESS(s));
  };

  // Characters of one primary weight, and pairs of a contraction weighed as
  // one letter, ordered by their primary keys; characters weighed as two
  // letters found by their two weights afterwards.
  struct Keyed {
    std::string key;
    quint32 chars;  // a character, or a pair (first << 16 | second)
    bool plain;
  };
  std::vector<Keyed> keyed;
  std::vector<std::pair<char16_t, std::pair<int32_t, int32_t>>> doubles;
  std::map<int32_t, char16_t> byWeight;  // a character of each single weight
  std::vector<int32_t> weights;
  bool longWeight = false;
  for (char16_t c = 0x20; c < kTableEnd; ++c) {
    if (!tableCandidate(c) || (numeric && u_isdigit(c))) continue;
    bool plain = false;
    if (!weigh(&c, 1, weights, longWeight, plain)) continue;
    // (Two letters are found by their short weights, which only the whole
    // weights of letters tell apart.)
    if (weights.size() == 2 && !longWeight) {
      doubles.push_back({c, {weights[0], weights[1]}});
      continue;
    }
    if (weights.size() != 1) continue;
    // A character the collator ignores at this strength (spaces and
    // punctuation when they are set to be ignored) has no primary key.
    std::string k = primaryKey(&c, 1);
    if (k.size() <= 1) continue;
    keyed.push_back({std::move(k), c, plain});
    if (!longWeight) byWeight.emplace(weights[0], c);
  }
  // Contractions, and characters weighed by the one before them: the pairs
  // of characters of the table they hold. A pair that is a whole
  // contraction of one primary weight gets its own weight; any other is
  // left to the collator. A pair whose second character the table does not
  // hold needs no record: a character followed by such a one is left to the
  // collator anyway (a letter and a combining mark).
  std::map<quint32, bool> joined;  // a pair, and whether it is a whole contraction
  {
    UChar text[64];
    for (int32_t i = 0, n = uset_getItemCount(contractions); i < n; ++i) {
      UChar32 from = 0, to = 0;
      UErrorCode s = U_ZERO_ERROR;
      const int32_t length = uset_getItem(contractions, i, &from, &to, text, 64, &s);
      if (U_FAILURE(s)) continue;
      for (int32_t k = 0; k + 1 < length; ++k) {
        if (!tableCandidate(text[k]) || !tableCandidate(text[k + 1])) continue;
        const quint32 chars = quint32(text[k]) << 16 | text[k + 1];
        const bool whole = length == 2;
        auto [it, added] = joined.emplace(chars, whole);
        if (!added) it->second = it->second && whole;
      }
    }
  }
  for (auto &[chars, whole] : joined) {
    if (!whole) continue;
    const UChar text[2] = {UChar(chars >> 16), UChar(chars & 0xFFFF)};
    bool plain = false;
    std::string k;
    if (weigh(text, 2, weights, longWeight, plain) && weights.size() == 1 && (k = primaryKey(text, 2)).size() > 1)
      keyed.push_back({std::move(k), chars, plain});
    else
      whole = false;
  }
  ucol_closeElements(elements);
  uset_close(contractions);

  std::sort(keyed.begin(), keyed.end(), [](const Keyed &x, const Keyed &y) { return x.key < y.key; });
  std::map<quint32, quint16> pairEntries;
  std::map<char16_t, quint16> rankOf;
  quint16 rank = 0;
  for (size_t k = 0; k < keyed.size(); ++k) {
    if (k == 0 || keyed[k].key != keyed[k - 1].key) ++rank;
    if (rank > kWeight) break;  // (never: the table holds fewer characters)
    const quint16 e = rank | (keyed[k].plain ? kPlain : 0);
    if (keyed[k].chars > 0xFFFF) {
      pairEntries[keyed[k].chars] = e;
    } else {
      entries[keyed[k].chars] = e;
      rankOf[char16_t(keyed[k].chars)] = rank;
    }
  }
  // Characters weighed as two letters: the weights of those letters, when
  // the two together have the character's primary key.
  for (const auto &[c, w] : doubles) {
    const auto first = byWeight.find(w.first), next = byWeight.find(w.second);
    if (first == byWeight.end() || next == byWeight.end()) continue;
    const UChar letters[2] = {first->second, next->second};
    if (primaryKey(&c, 1) != primaryKey(letters, 2)) continue;
    entries[c] = rankOf[first->second] | kTwo;
    second[c] = rankOf[next->second];
  }
  for (const auto &[chars, whole] : joined) {
    const char16_t first = char16_t(chars >> 16);
    if (!(entries[first] & kWeight) || !(entries[chars & 0xFFFF] & kWeight)) continue;
    entries[first] |= kJoins;
    const auto it = pairEntries.find(chars);
    pairs.push_back({chars, whole && it != pairEntries.end() ? it->second : quint16(0)});
  }
  std::sort(pairs.begin(), pairs.end());
  ucol_close(primary);
}

int TCollation::Impl::compare(QStringView a, QStringView b) const {
  Walk wa{*this, a.utf16(), size_t(a.size())}, wb{*this, b.utf16(), size_t(b.size())};
  for (;;) {
    const quint16 x = wa.next(), y = wb.next();
    if (x == kUnknown || y == kUnknown) break;
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) {
      // The same letters: equal when no character has an accent of its own.
      if ((wa.plain && wb.plain) || a == b) return 0;
      break;
    }
  }
  return ucol_strcoll(forThisThread(), a.utf16(), int32_t(a.size()), b.utf16(), int32_t(b.size()));
}

// ---------------------------------------------------------------- TCollation

TCollation::TCollation(const QLocale &locale) {
  if (locale.language() == QLocale::C) {
    name_ = QStringLiteral("C");
    return;
  }
  const QByteArray id = icuLocaleId(locale);
  UErrorCode status = U_ZERO_ERROR;
  UCollator *collator = ucol_open(id.constData(), &status);
  if (U_FAILURE(status) || !collator) {
    // No collator to be had: the code-unit order.
    name_ = QStringLiteral("C");
    return;
  }
  // Letters and accents count, letter case does not.
  ucol_setStrength(collator, UCOL_SECONDARY);
  impl_ = std::make_unique<Impl>();
  impl_->collator = collator;
  name_ = QString::fromLatin1(id);
}

TCollation::~TCollation() = default;

const TCollation &TCollation::ForLocale(const QLocale &locale) {
  // Never destroyed: a worker may still compare titles while the program ends.
  static std::mutex *const mutex = new std::mutex;
  static auto *const made = new std::map<QString, std::unique_ptr<TCollation>>;
  const QString key = locale.language() == QLocale::C ? QStringLiteral("C") : locale.bcp47Name();
  const std::lock_guard<std::mutex> lock(*mutex);
  std::unique_ptr<TCollation> &c = (*made)[key];
  if (!c) c.reset(new TCollation(locale));
  return *c;
}

const TCollation &TCollation::User() {
  static const TCollation &user = ForLocale(QLocale::system().collation());
  return user;
}

char16_t TCollation::CodeUnitFoldedSlow(const char16_t *t, size_t n, size_t i) {
  const char16_t c = t[i];
  if (!QChar::isSurrogate(c)) return char16_t(QChar::toCaseFolded(char32_t(c)));
  // A surrogate (rare in a title): the unit of the title folded whole, as
  // QString folds it.
  return QStringView(t, qsizetype(n)).toString().toCaseFolded().at(qsizetype(i)).unicode();
}

int TCollation::Compare(QStringView a, QStringView b) const {
  if (impl_) {
    impl_->ensureTable(table_);
    return impl_->compare(a, b);
  }
  const char16_t *ta = a.utf16(), *tb = b.utf16();
  const size_t na = size_t(a.size()), nb = size_t(b.size());
  for (size_t i = 0; i < na && i < nb; ++i) {
    const char16_t ua = CodeUnitFoldedAt(ta, na, i), ub = CodeUnitFoldedAt(tb, nb, i);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

TCollation::Weights TCollation::packWalking(QStringView text, size_t from, bool aligned) const {
  Weights w;
  if (!impl_) return w;
  impl_->ensureTable(table_);
  const Impl &m = *impl_;
  const char16_t *t = text.utf16();
  const size_t n = size_t(text.size());
  Impl::Walk walk{m, t, n};
  quint16 x = 0;
  if (aligned)
    walk.i = from;  // the `from`-th weight is that of the `from`-th character
  else
    for (size_t k = 0; k < from && x != kUnknown; ++k) x = walk.next();
  w.known = 4;
  for (int j = 0; j < 4; ++j) {
    if (x != kUnknown) x = walk.next();
    if (x == kUnknown && w.known == 4) w.known = j;
    w.head = (w.head << 16) | x;
  }
  w.more = x != kUnknown && walk.next() != 0;
  w.plain = walk.plain;
  w.aligned = aligned && walk.aligned;
  return w;
}

void TCollation::Prepare() const {
  if (impl_) impl_->ensureTable(table_);
}

bool TCollation::joinedPair(char16_t first, char16_t next) const { return impl_ && impl_->pairEntry(first, next) >= 0; }

void TCollation::AppendSortKey(QStringView text, std::string &key) const {
  const size_t at = key.size();
  if (!impl_) {
    // The folded units, each as three bytes none of which is 0, in their order.
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t u = CodeUnitFoldedAt(text.utf16(), size_t(text.size()), size_t(i));
      key.push_back(char(1 + (u >> 14)));
      key.push_back(char(1 + ((u >> 7) & 0x7F)));
      key.push_back(char(1 + (u & 0x7F)));
    }
    key.push_back('\0');
    return;
  }
  UCollator *c = impl_->forThisThread();
  const int32_t length = int32_t(text.size());
  int32_t room = 16 + 3 * length;
  key.resize(at + size_t(room));
  int32_t made = ucol_getSortKey(c, text.utf16(), length, reinterpret_cast<uint8_t *>(key.data() + at), room);
  if (made > room) {
    room = made;
    key.resize(at + size_t(room));
    made = ucol_getSortKey(c, text.utf16(), length, reinterpret_cast<uint8_t *>(key.data() + at), room);
  }
  key.resize(at + size_t(std::max(made, 0)));
}

} // namespace qel
