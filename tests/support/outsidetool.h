#pragma once
// Outside programs that tests use to make fixtures or to judge a result
// (ImageMagick, gifsicle, ...). They run in the C locale with UTF-8 text,
// whatever locale the suite runs under: what they write must not change with
// it, and some of them fail in some locales (ImageMagick under the Turkish
// case rules takes the format "GIF" for "gıf" and crashes). The program under
// test is never started through here: it keeps the locale of the run.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace qel::test {

inline QProcessEnvironment OutsideToolEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  env.remove(QStringLiteral("LANGUAGE"));
  return env;
}

inline bool HaveOutsideTool(const QString &program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

// Starts `program` in that environment, for a caller that talks to it as it runs.
inline void StartOutsideTool(QProcess &p, const QString &program, const QStringList &args) {
  p.setProcessEnvironment(OutsideToolEnvironment());
  p.start(program, args);
}

struct ToolRun {
  int exitCode = -1;  // -1: it did not start, crashed or did not end in time
  QByteArray out, err;
};

// Runs `program` to its end (an upper bound: a busy machine starts it slowly).
inline ToolRun RunOutsideTool(const QString &program, const QStringList &args, int timeoutMs = 60000) {
  QProcess p;
  StartOutsideTool(p, program, args);
  ToolRun r;
  if (!p.waitForFinished(timeoutMs)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError().trimmed();
  return r;
}

} // namespace qel::test
