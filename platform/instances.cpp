/*
 * Lets running copies of the program find and signal each other through a per-user folder of files
 * named by instance id: a ".lock" held with an exclusive flock for the process's life, a ".rec"
 * JSON record replaced whole via ".rec.tmp", and a ".sock" local socket. Readers probe each lock
 * with a non-blocking shared flock; if they get it, no owner is left and its files are removed.
 * FindInstanceUsingFile works from lock files and /proc descriptors instead of records.
 * RunningInstance::start must succeed before publish writes anything, and stop, also run by the
 * destructor, removes the files and closes the lock. A restore request is the line "restore\n",
 * answered with "ok\n".
 */
#include "platform/instances.h"

#include "platform/tempfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {

namespace {

// The whole line, newline included, is the request; ClassifyInstanceRequest matches it as a prefix
// of the received bytes.
const QByteArray kRestoreRequest = "restore\n";
const QByteArray kRestoreAnswer = "ok\n";
constexpr qint64 kMaxRecordSize = 64 * 1024;
// Bounds both the bytes inspected per request and the answer read back; a peer sending this many
// without a newline is dropped.
constexpr qint64 kMaxRequestSize = 256;

// Creates `path` (one level) mode 0700 when missing and checks it is a real
// directory of ours that nobody else can enter.
bool ensurePrivateFolder(const QString &path) {
  const QByteArray native = QFile::encodeName(path);
  // EEXIST lets an existing folder go on to the checks below; only the last level is ever created.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  // lstat rather than stat, so a symbolic link put in place of the folder fails the S_ISDIR check.
  if (::lstat(native.constData(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // Group or other bits on our own folder are stripped rather than refused: mode 0755 becomes
  // 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) return false;
  return true;
}

QByteArray nativePath(const QString &folder, const QString &id, const char *suffix) {
  // Plain concatenation: `folder` must already end in "/", as InstanceFolderPath returns it, so
  // ("…/", "4321-…", ".lock") gives "…/4321-….lock".
  return QFile::encodeName(folder + id + QLatin1String(suffix));
}

void removeInstanceFiles(const QString &folder, const QString &id) {
  for (const char *suffix : {".rec", ".rec.tmp", ".sock", ".lock"}) ::unlink(nativePath(folder, id, suffix).constData());
}

bool writeRecordFile(const QString &folder, const QString &id, const QByteArray &data) {
  const QByteArray tmp = nativePath(folder, id, ".rec.tmp");
  ::unlink(tmp.constData());
  int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char *p = data.constData();
  qsizetype left = data.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure too, so the loop cannot spin forever.
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= n;
  }
  if (::close(fd) != 0) ok = false;
  // Readers see either the old record or the new one, never half of one.
  if (ok && ::rename(tmp.constData(), nativePath(folder, id, ".rec").constData()) != 0) ok = false;
  if (!ok) ::unlink(tmp.constData());
  return ok;
}

std::optional<InstanceRecord> parseRecord(const QByteArray &data, const QString &id) {
  QJsonParseError error;
  QJsonDocument doc = QJsonDocument::fromJson(data, &error);
  // Caption, file and socket must be strings; a missing or non-numeric pid becomes 0, and
  // non-string "temp" entries are skipped.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  QJsonObject o = doc.object();
  if (!o.value(QStringLiteral("caption")).isString() || !o.value(QStringLiteral("file")).isString() ||
      !o.value(QStringLiteral("socket")).isString())
    return std::nullopt;
  InstanceRecord r;
  r.id = id;
  // The pid travels as a JSON number, written as a double by publish.
  r.pid = qint64(o.value(QStringLiteral("pid")).toDouble());
  r.caption = o.value(QStringLiteral("caption")).toString();
  r.fileKey = o.value(QStringLiteral("file")).toString();
  r.socketName = o.value(QStringLiteral("socket")).toString();
  for (const QJsonValue &v : o.value(QStringLiteral("temp")).toArray())
    if (v.isString()) r.tempItems << v.toString();
  r.self = r.pid == QCoreApplication::applicationPid();
  return r;
}

// Reads one instance's record when its owner still holds the lock; removes
// the files of an instance that ended without doing so.
std::optional<InstanceRecord> readLiveRecord(const QString &folder, const QString &id) {
  // Read-only is enough, since a shared flock needs only read access.
  int lockFd = ::open(nativePath(folder, id, ".lock").constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (lockFd < 0) {
    // Owners take their lock before they write a record: no lock, no owner.
    if (errno == ENOENT) removeInstanceFiles(folder, id);
    return std::nullopt;
  }
  // The shared lock is granted only when nobody holds the exclusive one, so the owner has ended
  // and its leftovers are removed; any failure to lock counts as a live owner.
  if (::flock(lockFd, LOCK_SH | LOCK_NB) == 0) {
    removeInstanceFiles(folder, id);
    ::close(lockFd);
    return std::nullopt;
  }
  ::close(lockFd);
  QFile file(QString::fromLocal8Bit(nativePath(folder, id, ".rec")));
  // A missing, unreadable or oversized record yields nothing, but its files stay because the owner
  // still holds the lock.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRecordSize) return std::nullopt;
  return parseRecord(file.read(kMaxRecordSize), id);
}

} // namespace

QString InstanceFolderPath() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
    QString path = QDir::cleanPath(runtime) + QStringLiteral("/qel-moravine");
    if (ensurePrivateFolder(path)) return path + QLatin1Char('/');
  }
  // TempFolderPath may throw std::runtime_error; that case ends as the empty result.
  try {
    QString path = TempFolderPath() + QStringLiteral("instances");
    if (ensurePrivateFolder(path)) return path + QLatin1Char('/');
  } catch (const std::runtime_error &) {
  }
  return QString();
}

QString InstanceFileKey(const QString &fileName) {
  // A bare name is its own key: "Untitled" stays "Untitled".
  if (!fileName.contains(QLatin1Char('/'))) return fileName;
  QFileInfo info(fileName);
  // canonicalFilePath is empty for a file that does not exist.
  QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical;
  // Not there (yet): resolve what can be resolved, the folder.
  QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  if (!folder.isEmpty()) return folder + QLatin1Char('/') + info.fileName();
  // Last resort when even the folder is missing: an absolute path with "." and ".." removed, links
  // left unresolved.
  return QDir::cleanPath(info.absoluteFilePath());
}

std::vector<InstanceRecord> ListInstances() {
  std::vector<InstanceRecord> result;
  const QString folder = InstanceFolderPath();
  if (folder.isEmpty()) return result;
  // Hidden names are included; entries come in name order.
  const QStringList names = QDir(folder).entryList({QStringLiteral("*.rec")}, QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString &name : names) {
    QString id = name.chopped(4);
    // Reading also removes the files of ended instances, so listing has that side effect.
    if (auto record = readLiveRecord(folder, id)) result.push_back(std::move(*record));
  }
  return result;
}

std::optional<InstanceRecord> FindInstanceByFileKey(const QString &fileKey) {
  if (fileKey.isEmpty()) return std::nullopt;
  // This process's own record is among those listed, so the caller's own published key matches
  // itself.
  for (InstanceRecord &r : ListInstances())
    if (r.fileKey == fileKey) return std::move(r);
  return std::nullopt;
}

namespace {

// Whether process `pid` has the item `file` (device and inode) open.
bool processHasOpen(qint64 pid, const struct stat &file) {
  const QString fds = QStringLiteral("/proc/%1/fd/").arg(pid);
  // Each fd entry is a link that stat follows to the open item; an unreadable folder, as for
  // another user's process, gives an empty list and false.
  for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    struct stat st;
    if (::stat(QFile::encodeName(fds + fd).constData(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino)
      return true;
  }
  return false;
}

} // namespace

std::optional<InstanceRecord> FindInstanceUsingFile(const QString &path) {
  const QString folder = InstanceFolderPath();
  struct stat file;
  if (folder.isEmpty() || ::stat(QFile::encodeName(path).constData(), &file) != 0) return std::nullopt;
  const qint64 self = QCoreApplication::applicationPid();
  // Every instance holds its lock file from start to end, even when its
  // record could not be written; its id begins with its process id.
  for (const QString &name : QDir(folder).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
    const QString id = name.chopped(5);
    bool ok = false;
    // The id text before the first "-" is the pid, as start builds it: "4321-…" gives 4321.
    const qint64 pid = id.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    if (!ok || pid <= 0 || pid == self) continue;
    const int lockFd = ::open(nativePath(folder, id, ".lock").constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lockFd < 0) continue;
    // The same probe as in readLiveRecord: failing to get the shared lock means the owner holds
    // it.
    const bool live = ::flock(lockFd, LOCK_SH | LOCK_NB) != 0;
    ::close(lockFd);
    if (!live || !processHasOpen(pid, file)) continue;
    InstanceRecord r;
    if (auto record = readLiveRecord(folder, id)) r = std::move(*record);
    // Id and pid come from the lock file's name and override anything the record said.
    r.id = id;
    r.pid = pid;
    r.self = false;
    const QString socket = folder + id + QStringLiteral(".sock");
    // Without a record the socket is found by the naming convention start uses.
    if (r.socketName.isEmpty() && QFileInfo::exists(socket)) r.socketName = socket;
    if (r.socketName.isEmpty()) continue;  // cannot be reached
    return r;
  }
  return std::nullopt;
}

bool SendRestoreRequest(const InstanceRecord &instance, int timeoutMs) {
  if (instance.socketName.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(instance.socketName);
  // Each wait gets the full timeoutMs, so the whole exchange can take several times that long.
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kRestoreRequest);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  QByteArray answer;
  // Reads until a newline or kMaxRequestSize bytes; a timeout ends reading with whatever arrived.
  while (!answer.contains('\n') && answer.size() < kMaxRequestSize) {
    if (!socket.waitForReadyRead(timeoutMs)) break;
    answer += socket.read(kMaxRequestSize);
  }
  socket.disconnectFromServer();
  return answer.startsWith(kRestoreAnswer);
}

InstanceRequest ClassifyInstanceRequest(const QByteArray &received) {
  const QByteArray head = received.left(kMaxRequestSize);
  // Only the first kMaxRequestSize bytes count: 256 bytes without "\n" are TooLong, 10 are
  // Incomplete.
  if (!head.contains('\n')) return head.size() >= kMaxRequestSize ? InstanceRequest::TooLong : InstanceRequest::Incomplete;
  // Anything after the first newline is ignored.
  return head.startsWith(kRestoreRequest) ? InstanceRequest::Restore : InstanceRequest::Unknown;
}

RunningInstance::RunningInstance(QObject *parent) : QObject(parent) {}

RunningInstance::~RunningInstance() { stop(); }

QString RunningInstance::socketName() const { return server_ ? server_->fullServerName() : QString(); }

bool RunningInstance::start(QString *error) {
  // Every failure runs stop, which undoes whatever part of the start had succeeded.
  auto fail = [&](const QString &message) {
    if (error) *error = message;
    stop();
    return false;
  };
  // Repeated calls keep the first id and lock.
  if (isStarted()) return true;
  folder_ = InstanceFolderPath();
  if (folder_.isEmpty()) return fail(QStringLiteral("No private folder for the instance record."));
  // The process id, "-", then 16 zero-padded hex digits of a random 64-bit number.
  id_ = QStringLiteral("%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
  // O_EXCL makes a clash with an existing lock file fail instead of sharing it.
  lockFd_ = ::open(nativePath(folder_, id_, ".lock").constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd_ < 0) return fail(QStringLiteral("Cannot create the instance lock: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
  // Held until this process ends, however it ends; O_CLOEXEC keeps programs we start from holding it.
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) return fail(QStringLiteral("Cannot lock the instance record."));

  server_ = new QLocalServer(this);
  // Only the same user may connect to the socket.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &RunningInstance::onNewConnection);
  if (!server_->listen(folder_ + id_ + QStringLiteral(".sock")))
    return fail(QStringLiteral("Cannot listen for other instances: %1").arg(server_->errorString()));
  // Values given to publish before start are kept and written now.
  if (!publish(caption_, fileKey_, tempItems_)) return fail(QStringLiteral("Cannot write the instance record."));
  return true;
}

bool RunningInstance::publish(const QString &caption, const QString &fileKey, const QStringList &tempItems) {
  // Stored even when not started, so a later start writes them; the call then returns false.
  caption_ = caption;
  fileKey_ = fileKey;
  tempItems_ = tempItems;
  if (!isStarted() || !server_) return false;
  QJsonObject o;
  o.insert(QStringLiteral("pid"), double(QCoreApplication::applicationPid()));
  o.insert(QStringLiteral("caption"), caption);
  o.insert(QStringLiteral("file"), fileKey);
  o.insert(QStringLiteral("socket"), server_->fullServerName());
  o.insert(QStringLiteral("temp"), QJsonArray::fromStringList(tempItems_));
  return writeRecordFile(folder_, id_, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void RunningInstance::onNewConnection() {
  // Drains every pending connection; each socket deletes itself once disconnected.
  while (QLocalSocket *socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // peek leaves the bytes buffered, so a partial request grows across readyRead signals until
      // it can be classified.
      const InstanceRequest request = ClassifyInstanceRequest(socket->peek(kMaxRequestSize));
      if (request == InstanceRequest::Incomplete) return;
      if (request == InstanceRequest::TooLong) {
        socket->abort();
        return;
      }
      socket->readAll();
      if (request == InstanceRequest::Restore) {
        // The answer is flushed before the signal, so the requester is confirmed whatever the
        // handler does.
        socket->write(kRestoreAnswer);
        socket->flush();
        QPointer<RunningInstance> guard(this);
        emit restoreRequested();
        // A slot of restoreRequested may have deleted this object; nothing more is touched then.
        if (!guard) return;
      }
      // Unknown requests reach here and are closed without an answer.
      socket->disconnectFromServer();
    });
  }
}

void RunningInstance::stop() {
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
  if (!id_.isEmpty() && !folder_.isEmpty()) {
    ::unlink(nativePath(folder_, id_, ".rec").constData());
    ::unlink(nativePath(folder_, id_, ".rec.tmp").constData());
    ::unlink(nativePath(folder_, id_, ".sock").constData());
    // The lock file is removed only when this process opened it, since O_EXCL failure means the
    // file with that name was another's.
    if (lockFd_ >= 0) ::unlink(nativePath(folder_, id_, ".lock").constData());
  }
  // Closing the descriptor is what releases the flock.
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

} // namespace qel
