#include "cards/cardfilter.h"

#include "platform/parallel.h"
#include "platform/textfold.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <type_traits>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <string_view>

namespace qel {

const CharSet &WordDelimiters() {
  static const CharSet delimiters{QLatin1Char(' ')};
  return delimiters;
}

namespace {
template <typename C>
using TextView = std::basic_string_view<C>;

// Whether the occurrence at `at` stands between delimiters (spaces) or the ends.
template <typename C>
inline bool wholeWordAt(TextView<C> title, size_t at, size_t length) {
  return (at == 0 || title[at - 1] == C(' ')) && (at + length == title.size() || title[at + length] == C(' '));
}

// The filter rules on case-folded text, of two bytes or of one byte a unit.
template <typename C>
bool foldedMatches(TextView<C> filter, TextView<C> title, FilterRules rules) {
  // A position search finds nothing for nothing.
  if (filter.empty() || filter.size() > title.size()) return false;
  if (rules.fromStart) {
    // Only position 1 counts, also for whole words: a longer first word fails
    // even when a later word would match.
    return title.substr(0, filter.size()) == filter && (!rules.wholeWords || wholeWordAt(title, 0, filter.size()));
  }
  if (!rules.wholeWords) return title.find(filter) != TextView<C>::npos;
  for (size_t at = title.find(filter); at != TextView<C>::npos; at = title.find(filter, at + 1))
    if (wholeWordAt(title, at, filter.size())) return true;
  return false;
}

inline TextView<char16_t> viewOf(QStringView text) {
  return TextView<char16_t>(reinterpret_cast<const char16_t *>(text.data()), size_t(text.size()));
}

// The first occurrence of `what` in `text` from `from` on; npos when none.
inline size_t findIn(TextView<char> text, TextView<char> what, size_t from) {
  if (from > text.size()) return TextView<char>::npos;
  const void *hit = memmem(text.data() + from, text.size() - from, what.data(), what.size());
  return hit ? size_t(static_cast<const char *>(hit) - text.data()) : TextView<char>::npos;
}
inline size_t findIn(TextView<char16_t> text, TextView<char16_t> what, size_t from) {
  const qsizetype at = QStringView(text.data(), qsizetype(text.size()))
                           .indexOf(QStringView(what.data(), qsizetype(what.size())), qsizetype(from));
  return at < 0 ? TextView<char16_t>::npos : size_t(at);
}
} // namespace

bool FoldedTitleMatchesFilter(QStringView filter, QStringView title, FilterRules rules) {
  return foldedMatches(viewOf(filter), viewOf(title), rules);
}

bool TitleMatchesFilter(const QString &foldedFilter, const QString &title, FilterRules rules) {
  return FoldedTitleMatchesFilter(foldedFilter, FoldCase(title), rules);
}

namespace {
inline char16_t asciiUpper(char16_t c) { return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c; }

bool beginsWithAscii(const QString &title, const QString &search) {
  if (title.size() < search.size()) return false;
  const QChar *t = title.constData(), *s = search.constData();
  for (qsizetype i = 0; i < search.size(); ++i)
    if (asciiUpper(t[i].unicode()) != asciiUpper(s[i].unicode())) return false;
  return true;
}

inline bool sameTitle(const QString &a, const QString &b) {
  return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}
} // namespace

int FindTitleByPrefix(const TCrdList &list, const QString &search, int start, bool wrap) {
  const int n = list.Count();
  if (start < 0 || start >= n) return -1;
  int i = start;
  for (;;) {
    if (beginsWithAscii(list.Strings(i), search)) return i;
    ++i;
    if (i >= n) {
      if (!wrap) return -1;
      i = 0;
    }
    if (i == start) return -1;
  }
}

// ---------------------------------------------------------------- filter

namespace {
// More changes than this since the last call and the order is made anew.
constexpr size_t kMaxPlacedChanges = 256;
// Up to this many changes are spliced into the title text.
constexpr size_t kMaxSplicedChanges = 16;
// How far ahead the walks over all titles ask for a title's characters: the
// titles lie in blocks of their own across the heap, and waiting for each in
// turn costs more than reading it.
constexpr size_t kPrefetch = 16;
inline void prefetchTitle(const QString &title) { __builtin_prefetch(title.constData()); }
} // namespace

// Blocks of list positions and picks of a large list, kept for reuse once
// their filtered list lets go of them. A fresh block of a few megabytes is
// mapped on its own (KeepLargeBlocksApart) and costs a page fault per page
// at its first writing, about 10 microseconds each on a virtual machine:
// 7 ms for the 700,000 titles one common letter passes, more than the
// search. A reused block is written at memory speed, and a block kept is
// not given back to the system (unmapping it stops every core that runs
// the program a moment). The pool keeps at most as many positions as
// kKeptLists lists of all cards hold, so the memory it keeps is what the
// first keystrokes need anyway at their peak; the blocks for those are made
// and paged in beside the program once a list is made (prepare), so even
// the first keystroke after an open writes to memory that is there.
class PositionPool : public std::enable_shared_from_this<PositionPool> {
public:
  // Blocks smaller than this come from the heap cheaply and are not kept.
  static constexpr size_t kSmallest = 32 * 1024;
  // Lists of all cards the pool keeps: a keystroke's search and its picks,
  // and the next keystroke's search while the filters typed hold the last.
  static constexpr size_t kKeptLists = 3;

  // Makes one block of `positions` when fewer than `blocks` that hold that
  // many are kept or being made, each page written once so that it is in
  // memory when a keystroke takes it. Called on several threads at once.
  void prepare(size_t positions, size_t blocks) {
    if (positions < kSmallest) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      size_t have = making_;
      for (const TPositions &b : spare_) have += b.capacity() >= positions;
      if (have >= blocks) return;
      ++making_;
    }
    constexpr size_t kPositionsPerPage = 4096 / sizeof(quint32);
    TPositions block;
    try {
      block.resize(positions);  // left unwritten: only a position in each page is written
      for (size_t k = 0; k < positions; k += kPositionsPerPage) block[k] = 0;
      block.clear();
    } catch (...) {
      TPositions().swap(block);
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    --making_;
    if (block.capacity() < kSmallest) return;
    held_ += block.capacity();
    spare_.push_back(std::move(block));
    trim();
  }
  // The positions the kept blocks hold.
  size_t held() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }

