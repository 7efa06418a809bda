#include "platform/textfold.h"

#include <gtest/gtest.h>

using namespace qel;

TEST(TextFold, FoldsEachCharacterOnItsOwnKeepingLengths) {
  struct Case {
    const char *text, *folded;
  };
  const Case cases[] = {
      {"ABC äÖü 12", "abc äöü 12"},
      {"STRASSE Straße STRAẞE", "strasse straße straße"},  // "ß" stays one letter; the capital folds to it
      {"ΣΊΣΥΦΟΣ ς", "σίσυφοσ σ"},
      // The dotted and dotless i of Turkish and Azerbaijani fold with the plain ones.
      {"İZMİR ılık ILIK Iİıi", "izmir ilik ilik iiii"},
      {"Pijamalı YAĞIZ", "pijamali yağiz"},
  };
  for (const Case &c : cases) {
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(FoldCase(text), QString::fromUtf8(c.folded)) << c.text;
    EXPECT_EQ(FoldCase(text).size(), text.size()) << c.text;
  }
  // A letter beyond the first plane folds as the pair it is; a lone half stays.
  const QString deseret = QString(QChar(0xD801)) + QChar(0xDC00) + QChar(0xD801);
  EXPECT_EQ(FoldCase(deseret), QString(QChar(0xD801)) + QChar(0xDC28) + QChar(0xD801));
}

TEST(TextFold, FindsPositionsInTheTextAsItStands) {
  const QString hay = QString::fromUtf8("Pijamalı hasta yağız şoföre çabucak güvendi; YAĞIZ");
  EXPECT_EQ(IndexOfCaseAside(hay, QStringLiteral("PIJAMALI")), 0);
  EXPECT_EQ(IndexOfCaseAside(hay, QString::fromUtf8("YAĞIZ")), 15);
  EXPECT_EQ(IndexOfCaseAside(hay, QString::fromUtf8("YAĞIZ"), 16), 45);
  EXPECT_EQ(IndexOfCaseAside(hay, QString::fromUtf8("ŞOFÖRE")), 21);
  EXPECT_EQ(IndexOfCaseAside(hay, QStringLiteral("yagiz")), -1);  // accents count
  EXPECT_EQ(IndexOfCaseAside(hay, QString()), -1);
  EXPECT_EQ(IndexOfCaseAside(hay, QStringLiteral("p"), -1), -1);
  EXPECT_EQ(IndexOfCaseAside(hay, QStringLiteral("p"), hay.size() + 3), -1);
  const QString folded = FoldCase(QString::fromUtf8("yağız"));
  EXPECT_EQ(LastIndexOfFolded(hay, folded), 45);
  EXPECT_EQ(LastIndexOfFolded(hay, folded, 44), 15);
  EXPECT_EQ(LastIndexOfFolded(hay, folded, 14), -1);
  EXPECT_EQ(LastIndexOfFolded(QStringLiteral("ab"), FoldCase(QStringLiteral("abc"))), -1);
}
