/*
 * Builds the installer's single dialog by hand with fixed pixel geometry, fills it on first
 * showing and runs the install. The constructor creates the widgets and wires the four buttons.
 * showEvent calls FormShow once, which sets the texts and the default folder and lays out the
 * picture panel. b_InstallClick resolves the folder, runs TInstaller under a wait cursor while the
 * progress strip is shown, reports a failed step, and on success hides the dialog, optionally
 * starts the installed program and accepts. No button is the default, so keyPressEvent makes Enter
 * press whichever button has focus. showProgress adds or removes the bottom strip by resizing the
 * dialog.
 */
#include "setup/setup_main.h"

#include "platform/uiservices.h"
#include "setup/installer.h"
#include "shell/folderbrowse.h"
#include "shell/programicons.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace qel {

namespace {

// The full client size. The progress bar occupies the bottom kProgressHeight pixels, and
// showProgress switches between this height and the height without the strip.
constexpr int kClientWidth = 577;
constexpr int kClientHeight = 309;
constexpr int kProgressHeight = 13;

// The hourglass for as long as the install runs, on every way out.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { restore(); }
  // restore may run early, on the failure path, and then again from the destructor. `active`
  // ensures the override cursor is popped only once, because QApplication keeps override cursors
  // as a stack.
  void restore() {
    if (active) QApplication::restoreOverrideCursor();
    active = false;
  }
  bool active = true;
};

// Sets the object name and returns the same pointer, so each widget can be created and named in
// one expression and later found by name.
template <typename W>
W *named(W *widget, const char *name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

} // namespace

TForm1::TForm1(IInstallSource &source, const QStringList &arguments, QWidget *parent)
    : QDialog(parent), source_(source), arguments_(arguments) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Qel Moravine One Step Install"));
  setWindowIcon(ProgramIcon());
  SetDialogFrame(*this);
  // This height still includes the progress strip; FormShow's showProgress(false) shrinks the
  // dialog before it first appears.
  setFixedSize(kClientWidth, kClientHeight);

  pn_1 = named(new QFrame(this), "pn_1");
  pn_1->setFrameShape(QFrame::StyledPanel);
  pn_1->setFrameShadow(QFrame::Sunken);
  pn_1->setAutoFillBackground(true);
  pn_1->setBackgroundRole(QPalette::Base);
  im_1 = named(new QLabel(pn_1), "im_1");
  // The 128-pixel picture's position is set in FormShow, once pn_1's size is known.
  im_1->setPixmap(QPixmap::fromImage(DrawProgramIconImage(128)));
  im_1->resize(128, 128);

  Label1 = named(new QLabel(this), "Label1");
  Label1->setGeometry(175, 10, 390, 64);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label2 = named(new QLabel(this), "Label2");
  Label2->setGeometry(175, 76, 390, 34);
  Label2->setWordWrap(true);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Installing for the user alone needs no rights beyond his own.
  Label2->setText(QStringLiteral("Qel Moravine is installed for you alone: no administrator rights are needed."));

  GroupBox1 = named(new QGroupBox(QStringLiteral("Destination Folder"), this), "GroupBox1");
  GroupBox1->setGeometry(175, 110, 390, 58);
  e_Dir = named(new QLineEdit(GroupBox1), "e_Dir");
  e_Dir->setGeometry(10, 24, 280, 24);
  SpeedButton1 = named(new QPushButton(QStringLiteral("Browse ..."), GroupBox1), "SpeedButton1");
  SpeedButton1->setGeometry(296, 23, 84, 26);

  chb_Associate = named(new QCheckBox(QStringLiteral("Associate *.qel files with Qel Moravine"), this), "chb_Associate");
  chb_Associate->setGeometry(175, 174, 390, 20);
  // Association, the Start Menu entry and running afterwards start checked; the desktop icon
  // starts unchecked.
  chb_Associate->setChecked(true);
  chb_StartMenu = named(new QCheckBox(QStringLiteral("Include Qel Moravine in Start Menu"), this), "chb_StartMenu");
  chb_StartMenu->setGeometry(175, 194, 390, 20);
  chb_StartMenu->setChecked(true);
  chb_Desktop = named(new QCheckBox(QStringLiteral("Include Qel Moravine on Desktop"), this), "chb_Desktop");
  chb_Desktop->setGeometry(175, 214, 390, 20);
  chb_Run = named(new QCheckBox(QStringLiteral("Run Qel Moravine after installation"), this), "chb_Run");
  chb_Run->setGeometry(175, 234, 390, 20);
  chb_Run->setChecked(true);

  b_ReadMe = named(new QPushButton(QStringLiteral("View ReadMe ..."), this), "b_ReadMe");
  b_ReadMe->setGeometry(175, 262, 120, 28);
  b_Install = named(new QPushButton(QStringLiteral("Install"), this), "b_Install");
  b_Install->setGeometry(355, 262, 100, 28);
  b_Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "b_Cancel");
  b_Cancel->setGeometry(465, 262, 100, 28);
  // No button is the dialog's default: an auto-default button would make
  // one (Install), and Enter typed in the folder box or on a check box would
  // install. Enter presses the focused button (keyPressEvent).
  for (QPushButton *b : {b_ReadMe, b_Install, b_Cancel, SpeedButton1}) b->setAutoDefault(false);

  progress = named(new QProgressBar(this), "progress");
  // The bar sits in the bottom strip and stays hidden until an install starts.
  progress->setGeometry(0, kClientHeight - kProgressHeight, kClientWidth, kProgressHeight);
  progress->setRange(0, 100);
  progress->setTextVisible(false);
  progress->hide();

  connect(SpeedButton1, &QPushButton::clicked, this, [this] { f_fromClick(); });
  connect(b_ReadMe, &QPushButton::clicked, this, [this] { b_ReadMeClick(); });
  connect(b_Install, &QPushButton::clicked, this, [this] { b_InstallClick(); });
  connect(b_Cancel, &QPushButton::clicked, this, [this] { b_CancelClick(); });
  // Initial focus goes to ReadMe, so an Enter pressed straight away opens the ReadMe instead of
  // installing.
  b_ReadMe->setFocus();
}