  // An empty block holding at least `capacity` positions: the smallest kept
  // one that fits, else a new one.
  TPositions take(size_t capacity) {
    TPositions block;
    if (capacity >= kSmallest) {
      const std::lock_guard<std::mutex> lock(mutex_);
      auto best = spare_.end();
      for (auto it = spare_.begin(); it != spare_.end(); ++it)
        if (it->capacity() >= capacity && (best == spare_.end() || it->capacity() < best->capacity()))
          best = it;
      if (best != spare_.end()) {
        held_ -= best->capacity();
        block = std::move(*best);
        spare_.erase(best);
      }
    }
    block.clear();
    block.reserve(capacity);
    return block;
  }
  // Keeps the block for a later take; beyond the limit the smallest kept
  // blocks go (a large block serves the searches of all cards).
  void give(TPositions &&block) {
    if (block.capacity() < kSmallest) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    held_ += block.capacity();
    spare_.push_back(std::move(block));
    trim();
  }
  // The block shared; it comes back here when its last holder lets go.
  std::shared_ptr<const TPositions> share(TPositions &&block) {
    std::weak_ptr<PositionPool> pool = weak_from_this();
    return std::shared_ptr<const TPositions>(
        new TPositions(std::move(block)), [pool](const TPositions *gone) {
          std::unique_ptr<TPositions> owned(const_cast<TPositions *>(gone));
          if (auto p = pool.lock()) p->give(std::move(*owned));
        });
  }
  // The most positions kept (frees what is kept beyond it).
  void setLimit(size_t positions) {
    const std::lock_guard<std::mutex> lock(mutex_);
    limit_ = positions;
    trim();
  }

private:
  void trim() {
    while (held_ > limit_ && !spare_.empty()) {
      auto smallest = std::min_element(spare_.begin(), spare_.end(), [](const auto &a, const auto &b) {
        return a.capacity() < b.capacity();
      });
      held_ -= smallest->capacity();
      spare_.erase(smallest);
    }
  }

  std::mutex mutex_;
  std::vector<TPositions> spare_;
  size_t held_ = 0, limit_ = 0;
  size_t making_ = 0;  // blocks being prepared
};

size_t TCardFilter::KeptPositions() const { return pool_ ? pool_->held() : 0; }

TCardFilter::TCardFilter(const TCollation &collation) : collation_(&collation) {
  RunInBackground([c = collation_] { c->Prepare(); });
}

PositionPool &TCardFilter::pool() {
  if (!pool_) pool_ = std::make_shared<PositionPool>();
  return *pool_;
}

void TCardFilter::remember(const QString &filter, FilterRules rules, Positions passed) {
  // A few filters, and blocks of no more positions than the list holds
  // cards: a million cards keep at most 4 MB of them however many letters were typed
  // (a wide filter searched again costs a few milliseconds, not a frame).
  constexpr size_t kTypedFilters = 16;
  size_t held = passed->capacity();
  for (const Typed &t : typed_) held += t.passed->capacity();
  while (!typed_.empty() && (typed_.size() >= kTypedFilters || held > order_->size())) {
    held -= typed_.front().passed->capacity();
    typed_.erase(typed_.begin());
  }
  if (held <= order_->size()) typed_.push_back(Typed{filter, rules, std::move(passed)});
}

void TCardFilter::Invalidate() {
  entries_.reset();
  order_ = std::make_shared<TPositions>();
  orderValid_ = false;
  dropText();
  seenRevision_ = 0;
  lastValid_ = false;
  typed_.clear();
  lastPassed_.reset();
  if (pool_) pool_->setLimit(0);
}

bool TCardFilter::cacheMatches(const TCrdList &all) const {
  // A list that did not change since the last call needs no look at its items.
  if (seenRevision_ != 0 && all.Revision() == seenRevision_ && size_t(all.Count()) == entryCount()) return true;
  const auto &items = all.Items();
  if (entries_ && &items == entries_.get()) return true;
  if (items.size() != entryCount()) return false;
  for (size_t k = 0; k < items.size(); ++k) {
    const Item &e = entry(quint32(k));
    if (items[k].card != e.card || !sameTitle(items[k].title, e.title)) return false;
  }
  return true;
}

