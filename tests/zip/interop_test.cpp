// Archives from other tools and hostile archives through the component and
// the real engines, with unzip, 7z, bsdtar and python's zipfile as judges.

#include "tests/support/filesizelimit.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testenv.h"
#include "tests/zip/ziptestutil.h"
#include "zip/ziparchiver.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <numeric>
#include <set>
#include <thread>

using namespace qel;
using namespace qel::ziptest;
using qel::test::Answer;
using qel::test::ScriptedUi;

namespace {

const QString kEngineDir = QStringLiteral(QEL_PROGRAM_DIR);

bool enginesBuilt() {
  return QFileInfo::exists(kEngineDir + "/libzipdll.so") && QFileInfo::exists(kEngineDir + "/libunzdll.so");
}

bool haveTool(const char *name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

void setUp(TZipArchiver &zip) {
  zip.SetDLLDirectory(kEngineDir);
  zip.AddStoreSuffixes.remove(assEXE);
  zip.ExtrOptions = {ExtrOverWrite};
  zip.Unattended = true;
}

// Runs an outside tool through python, so arguments can be any bytes (a
// password in the legacy code page, which a UTF-8 command line cannot carry).
int runBytes(const QList<QByteArray> &args, QByteArray *out = nullptr) {
  QStringList hex;
  for (const QByteArray &a : args) hex << QString::fromLatin1(a.toHex());
  QByteArray output;
  const int rc = run(python(), QStringList{"-c",
                                           "import sys,subprocess\n"
                                           "a=[bytes.fromhex(x) for x in sys.argv[1:]]\n"
                                           "r=subprocess.run(a,stdout=subprocess.PIPE,stderr=subprocess.STDOUT)\n"
                                           "sys.stdout.buffer.write(r.stdout)\n"
                                           "sys.exit(r.returncode)\n"} +
                                    hex,
                     QDir::tempPath(), &output);
  if (out) *out = output;
  return rc;
}

// python's zipfile: tests every entry (with a password given as bytes) and prints the entry count.
QByteArray pythonTest(const QString &archive, const QByteArray &password = {}) {
  QByteArray out;
  const int rc = run(python(), {"-c",
                                "import sys,zipfile\n"
                                "z=zipfile.ZipFile(sys.argv[1])\n"
                                "pw=bytes.fromhex(sys.argv[2]) or None\n"
                                "if pw: z.setpassword(pw)\n"
                                "bad=z.testzip()\n"
                                "assert bad is None, bad\n"
                                "print(len(z.infolist()))\n",
                                archive, QString::fromLatin1(password.toHex())},
                     QDir::tempPath(), &out);
  return rc == 0 ? out.trimmed() : QByteArray("python failed: ") + out;
}

struct Told {
  QStringList messages;
  std::vector<UnZipSkipType> skips;
  void attach(TZipArchiver &zip) {
    zip.OnMessage = [this](TZipArchiver &, int, const QString &text) { messages << text; };
    zip.OnExtractSkipped = [this](TZipArchiver &, const QString &, UnZipSkipType kind, int) { skips.push_back(kind); };
  }
  bool said(const QString &part) const {
    for (const QString &m : messages)
      if (m.contains(part)) return true;
    return false;
  }
};

// Raw deflate at level 9 in blocks of `blockSize` bytes (one block for 0),
// each but the last ending on a byte boundary: each started afresh, as our
// writer does, or `chained`, one stream whose blocks look back across their
// starts, as older writers' blocks do. With each block's compressed size.
struct Deflated {
  QByteArray data;
  std::vector<std::uint32_t> sizes;
};
Deflated deflateBlocks(const QByteArray &data, qsizetype blockSize = 0, bool chained = false) {
  if (blockSize <= 0) blockSize = qMax<qsizetype>(data.size(), 1);
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Deflated out;
  qsizetype at = 0;
  do {
    const qsizetype n = qMin(blockSize, data.size() - at);
    const bool last = at + n == data.size();
    if (!chained) deflateReset(&z);
    QByteArray part(qsizetype(deflateBound(&z, uLong(n))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + at));
    z.avail_in = uInt(n);
    z.next_out = reinterpret_cast<Bytef *>(part.data());
    z.avail_out = uInt(part.size());
    EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH), last ? Z_STREAM_END : Z_OK);
    part.resize(part.size() - qsizetype(z.avail_out));
    out.data += part;
    out.sizes.push_back(std::uint32_t(part.size()));
    at += n;
  } while (at < data.size());
  deflateEnd(&z);
  return out;
}

QByteArray deflateRaw(const QByteArray &data) { return deflateBlocks(data).data; }

// Text whose repeats reach across block ends; `numbered`, each word with a
// number after it, which compresses some three times less.
QByteArray cardWords(qsizetype size, quint32 seed, bool numbered = false) {
  QRandomGenerator rng(seed);
  const char *words[] = {"card ", "index ", "moraine ", "meeting ", "\r\n", "telephone ", "notes ", "7 "};
  QByteArray text;
  while (text.size() < size) {
    text += words[rng.bounded(8)];
    if (numbered) text += QByteArray::number(rng.bounded(100000)) + ' ';
  }
  text.truncate(size);
  return text;
}

// The list of blocks in an entry's central header, if it has one that holds.
std::optional<zipfmt::BlockList> blockListOf(const ZipDirEntry &e) {
  zipfmt::BlockList list;
  if (!zipfmt::readBlockList(reinterpret_cast<const unsigned char *>(e.ExtraData.constData()),
                             std::size_t(e.ExtraData.size()), e.CompressedSize64, e.UncompressedSize64, list))
    return std::nullopt;
  return list;
}

// Whether an extraction's progress came in runs of whole blocks of the list,
// all of them in the end: the entry was inflated block by block. (Read from
// its start, it is told in pieces of the engine's reads instead.)
bool toldInWholeBlocks(const std::vector<qint64> &told, const zipfmt::BlockList &list) {
  std::set<qint64> ends;
  qint64 end = 0;
  for (std::uint32_t size : list.compressedSizes) ends.insert(end += size);
  qint64 sum = 0;
  for (qint64 n : told)
    if (!ends.count(sum += n)) return false;
  return sum == end;
}

