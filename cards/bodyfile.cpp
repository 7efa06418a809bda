/*
 * Keeps card bodies in a body file beside the card file, named from a CRC of the card file's path
 * in the temp folder, where each card points at its bytes by offset (ADR) and size (SIZ).
 * TBodyFile appends bodies to the end, reads them back, and holds, renames, resets or removes the
 * file; CurrentBodyFile() follows CurrentFileName lazily. TBodyReader reads through a cached
 * window, and TSharedBodyReader reads each body into a per-thread buffer. TBodyBatch gathers many
 * bodies so that AppendBodies stores them in one append and then sets each card's offset.
 * CompactDataFile copies the bodies in card order into two fresh files, renames both into place
 * and only then rewrites the offsets.
 */
#include "cards/bodyfile.h"

#include "cards/carderror.h"
#include "cards/crd.h"
#include "platform/tempfolder.h"

#include <QFile>
#include <QRandomGenerator>

#include <array>
#include <vector>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {

namespace {

// Builds the reflected CRC-32 table for polynomial 0xEDB88320 at compile time: entry n is n pushed
// through eight shift-and-xor steps.
constexpr std::array<quint32, 256> makeCrcTable() {
  std::array<quint32, 256> table{};
  for (quint32 n = 0; n < 256; ++n) {
    quint32 c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<quint32, 256> kCrcTable = makeCrcTable();

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Never returns; createSibling ends on this call and so needs no return value after its loop.
[[noreturn]] void fail(const QString &what, const QString &path, int err) {
  throw ECardError(QStringLiteral("%1 \"%2\": %3").arg(what, path, errnoText(err)));
}

// A descriptor closed on every way out.
class Fd {
public:
  // Owns one descriptor. reset closes the old one, and release hands it over unclosed so that
  // CompactDataFile can close it itself and check the result.
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

private:
  int fd_;
};

// Opens a body file for reading; refuses anything but a regular file.
int openForReading(const QString &path, qint64 &size) {
  // O_NOFOLLOW refuses a symbolic link as the last path component, and the fstat check below
  // refuses directories, devices and pipes.
  int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) fail(QStringLiteral("Cannot open the body file"), path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ECardError(QStringLiteral("The body file \"%1\" is not a regular file.").arg(path));
  }
  size = qint64(st.st_size);
  return fd;
}

// Adds in 64 bits so that adr + siz cannot overflow. With a file of 100 bytes, adr 80 and siz 20
// ends at 100 and passes; adr 90 and siz 20 ends at 110 and throws.
void checkRange(const QString &path, qint64 fileSize, qint32 adr, qint32 siz) {
  if (adr < 0 || siz < 0 || qint64(adr) + qint64(siz) > fileSize)
    throw ECardError(QStringLiteral("A card body (offset %1, size %2) lies outside the body file \"%3\" of %4 bytes.")
                         .arg(adr)
                         .arg(siz)
                         .arg(path)
                         .arg(fileSize));
}

// pread leaves the descriptor's offset alone, so one descriptor serves reads at any offset. Short
// reads loop, EINTR retries, and 0 bytes means the file is shorter than the card says.
void readExactly(int fd, const QString &path, char *data, qint64 size, qint64 offset) {
  while (size > 0) {
    ssize_t n = ::pread(fd, data, size_t(size), off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(QStringLiteral("Cannot read the body file"), path, errno);
    if (n == 0) throw ECardError(QStringLiteral("The body file \"%1\" ended early.").arg(path));
    data += n;
    size -= n;
    offset += n;
  }
}

// On false, errno is left for the caller to report. Short writes loop and EINTR retries.
bool writeAll(int fd, const char *data, qint64 size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size_t(size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

// A fresh private file `base` + a random suffix, created exclusively and held.
int createSibling(const QString &base, QString &path, THeldItem &held) {
  // Tries up to 100 random eight-hex-digit suffixes. Only a name clash (EEXIST) tries again; any
  // other error stops at once, and the last path and errno are reported.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = base + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    int fd = CreateHeldFile(path, held);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  fail(QStringLiteral("Cannot create"), path, errno);
}

// Writes through a buffer to one or two files at once.
class TeeWriter {
public:
  // A descriptor of -1 skips that output; otherwise both files get the same bytes in the same
  // order.
  TeeWriter(int a, const QString &pathA, int b, const QString &pathB) : fds_{a, b}, paths_{pathA, pathB} {
    buffer_.reserve(kChunk);
  }
  // Pending bytes go out first when the new ones would not fit, and a block of 1 MiB or more
  // bypasses the buffer. With 900 KiB waiting and 200 KiB arriving, the 900 KiB is written and the
  // 200 KiB is buffered.
  void write(const char *data, qint64 size) {
    if (buffer_.size() + size > kChunk) flush();
    if (size >= kChunk) {
      put(data, size);
      return;
    }
    buffer_.append(data, qsizetype(size));
  }
  void flush() {
    if (!buffer_.isEmpty()) put(buffer_.constData(), buffer_.size());
    buffer_.clear();
  }

private:
  static constexpr qint64 kChunk = 1 << 20;
  void put(const char *data, qint64 size) {
    for (int i = 0; i < 2; ++i)
      if (fds_[i] >= 0 && !writeAll(fds_[i], data, size)) fail(QStringLiteral("Cannot write"), paths_[i], errno);
  }
  int fds_[2];
  QString paths_[2];
  QByteArray buffer_;
};

} // namespace

// Starts from 0 with no final inversion, so the value differs from zlib's crc32 of the same bytes;
// empty input gives 0.
quint32 CRC32(const QByteArray &bytes) {
  quint32 crc = 0;
  for (char ch : bytes) crc = (crc >> 8) ^ kCrcTable[(crc ^ quint8(ch)) & 0xFF];
  return crc;
}

// Field width 32 with '0' fill, so the name is 24 zeros followed by the eight upper-case hex
// digits of the CRC.
QString HexCRCName(const QString &path) {
  return QStringLiteral("%1").arg(CRC32(QFile::encodeName(path)), 32, 16, QLatin1Char('0')).toUpper();
}

QString BodyFileName(const QString &path) { return TempFolderPath() + HexCRCName(path) + QStringLiteral(".~h"); }

// The program's own hold on its current body file does not count; only a hold by someone else
// does.
bool BodyFileHeldElsewhere(const QString &path) {
  const TBodyFile &own = CurrentBodyFile();
  if (own.path() == path && own.isHeld()) return false;
  return IsItemHeld(path);
}

QString BodyFileInUseMessage(const QString &path) {
  return QStringLiteral("The body file \"%1\" is in use by another running program.").arg(path);
}

// Drops a hold that does not cover the new path, so a hold never stays attached to another name.
void TBodyFile::setPath(const QString &path) {
  path_ = path;
  if (held_ && !held_->holds(path_)) held_.reset();
}

// A failed hold leaves the file unheld without throwing.
void TBodyFile::hold() {
  if (path_.isEmpty() || isHeld()) return;
  auto item = std::make_shared<THeldItem>();
  if (item->hold(path_)) held_ = std::move(item);
}

// A hold on any path but path_ is discarded.
void TBodyFile::adoptHold(THeldItem &&item) {
  if (!item.holds(path_)) return;
  held_ = std::make_shared<THeldItem>(std::move(item));
}

// -1 when there is no path, no file or no regular file.
qint64 TBodyFile::size() const {
  struct stat st;
  if (path_.isEmpty() || ::stat(QFile::encodeName(path_).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return qint64(st.st_size);
}

// Negative values are rejected before the file is opened. Each call opens its own descriptor,
// which Fd closes on every way out.
QByteArray TBodyFile::read(qint32 adr, qint32 siz) const {
  if (siz == 0) return QByteArray();
  qint64 fileSize = 0;
  if (siz < 0 || adr < 0) checkRange(path_, size(), adr, siz);
  Fd fd(openForReading(path_, fileSize));
  checkRange(path_, fileSize, adr, siz);
  QByteArray out(siz, Qt::Uninitialized);
  readExactly(fd.get(), path_, out.data(), siz, adr);
  return out;
}

// An empty body is stored as EmptyBody()'s bytes, which ReadBodyText turns back into an empty
// array.
void TBodyFile::append(const QByteArray &bytes, qint32 &adr, qint32 &siz) {
  const QByteArray &data = bytes.isEmpty() ? EmptyBody() : bytes;
  if (path_.isEmpty()) throw ECardError(QStringLiteral("No body file is open."));
  if (!isHeld()) {
    // Created held, or held as it is, before a body goes into it.
    THeldItem item;
    // Exclusive creation succeeds only for a new file; when the file already exists, it is held as
    // it is.
    const int created = CreateHeldFile(path_, item);
    if (created >= 0) {
      ::close(created);
      adoptHold(std::move(item));
    } else {
      hold();
    }
  }
  Fd fd(::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) fail(QStringLiteral("Cannot open the body file"), path_, errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    throw ECardError(QStringLiteral("The body file \"%1\" is not a regular file.").arg(path_));
  const off_t end = ::lseek(fd.get(), 0, SEEK_END);
  if (end < 0) fail(QStringLiteral("Cannot write the body file"), path_, errno);
  // Checked before writing, so every offset and size fits in qint32.
  if (qint64(end) + qint64(data.size()) > kMaxBodyFileSize)
    throw ECardError(QStringLiteral("The body file \"%1\" cannot grow beyond 2 GB. Save the file to compact it.")
                         .arg(path_));
  // Truncating back to the old end removes a partly written body; if that fails too, the
  // unreferenced bytes are left only as dead space.
  if (!writeAll(fd.get(), data.constData(), data.size())) {
    int err = errno;
    // Leave no torn body behind.
    if (::ftruncate(fd.get(), end) != 0) { /* dead space only */ }
    fail(QStringLiteral("Cannot write the body file"), path_, err);
  }
  adr = qint32(end);
  siz = qint32(data.size());
}

// Returns the first body's offset. For empty data it returns the current size (0 when there is no
// file), which is where the next body would go.
qint32 TBodyFile::appendMany(const QByteArray &data) {
  qint32 adr = 0, siz = 0;
  // An empty block would be stored as one empty body: there is nothing to do.
  if (data.isEmpty()) return qint32(qMax<qint64>(size(), 0));
  append(data, adr, siz);
  return adr;
}

void TBodyFile::remove() {
  if (!path_.isEmpty()) {
    if (isHeld())
      ::unlink(QFile::encodeName(path_).constData());
    else
      RemoveUnheldItem(path_, false);
  }
  held_.reset();
}

// Removes, then creates the file exclusively. EEXIST with a holder means another program recreated
// and holds it.
void TBodyFile::reset() {
  remove();
  THeldItem item;
  int fd = CreateHeldFile(path_, item);
  if (fd < 0 && errno == EEXIST && IsItemHeld(path_)) throw ECardError(BodyFileInUseMessage(path_));
  if (fd < 0) fail(QStringLiteral("Cannot create the body file"), path_, errno);
  ::close(fd);
  adoptHold(std::move(item));
}

void TBodyFile::renameTo(const QString &newPath) {
  if (newPath == path_) return;
  // An existing file is renamed; EBUSY means the new name is held by someone else.
  if (exists()) {
    const int err = RenameOverUnheld(path_, newPath);
    if (err == EBUSY) throw ECardError(BodyFileInUseMessage(newPath));
    if (err != 0) fail(QStringLiteral("Cannot rename the body file"), path_, err);
  } else if (IsItemHeld(newPath)) {
    // Bodies appended under that name would go into the holder's file.
    throw ECardError(BodyFileInUseMessage(newPath));
  }
  path_ = newPath;
}

TBodyFile &CurrentBodyFile() {
  static TBodyFile file;
  static QString forName;
  static bool known = false;
  // Re-points the one static object whenever CurrentFileName has changed since the last call, and
  // setPath keeps the hold when it still covers the new path.
  if (!known || forName != CurrentFileName) {
    file.setPath(BodyFileName(CurrentFileName));
    forName = CurrentFileName;
    known = true;
  }
  return file;
}

QString CurrentBodyFileName() { return CurrentBodyFile().path(); }

void MoveBodyFile(const QString &newFileName) {
  // Runs before CurrentFileName changes, so it renames the old name's file; the next
  // CurrentBodyFile() call then maps to the path already set.
  CurrentBodyFile().renameTo(BodyFileName(newFileName));
  CurrentFileName = newFileName;
}

void DeleteBodyFile() { CurrentBodyFile().remove(); }

void ResetBodyFile() { CurrentBodyFile().reset(); }

QByteArray ReadBody(const TCrd &card, const TBodyFile &body) { return body.read(card.ADR, card.SIZ); }

QByteArray ReadBodyText(const TCrd &card, const TBodyFile &body) {
  QByteArray bytes = ReadBody(card, body);
  if (bytes == EmptyBody()) bytes.clear();
  return bytes;
}

ByteLines ReadBodyLines(const TCrd &card, const TBodyFile &body) { return SplitLines(ReadBodyText(card, body)); }

void AppendBody(TCrd &card, TBodyFile &body, const QByteArray &bytes) { body.append(bytes, card.ADR, card.SIZ); }

void AppendBodyLines(TCrd &card, TBodyFile &body, const ByteLines &lines) { AppendBody(card, body, JoinLines(lines)); }

TBodyReader::~TBodyReader() {
  if (fd_ >= 0) ::close(fd_);
}

// The view points into window_ and stays valid until the next read. A miss reads at least chunk_
// bytes from adr, capped at the file end, so the bodies that follow come from memory. If chunk_
// were 4096, a file of 5000 bytes, adr 1000 and siz 200 would read min(4096, 4000) = 4000 bytes.
QByteArrayView TBodyReader::read(qint32 adr, qint32 siz) {
  if (siz == 0) return QByteArrayView();
  if (siz < 0 || adr < 0) checkRange(path_, fileSize_, adr, siz);
  if (fd_ < 0) fd_ = openForReading(path_, fileSize_);
  if (qint64(adr) + siz > fileSize_) {
    // Bodies are only ever appended: one stored since the file was opened lies beyond the size known then.
    struct stat st;
    if (::fstat(fd_, &st) == 0) fileSize_ = qint64(st.st_size);
  }
  checkRange(path_, fileSize_, adr, siz);
  const qint64 end = qint64(adr) + siz;
  if (adr < windowStart_ || end > windowStart_ + window_.size()) {
    const qint64 length = qMin(qMax<qint64>(siz, chunk_), fileSize_ - adr);
    window_.resize(qsizetype(length));
    windowStart_ = adr;
    try {
      readExactly(fd_, path_, window_.data(), length, adr);
    } catch (...) {
      window_.clear();
      throw;
    }
  }
  return QByteArrayView(window_.constData() + (adr - windowStart_), siz);
}

TSharedBodyReader::~TSharedBodyReader() { close(); }

void TSharedBodyReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

// Tells whether bytes up to end are readable, reopening once to see a grown file. After one failed
// open, every later request beyond the known size returns false without retrying.
bool TSharedBodyReader::covering(qint64 end) {
  if (end <= size_) return true;
  if (failed_) return false;
  // Bodies are only appended while a pass runs, and a compacted file is a
  // new file: what was read stays where it was.
  try {
    qint64 size = 0;
    const int fd = openForReading(path_, size);
    close();
    fd_ = fd;
    size_ = size;
  } catch (const ECardError &) {
    failed_ = true;
    return false;
  }
  return end <= size_;
}

// A bad range or failed read returns false instead of throwing. The view points into a buffer per
// thread that only grows, and it is valid until that thread's next call.
bool TSharedBodyReader::view(qint32 adr, qint32 siz, QByteArrayView &out) const {
  if (adr < 0 || siz < 0 || qint64(adr) + siz > size_) return false;
  if (siz == 0) {
    out = QByteArrayView();
    return true;
  }
  thread_local QByteArray buffer;
  if (buffer.size() < siz) buffer.resize(siz);
  try {
    readExactly(fd_, path_, buffer.data(), siz, adr);
  } catch (const ECardError &) {
    return false;
  }
  out = QByteArrayView(buffer.constData(), siz);
  return true;
}

void TBodyBatch::endBody(TCrd *card) {
  // A body that added no bytes since the last end gets the empty marker, so every part has a
  // nonzero size.
  if (data_.size() == end_) data_ += EmptyBody();
  if (data_.size() - end_ > kMaxBodyFileSize)
    throw ECardError(QStringLiteral("A card body cannot take more than 2 GB."));
  parts_.emplace_back(card, qint32(data_.size() - end_));
  end_ = data_.size();
}

void AppendBodies(TBodyBatch &batch, TBodyFile &body) {
  if (batch.parts_.empty()) return;
  // Cut off anything written after the last finished body.
  batch.data_.truncate(batch.end_);
  // Offsets run on from the first body's address: parts of 10 and 20 bytes stored at 500 get ADR
  // 500 and 510.
  qint64 adr = body.appendMany(batch.data_);
  for (const auto &[card, siz] : batch.parts_) {
    card->ADR = qint32(adr);
    card->SIZ = siz;
    adr += siz;
  }
}

bool IsPlainTextBytes(const QByteArray &bytes) {
  // Only a body that starts as RTF is RTF: a plain body whose first line merely
  // mentions "{\rtf" must stay plain, or printing and export would lose it.
  return !bytes.startsWith("{\\rtf");
}

void CompactDataFile(TCrdList &list, TBodyFile &source, const QString &target) {
  const int count = list.Count();
  bool anyBody = false;
  // With no bodies, the old body file is never opened, so a missing one does not stop the save.
  for (int i = 0; i < count && !anyBody; ++i) anyBody = list.Objects(i)->SIZ != 0;

  Fd in;
  qint64 sourceSize = 0;
  if (anyBody) in.reset(openForReading(source.path(), sourceSize));

  // Both outputs are fresh files; the old body file and the cards' offsets
  // stay untouched until both are complete.
  QString targetTmp, bodyTmp;
  THeldItem targetHeld, bodyHeld;
  Fd targetFd(createSibling(target, targetTmp, targetHeld));
  Fd bodyFd;
  try {
    bodyFd.reset(createSibling(source.path(), bodyTmp, bodyHeld));
    std::vector<qint32> offsets(static_cast<size_t>(count));
    TeeWriter out(targetFd.get(), targetTmp, bodyFd.get(), bodyTmp);
    QByteArray buffer;
    qint64 position = 0;
    for (int i = 0; i < count; ++i) {
      const TCrd &card = *list.Objects(i);
      // A card with SIZ 0 gets the current position as its offset but writes nothing.
      offsets[size_t(i)] = qint32(position);
      if (card.SIZ == 0) continue;
      checkRange(source.path(), sourceSize, card.ADR, card.SIZ);
      if (position + card.SIZ > kMaxBodyFileSize)
        throw ECardError(QStringLiteral("The card bodies take more than 2 GB; the file cannot be saved."));
      buffer.resize(card.SIZ);
      readExactly(in.get(), source.path(), buffer.data(), card.SIZ, card.ADR);
      out.write(buffer.constData(), card.SIZ);
      position += card.SIZ;
    }
    out.flush();
    // Close can report a write failure that was delayed until then, so its result is checked
    // before renaming.
    if (::close(targetFd.release()) != 0) fail(QStringLiteral("Cannot write"), targetTmp, errno);
    if (::close(bodyFd.release()) != 0) fail(QStringLiteral("Cannot write"), bodyTmp, errno);
    if (::rename(QFile::encodeName(targetTmp).constData(), QFile::encodeName(target).constData()) != 0)
      fail(QStringLiteral("Cannot create"), target, errno);
    // Cleared names tell the catch block not to unlink a file already renamed into place.
    targetTmp.clear();
    if (::rename(QFile::encodeName(bodyTmp).constData(), QFile::encodeName(source.path()).constData()) != 0)
      fail(QStringLiteral("Cannot replace the body file"), source.path(), errno);
    bodyTmp.clear();
    // The new body file stays held, as the old one was.
    source.adoptHold(std::move(bodyHeld));
    // Only now do the offsets describe the file on disk.
    for (int i = 0; i < count; ++i) list.Objects(i)->ADR = offsets[size_t(i)];
  } catch (...) {
    // On any failure the descriptors close and the temporary files not yet renamed are removed;
    // the cards' offsets are not touched.
    targetFd.reset();
    bodyFd.reset();
    if (!targetTmp.isEmpty()) ::unlink(QFile::encodeName(targetTmp).constData());
    if (!bodyTmp.isEmpty()) ::unlink(QFile::encodeName(bodyTmp).constData());
    throw;
  }
}

} // namespace qel