void TForm1::showEvent(QShowEvent *event) {
  // shown_ makes FormShow run on the first showing only. Running it again would reset the folder
  // the user typed and turn the progress strip off.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
  QDialog::showEvent(event);
  // Focus is set again after the base class has handled the show, on every showing.
  b_ReadMe->setFocus();
}

void TForm1::keyPressEvent(QKeyEvent *event) {
  // Handles both the main Return key and the keypad Enter.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    auto *button = qobject_cast<QPushButton *>(focusWidget());
    // Clicks only an enabled button of this dialog that has focus. The key is accepted even when
    // no button has focus, so QDialog never sees it and never acts on Enter itself.
    if (button && button->isEnabled() && button->window() == this) button->click();
    event->accept();
    return;
  }
  // Every other key goes to QDialog, which rejects the dialog on Esc.
  QDialog::keyPressEvent(event);
}

void TForm1::FormShow() {
  // A negative size means unknown. Otherwise the size is rounded up to whole megabytes with a
  // floor of 1, so 0 bytes shows 1 MB and 1048577 bytes shows 2 MB.
  const qint64 size = InstallSourceSize(source_);
  const QString space = size < 0 ? QStringLiteral("unknown")
                                 : QStringLiteral("%1 MB").arg(std::max<qint64>(1, (size + 1048575) / 1048576));
  Label1->setText(DisplayLineBreaks(QStringLiteral("Welcome to Qel Moravine 3.3 Installation program.\r\n"
                                                   "It is recommend to close all other programs you are running.\r\n"
                                                   "Disk space required: ") +
                                    space + QStringLiteral("\r\n")));
  e_Dir->setText(GetDefaultInstallDir());
  // Hides the progress strip and shrinks the dialog to its smaller height.
  showProgress(false);
  // The picture panel spans the texts from Label1's top to b_ReadMe's bottom.
  const int top = Label1->y();
  // With Label1 at (175, 10) and b_ReadMe's bottom at 289, the panel runs from x 15 with width 145
  // and from y 10 with height 280.
  pn_1->setGeometry(15, top, Label1->x() - 30, b_ReadMe->geometry().bottom() + 1 - top);
  // floorHalf halves rounding toward minus infinity, so -3 gives -2 rather than -1. For a 145x280
  // panel and a 128-pixel picture, the picture is placed at (8, 76).
  const auto floorHalf = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  im_1->move(floorHalf(pn_1->width() - im_1->width()), floorHalf(pn_1->height() - im_1->height()));
  // With command-line arguments the box is disabled but keeps its checked state. b_InstallClick
  // then still starts the program, passing it the first argument.
  chb_Run->setEnabled(arguments_.isEmpty());
}