bool TCardFilter::update(const TCrdList &all) {
  TCrdList::SharedItems block = all.SharedBlock();
  const std::vector<Item> &items = *block;
  const size_t oldCount = entryCount();
  // Old entry -> its new index (or -1 when it went); new entries to place.
  std::vector<qint64> moved(oldCount, -1);
  std::vector<quint32> toPlace;
  bool manyChanges = false;
  size_t i = 0;
  // One walk over both lists: cards kept in place keep their place in the
  // order; a card renamed in place must be placed again; a card not found
  // where the walk expects it counts as removed, and whatever is left of the
  // new list as added.
  for (size_t j = 0; j < items.size(); ++j) {
    const Item &item = items[j];
    while (i < oldCount && entry(quint32(i)).card != item.card) ++i;  // removed cards
    if (i < oldCount) {
      if (!sameTitle(entry(quint32(i)).title, item.title))
        toPlace.push_back(quint32(j));
      else
        moved[i] = qint64(j);
      ++i;
    } else {
      toPlace.push_back(quint32(j));
    }
    if (toPlace.size() > kMaxPlacedChanges) {
      manyChanges = true;
      break;
    }
  }
  entries_ = std::move(block);
  lastValid_ = false;
  typed_.clear();
  if (!orderValid_ || manyChanges) return false;

  // The kept entries stay in the order they had; the others are placed by search.
  TPositions kept;
  std::vector<quint32> removedAt;
  kept.reserve(entryCount());
  for (quint32 pos = 0; pos < quint32(order_->size()); ++pos) {
    const quint32 old = (*order_)[pos];
    if (old < moved.size() && moved[old] >= 0)
      kept.push_back(quint32(moved[old]));
    else
      removedAt.push_back(pos);
  }
  order_ = std::make_shared<TPositions>(std::move(kept));
  // A few changes are cut out of and put into the title text in place (each
  // a move of memory); more leave the text to be made anew, as does a title
  // that one byte a unit cannot hold.
  bool spliceText = removedAt.size() + toPlace.size() <= kMaxSplicedChanges && textValid_ &&
                    starts_.size() == moved.size() + 1;
  std::vector<QString> folded;
  for (quint32 e : toPlace) {
    if (!spliceText) break;
    folded.push_back(FoldCase(entry(e).title));
    if (!wide_)
      for (QChar c : folded.back()) spliceText &= c.unicode() < 0x100;
  }
  if (!spliceText) dropText();
  auto splice = [&](auto &text) {
    using C = typename std::decay_t<decltype(text)>::value_type;
    for (auto it = removedAt.rbegin(); it != removedAt.rend(); ++it) {
      const quint32 pos = *it;
      const quint32 length = starts_[pos + 1] - starts_[pos];
      text.erase(starts_[pos], length);
      starts_.erase(starts_.begin() + pos);
      for (size_t k = pos; k < starts_.size(); ++k) starts_[k] -= length;
    }
    for (size_t i = 0; i < toPlace.size(); ++i) {
      const quint32 pos = placeInOrder(toPlace[i]);
      std::basic_string<C> units;
      for (QChar c : folded[i]) units.push_back(C(c.unicode()));
      units.push_back(C(0));
      text.insert(starts_[pos], units);
      starts_.insert(starts_.begin() + pos, starts_[pos]);
      for (size_t k = pos + 1; k < starts_.size(); ++k) starts_[k] += quint32(units.size());
    }
  };
  if (!spliceText) {
    for (quint32 e : toPlace) placeInOrder(e);
  } else if (wide_) {
    splice(text16_);
  } else {
    splice(text8_);
  }
  return true;
}

bool TCardFilter::before(quint32 a, quint32 b) const {
  if (orderKind_ == TListOrder::ByTitle) {
    const int c = collation_->Compare(entry(a).title, entry(b).title);
    if (c != 0) return c < 0;
  } else {
    const TDateTime ca = entry(a).card->Created, cb = entry(b).card->Created;
    if (ca != cb) return ca < cb;
  }
  return a < b;  // equal keys keep file order
}

quint32 TCardFilter::placeInOrder(quint32 e) {
  // The filtered list handed out may share the order: a change goes into a copy.
  if (order_.use_count() > 1) order_ = std::make_shared<TPositions>(*order_);
  TPositions &order = *order_;
  auto at = std::partition_point(order.begin(), order.end(), [&](quint32 o) { return before(o, e); });
  const quint32 pos = quint32(at - order.begin());
  order.insert(at, e);
  return pos;
}