// The progress an extraction tells, entry by entry, and whether any of it
// came on another thread than the caller's.
struct Progress {
  std::map<QString, std::vector<qint64>> told;
  bool offThread = false;
  void attach(TZipArchiver &zip) {
    const std::thread::id caller = std::this_thread::get_id();
    QString current;
    zip.OnProgress = [this, caller, current](TZipArchiver &, ProgressType t, const QString &name, qint64 size) mutable {
      offThread |= std::this_thread::get_id() != caller;
      if (t == NewFile) current = QFileInfo(name).fileName();
      if (t == ProgressUpdate) told[current].push_back(size);
    };
  }
  qint64 total(const QString &entry) const {
    const auto it = told.find(entry);
    return it == told.end() ? 0 : std::accumulate(it->second.begin(), it->second.end(), qint64(0));
  }
};

QStringList filesUnder(const QString &dir) {
  QStringList all;
  QDir d(dir);
  for (const QString &f : d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) all << f;
  return all;
}

} // namespace

// bsdtar writing ZIP to a pipe pads its output to whole blocks after the end record.
TEST(ZipInterop, PaddedArchiveFromAPipeListsAndExtracts) {
  if (!enginesBuilt()) GTEST_SKIP() << "engine libraries not built";
  if (!haveTool("bsdtar")) GTEST_SKIP() << "bsdtar (libarchive-tools) not installed";
  const QString dir = qel::test::freshDir("padded");
  const QByteArray text = QByteArray("padded archive text\n").repeated(40);
  ASSERT_TRUE(writeAll(dir + "/a.txt", text));
  ASSERT_TRUE(writeAll(dir + "/b.bin", QByteArray("\x00\x01\x02", 3).repeated(100)));
  QProcess tar;
  tar.setWorkingDirectory(dir);
  tar.start("bsdtar", {"--format", "zip", "-cf", "-", "a.txt", "b.bin"});
  ASSERT_TRUE(tar.waitForFinished(30000));
  const QByteArray bytes = tar.readAllStandardOutput();
  ASSERT_TRUE(writeAll(dir + "/p.zip", bytes));
  // Padded: the last bytes are not the end record.
  ASSERT_EQ(bytes.size() % 512, 0);
  ASSERT_NE(bytes.right(22).left(4), QByteArray("PK\x05\x06", 4));

  QByteArray out;
  EXPECT_EQ(run("unzip", {"-tq", "p.zip"}, dir, &out), 0) << out.constData();
  EXPECT_EQ(run("7z", {"t", "p.zip"}, dir, &out), 0) << out.constData();
  EXPECT_EQ(pythonTest(dir + "/p.zip"), "2");

  TZipArchiver zip;
  setUp(zip);
  zip.SetZipFileName(dir + "/p.zip");
  ASSERT_EQ(zip.Count(), 2) << zip.Message().toStdString();
  EXPECT_EQ(zip.ErrCode(), 0);
  zip.ExtrBaseDir = dir + "/out";
  zip.FSpecArgs() << "*.*";
  zip.Extract();
  EXPECT_EQ(zip.SuccessCnt(), 2) << zip.Message().toStdString();
  EXPECT_EQ(readAll(dir + "/out/a.txt"), text);
  EXPECT_EQ(readAll(dir + "/out/b.bin"), readAll(dir + "/b.bin"));
}

TEST(ZipInterop, AccentedPasswordsBothWays) {
  if (!enginesBuilt()) GTEST_SKIP() << "engine libraries not built";
  ScriptedUi ui;
  const QString dir = qel::test::freshDir("accented");
  const QString password = QString::fromUtf8("p\xC3\xA4ssw\xC3\xB6rd");
  const QByteArray legacy("p\xE4ssw\xF6rd"), utf8 = password.toUtf8();
  const QByteArray text = QByteArray("secret card text\r\n").repeated(30);
  ASSERT_TRUE(writeAll(dir + "/card.~i", text));

  // Ours: the legacy code page, as the earlier program wrote it; outside tools given those bytes open it.
  {
    TZipArchiver zip;
    setUp(zip);
    zip.SetZipFileName(dir + "/ours.qel");
    zip.AddOptions.insert(AddEncrypt);
    zip.SetPassword(password);
    zip.FSpecArgs() << dir + "/card.~i";
    zip.Add();
    ASSERT_EQ(zip.SuccessCnt(), 1);
    QByteArray out;
    EXPECT_EQ(runBytes({"unzip", "-tq", "-P", legacy, QFile::encodeName(dir + "/ours.qel")}, &out), 0) << out.constData();
    EXPECT_EQ(pythonTest(dir + "/ours.qel", legacy), "1");
  }
  // zip -P with the password as typed in a UTF-8 terminal.
  QByteArray out;
  ASSERT_EQ(run("zip", {"-q", "-P", password, "tool.zip", "card.~i"}, dir, &out), 0) << out.constData();
  EXPECT_EQ(run("7z", {"t", "-p" + password, "tool.zip"}, dir, &out), 0) << out.constData();
  EXPECT_EQ(pythonTest(dir + "/tool.zip", utf8), "1");

  for (const QString &archive : {QStringLiteral("ours.qel"), QStringLiteral("tool.zip")}) {
    SCOPED_TRACE(archive.toStdString());
    // The password set beforehand.
    TZipArchiver zip;
    setUp(zip);
    zip.SetZipFileName(dir + "/" + archive);
    zip.SetPassword(password);
    zip.ExtrBaseDir = qel::test::freshDir("accented-set");
    zip.FSpecArgs() << "*.*";
    zip.Extract();
    EXPECT_EQ(zip.SuccessCnt(), 1) << zip.Message().toStdString();
    EXPECT_EQ(readAll(zip.ExtrBaseDir + "/card.~i"), text);

    // The password answered through the prompt.
    TZipArchiver asked;
    setUp(asked);
    asked.Unattended = false;
    asked.SetZipFileName(dir + "/" + archive);
    ui.clear();
    ui.answer(Answer::dialog(QDialog::Accepted,
                             [password](QDialog &d) { d.findChild<QLineEdit *>("e_Password")->setText(password); }));
    asked.ExtrBaseDir = qel::test::freshDir("accented-asked");
    asked.FSpecArgs() << "*.*";
    asked.Extract();
    EXPECT_EQ(asked.SuccessCnt(), 1) << asked.Message().toStdString();
    EXPECT_EQ(readAll(asked.ExtrBaseDir + "/card.~i"), text);
    EXPECT_EQ(ui.prompts().size(), 1u);
  }
}