void TForm1::showProgress(bool visible) {
  // Only the dialog's height changes. The bar always stays at the full height's bottom, so when
  // hidden it lies outside the smaller client area.
  setFixedSize(kClientWidth, visible ? kClientHeight : kClientHeight - kProgressHeight);
  progress->move(0, kClientHeight - kProgressHeight);
  progress->setVisible(visible);
}

void TForm1::f_fromClick() {
  TFolderBrowse browse;
  browse.Directory = e_Dir->text();
  // The browser starts from the folder currently typed, and the text is replaced only when a
  // folder is confirmed.
  if (browse.Execute(this)) e_Dir->setText(browse.Directory);
}

void TForm1::b_ReadMeClick() {
  // The current directory is tried first, then the install source. An exception from the source
  // counts the same as "not found".
  QString readme = QDir::current().absoluteFilePath(QStringLiteral("readme.txt"));
  if (!QFileInfo(readme).isFile()) {
    try {
      readme = source_.ReadMeFile();
    } catch (const std::exception &) {
      readme.clear();
    }
  }
  // The check is repeated because the source may return an empty path or a file that does not
  // exist.
  if (!readme.isEmpty() && QFileInfo(readme).isFile()) {
    ui().openUrl(QUrl::fromLocalFile(readme).toString());
    return;
  }
  ui().messageBox(DisplayLineBreaks(QStringLiteral("File readme.txt not found.\r\n"
                                                   "If you are runing program from zip file, extract it at first.")),
                  applicationTitle(), MB_OK | MB_ICONWARNING);
}

bool TForm1::b_InstallClick() {
  QString error;
  // ResolveInstallDir returns an empty string and fills `error` on failure. The install is then
  // not started and focus goes back to the folder box.
  const QString dir = ResolveInstallDir(e_Dir->text(), error);
  if (dir.isEmpty()) {
    ui().messageBox(error, applicationTitle(), MB_OK | MB_ICONWARNING);
    e_Dir->setFocus();
    return false;
  }
  // The resolved folder is shown in the box, and the same value is used to run the program
  // afterwards.
  e_Dir->setText(dir);

  {
    // This scope ends before the success message, so the wait cursor is restored and the installer
    // destroyed by then.
    WaitCursor wait;
    showProgress(true);
    progress->setValue(0);
    TInstaller installer(source_);
    // repaint draws the bar immediately, because Install runs inside this call without returning
    // to the event loop.
    installer.OnProgress = [this](int percent) {
      progress->setValue(percent);
      progress->repaint();
    };
    try {
      installer.Install(dir, chb_Associate->isChecked(), chb_StartMenu->isChecked(), chb_Desktop->isChecked());
    } catch (const EInstallStep &e) {
      // The normal cursor is back before the message box appears.
      wait.restore();
      showProgress(false);
      ui().messageBox(QStringLiteral("Qel Moravine was not installed.\n\nThis step failed: %1.\n%2").arg(e.Step, e.Reason),
                      applicationTitle(), MB_OK | MB_ICONERROR);
      return false;
    }
  }

  // The dialog is hidden first, so the success message stands alone.
  hide();
  ui().messageBox(QStringLiteral("Qel Moravine installed."), applicationTitle(), MB_OK | MB_ICONINFORMATION);
  if (chb_Run->isChecked()) {
    // One argument, as it stands: no shell ever splits it.
    const QString argument = arguments_.isEmpty() ? dir + QStringLiteral("/sample.qel") : arguments_.first();
    // The program path is read back from the registry. An empty read is reported the same way as a
    // failed start.
    const QString program = InstallRegReadStr(HKEY_LOCAL_MACHINE, kAppPathsExeKeyName, QString());
    if (program.isEmpty() || !ui().startProgram(program, {argument}))
      ui().messageBox(QStringLiteral("Qel Moravine could not be started."), applicationTitle(), MB_OK | MB_ICONWARNING);
  }
  // The dialog is accepted, and true returned, whether or not the program could be started.
  accept();
  return true;
}

} // namespace qel