namespace {

// One title's sort key: four 16-bit units of what orders the titles at the
// current depth (case-folded code units, the collation's primary weights,
// or two bytes each of the collator's sort key) packed into one number that
// compares as they do. Sixteen bytes: a million titles take 16 MB of keys
// and nothing else while they are sorted.
struct TitleKey {
  quint64 head;   // the four units at the current depth
  quint16 rest;   // what follows them (see each way of packing)
  quint16 flags;  // what the packing remembers about the title, not part of the order
  quint32 entry;
};
static_assert(sizeof(TitleKey) == 16);

inline bool keyLess(const TitleKey &a, const TitleKey &b) {
  if (a.head != b.head) return a.head < b.head;
  if (a.rest != b.rest) return a.rest < b.rest;
  return a.entry < b.entry;
}

// The case-folded units at the depth; `rest`: the units left from the depth
// on, at most 5 (5: more than four).
inline void packFolded(const QString &title, TitleKey &key, size_t depth) {
  const char16_t *t = reinterpret_cast<const char16_t *>(title.constData());
  const size_t length = size_t(title.size());
  quint64 head = 0;
  for (size_t i = depth; i < depth + 4; ++i)
    head = (head << 16) | (i < length ? TCollation::CodeUnitFoldedAt(t, length, i) : 0u);
  key.head = head;
  key.rest = quint16(std::min<size_t>(length > depth ? length - depth : 0, 5));
  key.flags = 0;
}

// Two bytes of a sort key a unit, the high byte first; 0 past its end.
// `rest` as for the folded units.
inline void packBytes(std::string_view bytes, TitleKey &key, size_t depth) {
  const size_t units = (bytes.size() + 1) / 2;
  quint64 head = 0;
  for (size_t i = depth; i < depth + 4; ++i) {
    const size_t at = 2 * i;
    const quint32 high = at < bytes.size() ? quint8(bytes[at]) : 0u;
    const quint32 low = at + 1 < bytes.size() ? quint8(bytes[at + 1]) : 0u;
    head = (head << 16) | (high << 8 | low);
  }
  key.head = head;
  key.rest = quint16(std::min<size_t>(units > depth ? units - depth : 0, 5));
  key.flags = 0;
}

// The collation's primary weights at the depth; `rest`: twice how many of
// the four are known, plus 1 when the title goes on past them. `flags`:
// kPlainTitle while every character packed so far (at this depth and the
// ones before) is plain, kAlignedTitle while every character gave one weight
// (so a deeper depth is packed from its character on).
constexpr quint16 kPlainTitle = 1, kAlignedTitle = 2;
inline void packWeights(const TCollation &collation, const QString &title, TitleKey &key, size_t depth) {
  const bool deeper = depth > 0;
  const TCollation::Weights w = collation.PackWeights(title, depth, !deeper || (key.flags & kAlignedTitle));
  const bool plain = w.plain && (!deeper || (key.flags & kPlainTitle));
  key.head = w.head;
  key.rest = quint16(w.known * 2 + (w.more ? 1 : 0));
  key.flags = quint16((plain ? kPlainTitle : 0) | (w.aligned ? kAlignedTitle : 0));
}
inline int knownWeights(const TitleKey &key) { return key.rest >> 1; }

// The bucket of a key by its first unit: units below 256 each have their
// own, the others share one per 256. Buckets follow the order of the keys.
constexpr size_t kTitleBuckets = 0x1FF;
inline size_t bucketOf(const TitleKey &key) {
  const size_t u = size_t(key.head >> 48);
  return u < 0x100 ? u : 0xFF + (u >> 8);
}

// Runs of keys still to be ordered on the units from their depth on.
struct KeyRun {
  size_t from, to, depth;
};

// Adds the runs of keys in [from, to) that tie on the units at `depth` and
// go on past them; keys that end within them are equal and stay by entry.
void addTies(const TitleKey *keys, size_t from, size_t to, size_t depth, std::vector<KeyRun> &runs) {
  for (size_t k = from; k < to;) {
    size_t e = k + 1;
    while (e < to && keys[e].head == keys[k].head && keys[e].rest == keys[k].rest) ++e;
    if (e - k > 1 && keys[k].rest == 5) runs.push_back(KeyRun{k, e, depth + 4});
    k = e;
  }
}

// Packs the keys [from, to) anew at `depth` with `pack(entry, key, depth)`.
// The titles lie across the heap in list order, not in the order of the
// keys, so each key asks ahead of its turn where its title is
// (`locate(entry)`) and, later, for the title itself (`fetch(entry)`).
template <typename Pack, typename Locate, typename Fetch>
void repack(TitleKey *keys, size_t from, size_t to, size_t depth, const Pack &pack, const Locate &locate,
            const Fetch &fetch) {
  for (size_t k = from; k < to; ++k) {
    if (k + 2 * kPrefetch < to) locate(keys[k + 2 * kPrefetch].entry);
    if (k + kPrefetch < to) fetch(keys[k + kPrefetch].entry);
    pack(keys[k].entry, keys[k], depth);
  }
}

// Orders a run of keys packed at its depth and, one after another, the ties
// within it; `pack(entry, key, depth)` packs a key anew at a deeper depth
// (see repack for `locate` and `fetch`).
template <typename Pack, typename Locate, typename Fetch>
void sortRun(const Pack &pack, const Locate &locate, const Fetch &fetch, TitleKey *keys, KeyRun first) {
  std::vector<KeyRun> runs{first};
  bool packed = true;
  while (!runs.empty()) {
    const KeyRun run = runs.back();
    runs.pop_back();
    if (!packed) repack(keys, run.from, run.to, run.depth, pack, locate, fetch);
    packed = false;
    std::sort(keys + run.from, keys + run.to, keyLess);
    addTies(keys, run.from, run.to, run.depth, runs);
  }
}

// Below this many titles the sort runs on one thread.
constexpr size_t kParallelTitles = 20000;
// Titles per piece of the walks over all titles: many more pieces than
// threads, so a thread the system holds back delays no others.
constexpr size_t kTitlesPerPiece = 8192;

// The keys of the entries [0, n), packed at depth 0 by `pack(k, key)`
// (with `prefetch(k)` asked some titles ahead), dealt into `bucketCount`
// buckets by `bucket(key)` (in the order of the keys) and each bucket
// ordered by `sortBucket(b, keys, from, to)`, the buckets side by side, the
// largest first. `bucketStart` tells where each bucket begins (one more at
// the end).
//
// The keys are counted into their buckets, then each piece of titles
// writes its keys straight to their places: no merging, and no memory
// beyond the keys themselves.
template <typename Prefetch, typename Pack, typename Bucket, typename SortBucket>
std::unique_ptr<TitleKey[]> sortInBuckets(size_t n, size_t workers, size_t bucketCount, const Prefetch &prefetch,
                                          const Pack &pack, const Bucket &bucket, const SortBucket &sortBucket,
                                          std::vector<size_t> &bucketStart) {
  const size_t pieces = std::max<size_t>(1, (n + kTitlesPerPiece - 1) / kTitlesPerPiece);
  auto pieceKeys = [&](size_t p, auto &&use) {
    const size_t from = n * p / pieces, to = n * (p + 1) / pieces;
    TitleKey key;
    for (size_t k = from; k < to; ++k) {
      if (k + kPrefetch < to) prefetch(k + kPrefetch);
      key.entry = quint32(k);
      pack(k, key);
      use(key);
    }
  };
  // How many keys of each piece fall into each bucket, then where they go.
  std::vector<quint32> places(pieces * bucketCount, 0);
  RunInParallel(pieces, workers, [&](size_t p) {
    quint32 *count = places.data() + p * bucketCount;
    pieceKeys(p, [&](const TitleKey &key) { ++count[bucket(key)]; });
  });
  bucketStart.assign(bucketCount + 1, 0);
  {
    quint32 at = 0;
    for (size_t b = 0; b < bucketCount; ++b) {
      bucketStart[b] = at;
      for (size_t p = 0; p < pieces; ++p) {
        const quint32 count = places[p * bucketCount + b];
        places[p * bucketCount + b] = at;
        at += count;
      }
    }
    bucketStart[bucketCount] = at;
  }
  // Left uninitialised: every key is written before it is read.
  std::unique_ptr<TitleKey[]> keys(new TitleKey[n]);
  RunInParallel(pieces, workers, [&](size_t p) {
    quint32 *place = places.data() + p * bucketCount;
    pieceKeys(p, [&](const TitleKey &key) { keys[place[bucket(key)]++] = key; });
  });
  std::vector<quint32>().swap(places);
  std::vector<size_t> buckets;
  for (size_t b = 0; b < bucketCount; ++b)
    if (bucketStart[b + 1] - bucketStart[b] > 0) buckets.push_back(b);
  std::sort(buckets.begin(), buckets.end(), [&](size_t a, size_t b) {
    return bucketStart[a + 1] - bucketStart[a] > bucketStart[b + 1] - bucketStart[b];
  });
  RunInParallel(buckets.size(), workers, [&](size_t i) {
    sortBucket(buckets[i], keys.get(), bucketStart[buckets[i]], bucketStart[buckets[i] + 1]);
  });
  return keys;
}

// ---- titles in a collation

// The titles of the entries, by entry.
struct Titles {
  const TCrdList::Item *items;
  const QString &operator[](size_t e) const { return items[e].title; }
};

// Up to this many titles the collator compares them; more are ordered by
// their sort keys, made once a title.
constexpr size_t kFewTitles = 24;

// Orders the keys [from, to) of the `titles` by their sort keys, made side by
// side by `workers` threads; equal keys by entry. The keys are sorted a
// unit of two bytes at a time, as the case-folded titles are.
void sortBySortKeys(const TCollation &collation, const Titles &titles, TitleKey *keys,
                    size_t from, size_t to, size_t workers) {
  const size_t n = to - from;
  // In entry order, so that the place of a key among them orders its ties.
  std::sort(keys + from, keys + to, [](const TitleKey &a, const TitleKey &b) { return a.entry < b.entry; });
  const size_t pieces = workers > 1 ? std::max<size_t>(1, (n + 1023) / 1024) : 1;
  std::vector<std::string> bytes(pieces);
  std::vector<size_t> at(n + 1, 0);
  RunInParallel(pieces, workers, [&](size_t p) {
    const size_t a = n * p / pieces, b = n * (p + 1) / pieces;
    for (size_t k = a; k < b; ++k) {
      at[k] = bytes[p].size();
      collation.AppendSortKey(titles[keys[from + k].entry], bytes[p]);
    }
  });
  // One block of all keys, each found by where it begins.
  std::string all;
  {
    size_t total = 0;
    for (const std::string &b : bytes) total += b.size();
    all.reserve(total);
    for (size_t p = 0; p < pieces; ++p) {
      const size_t base = all.size();
      for (size_t k = n * p / pieces, e = n * (p + 1) / pieces; k < e; ++k) at[k] += base;
      all += bytes[p];
      std::string().swap(bytes[p]);
    }
    at[n] = all.size();
  }
  auto keyOf = [&](size_t k) { return std::string_view(all).substr(at[k], at[k + 1] - at[k]); };
  std::vector<quint32> entries(n);
  for (size_t k = 0; k < n; ++k) entries[k] = keys[from + k].entry;
  // The keys now stand for the sort keys by their place k.
  std::vector<size_t> bucketStart;
  std::unique_ptr<TitleKey[]> sorted = sortInBuckets(
      n, workers, kTitleBuckets, [&](size_t k) { __builtin_prefetch(all.data() + at[k]); },
      [&](size_t k, TitleKey &key) { packBytes(keyOf(k), key, 0); }, [](const TitleKey &key) { return bucketOf(key); },
      [&](size_t, TitleKey *ks, size_t a, size_t b) {
        if (b - a > 1)
          sortRun([&](quint32 k, TitleKey &key, size_t depth) { packBytes(keyOf(k), key, depth); },
                  [&](quint32 k) { __builtin_prefetch(&at[k]); },
                  [&](quint32 k) { __builtin_prefetch(all.data() + at[k]); }, ks, KeyRun{a, b, 0});
      },
      bucketStart);
  for (size_t k = 0; k < n; ++k) {
    keys[from + k] = sorted[k];
    keys[from + k].entry = entries[sorted[k].entry];
  }
}

// Orders the keys [from, to) by the collation's comparison of their titles,
// equal titles by entry.
void sortFully(const TCollation &collation, const Titles &titles, TitleKey *keys, size_t from,
               size_t to) {
  if (to - from < 2) return;
  auto byEntry = [](const TitleKey &a, const TitleKey &b) { return a.entry < b.entry; };
  const QString &first = titles[keys[from].entry];
  bool same = true;
  for (size_t k = from + 1; k < to && same; ++k) same = titles[keys[k].entry] == first;
  if (same) {
    std::sort(keys + from, keys + to, byEntry);
  } else if (to - from <= kFewTitles) {
    std::sort(keys + from, keys + to, [&](const TitleKey &a, const TitleKey &b) {
      const int c = collation.Compare(titles[a.entry], titles[b.entry]);
      return c != 0 ? c < 0 : a.entry < b.entry;
    });
  } else {
    sortBySortKeys(collation, titles, keys, from, to, 1);
  }
}

// Orders a run of keys packed with the collation's weights at its depth,
// and one after another the ties within it. Two keys whose known weights
// differ are ordered by them; around a key with a weight the table cannot
// tell, the keys that share its known weights are ordered by the collator;
// keys with all weights the same (titles with the same letters) too.
void sortWeightRun(const TCollation &collation, const Titles &titles, TitleKey *keys,
                   KeyRun first) {
  std::vector<KeyRun> runs{first};
  std::vector<std::pair<size_t, size_t>> full;
  bool packed = true;
  while (!runs.empty()) {
    const KeyRun run = runs.back();
    runs.pop_back();
    if (!packed)
      repack(
          keys, run.from, run.to, run.depth,
          [&](quint32 e, TitleKey &key, size_t depth) { packWeights(collation, titles[e], key, depth); },
          [&](quint32 e) { __builtin_prefetch(&titles[e]); }, [&](quint32 e) { prefetchTitle(titles[e]); });
    packed = false;
    std::sort(keys + run.from, keys + run.to, keyLess);
    // The ranges the collator orders. The keys that share the known weights
    // of a key stand together; a range of fewer shared weights holds those of
    // more, so a range found later swallows the ones within it.
    full.clear();
    for (size_t k = run.from; k < run.to; ++k) {
      const int known = knownWeights(keys[k]);
      if (known == 4) continue;
      const quint64 mask = known == 0 ? 0 : ~quint64(0) << (64 - 16 * known);
      const quint64 shared = keys[k].head & mask;
      size_t lo = k, hi = k + 1;
      while (lo > run.from && (keys[lo - 1].head & mask) == shared) --lo;
      while (hi < run.to && (keys[hi].head & mask) == shared) ++hi;
      while (!full.empty() && full.back().first >= lo) full.pop_back();
      full.emplace_back(lo, hi);
      k = hi - 1;
    }
    size_t f = 0;
    for (size_t k = run.from; k < run.to;) {
      if (f < full.size() && full[f].first == k) {
        sortFully(collation, titles, keys, k, full[f].second);
        k = full[f++].second;
        continue;
      }
      size_t e = k + 1;
      bool plain = keys[k].flags & kPlainTitle;
      for (; e < run.to && keys[e].head == keys[k].head && keys[e].rest == keys[k].rest; ++e)
        plain = plain && (keys[e].flags & kPlainTitle);
      if (e - k > 1) {
        if (keys[k].rest & 1)
          runs.push_back(KeyRun{k, e, run.depth + 4});
        else if (!plain)
          sortFully(collation, titles, keys, k, e);  // the same weights to the end: accents decide
        // (titles of plain characters with the same weights are equal: they stay by entry)
      }
      k = e;
    }
  }
}

// Buckets of the collation's keys: by the first weight (the heaviest share
// the last but one), and the last for titles whose first weight the table
// cannot tell.
constexpr size_t kWeightBuckets = 1024;
inline size_t weightBucketOf(const TitleKey &key) {
  if (knownWeights(key) == 0) return kWeightBuckets;
  return std::min<size_t>(size_t(key.head >> 48), kWeightBuckets - 1);
}

} // namespace

