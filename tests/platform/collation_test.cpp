#include "platform/collation.h"

#include <QCollator>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace qel;

namespace {
int sign(int v) { return (v > 0) - (v < 0); }
} // namespace

// The comparison equals the collator's own (letter case aside) for text
// built of what makes the table step aside: contractions of several
// languages, combining marks, expansions ("ß", "æ"), letters of the same
// primary weight, spaces and punctuation, digits, Cyrillic, Greek and
// Chinese letters; and it is consistent with the sort keys.
TEST(Collation, ComparesAsTheCollatorOfItsLocale) {
  const char *pieces[] = {
      "a",  "b",  "c",  "h",  "ch", "CH", "Ch", "i",  "I",  "ı",  "İ",  "ä",  "Ä",  "å",  "aa", "Aa", "o",  "ö",
      "ø",  "æ",  "œ",  "ß",  "ss", "e",  "é",  "É",  "ñ",  "n",  "ll", "z",  "ž",  "y",  "ü",  "ő",  "cs", "dz",
      "dzs", "gy", "ny", "sz", "zs", "ř",  "š",  "č",  "ě",  "ů",  " ",  "-",  "'",  ".",  "0",  "1",  "10", "а",
      "е",  "ё",  "и",  "й",  "Ж",  "я",  "α",  "ά",  "ω",  "\u0301", "\u0308", "\u00AD", "_", "ǆ",  "ğ",  "ş",
      "ạ",  "ầ",  "中", "文", "’",  "–",  "\u200B"};
  const int count = int(sizeof pieces / sizeof *pieces);
  for (const char *name : {"de_DE", "sv_SE", "cs_CZ", "tr_TR", "fr_FR", "da_DK", "hu_HU", "es_ES", "ru_RU", "ja_JP", "en_US"}) {
    const QLocale locale(QString::fromLatin1(name));
    const TCollation &ours = TCollation::ForLocale(locale);
    ASSERT_FALSE(ours.CodeUnitOrder()) << name;
    QCollator theirs(locale);
    theirs.setCaseSensitivity(Qt::CaseInsensitive);
    QRandomGenerator rng(17);
    auto text = [&] {
      QString t;
      for (int k = 0, n = int(rng.bounded(6)); k < n; ++k) t += QString::fromUtf8(pieces[rng.bounded(count)]);
      return t;
    };
    for (int round = 0; round < 20000; ++round) {
      const QString a = text();
      QString b = rng.bounded(3) ? text() : a;  // often one piece changed, or a case variant
      if (b == a && !b.isEmpty()) {
        if (rng.bounded(2))
          b = b.toUpper();
        else
          b.replace(int(rng.bounded(b.size())), 1, QString::fromUtf8(pieces[rng.bounded(count)]));
      }
      const int c = sign(ours.Compare(a, b));
      // (QCollator puts an empty text first of all, also before one the collator ignores.)
      if (!a.isEmpty() && !b.isEmpty()) {
        ASSERT_EQ(c, sign(theirs.compare(a, b))) << name << " [" << a.toStdString() << "] [" << b.toStdString() << "]";
      }
      std::string ka, kb;
      ours.AppendSortKey(a, ka);
      ours.AppendSortKey(b, kb);
      ASSERT_EQ(c, sign(ka.compare(kb))) << name << " [" << a.toStdString() << "] [" << b.toStdString() << "]";
    }
  }
}

// Under the C and POSIX locales titles stand in the order of their
// case-folded code units.
TEST(Collation, CodeUnitsUnderTheCLocale) {
  const TCollation &c = TCollation::ForLocale(QLocale::c());
  EXPECT_TRUE(c.CodeUnitOrder());
  EXPECT_EQ(c.LocaleName(), QStringLiteral("C"));
  EXPECT_EQ(c.Compare(u"alpha", u"ALPHA"), 0);
  EXPECT_LT(c.Compare(u"Zebra", u"äpfel"), 0);
  EXPECT_LT(c.Compare(u"Sort me", u"Éclair"), 0);
  EXPECT_LT(c.Compare(u"ab", u"abc"), 0);
  EXPECT_GT(c.Compare(u"b", u"Abc"), 0);
}