TEST(ZipInterop, NamesListedAreNamesExtractedAndMissingNamesAreSaid) {
  if (!enginesBuilt()) GTEST_SKIP() << "engine libraries not built";
  const QString dir = qel::test::freshDir("names-shared");
  const std::vector<CraftedEntry> entries = {
      {"Caf\xE9.txt", "ntfs ansi", (11 << 8) | 20},
      {"\x81" "ber.txt", "ntfs oem", (11 << 8) | 50},
      {"Vfat\xE9.txt", "vfat", (14 << 8) | 20},
      {"unix\xFC.txt", "unix legacy bytes", (3 << 8) | 30},
      {"\x82t\x82.txt", "dos", (0 << 8) | 20},
  };
  ASSERT_TRUE(writeAll(dir + "/n.zip", craftArchive(entries)));
  TZipArchiver zip;
  setUp(zip);
  Told told;
  told.attach(zip);
  zip.SetZipFileName(dir + "/n.zip");
  ASSERT_EQ(zip.Count(), 5);
  QStringList listed;
  for (const auto &e : zip.ZipContents()) listed << e.FileName;
  EXPECT_EQ(listed, QStringList({QString::fromUtf8("Caf\xC3\xA9.txt"), QString::fromUtf8("\xC3\xBC" "ber.txt"),
                                 QString::fromUtf8("Vfat\xC3\xA9.txt"), QString::fromUtf8("unix\xC3\xBC.txt"),
                                 QString::fromUtf8("\xC3\xA9t\xC3\xA9.txt")}));
  // Each by its listed name, and one name that is not there.
  zip.ExtrBaseDir = dir + "/out";
  zip.FSpecArgs() << listed << "missing.txt";
  zip.Extract();
  EXPECT_EQ(zip.SuccessCnt(), 5);
  for (std::size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(readAll(dir + "/out/" + listed[qsizetype(i)]), entries[i].data) << listed[qsizetype(i)].toStdString();
  EXPECT_TRUE(told.said("No entry matches missing.txt")) << told.messages.join('\n').toStdString();
}

TEST(ZipInterop, SeventyThousandEntriesBothWays) {
  if (!enginesBuilt()) GTEST_SKIP() << "engine libraries not built";
  constexpr int kCount = 70000;
  const QString dir = qel::test::freshDir("many");
  // One way: python writes a ZIP64 end record. The other: no ZIP64, the
  // classic 16-bit count wrapped (70000 & 0xFFFF = 4464).
  QByteArray out;
  ASSERT_EQ(run(python(), {"-c",
                           "import sys,zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1],'w') as z:\n"
                           "  for i in range(70000): z.writestr('f%05d.txt'%i,'x%d'%i)\n",
                           dir + "/zip64.zip"},
                dir, &out),
            0)
      << out.constData();
  std::vector<CraftedEntry> entries(kCount);
  for (int i = 0; i < kCount; ++i) {
    entries[std::size_t(i)].name = QByteArray("f") + QByteArray::number(i).rightJustified(5, '0') + ".txt";
    entries[std::size_t(i)].data = "x" + QByteArray::number(i);
  }
  ASSERT_TRUE(writeAll(dir + "/wrapped.zip", craftArchive(entries)));

  for (const QString &name : {QStringLiteral("zip64.zip"), QStringLiteral("wrapped.zip")}) {
    SCOPED_TRACE(name.toStdString());
    const QString archive = dir + "/" + name;
    EXPECT_EQ(run("unzip", {"-tqq", archive}, dir, &out), 0) << out.left(300).constData();
    EXPECT_EQ(run("7z", {"t", archive}, dir, &out), 0) << out.right(300).constData();
    EXPECT_EQ(pythonTest(archive), "70000");

    TZipArchiver zip;
    setUp(zip);
    zip.SetZipFileName(archive);
    ASSERT_EQ(zip.Count(), kCount) << zip.Message().toStdString();
    EXPECT_EQ(zip.ErrCode(), 0) << "no warning: nothing is shifted";
    const auto &list = zip.ZipContents();
    EXPECT_EQ(list.front().FileName, "f00000.txt");
    EXPECT_EQ(list.front().LocalHeaderOffset64, 0u);
    EXPECT_EQ(list.back().FileName, "f69999.txt");

    // Every entry tested; the last one extracted by name.
    zip.ExtrOptions = {ExtrTest};
    zip.FSpecArgs() << "*.*";
    zip.Extract();
    EXPECT_EQ(zip.SuccessCnt(), kCount) << zip.Message().toStdString();
    zip.ExtrOptions = {ExtrOverWrite};
    zip.ExtrBaseDir = dir + "/out-" + name;
    zip.FSpecArgs() << "f69999.txt" << "f00000.txt";
    zip.Extract();
    EXPECT_EQ(zip.SuccessCnt(), 2);
    EXPECT_EQ(readAll(zip.ExtrBaseDir + "/f69999.txt"), "x69999");
    EXPECT_EQ(readAll(zip.ExtrBaseDir + "/f00000.txt"), "x0");
  }

  // A count that agrees with neither: refused in the listing and the engine alike.
  QByteArray damaged = readAll(dir + "/wrapped.zip");
  damaged[damaged.size() - 12] = char(0x11);  // total entries 4465
  ASSERT_TRUE(writeAll(dir + "/damaged.zip", damaged));
  TZipArchiver zip;
  setUp(zip);
  zip.SetZipFileName(dir + "/damaged.zip");
  EXPECT_EQ(zip.Count(), 0);
  EXPECT_EQ(zip.ErrCode(), 11013);
}

TEST(ZipInterop, Zip64EntriesAreRead) {
  if (!enginesBuilt()) GTEST_SKIP() << "engine libraries not built";
  const QString dir = qel::test::freshDir("zip64-entries");
  std::vector<CraftedEntry> entries = {{"one.txt", "first entry\n"}, {"two.txt", QByteArray("second\n").repeated(9)}};
  for (CraftedEntry &e : entries) e.zip64 = true;
  ASSERT_TRUE(writeAll(dir + "/z.zip", craftArchive(entries, {true})));
  QByteArray out;
  EXPECT_EQ(run("unzip", {"-tq", "z.zip"}, dir, &out), 0) << out.constData();
  EXPECT_EQ(run("7z", {"t", "z.zip"}, dir, &out), 0) << out.constData();
  EXPECT_EQ(pythonTest(dir + "/z.zip"), "2");

  TZipArchiver zip;
  setUp(zip);
  zip.SetZipFileName(dir + "/z.zip");
  ASSERT_EQ(zip.Count(), 2) << zip.Message().toStdString();
  EXPECT_EQ(zip.ZipContents()[1].UncompressedSize64, 63u);
  EXPECT_EQ(zip.ZipContents()[1].uncompressedSize, 0xFFFFFFFFu) << "the stored header stays as it is";
  EXPECT_EQ(zip.ZipContents()[1].LocalHeaderOffset64, 30u + 7 + 12);
  zip.ExtrBaseDir = dir + "/out";
  zip.FSpecArgs() << "*.*";
  zip.Extract();
  EXPECT_EQ(zip.SuccessCnt(), 2) << zip.Message().toStdString();
  EXPECT_EQ(readAll(dir + "/out/two.txt"), entries[1].data);
}

TEST(ZipInterop, ExpansionIsBounded) {
  if (!enginesBuilt()) GTEST_SKIP() << "engine libraries not built";
  const QString dir = qel::test::freshDir("bombs");
  const QByteArray zeros(1 << 20, '\0');
  const QByteArray packed = deflateRaw(zeros);

  struct Case {
    const char *what;
    std::vector<CraftedEntry> entries;
    bool zip64End;
    QString said;
  };
  CraftedEntry first{"a.bin", packed};
  first.method = 8;
  first.declaredSize = zeros.size();
  CraftedEntry shared = first;
  shared.localOffset = 0;
  CraftedEntry huge{"huge.bin", packed};
  huge.method = 8;
  huge.zip64 = true;
  huge.declaredSize = std::uint64_t(1) << 52;
  const Case cases[] = {
      {"three entries share one local header",
       {first, [&] { auto e = shared; e.name = "b.bin"; return e; }(), [&] { auto e = shared; e.name = "c.bin"; return e; }()},
       false, "overlap"},
      {"declared sizes beyond the free space", {huge}, true, "Not enough free space"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString archive = dir + "/bomb.zip";
    ASSERT_TRUE(writeAll(archive, craftArchive(c.entries, {c.zip64End})));
    if (c.said == "overlap") {
      QByteArray out;
      EXPECT_NE(run("unzip", {"-tq", archive}, dir, &out), 0) << "unzip refuses it too: " << out.constData();
    }
    TZipArchiver zip;
    setUp(zip);
    Told told;
    told.attach(zip);
    zip.SetZipFileName(archive);
    ASSERT_EQ(zip.Count(), int(c.entries.size()));
    const QString target = qel::test::freshDir("bombs-out");
    zip.ExtrBaseDir = target;
    zip.FSpecArgs() << "*.*";
    zip.Extract();
    EXPECT_LE(zip.SuccessCnt(), 0);
    EXPECT_TRUE(told.said(c.said)) << told.messages.join('\n').toStdString();
    EXPECT_EQ(filesUnder(target), QStringList());
  }
}

TEST(ZipInterop, LongNamesEncryptionMethodsAndDotEntries) {
  if (!enginesBuilt()) GTEST_SKIP() << "engine libraries not built";
  const QString dir = qel::test::freshDir("odd-names");
  const QByteArray longName = "long/" + QByteArray(200, 'n') + "/" + QByteArray(90, 'm') + ".txt";
  CraftedEntry aes{"aes.txt", QByteArray(40, 'z')};
  aes.method = 99;
  aes.flags = 1;
  const std::vector<CraftedEntry> entries = {{longName, "long name\n"}, aes, {"sub/.", ""}, {"plain.txt", "plain"}};
  ASSERT_TRUE(writeAll(dir + "/o.zip", craftArchive(entries)));
  QByteArray out;
  ASSERT_EQ(run(python(), {"-c", "import sys,zipfile\nprint(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())",
                           dir + "/o.zip", QString::fromLatin1(longName)},
                dir, &out),
            0)
      << out.constData();
  EXPECT_EQ(out, "long name\n\n");

  TZipArchiver zip;
  setUp(zip);
  Told told;
  told.attach(zip);
  zip.SetZipFileName(dir + "/o.zip");
  ASSERT_EQ(zip.Count(), 3) << "the folder entry is left out: " << zip.Message().toStdString();
  EXPECT_EQ(zip.ZipContents()[0].FileName, QString::fromLatin1(longName));
  zip.ExtrOptions = {ExtrOverWrite, ExtrDirNames};
  zip.ExtrBaseDir = dir + "/out";
  zip.FSpecArgs() << "*.*";
  zip.Extract();
  EXPECT_EQ(zip.SuccessCnt(), 2);
  EXPECT_EQ(readAll(dir + "/out/" + QString::fromLatin1(longName)), "long name\n");
  EXPECT_EQ(readAll(dir + "/out/plain.txt"), "plain");
  EXPECT_TRUE(QFileInfo(dir + "/out/sub").isDir()) << "\"sub/.\" names the folder, never a file";
  EXPECT_FALSE(QFileInfo::exists(dir + "/out/aes.txt"));
  ASSERT_EQ(told.skips.size(), 1u);
  EXPECT_EQ(told.skips[0], stNoEncryptionDLL);
}

// ZIP64 archives as other tools write them small: the zip tool forced to
// ZIP64, and writing from a pipe (ZIP64 extra fields with sizes that fit, a
// ZIP64 end record the classic one defers to, data descriptors).
TEST(ZipInterop, SmallZip64ArchivesOfTheZipTool) {
  if (!enginesBuilt()) GTEST_SKIP() << "engine libraries not built";
  if (!haveTool("zip")) GTEST_SKIP() << "zip missing";
  const QString dir = qel::test::freshDir("zip64-small");
  ASSERT_TRUE(writeAll(dir + "/a.txt", "hello\n"));
  QByteArray out;
  ASSERT_EQ(run("zip", {"-q", "-fz", "forced.zip", "a.txt"}, dir, &out), 0) << out.constData();
  ASSERT_EQ(run("sh", {"-c", "printf 'hello\\n' | zip -q -fz piped.zip -"}, dir, &out), 0) << out.constData();
  for (const char *name : {"forced.zip", "piped.zip"}) {
    SCOPED_TRACE(name);
    TZipArchiver zip;
    setUp(zip);
    zip.SetZipFileName(dir + "/" + name);
    ASSERT_EQ(zip.Count(), 1) << zip.Message().toStdString();
    EXPECT_EQ(zip.ZipContents()[0].UncompressedSize64, 6u);
    zip.ExtrBaseDir = dir + "/out-" + name;
    zip.FSpecArgs() << "*";
    zip.Extract();
    EXPECT_EQ(zip.SuccessCnt(), 1) << zip.Message().toStdString();
    EXPECT_EQ(readAll(zip.ExtrBaseDir + "/" + zip.ZipContents()[0].FileName), "hello\n");
  }
}

// Read as unzip and python read them: a small ZIP64 archive whose classic
// end record leaves the directory's size and place all ones, and an entry
// whose stored name holds a zero byte while its Unicode path field (made for
// that very name) gives a clean one.
TEST(ZipInterop, Zip64EndOfAllOnesAndUnicodePathOverAZeroByte) {
  if (!enginesBuilt()) GTEST_SKIP() << "engine libraries not built";
  const QString dir = qel::test::freshDir("zip64-allones");
  auto unicodePath = [](const QByteArray &stored, const QByteArray &name) {
    QByteArray f;
    const std::uint32_t crc = zipfmt::crc32Of(stored.constData(), std::size_t(stored.size()));
    const qsizetype len = 5 + name.size();
    f += char(0x75); f += char(0x70); f += char(len & 0xFF); f += char(len >> 8);
    f += char(1);
    for (int k = 0; k < 4; ++k) f += char((crc >> (8 * k)) & 0xFF);
    return f + name;
  };
  const QByteArray zeroName("bad\0name.txt", 12);
  CraftedEntry plain{"one.txt", "first entry\n"};
  plain.zip64 = true;
  CraftedEntry zero{zeroName, "second entry\n"};
  zero.centralExtra = unicodePath(zeroName, "clean.txt");
  CraftedEntry unmatched{QByteArray("x\0y.txt", 7), "third\n"};
  unmatched.centralExtra = unicodePath("other name", "sneaky.txt");  // made for another name: not taken
  ASSERT_TRUE(writeAll(dir + "/z.zip", craftArchive({plain, zero}, {true, true})));
  ASSERT_TRUE(writeAll(dir + "/u.zip", craftArchive({unmatched})));
  QByteArray out;
  EXPECT_EQ(run("unzip", {"-tq", "z.zip"}, dir, &out), 0) << out.constData();
  EXPECT_EQ(pythonTest(dir + "/z.zip"), "2");

  TZipArchiver zip;
  setUp(zip);
  zip.SetZipFileName(dir + "/z.zip");
  ASSERT_EQ(zip.Count(), 2) << zip.Message().toStdString();
  EXPECT_EQ(zip.ZipContents()[0].FileName, "one.txt");
  EXPECT_EQ(zip.ZipContents()[1].FileName, "clean.txt");
  zip.ExtrBaseDir = dir + "/out";
  zip.FSpecArgs() << "*";
  zip.Extract();
  EXPECT_EQ(zip.SuccessCnt(), 2) << zip.Message().toStdString();
  EXPECT_EQ(readAll(dir + "/out/one.txt"), "first entry\n");
  EXPECT_EQ(readAll(dir + "/out/clean.txt"), "second entry\n");

  zip.SetZipFileName(dir + "/u.zip");
  ASSERT_EQ(zip.Count(), 1);
  EXPECT_NE(zip.ZipContents()[0].FileName, "sneaky.txt");
  zip.ExtrBaseDir = dir + "/out-u";
  zip.FSpecArgs().clear();
  zip.FSpecArgs() << "*";
  zip.Extract();
  EXPECT_EQ(zip.SuccessCnt(), 0) << "a zero byte in the name, and no clean name for it";
  EXPECT_FALSE(QFileInfo::exists(dir + "/out-u/sneaky.txt"));
}

// Large entries are compressed in blocks side by side: whatever their size
// (none, a block's round exactly, rounds and a short last block), the
// entry is one deflate stream the tools read, hardly larger than one stream
// made at once, and it comes back byte for byte, also encrypted. Entries of
// more than one block list them in their central header (not encrypted
// ones: those are read from their start), are inflated block by block with
// the progress told on the caller's thread, and keep their list when the
// archive grows.
TEST(ZipInterop, LargeEntriesCompressedInBlocksReadBackWhole) {
  if (!enginesBuilt()) GTEST_SKIP() << "engine libraries not built";
  const QString dir = qel::test::freshDir("blocks");
  const QByteArray text = cardWords(9 << 20, 5);
  struct Case {
    const char *name;
    QByteArray data;
  } cases[] = {
      {"empty.~h", {}},
      {"round.~h", text.left(8 << 20)},  // a whole round for 1, 2, 4 or 8 threads
      {"rounds.~h", text.left((8 << 20) + 12345)},
  };
  QStringList names;
  for (const Case &c : cases) {
    ASSERT_TRUE(writeAll(dir + "/" + c.name, c.data));
    names << dir + "/" + c.name;
  }
  for (bool encrypt : {false, true}) {
    const QString archive = dir + (encrypt ? "/secret.qel" : "/plain.qel");
    TZipArchiver zip;
    setUp(zip);
    zip.SetZipFileName(archive);
    if (encrypt) {
      zip.AddOptions.insert(AddEncrypt);
      zip.SetPassword(QStringLiteral("pw"));
    }
    zip.FSpecArgs() << names;
    zip.Add();
    ASSERT_EQ(zip.SuccessCnt(), 3);
    QByteArray out;
    const QStringList password = encrypt ? QStringList{"-P", "pw"} : QStringList{};
    EXPECT_EQ(run("unzip", QStringList{"-tq"} + password + QStringList{archive}, dir, &out), 0) << out.constData();
    EXPECT_EQ(pythonTest(archive, encrypt ? QByteArray("pw") : QByteArray()), "3");
    const auto contents = zip.ZipContents();  // a copy: the listing is read again after each call
    ASSERT_EQ(contents.size(), 3u);
    const qint64 atOnce = deflateRaw(cases[2].data).size();
    // Blocks read apart start with an empty window, which costs a fraction of a
    // percent; an encrypted entry's blocks match across their starts.
    EXPECT_LE(qint64(contents[2].CompressedSize64), encrypt ? atOnce + atOnce / 1000 + 12 : atOnce + atOnce / 50);
    std::vector<std::optional<zipfmt::BlockList>> lists;
    for (const ZipDirEntry &e : contents) lists.push_back(blockListOf(e));
    EXPECT_FALSE(lists[0]) << "one block: nothing to share out";
    for (std::size_t k : {1u, 2u}) {
      EXPECT_EQ(bool(lists[k]), !encrypt) << cases[k].name;
      if (lists[k]) {
        EXPECT_EQ(lists[k]->blockSize, 1u << 20) << cases[k].name;
      }
    }

    zip.ExtrBaseDir = dir + (encrypt ? "/out-secret" : "/out-plain");
    zip.FSpecArgs().clear();
    zip.FSpecArgs() << "*.*";
    Progress progress;
    progress.attach(zip);
    zip.Extract();
    EXPECT_EQ(zip.SuccessCnt(), 3);
    for (const Case &c : cases) EXPECT_TRUE(readAll(zip.ExtrBaseDir + "/" + c.name) == c.data) << c.name << encrypt;
    EXPECT_FALSE(progress.offThread);
    for (std::size_t k : {1u, 2u}) {
      if (lists[k]) {
        EXPECT_TRUE(toldInWholeBlocks(progress.told[cases[k].name], *lists[k])) << cases[k].name;
      }
      EXPECT_EQ(progress.total(cases[k].name), qint64(contents[k].CompressedSize64) - (encrypt ? 12 : 0));
    }

    if (!encrypt) {
      const QByteArray listed = contents[2].ExtraData;
      ASSERT_TRUE(writeAll(dir + "/more.txt", "more"));
      zip.OnProgress = nullptr;
      zip.FSpecArgs().clear();
      zip.FSpecArgs() << dir + "/more.txt";
      zip.Add();
      ASSERT_EQ(zip.SuccessCnt(), 1);
      ASSERT_EQ(zip.ZipContents().size(), 4u);
      EXPECT_EQ(zip.ZipContents()[2].FileName, cases[2].name);
      EXPECT_EQ(zip.ZipContents()[2].ExtraData, listed) << "a kept entry keeps its list";
    }
  }
}

// The list of blocks in a central header is taken at its word only where it
// holds: each block inflated apart must take exactly its bytes and give
// exactly its share, and all of them together the entry's CRC. A list that
// does not hold up costs time, never data: the entry is read from its start,
// as entries without a list are, its progress told once, nothing written
// past the recorded size. Damage that is really there is said as always.
TEST(ZipInterop, BlockListsThatDoNotHoldUpCostTimeNotData) {
  if (!enginesBuilt()) GTEST_SKIP() << "engine libraries not built";
  const QString dir = qel::test::freshDir("block-lists");
  constexpr std::uint32_t kBlock = 64 * 1024;
  // 25 blocks, the last one short; compressed, several of the engine's reads.
  const QByteArray text = cardWords(24 * kBlock + 1234, 11, true);
  const std::uint32_t crc = zipfmt::crc32Of(text.constData(), std::size_t(text.size()));
  const Deflated apart = deflateBlocks(text, kBlock), chained = deflateBlocks(text, kBlock, true);
  ASSERT_EQ(apart.sizes.size(), 25u);
  auto list = [](std::uint32_t blockSize, std::vector<std::uint32_t> sizes) {
    std::vector<unsigned char> extra;
    EXPECT_TRUE(zipfmt::appendBlockList(zipfmt::BlockList{blockSize, std::move(sizes)}, extra));
    return QByteArray(reinterpret_cast<const char *>(extra.data()), qsizetype(extra.size()));
  };
  auto changed = [&](const std::function<void(std::vector<std::uint32_t> &)> &change) {
    std::vector<std::uint32_t> sizes = apart.sizes;
    change(sizes);
    return sizes;
  };
  std::vector<std::uint32_t> pairs, halves;
  for (std::size_t i = 0; i < apart.sizes.size(); ++i) {
    if (i % 2 == 0) pairs.push_back(0);
    pairs.back() += apart.sizes[i];
    // Each block's bytes split in two, as many as blocks of half the size make.
    if (i + 1 < apart.sizes.size()) halves.push_back(apart.sizes[i] / 2);
    halves.push_back(apart.sizes[i] - (i + 1 < apart.sizes.size() ? apart.sizes[i] / 2 : 0));
  }
  QByteArray laterVersion = list(kBlock, apart.sizes), cutShort = laterVersion;
  laterVersion[4] = char(2);
  cutShort[2] = char(cutShort[2] + 1);
  QByteArray damaged = apart.data;
  damaged[apart.sizes[0] + apart.sizes[1]] = char(0x07);  // the third block starts with a block type that does not exist

  struct Case {
    const char *what;
    QByteArray packed;
    QByteArray extra;
    std::uint32_t crc;
    QString said;                // "" = extracted whole
    bool inBlocks = false;       // inflated block by block
    rlim_t sizeLimit = 0;        // files may grow this far (0: to the entry's size)
    qsizetype declared = 0;      // the entry's size as recorded (0: its real size)
  };
  const Case cases[] = {
      {"the blocks as written", apart.data, list(kBlock, apart.sizes), crc, "", true},
      {"two blocks listed as one", apart.data, list(2 * kBlock, pairs), crc, "", true},
      {"all listed as one block", apart.data, list(0xFFFFFFFFu, {std::uint32_t(apart.data.size())}), crc, "", true},
      {"no list, blocks looking back (older writers)", chained.data, {}, crc, ""},
      {"blocks looking back before their start", chained.data, list(kBlock, chained.sizes), crc, ""},
      {"sizes shifted between two blocks", apart.data,
       list(kBlock, changed([](auto &s) { s[1] -= 7, s[2] += 7; })), crc, ""},
      {"a block too few", apart.data,
       list(kBlock, changed([](auto &s) { s[23] += s[24], s.pop_back(); })), crc, ""},
      {"a block too many", apart.data, list(kBlock, changed([](auto &s) { s.push_back(0); })), crc, ""},
      {"sizes adding up past the data", apart.data, list(kBlock, changed([](auto &s) { s[24] += 100; })), crc, ""},
      {"blocks of half the size that are not", apart.data, list(kBlock / 2, halves), crc, ""},
      {"a later version of the list", apart.data, laterVersion, crc, ""},
      {"a list longer than its field", apart.data, cutShort, crc, ""},
      {"a damaged block", damaged, list(kBlock, apart.sizes), crc, "Compressed data is damaged"},
      {"a wrong CRC", apart.data, list(kBlock, apart.sizes), crc ^ 1, "CRC error"},
      {"the disk full halfway", apart.data, list(kBlock, apart.sizes), crc, "Write error", false, 3 * kBlock + 5},
      {"an entry longer than recorded", apart.data, list(kBlock, apart.sizes), crc,
       "Entry is larger than its recorded size", false, 0, text.size() - 1000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CraftedEntry entry{"cards.~h", c.packed};
    entry.method = 8;
    const qsizetype declared = c.declared ? c.declared : text.size();
    entry.declaredSize = declared;
    entry.crc = c.crc;
    entry.centralExtra = c.extra;
    const QString archive = dir + "/lists.qel";
    ASSERT_TRUE(writeAll(archive, craftArchive({entry})));
    TZipArchiver zip;
    setUp(zip);
    Told told;
    told.attach(zip);
    Progress progress;
    progress.attach(zip);
    zip.SetZipFileName(archive);
    ASSERT_EQ(zip.Count(), 1);
    const std::optional<zipfmt::BlockList> listed = blockListOf(zip.ZipContents()[0]);
    const QString target = qel::test::freshDir("block-lists-out");
    zip.ExtrBaseDir = target;
    zip.FSpecArgs() << "*.*";
    {
      qel::test::FileSizeLimit limit(c.sizeLimit ? c.sizeLimit : rlim_t(declared));
      ASSERT_TRUE(limit.active());
      zip.Extract();
    }
    if (c.said.isEmpty()) {
      EXPECT_EQ(zip.SuccessCnt(), 1) << told.messages.join('\n').toStdString();
      EXPECT_TRUE(readAll(target + "/cards.~h") == text);
      EXPECT_EQ(progress.total("cards.~h"), c.packed.size()) << "told once";
    } else {
      EXPECT_LE(zip.SuccessCnt(), 0);
      EXPECT_TRUE(told.said(c.said)) << told.messages.join('\n').toStdString();
      EXPECT_EQ(filesUnder(target), QStringList());
      EXPECT_LE(progress.total("cards.~h"), c.packed.size());
    }
    if (c.inBlocks) {
      ASSERT_TRUE(listed);
      EXPECT_TRUE(toldInWholeBlocks(progress.told["cards.~h"], *listed));
    }
    EXPECT_FALSE(progress.offThread);
  }

  // Cancelled at the first progress: the blocks under way end, no more begin.
  CraftedEntry entry{"cards.~h", apart.data};
  entry.method = 8;
  entry.declaredSize = text.size();
  entry.crc = crc;
  entry.centralExtra = list(kBlock, apart.sizes);
  ASSERT_TRUE(writeAll(dir + "/lists.qel", craftArchive({entry})));
  TZipArchiver zip;
  setUp(zip);
  zip.SetZipFileName(dir + "/lists.qel");
  int updates = 0;
  zip.OnProgress = [&](TZipArchiver &z, ProgressType t, const QString &, qint64) {
    if (t != ProgressUpdate) return;
    ++updates;
    z.SetCancel(true);
  };
  const QString target = qel::test::freshDir("block-lists-cancel");
  zip.ExtrBaseDir = target;
  zip.FSpecArgs() << "*.*";
  zip.Extract();
  EXPECT_LE(zip.SuccessCnt(), 0);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(filesUnder(target), QStringList());
}

namespace {

// Deflate data written bit by bit, for streams that no compressor writes.
struct DeflateBits {
  QByteArray bytes;
  unsigned held = 0;
  int count = 0;
  // `n` bits of `value`, its lowest first (header fields, extra bits).
  void put(unsigned value, int n) {
    for (int i = 0; i < n; ++i) {
      held |= ((value >> i) & 1u) << count;
      if (++count == 8) {
        bytes += char(held);
        held = 0;
        count = 0;
      }
    }
  }
  // A Huffman code of `n` bits, its highest first.
  void code(unsigned value, int n) {
    for (int i = n - 1; i >= 0; --i) put(value >> i, 1);
  }
  QByteArray done() {
    if (count) put(0, 8 - count);
    return bytes;
  }
};

QByteArray storedBlock(const QByteArray &payload, bool final) {
  const auto len = quint16(payload.size()), nlen = quint16(~len);
  return QByteArray(1, char(final ? 1 : 0)) + char(len & 0xFF) + char(len >> 8) + char(nlen & 0xFF) + char(nlen >> 8) +
         payload;
}

// The entry's data as one reader of the whole stream gets it (every other
// tool and the program before it read blocks): empty when it is not a whole
// stream of exactly `size` bytes with that CRC.
std::optional<QByteArray> readInOnePass(const QByteArray &packed, qsizetype size, std::uint32_t crc) {
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  QByteArray out(size + 1, '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
  z.avail_in = uInt(packed.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = inflate(&z, Z_FINISH);
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0 && z.total_out == uLong(size);
  inflateEnd(&z);
  out.truncate(size);
  if (!whole || zipfmt::crc32Of(out.constData(), std::size_t(size)) != crc) return std::nullopt;
  return out;
}

// The same data as the blocks of a list read apart, each from an empty
// window: whole when each takes its bytes and gives exactly its share, and
// the last ends the stream. The list taken at its word, where it need not
// describe the stream.
std::optional<QByteArray> readBlocksApart(const QByteArray &packed, std::uint32_t blockSize,
                                          const std::vector<std::uint32_t> &sizes, qsizetype size, std::uint32_t crc) {
  QByteArray all;
  qsizetype from = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const bool last = i + 1 == sizes.size();
    const qsizetype share = last ? size - all.size() : blockSize;
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    QByteArray out(share + 1, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData() + from));
    z.avail_in = sizes[i];
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    const bool whole = (rc == Z_STREAM_END || (!last && rc == Z_OK)) && z.avail_in == 0 && z.total_out == uLong(share);
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    all += out.left(share);
    from += sizes[i];
  }
  if (zipfmt::crc32Of(all.constData(), std::size_t(all.size())) != crc) return std::nullopt;
  return all;
}

// The 4 bytes that, put in by `make`, give both of its texts the same CRC
// (the CRCs of texts of one length differ by a linear function of the bits
// that differ): solved bit by bit over the 32 unit changes.
QByteArray sameCrcFor(const std::function<std::pair<QByteArray, QByteArray>(const QByteArray &)> &make) {
  auto difference = [&](const QByteArray &four) {
    const auto [a, b] = make(four);
    return zipfmt::crc32Of(a.constData(), std::size_t(a.size())) ^ zipfmt::crc32Of(b.constData(), std::size_t(b.size()));
  };
  const std::uint32_t base = difference(QByteArray(4, '\0'));
  // Rows of the elimination: what a set of bit changes does to the difference.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;  // effect, bits changed
  for (int bit = 0; bit < 32; ++bit) {
    QByteArray four(4, '\0');
    four[bit / 8] = char(1 << (bit % 8));
    std::uint32_t effect = difference(four) ^ base, bits = 1u << bit;
    for (const auto &[e, b] : rows)
      if ((effect ^ e) < effect) effect ^= e, bits ^= b;
    if (effect) {
      rows.emplace_back(effect, bits);
      std::sort(rows.rbegin(), rows.rend());
    }
  }
  std::uint32_t left = base, bits = 0;
  for (const auto &[e, b] : rows)
    if ((left ^ e) < left) left ^= e, bits ^= b;
  EXPECT_EQ(left, 0u) << "no 4 bytes give both the same CRC";
  QByteArray four(4, '\0');
  for (int i = 0; i < 4; ++i) four[i] = char(bits >> (8 * i));
  return four;
}

} // namespace

// A list of blocks is taken only where it describes the stream: each block
// but the last ends exactly at the end of a deflate block that is not the
// stream's last, no bits left over. Else the entry is read in one pass from
// its start, so the program shows what every other reader shows: crafted
// files whose blocks read apart give other text than the stream read whole
// (each block its share, and that reading's CRC) come out as the whole
// stream, or fail as it fails, with python's zipfile as the other judge.
TEST(ZipInterop, ABlockListIsTakenOnlyWhereItDescribesTheStream) {
  if (!enginesBuilt()) GTEST_SKIP() << "engine libraries not built";
  const QString dir = qel::test::freshDir("two-faced");
  const QByteArray first = "Every reader shows this first part of the card bodies.. "
                           "and the same length again, one block's worth.";
  const std::uint32_t blockSize = std::uint32_t(first.size());
  const QByteArray end = " The end.";

  // The first block ends inside a stored block, whose rest a reader of the
  // list takes for a deflate stream of its own: a stored block holding 4
  // bytes, a fixed-code block of an "a" repeated 13 times more (a match 13
  // long, 1 back), and a sync flush, which gives as many bytes as it takes
  // (18). The 4 bytes are chosen to give both readings the same CRC.
  auto inStored = [&](const QByteArray &four) {
    DeflateBits bits;
    bits.put(0, 1);                  // not the last block
    bits.put(1, 2);                  // fixed codes
    bits.code(0x30 + 'a', 8);        // the literal "a"
    bits.code(266 - 256, 7);         // a length of 13 or 14...
    bits.put(0, 1);                  // ...13
    bits.code(0, 5);                 // 1 back
    bits.code(0, 7);                 // end of block
    bits.put(0, 3);                  // a stored block, not the last
    const QByteArray inside = storedBlock(four, false) + bits.done() + QByteArray("\0\0\xff\xff", 4);
    const QByteArray packed = storedBlock(first + inside, false) + storedBlock(end, true);
    const QByteArray listed = first + four + QByteArray(14, 'a') + end;
    return std::pair{packed, listed};
  };
  const QByteArray four = sameCrcFor([&](const QByteArray &f) {
    const auto [packed, listed] = inStored(f);
    return std::pair{packed.mid(5, first.size() + 18) + end, listed};
  });
  const auto [storedPacked, storedListed] = inStored(four);

  // The first block ends just after a block's end code, the next block's
  // header in the 6 bits left of its last byte.
  DeflateBits bits;
  bits.put(0, 1);
  bits.put(1, 2);
  for (char c : first) bits.code(0x30 + unsigned(c), 8);  // ASCII below 0x90: 8-bit codes
  bits.code(0, 7);
  const QByteArray midByte = bits.done();

  // The first block is a whole stream that ends.
  const QByteArray ending = storedBlock(first, true);

  struct Case {
    const char *what;
    QByteArray packed;
    std::uint32_t firstSize;
    bool wholeInOnePass;
  } cases[] = {
      {"a block ending inside a stored block", storedPacked, 5 + blockSize, true},
      {"a block ending with bits of the next block's header", midByte + storedBlock(end, true),
       std::uint32_t(midByte.size()), false},
      {"a block ending the stream", ending + storedBlock(end, true), std::uint32_t(ending.size()), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint32_t> sizes{c.firstSize, std::uint32_t(c.packed.size()) - c.firstSize};
    const qsizetype size = c.wholeInOnePass ? storedListed.size() : first.size() + end.size();
    const QByteArray listed = c.wholeInOnePass ? storedListed : first + end;
    const std::uint32_t crc = zipfmt::crc32Of(listed.constData(), std::size_t(listed.size()));
    // Two-faced indeed: the blocks read apart give the listed text...
    ASSERT_EQ(readBlocksApart(c.packed, blockSize, sizes, size, crc), listed);
    // ...and the stream read whole something else, or nothing.
    const std::optional<QByteArray> whole = readInOnePass(c.packed, size, crc);
    ASSERT_EQ(whole.has_value(), c.wholeInOnePass);
    if (whole) {
      ASSERT_NE(*whole, listed);
    }

    std::vector<unsigned char> extra;
    ASSERT_TRUE(zipfmt::appendBlockList(zipfmt::BlockList{blockSize, sizes}, extra));
    CraftedEntry entry{"cards.~h", c.packed};
    entry.method = 8;
    entry.declaredSize = size;
    entry.crc = crc;
    entry.centralExtra = QByteArray(reinterpret_cast<const char *>(extra.data()), qsizetype(extra.size()));
    const QString archive = dir + "/two-faced.qel";
    ASSERT_TRUE(writeAll(archive, craftArchive({entry})));
    EXPECT_EQ(pythonTest(archive) == "1", c.wholeInOnePass) << pythonTest(archive).constData();

    TZipArchiver zip;
    setUp(zip);
    Told told;
    told.attach(zip);
    zip.SetZipFileName(archive);
    ASSERT_TRUE(blockListOf(zip.ZipContents()[0]));
    const QString target = qel::test::freshDir("two-faced-out");
    zip.ExtrBaseDir = target;
    zip.FSpecArgs() << "*.*";
    zip.Extract();
    if (whole) {
      EXPECT_EQ(zip.SuccessCnt(), 1) << told.messages.join('\n').toStdString();
      EXPECT_EQ(readAll(target + "/cards.~h"), *whole);
    } else {
      EXPECT_LE(zip.SuccessCnt(), 0);
      EXPECT_EQ(filesUnder(target), QStringList());
    }
  }
}