void TCardFilter::sortByFoldedTitle() {
  // The keys are sorted four code units at a time: only runs of keys that
  // tie on the four units at one depth are sorted again on the next four.
  // Each pass reads its keys in one sequence, so a million titles that share
  // their first words cost a few sorts of plain numbers, not a string
  // comparison per step. The result is the order of QString's own comparison
  // of the case-folded titles (code unit by code unit, a shorter key first),
  // and equal keys keep file order.
  const size_t n = entryCount();
  const size_t workers = n >= kParallelTitles ? ParallelWorkers() : 1;
  auto titleOf = [this](size_t e) -> const QString & { return entry(quint32(e)).title; };
  std::vector<size_t> bucketStart;
  std::unique_ptr<TitleKey[]> keys = sortInBuckets(
      n, workers, kTitleBuckets, [&](size_t k) { prefetchTitle(titleOf(k)); },
      [&](size_t k, TitleKey &key) { packFolded(titleOf(k), key, 0); }, [](const TitleKey &key) { return bucketOf(key); },
      [&](size_t, TitleKey *ks, size_t from, size_t to) {
        if (to - from > 1)
          sortRun([&](quint32 e, TitleKey &key, size_t depth) { packFolded(titleOf(e), key, depth); },
                  [&](quint32 e) { __builtin_prefetch(&titleOf(e)); }, [&](quint32 e) { prefetchTitle(titleOf(e)); },
                  ks, KeyRun{from, to, 0});
      },
      bucketStart);
  TPositions &order = *order_;
  for (size_t k = 0; k < n; ++k) order[k] = keys[k].entry;
}

