// A second running program for the card clipboard tests.
//   qel_cardcmd_host copy <folder>
// makes a card file of three cards in <folder>, selects "alpha" and "charlie"
// in its list, copies them through the card clipboard file and prints "copied".
#include "app/mainstate.h"
#include "app/tf_main.h"
#include "cards/bodyfile.h"
#include "cards/crd.h"
#include "platform/uiservices.h"

#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QListView>

#include <cstdio>

namespace {

// Answers every UI request as a cancel so the host never blocks on a dialog: message boxes print
// their text to stderr and return IDCANCEL, and every other request returns false or
// QDialog::Rejected.
class NoUi : public qel::UiServices {
public:
  int messageBox(const QString &text, const QString &, unsigned) override {
    std::fprintf(stderr, "unexpected message: %s\n", text.toUtf8().constData());
    return qel::IDCANCEL;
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

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  // Exit code 2 means wrong arguments, 1 means failure before the copy and 0 means "copied" was
  // printed.
  if (args.size() < 3 || args.at(1) != QLatin1String("copy")) return 2;
  NoUi noUi;
  // Installed before the state is reset and the window is built, so any prompt they raise goes to
  // NoUi.
  qel::setUiServices(&noUi);
  qel::ResetMainState();
  // Set before ResetBodyFile, which comes after it; the file is "<folder>/host.qel".
  qel::CurrentFileName = args.at(2) + QStringLiteral("/host.qel");
  qel::ResetBodyFile();
  int result = 1;
  {
    qel::Tf_Main window;
    struct Spec {
      const char *title;
      QByteArray body;
      qint32 color;
      const char *phone;
    } specs[] = {
        {"alpha", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\f0 plain {\\b bold}\\par\r\n}\r\n", 0x0000FF, "555 0101"},
        {"bravo", "bravo body\r\n", qel::kNoColor, ""},
        {"charlie", "<TITLE>not a title\r\ncharlie body\r\n", qel::kNoColor, "+1 212"},
    };
    // Increased before each card is made, so the cards get the distinct creation times 45001,
    // 45002 and 45003.
    double created = 45000;
    for (const Spec &s : specs) {
      auto card = qel::TCrdPtr::Make(created += 1, QStringLiteral("host-uid"));
      card->Title = QString::fromLatin1(s.title);
      card->Color = s.color;
      card->Phone = QString::fromLatin1(s.phone);
      card->LastOpen = 45100;
      card->StoreBodyBytes(s.body);
      qel::AllCards.AddCrd(card);
    }
    // Rebuilds FilteredCards and the list from AllCards, so the rows exist before they are
    // selected by index.
    window.RefilterCards();
    QItemSelectionModel *sm = window.lw_List->selectionModel();
    sm->clearSelection();
    // Row i of FilteredCards is row i of the list model; every row except "bravo" is selected,
    // leaving "alpha" and "charlie".
    for (int i = 0; i < qel::FilteredCards.Count(); ++i)
      if (qel::FilteredCards.Strings(i) != QLatin1String("bravo"))
        sm->select(window.lw_List->model()->index(i, 0), QItemSelectionModel::Select);
    window.lw_List->setFocus();
    window.EditCopyExecute();
    // Flushed at once because stdout to a pipe is fully buffered, so a waiting reader sees
    // "copied" before the process ends.
    std::printf("copied\n");
    std::fflush(stdout);
    result = 0;
  }
  qel::DeleteBodyFile();
  return result;
}
