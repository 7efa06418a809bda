// Stand-in for a running program in the instance and file-command tests.
//   qel_instance_host serve <file>          makes the body file of <file>, publishes <file>, prints "ready <id>",
//                                           then one line per event
//   qel_instance_host open <file> starting|running
//                                           runs the already-opened check and prints its outcome
//   qel_instance_host edit <file> <engines> opens <file> as a starting program does (settings at their
//                                           defaults), adds the card "Unsaved" without saving, prints
//                                           "ready <id>", then runs the commands it reads: "read" (every
//                                           body, as card switches read them: "read ok" or "read failed
//                                           <why>") and "save" ("saved 1" or "saved 0")
//   qel_instance_host stall-save <file> <engines>
//                                           saves a card as <file> and stops for good once the ZIP engine
//                                           writes ("writing"), for a test to kill it there
// Messages are answered OK and printed; the main window is a stand-in that prints what happens to it.
#include "app/filecommands.h"
#include "app/mainstate.h"
#include "cards/bodyfile.h"
#include "cards/carderror.h"
#include "cards/crd.h"
#include "platform/instances.h"
#include "platform/uiservices.h"
#include "settings/options.h"
#include "zip/ziparchiver.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

class PrintingHost : public qel::FileCommandHost {
public:
  QString caption;
  qel::RunningInstance *instance = nullptr;
  bool starting = true;
  QString windowCaption() const override { return caption; }
  void setWindowCaption(const QString &c) override { caption = c; }
  void setTrayHint(const QString &) override {}
  void restoreAndBringForward() override { say(QStringLiteral("restored")); }
  qel::RunningInstance *runningInstance() const override { return instance; }
  bool startingUp() const override { return starting; }
  void requestTerminate() override { say(QStringLiteral("terminate")); }
};

class AnsweringUi : public qel::UiServices {
public:
  int messageBox(const QString &text, const QString &, unsigned) override {
    say(QStringLiteral("message ") + QString(text).replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r")));
    return qel::IDOK;
  }
  bool inputQuery(const QString &, const QString &, QString &) override { return false; }
  bool openFileName(const qel::FileDialogOptions &, QString &, bool *) override { return false; }
  bool saveFileName(const qel::FileDialogOptions &, QString &) override { return false; }
  bool chooseColor(const QString &, QColor &) override { return false; }
  bool chooseFont(const QString &, QFont &, QColor &) override { return false; }
  bool chooseFolder(const QString &, QString &) override { return false; }
  int execDialog(QDialog &) override { return QDialog::Rejected; }
  bool openUrl(const QString &) override { return false; }
  bool startProgram(const QString &, const QStringList &) override { return false; }
};

void addCard(const QString &title, const QByteArray &body) {
  auto card = qel::NewCrd();
  card->Title = title;
  card->StoreBodyBytes(body);
  qel::AllCards.AddCrd(card);
  qel::FileModified = true;
}

// Runs the commands of "edit" as they come on the standard input.
void runCommand(PrintingHost &host, const QByteArray &line) {
  if (line == "read") {
    try {
      for (int i = 0; i < qel::AllCards.Count(); ++i) qel::AllCards.Objects(i)->BodyBytes();
      say(QStringLiteral("read ok"));
    } catch (const qel::ECardError &e) {
      say(QStringLiteral("read failed ") + e.message());
    }
  } else if (line == "save") {
    say(QStringLiteral("saved ") + QString::number(qel::FileSave(host)));
  }
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) return 2;
  AnsweringUi answering;
  qel::setUiServices(&answering);
  PrintingHost window;
  qel::RunningInstance instance;
  QObject::connect(&instance, &qel::RunningInstance::restoreRequested, [&] { window.restoreAndBringForward(); });
  QString error;
  if (!instance.start(&error)) {
    say(QStringLiteral("error ") + error);
    return 1;
  }

  if (args[1] == QLatin1String("serve")) {
    qel::CurrentFileName = args[2];
    // Its body file, as an instance with that file open has one.
    qel::ResetBodyFile();
    qel::UpdateCaption(window, &instance);
    say(QStringLiteral("ready ") + instance.id());
    return app.exec();
  }
  if (args[1] == QLatin1String("open") && args.size() >= 4) {
    qel::UpdateCaption(window, &instance);
    switch (qel::CheckAlreadyOpened(args[2], args[3] == QLatin1String("starting"), &window)) {
    case qel::AlreadyOpened::No: say(QStringLiteral("result open")); break;
    case qel::AlreadyOpened::Cancelled: say(QStringLiteral("result cancelled")); break;
    case qel::AlreadyOpened::EndProgram: say(QStringLiteral("result end")); break;
    }
    return 0;
  }
  if ((args[1] == QLatin1String("edit") || args[1] == QLatin1String("stall-save")) && args.size() >= 4) {
    qel::ZipArchiver().SetDLLDirectory(args[3]);
    qel::tOptions options;
    qel::AppOptions = &options;
    window.instance = &instance;
    qel::FileNew(window);
    int status = 0;
    if (args[1] == QLatin1String("edit")) {
      if (!qel::OpenCardsFile(window, args[2], -1)) return 1;
      window.starting = false;
      addCard(QStringLiteral("Unsaved"), "unsaved body\r\n");
      say(QStringLiteral("ready ") + instance.id());
      QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
      QByteArray pending;
      QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
          app.quit();
          return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1))
          runCommand(window, pending.left(end));
      });
      status = app.exec();
    } else {
      QByteArray body(1 << 20, Qt::Uninitialized);
      for (qsizetype i = 0; i < body.size(); ++i) body[i] = char('a' + (i * 7919 % 26));
      addCard(QStringLiteral("Big"), body);
      qel::ZipArchiver().OnProgress = [](qel::TZipArchiver &, qel::ProgressType type, const QString &, qint64) {
        if (type != qel::ProgressUpdate) return;
        say(QStringLiteral("writing"));
        for (;;) ::pause();
      };
      qel::SaveCardsFile(window, args[2]);
    }
    qel::DeleteBodyFile();
    qel::AppOptions = nullptr;
    return status;
  }
  return 2;
}