void TCardFilter::sortByCollation() {
  // As the case-folded titles, four primary weights at a time; the collator
  // itself is asked only where the weights cannot tell (see TCollation).
  // Titles whose first character the table cannot tell go into a bucket
  // of their own: ordered by the collator's sort keys, each is then placed
  // among the others by its comparison with them. When they are many (the
  // titles of a script the table does not hold), all titles are ordered by
  // their sort keys.
  const TCollation &collation = *collation_;
  const size_t n = entryCount();
  const size_t workers = n >= kParallelTitles ? ParallelWorkers() : 1;
  const Titles titles{entries_ ? entries_->data() : nullptr};
  std::vector<size_t> bucketStart;
  std::unique_ptr<TitleKey[]> keys = sortInBuckets(
      n, workers, kWeightBuckets + 1, [&](size_t k) { prefetchTitle(titles[k]); },
      [&](size_t k, TitleKey &key) { packWeights(collation, titles[k], key, 0); },
      [](const TitleKey &key) { return weightBucketOf(key); },
      [&](size_t b, TitleKey *ks, size_t from, size_t to) {
        if (b < kWeightBuckets && to - from > 1) sortWeightRun(collation, titles, ks, KeyRun{from, to, 0});
      },
      bucketStart);
  TPositions &order = *order_;
  const size_t simple = bucketStart[kWeightBuckets];
  const size_t complex = n - simple;
  if (complex * 8 > n) {
    sortBySortKeys(collation, titles, keys.get(), 0, n, workers);
    for (size_t k = 0; k < n; ++k) order[k] = keys[k].entry;
    return;
  }
  if (complex > kFewTitles)
    sortBySortKeys(collation, titles, keys.get(), simple, n, workers);
  else
    sortFully(collation, titles, keys.get(), simple, n);
  // Where each of them stands among the others.
  std::vector<size_t> places(complex);
  RunInParallel(complex, complex >= 64 ? workers : 1, [&](size_t c) {
    const TitleKey &key = keys[simple + c];
    places[c] = size_t(std::partition_point(keys.get(), keys.get() + simple, [&](const TitleKey &s) {
                         const int cmp = collation.Compare(titles[s.entry], titles[key.entry]);
                         return cmp != 0 ? cmp < 0 : s.entry < key.entry;
                       }) -
                       keys.get());
  });
  size_t out = 0, s = 0;
  for (size_t c = 0; c < complex; ++c) {
    while (s < places[c]) order[out++] = keys[s++].entry;
    order[out++] = keys[simple + c].entry;
  }
  while (s < simple) order[out++] = keys[s++].entry;
}

