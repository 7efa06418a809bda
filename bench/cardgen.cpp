/*
 * Generates repeatable card lists for benchmarks: a QRandomGenerator seeded from the options draws
 * each card's title, optional fields and body size in turn. With a body file, the RTF or plain
 * bodies are joined in card order and written to it in one go. Each card's ADR is the sum of the
 * sizes before it, so ADR and SIZ address its bytes in that file. Titles come from the English
 * word tables or, when foreign titles are asked for, from the tables of four languages.
 */
#include "bench/cardgen.h"

#include "cards/bodyfile.h"
#include "cards/carderror.h"

#include <QFile>

#include <iterator>

namespace qel::bench {

namespace {

const char *const kWords[] = {
    "meeting", "notes",   "project", "budget",  "recipe",   "travel",  "invoice", "contract", "garden", "repair",
    "summary", "ideas",   "contacts", "list",   "report",   "draft",   "letter",  "plan",     "review", "minutes",
    "account", "tickets", "health",  "school",  "birthday", "gift",    "car",     "house",    "loan",   "insurance",
};
const char *const kFirstNames[] = {"Anna", "Peter", "Maria", "John", "Eva", "Tomas", "Sarah", "Luis", "Olga", "Kenji"};
const char *const kLastNames[] = {"Kowalski", "Smith", "Novak", "Garcia", "Müller", "Dubois", "Rossi", "Tanaka",
                                  "Brown", "Svoboda"};
const char *const kAccented[] = {"Crème brûlée", "Café", "Señor", "Zürich", "Ålesund", "Résumé"};
// Words of four languages whose alphabets order letters beyond ASCII each
// their own way.
const char *const kGerman[] = {"Äpfel", "Übung", "Straße", "Größe", "Müller", "Bäckerei", "Schlüssel", "Frühling",
                               "Mädchen", "Öffnungszeiten", "Gebühren", "Führerschein", "Küche", "Grüße", "Fußball",
                               "Überweisung", "Häuser", "Bücher", "Zürich", "Köln"};
const char *const kFrench[] = {"Éclair", "Crème", "Château", "Forêt", "Hôpital", "Élève", "Garçon", "Noël", "Être", "Déjà",
                               "Pâtisserie", "Naïveté", "Cœur", "Fenêtre", "Théâtre", "Août", "Réunion", "Météo", "Boîte",
                               "Liberté"};
const char *const kCzech[] = {"Čas", "Řeka", "Šňůra", "Žába", "Chléb", "Ďábel", "Úterý", "Hrad", "Chata", "Příliš",
                              "Žluťoučký", "Kůň", "Úpěl", "Schůzka", "Ódy", "Účet", "Dovolená", "Město", "Čtvrtek",
                              "Dárek"};
const char *const kRussian[] = {"Москва", "Жизнь", "Ёлка", "Щука", "Яблоко", "Река", "Чай", "Дом", "Книга", "Улица",
                                "Город", "Зима", "Весна", "Письмо", "Хлеб", "Встреча", "Заметки", "Счёт", "Отпуск",
                                "Работа"};
// All four language tables are read with one index range, hence the check that each holds exactly
// this many words.
constexpr size_t kWordsPerLanguage = 20;
static_assert(std::size(kGerman) == kWordsPerLanguage && std::size(kFrench) == kWordsPerLanguage &&
              std::size(kCzech) == kWordsPerLanguage && std::size(kRussian) == kWordsPerLanguage);

template <size_t N>
const char *pick(QRandomGenerator &rng, const char *const (&array)[N]) {
  // N comes from the array's type, so the index always stays inside the table.
  return array[rng.bounded(quint32(N))];
}

QByteArray sentence(QRandomGenerator &rng, bool rtf) {
  QByteArray out;
  // Between 5 and 16 words, as bounded(12) gives 0 to 11.
  int words = 5 + int(rng.bounded(12));
  for (int i = 0; i < words; ++i) {
    if (i) out += ' ';
    QByteArray w = pick(rng, kWords);
    if (rtf) {
      // In RTF, each of these four cases takes one word in twelve: bold, italic, the first colour
      // of the colour table RandomRtfBody writes, or a number below 100000 in place of the word.
      switch (rng.bounded(12)) {
      case 0: w = "{\\b " + w + "}"; break;
      case 1: w = "{\\i " + w + "}"; break;
      case 2: w = "{\\cf1 " + w + "}"; break;
      case 3: w = QByteArray::number(rng.bounded(100000)); break;
      default: break;
      }
    }
    out += w;
  }
  out += '.';
  return out;
}

} // namespace

// Only the exact value "foreign" selects foreign titles.
bool DefaultForeignTitles() { return qEnvironmentVariable("QEL_BENCH_TITLES") == QLatin1String("foreign"); }

QString RandomForeignTitle(QRandomGenerator &rng) {
  // One language per title, so all its words share one alphabet; one or two more words in lower
  // case follow, and one title in three ends in a number below 2000.
  const char *const *words[] = {kGerman, kFrench, kCzech, kRussian};
  const char *const *language = words[rng.bounded(4)];
  QString title = QString::fromUtf8(language[rng.bounded(quint32(kWordsPerLanguage))]);
  for (quint32 k = 0, n = 1 + rng.bounded(2); k < n; ++k)
    title += ' ' + QString::fromUtf8(language[rng.bounded(quint32(kWordsPerLanguage))]).toLower();
  if (rng.bounded(3) == 0) title += ' ' + QString::number(rng.bounded(2000));
  return title;
}

QString RandomTitle(QRandomGenerator &rng, bool nonAscii) {
  QString title = QString::fromUtf8(pick(rng, kWords));
  title[0] = title[0].toUpper();
  // Case 3 adds nothing when nonAscii is false, leaving about a fifth of titles as a single word.
  switch (rng.bounded(5)) {
  case 0: title += ' ' + QString::fromUtf8(pick(rng, kWords)); break;
  case 1:
    title += ' ' + QString::fromUtf8(pick(rng, kFirstNames)) + ' ' + QString::fromUtf8(pick(rng, kLastNames));
    break;
  case 2: title += ' ' + QString::number(1990 + rng.bounded(50)); break;
  case 3:
    if (nonAscii) title += QStringLiteral(": ") + QString::fromUtf8(pick(rng, kAccented));
    break;
  default: title += QStringLiteral(" #%1").arg(rng.bounded(10000)); break;
  }
  return title;
}

QByteArray RandomRtfBody(QRandomGenerator &rng, int size) {
  QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
                   "{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";
  // About `size` bytes in all; a body too small to hold the header and some
  // text gets about `size` bytes of text behind the header, never an empty card.
  const qsizetype header = out.size();
  // A size of at least twice the header stops text at size − 8, leaving room for the closing part;
  // a smaller size gets at least size bytes of text after the header. The last sentence may run
  // past the end in either case.
  const qsizetype end = size >= 2 * header ? size - 8 : header + size;
  out.reserve(end + 256);
  while (out.size() < end) {
    out += sentence(rng, true);
    out += rng.bounded(4) == 0 ? "\\par\r\n" : " ";
  }
  out += "\\par\r\n}\r\n";
  return out;
}

QByteArray RandomPlainBody(QRandomGenerator &rng, int size) {
  QByteArray out;
  out.reserve(size + 128);
  // Whole sentences are added until the size is reached, so the body can run past it by one
  // sentence; a size of 0 or less gives an empty body.
  while (out.size() < size) {
    out += sentence(rng, false);
    out += "\r\n";
  }
  return out;
}

void GenerateCards(TCrdList &list, const CardGenOptions &options, TBodyFile *body) {
  QRandomGenerator rng(options.seed);
  QByteArray bodies;
  qint64 position = 0;
  list.Reserve(list.Count() + options.count);
  // Big cards are spread evenly, each in the middle of its stretch: 1000 cards with 4 big ones
  // give bigEvery 250 and big cards at 125, 375, 625 and 875.
  const int bigEvery = options.bigCards > 0 ? qMax(1, options.count / options.bigCards) : 0;
  for (int i = 0; i < options.count; ++i) {
    // Creation stamps rise by 0.001 per card, so they are distinct and in list order.
    auto card = TCrdPtr::Make(45000.0 + i * 0.001, QString());
    card->UID = StampToUID(card->Created);
    card->Title = options.foreignTitles ? RandomForeignTitle(rng) : RandomTitle(rng, options.nonAsciiTitles);
    if (rng.bounded(3) == 0) card->LastOpen = 45500.0 + rng.generateDouble() * 100;
    if (rng.bounded(10) == 0) card->Color = qint32(rng.bounded(0x1000000));
    if (rng.bounded(20) == 0) card->Phone = QStringLiteral("+1 555 %1").arg(rng.bounded(10000), 4, 10, QChar('0'));
    const bool big = bigEvery && i % bigEvery == bigEvery / 2;
    int size = big ? options.bigBodySize
                   : qMax(16, options.bodySize / 2 + int(rng.bounded(quint32(qMax(1, options.bodySize)))));
    card->ADR = qint32(position);
    if (body) {
      QByteArray b = options.rtf ? RandomRtfBody(rng, size) : RandomPlainBody(rng, size);
      bodies += b;
      // With a body file the true length of the body replaces the target, so the later ADR offsets
      // match the bytes written; without one the target size stands.
      size = int(b.size());
    }
    card->SIZ = size;
    position += size;
    list.AddCrd(std::move(card));
  }
  if (body) {
    body->reset();
    QFile f(body->path());
    // The joined bodies are written in a single call; failing to open the file or a short write
    // throws.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bodies) != bodies.size())
      throw ECardError(QStringLiteral("Cannot write the generated body file ") + body->path());
  }
}

} // namespace qel::bench
