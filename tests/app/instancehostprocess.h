#pragma once
// One running qel_instance_host; its output lines are collected as they come.

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <csignal>

namespace qel::test {

class Host {
public:
  explicit Host(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
    process_.setProgram(QStringLiteral(QEL_INSTANCE_HOST));
    process_.setArguments(args);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
  }
  ~Host() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // Waits for a line starting with `prefix`; returns it, or an empty string after the timeout.
  QString waitFor(const QString &prefix, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      for (qsizetype i = 0; i < lines_.size(); ++i)
        if (lines_[i].startsWith(prefix)) return lines_.takeAt(i);
      if (timer.elapsed() > timeoutMs) return QString();
      if (process_.canReadLine() || process_.waitForReadyRead(100))
        while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
      else if (process_.state() == QProcess::NotRunning)
        return QString();
    }
  }
  // Sends one command line to the host.
  void send(const QString &line) {
    process_.write((line + QLatin1Char('\n')).toUtf8());
    process_.waitForBytesWritten(5000);
  }
  bool waitForExit() { return process_.waitForFinished(60000) && process_.exitCode() == 0; }
  qint64 pid() const { return process_.processId(); }
  void kill() {
    ::kill(pid_t(process_.processId()), SIGKILL);
    process_.waitForFinished(60000);
  }

private:
  QProcess process_;
  QStringList lines_;
};

} // namespace qel::test