void TCardFilter::sort(TListOrder order) {
  order_ = std::make_shared<TPositions>(entryCount());
  std::iota(order_->begin(), order_->end(), quint32(0));
  orderKind_ = order;
  if (order == TListOrder::ByTitle) {
    if (collation_->CodeUnitOrder())
      sortByFoldedTitle();
    else
      sortByCollation();
  } else {
    std::stable_sort(order_->begin(), order_->end(),
                     [&](quint32 a, quint32 b) { return entry(a).card->Created < entry(b).card->Created; });
  }
  orderValid_ = true;
  lastValid_ = false;
  typed_.clear();
  dropText();
}

void TCardFilter::buildText() {
  const size_t n = order_->size();
  const size_t workers = n >= kParallelTitles ? ParallelWorkers() : 1;
  // More pieces than threads, so a thread held up on a busy machine holds up little.
  const size_t pieces = workers > 1 ? workers * 4 : 1;
  std::vector<size_t> bounds(pieces + 1);
  for (size_t i = 0; i <= pieces; ++i) bounds[i] = n * i / pieces;
  // Where each title begins: its length is read from the list, not from the title.
  starts_.assign(n + 1, 0);
  RunInParallel(pieces, workers, [&](size_t p) {
    for (size_t k = bounds[p]; k < bounds[p + 1]; ++k) {
      if (k + kPrefetch < bounds[p + 1]) __builtin_prefetch(&entry((*order_)[k + kPrefetch]));
      starts_[k + 1] = quint32(entry((*order_)[k]).title.size() + 1);
    }
  });
  for (size_t k = 0; k < n; ++k) starts_[k + 1] += starts_[k];
  // Case-folded as FoldCase does title by title (it keeps lengths), a NUL
  // after each title, piece by piece side by side; one byte a unit while
  // every unit fits in one.
  std::atomic<bool> wide{false};
  auto fill = [&](auto *text) {
    using C = std::remove_pointer_t<decltype(text)>;
    RunInParallel(pieces, workers, [&](size_t p) {
      for (size_t k = bounds[p]; k < bounds[p + 1]; ++k) {
        if (k + kPrefetch < bounds[p + 1]) prefetchTitle(entry((*order_)[k + kPrefetch]).title);
        const QString &title = entry((*order_)[k]).title;
        const char16_t *t = reinterpret_cast<const char16_t *>(title.constData());
        C *w = text + starts_[k];
        if constexpr (sizeof(C) == 2) {
          FoldCaseInto(t, size_t(title.size()), w);
        } else {
          // A surrogate is wider than a byte, so its pair is folded in the
          // wide text. Once a title needs two bytes a unit, all are made anew
          // that way: the pieces still to come stop here.
          if (wide.load(std::memory_order_relaxed)) return;
          char16_t all = 0;
          for (qsizetype i = 0, len = title.size(); i < len; ++i) {
            const char16_t u = FoldedUnit(t[i]);
            all |= u;
            w[i] = C(u);
          }
          if (all > 0xFF) {
            wide = true;
            return;
          }
        }
        w[title.size()] = 0;
      }
    });
  };
  text8_.assign(starts_[n], '\0');
  fill(text8_.data());
  wide_ = wide;
  if (wide_) {
    std::string().swap(text8_);
    text16_.assign(starts_[n], u'\0');
    fill(text16_.data());
  }
  textValid_ = true;
}

void TCardFilter::dropText() {
  std::string().swap(text8_);
  std::u16string().swap(text16_);
  wide_ = false;
  std::vector<quint32>().swap(starts_);
  textValid_ = false;
}

namespace {
// Below this many titles a search runs on one thread.
constexpr size_t kParallelSearch = 100000;
} // namespace

template <typename C>
void TCardFilter::search(const std::basic_string<C> &text, std::basic_string_view<C> filter, bool narrows,
                         FilterRules rules, TPositions &passed) {
  const TextView<C> all(text);
  auto titleAt = [&](quint32 pos) { return all.substr(starts_[pos], starts_[pos + 1] - starts_[pos] - 1); };
  // The positions [from, to) of `among` (of all positions when null) that pass, in order.
  auto scan = [&](const TPositions *among, size_t from, size_t to, auto &hits) {
    if (among) {
      for (size_t k = from; k < to; ++k)
        if (foldedMatches(filter, titleAt((*among)[k]), rules)) hits.push_back((*among)[k]);
      return;
    }
    if (rules.fromStart) {
      for (size_t pos = from; pos < to; ++pos)
        if (foldedMatches(filter, titleAt(quint32(pos)), rules)) hits.push_back(quint32(pos));
      return;
    }
    // One search over the titles' text; a hit is mapped to its title, and
    // the search goes on behind that title once it passed.
    const size_t length = filter.size();
    const TextView<C> range = all.substr(0, starts_[to]);
    quint32 pos = quint32(from);
    size_t at = starts_[from];
    for (;;) {
      at = findIn(range, filter, at);
      if (at == TextView<C>::npos) return;
      while (starts_[pos + 1] <= at) ++pos;
      const size_t begin = starts_[pos], end = starts_[pos + 1] - 1;
      if (at + length <= end && (!rules.wholeWords || wholeWordAt(all.substr(begin, end - begin), at - begin, length))) {
        hits.push_back(pos);
        at = starts_[pos + 1];
      } else {
        ++at;
      }
    }
  };
  const TPositions *among = narrows ? lastPassed_.get() : nullptr;
  const size_t n = among ? among->size() : order_->size();
  // A large list is searched in pieces side by side. Each piece writes its
  // hits into its own stretch of one block (a piece has no more hits than
  // positions), and the stretches are then moved together in order.
  const size_t pieces = n >= kParallelSearch ? ParallelWorkers() * 4 : 1;
  if (pieces == 1) {
    passed = pool().take(among ? n : std::min<size_t>(n, 4096));
    scan(among, 0, n, passed);
    return;
  }
  passed = pool().take(n);
  passed.resize(n);
  std::vector<size_t> counts(pieces, 0);
  // More pieces than threads: on a busy machine a thread that is held up
  // holds up only a small piece, the others take the rest.
  RunInParallel(pieces, ParallelWorkers(), [&](size_t p) {
    const size_t from = n * p / pieces, to = n * (p + 1) / pieces;
    struct Stretch {
      quint32 *at;
      void push_back(quint32 pos) { *at++ = pos; }
    } hits{passed.data() + from};
    scan(among, from, to, hits);
    counts[p] = size_t(hits.at - (passed.data() + from));
  });
  size_t total = 0;
  for (size_t p = 0; p < pieces; ++p) {
    const size_t from = n * p / pieces;
    if (total != from && counts[p]) std::memmove(passed.data() + total, passed.data() + from, counts[p] * sizeof(quint32));
    total += counts[p];
  }
  passed.resize(total);
  // Few hits in a block of all positions: they move to a block of their size,
  // as the filters kept for Backspace are counted by their blocks.
  if (total < passed.capacity() / 2) {
    TPositions fitted = pool().take(total);
    fitted.assign(passed.begin(), passed.end());
    pool().give(std::move(passed));
    passed = std::move(fitted);
  }
}

void TCardFilter::pick(const TPositions &passed, size_t from, size_t to, quint32 *out) const {
  const TPositions &order = *order_;
  for (size_t k = from; k < to; ++k) out[k] = order[passed[k]];
}

void TCardFilter::hand(TCrdList &out, const TPositions *passed) {
  if (!passed) {
    // All cards in list order: the list shares the order itself.
    out.AssignShared(entries_, std::shared_ptr<const TPositions>(order_));
    return;
  }
  const size_t n = passed->size();
  TPositions picks = pool().take(n);
  picks.resize(n);
  const size_t pieces = n >= kParallelSearch ? ParallelWorkers() * 4 : 1;
  RunInParallel(pieces, ParallelWorkers(),
                [&](size_t p) { pick(*passed, n * p / pieces, n * (p + 1) / pieces, picks.data()); });
  out.AssignShared(entries_, pool().share(std::move(picks)));
}

void TCardFilter::Apply(const TCrdList &all, const QString &filterText, FilterRules rules, TListOrder order,
                        TCrdList &out) {
  if (!cacheMatches(all)) {
    if (!update(all)) orderValid_ = false;
  } else {
    // The same cards: the list's own block is held, not a copy of it.
    entries_ = all.SharedBlock();
  }
  const bool sorted = !orderValid_ || orderKind_ != order;
  if (sorted) sort(order);
  const size_t count = order_->size();
  pool().setLimit(PositionPool::kKeptLists * count);
  if (sorted && count >= kParallelSearch) {
    // The blocks the first keystrokes on this list write to, made beside
    // the program (one a worker) while the list is shown.
    for (size_t k = 0; k < PositionPool::kKeptLists; ++k)
      RunInBackground([pool = pool_, count] { pool->prepare(count, PositionPool::kKeptLists); });
  }

  const QString filter = FoldCase(filterText);
  // The case-folded titles are made with the list, not at the first letter
  // typed: that keystroke must stay within a frame, while the few
  // milliseconds vanish in the opening of the file.
  if (!textValid_) buildText();
  seenRevision_ = all.Revision();
  if (filter.isEmpty()) {
    hand(out, nullptr);
    lastFilter_.clear();
    lastRules_ = rules;
    lastValid_ = true;
    lastPassed_.reset();
    return;
  }
  // A filter that only grows keeps the cards that failed failing, as long as
  // matching is by substring or by prefix (whole words are not: ANN passes
  // "JO ANN", ANNA does not, and ANNA may pass where ANN failed in "ANNA").
  const bool narrows = lastValid_ && !lastFilter_.isEmpty() && !rules.wholeWords && !lastRules_.wholeWords &&
                       lastRules_.fromStart == rules.fromStart &&
                       (rules.fromStart ? filter.startsWith(lastFilter_) : filter.contains(lastFilter_));
  Positions passed;
  // A shorter filter typed before on this list (Backspace comes back to one)
  // is not searched again.
  const bool shorter = lastValid_ && filter.size() < lastFilter_.size();
  const auto known = !shorter ? typed_.end() : std::find_if(typed_.begin(), typed_.end(), [&](const Typed &t) {
    return t.filter == filter && t.rules.fromStart == rules.fromStart && t.rules.wholeWords == rules.wholeWords;
  });
  if (known != typed_.end()) {
    passed = known->passed;
  } else if (wide_) {
    TPositions hits;
    search(text16_, viewOf(filter), narrows, rules, hits);
    passed = pool().share(std::move(hits));
  } else {
    // Titles of one byte a unit: a filter with a wider unit finds none.
    std::string narrow;
    bool fits = true;
    for (QChar c : filter) {
      fits &= c.unicode() < 0x100;
      narrow.push_back(char(c.unicode()));
    }
    TPositions hits;
    if (fits) search(text8_, TextView<char>(narrow), narrows, rules, hits);
    passed = pool().share(std::move(hits));
  }
  hand(out, passed.get());
  if (known == typed_.end()) remember(filter, rules, passed);
  lastFilter_ = filter;
  lastRules_ = rules;
  lastValid_ = true;
  lastPassed_ = std::move(passed);
}

} // namespace qel
