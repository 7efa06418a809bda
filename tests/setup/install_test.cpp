// The installer: steps into a temporary home with its own desktop folders,
// judged by the desktop's own tools (desktop-file-validate, gio, xdg-mime),
// failures named, and the uninstaller leaving everything as it was.

#include "platform/registry.h"
#include "settings/registry2000.h"
#include "setup/embeddedsource.h"
#include "setup/fsplash.h"
#include "setup/install.h"
#include "setup/installer.h"
#include "setup/manifest.h"
#include "setup/setup_main.h"
#include "setup/uninstaller.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QPointer>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qel;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parent folders are created first. ASSERT_TRUE in this void helper returns only from writeFile,
// and the test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A code of -1 means the tool did not start, did not finish in time, or did not exit normally.
struct ToolRun {
  int code = -1;
  QString out;
};

// Waits up to 10 s for the tool to start and 60 s for it to finish. A timeout returns the -1
// default with no output.
ToolRun run(const QString &program, const QStringList &args, const QString &cwd = QString()) {
  QProcess p;
  // Merging stderr into stdout puts a tool's error text in out, which the assertions print on
  // failure.
  p.setProcessChannelMode(QProcess::MergedChannels);
  if (!cwd.isEmpty()) p.setWorkingDirectory(cwd);
  p.start(program, args);
  ToolRun r;
  if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) return r;
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAll()).trimmed();
  return r;
}

// Looks the tool up on PATH. Tests that need a desktop tool skip when it is absent instead of
// failing.
bool haveTool(const char *name) { return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty(); }

// Every file and folder under `root` with what each file holds.
QMap<QString, QByteArray> snapshot(const QString &root) {
  // Keys are paths relative to root. A folder maps to "<folder>", so empty folders still count
  // when two snapshots are compared.
  QMap<QString, QByteArray> tree;
  // Hidden entries are included, which brings in .config and .local where the installer writes.
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = QDir(root).relativeFilePath(path);
    tree.insert(rel, QFileInfo(path).isDir() ? QByteArray("<folder>") : readFile(path));
  }
  return tree;
}

// A shell script that exits with status 0. The payload uses it as both the program and the
// uninstaller.
const QString kPayloadExe = QStringLiteral("#!/bin/sh\nexit 0\n");

// The current folder moved to a fresh one while this lives.
struct InFreshFolder {
  // previous is declared first, so it captures the current folder before the initializer of
  // entered changes it. The destructor goes back to it even when entered is false.
  const QString previous = QDir::currentPath();
  const QString path;
  const bool entered;
  // entered is false if the folder could not be made or entered. Tests assert it before relying on
  // the current folder.
  explicit InFreshFolder(const QString &folder) : path(folder), entered(QDir().mkpath(folder) && QDir::setCurrent(folder)) {}
  ~InFreshFolder() { QDir::setCurrent(previous); }
};

// Each test gets its own root_ holding home, payload and archive, with HOME and the XDG data and
// config folders moved into home_. SetUp saves four variables and TearDown restores them.
class Installer : public ::testing::Test {
protected:
  void SetUp() override {
    const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    root_ = test::freshDir(QStringLiteral("install-") + name);
    home_ = root_ + "/home";
    QDir().mkpath(home_);
    const char *names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"};
    // qgetenv gives a null array for an unset variable. TearDown uses that to unset the variable
    // instead of setting it to an empty value.
    for (int i = 0; i < 4; ++i) saved_[i] = qgetenv(names[i]);
    ::setenv("HOME", QFile::encodeName(home_).constData(), 1);
    ::setenv("XDG_DATA_HOME", QFile::encodeName(home_ + "/.local/share").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(home_ + "/.config").constData(), 1);
    makePayload();
  }
  void TearDown() override {
    const char *names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"};
    for (int i = 0; i < 4; ++i) {
      // Restoring in TearDown keeps the moved HOME from leaking into later test suites in the same
      // process.
      if (saved_[i].isNull()) ::unsetenv(names[i]);
      else ::setenv(names[i], saved_[i].constData(), 1);
    }
  }

  // The program folder's files as the installer's archive carries them.
  void makePayload() {
    // The payload folder is zipped from inside itself with ".", so the archive entries are
    // relative paths such as help/index.html.
    const QString files = root_ + "/payload";
    writeFile(files + "/qel-moravine", kPayloadExe.toUtf8());
    // The owner execute bit is set before zipping, so the archive records it and the installed
    // program stays runnable.
    QFile::setPermissions(files + "/qel-moravine", QFile::permissions(files + "/qel-moravine") | QFile::ExeOwner);
    writeFile(files + "/uninstall", kPayloadExe.toUtf8());
    writeFile(files + "/readme.txt", "Read me.\n");
    writeFile(files + "/help/index.html", "<html><body>Help</body></html>\n");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QEL_PROGRAM_DIR "/sample.qel"), files + "/sample.qel"));
    archive_ = root_ + "/payload.zip";
    // -X leaves out extra file attributes, and -r takes in the help subfolder.
    const ToolRun zip = run("zip", {"-q", "-r", "-X", archive_, "."}, files);
    ASSERT_EQ(zip.code, 0) << zip.out.toStdString();
  }

  // A new source over the two built engine libraries and this test's archive. Tests that change
  // the source make their own.
  TFileInstallSource source() const {
    return TFileInstallSource(QStringLiteral(QEL_PROGRAM_DIR "/libzipdll.so"), QStringLiteral(QEL_PROGRAM_DIR "/libunzdll.so"),
                              archive_);
  }

  // Reads a string from the installer's machine-wide hive. An empty result means nothing was
  // registered under that name.
  QString hiveValue(const QString &key, const QString &name) { return InstallRegReadStr(HKEY_LOCAL_MACHINE, key, name); }
  QString dataHome() const { return home_ + "/.local/share"; }
  QString menuEntry() const { return dataHome() + "/applications/qel-moravine.desktop"; }
  QString desktopCopy() const { return home_ + "/Desktop/qel-moravine.desktop"; }
  QString mimePackage() const { return dataHome() + "/mime/packages/qel-moravine.xml"; }

  // Installs through the dialog, as the user does; returns what was asked.
  std::vector<Prompt> installWithDialog(IInstallSource &src, const QString &dir, bool associate, bool menu, bool desktop,
                                        bool runAfter, const QStringList &args = {}) {
    // The scripted UI records every prompt the dialog raises and answers them from its queue, in
    // order.
    test::ScriptedUi ui;
    TForm1 form(src, args);
    // FormShow fills in the defaults, such as the folder box, so the fields set next override
    // them.
    form.FormShow();
    form.e_Dir->setText(dir);
    form.chb_Associate->setChecked(associate);
    form.chb_StartMenu->setChecked(menu);
    form.chb_Desktop->setChecked(desktop);
    form.chb_Run->setChecked(runAfter);
    // Answers are queued before the click. IDOK takes the first message (success or failure), and
    // a start request is accepted only when runAfter asks for it.
    ui.answerButton(IDOK);
    if (runAfter) ui.answer(test::Answer::accept(PromptKind::StartProgram));
    form.b_InstallClick();
    // The count of prompts tells outcomes apart: one is a message alone, and two is a success
    // message followed by a start request.
    return ui.prompts();
  }

  QString root_, home_, archive_;
  QByteArray saved_[4];
};

TEST_F(Installer, EveryOptionCombinationRegistersWhatTheDesktopsToolsAccept) {
  for (const char *tool : {"desktop-file-validate", "gio", "xdg-mime", "update-mime-database"})
    if (!haveTool(tool))
      GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs desktop-file-utils, "
                              "libglib2.0-bin, xdg-utils and shared-mime-info)";
  // A folder name the Exec line has to quote and escape.
  const QString dir = root_ + "/Programs/Qel \"Card\" 100% $HOME `x` back\\slash";
  // The three low bits of combo pick the options. Bit 1 is associate, bit 2 is menu and bit 4 is
  // desktop, so 5 means association and desktop copy without a menu entry.
  for (int combo = 0; combo < 8; ++combo) {
    const bool associate = combo & 1, menu = combo & 2, desktop = combo & 4;
    SCOPED_TRACE(QStringLiteral("associate %1 menu %2 desktop %3").arg(associate).arg(menu).arg(desktop).toStdString());
    // Home is wiped on each pass, so files left by an earlier combination cannot satisfy this
    // one's checks.
    QDir(home_).removeRecursively();
    QDir().mkpath(home_);
    TFileInstallSource src = source();
    const std::vector<Prompt> asked = installWithDialog(src, dir, associate, menu, desktop, true);
    // With run chosen, the success message comes first and the start request second.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "Qel Moravine installed.");
    // Run gets the program from App Paths and exactly one argument, unquoted.
    EXPECT_EQ(asked[1].kind, PromptKind::StartProgram);
    EXPECT_EQ(asked[1].detail, dir + "/qel-moravine");
    EXPECT_EQ(asked[1].arguments, QStringList{dir + "/sample.qel"});

    // The hive holds the application path and the uninstall entry.
    EXPECT_EQ(hiveValue(kAppPathsExeKeyName, ""), dir + "/qel-moravine");
    EXPECT_EQ(hiveValue(kAppPathsExeKeyName, "Path"), dir);
    EXPECT_EQ(hiveValue(kUninstallKeyName, "DisplayName"), "Qel Moravine");
    EXPECT_EQ(hiveValue(kUninstallKeyName, "UninstallString"), dir + "/uninstall");
    EXPECT_TRUE(QFileInfo(dir + "/uninstall").isFile());
    EXPECT_TRUE(QFileInfo(dir + "/help/index.html").isFile());
    EXPECT_TRUE(QFileInfo(dir + "/libunzdll.so").isFile());
    EXPECT_TRUE(QFileInfo(dataHome() + "/icons/hicolor/48x48/apps/qel-moravine.png").isFile());

    // A menu entry also exists with the association alone, since the default-handler line must
    // name a desktop entry.
    EXPECT_EQ(QFileInfo::exists(menuEntry()), menu || associate);
    if (QFileInfo::exists(menuEntry())) {
      const ToolRun v = run("desktop-file-validate", {menuEntry()});
      EXPECT_EQ(v.code, 0) << v.out.toStdString();
      // Without the menu option that entry is hidden with NoDisplay=true.
      EXPECT_EQ(readFile(menuEntry()).contains("NoDisplay=true"), !menu);
    }
    EXPECT_EQ(QFileInfo::exists(desktopCopy()), desktop);
    if (desktop) {
      const ToolRun v = run("desktop-file-validate", {desktopCopy()});
      EXPECT_EQ(v.code, 0) << v.out.toStdString();
      // The desktop copy carries the owner execute bit.
      EXPECT_TRUE(QFileInfo(desktopCopy()).permissions() & QFile::ExeOwner);
    }

    if (associate) {
      const ToolRun type = run("gio", {"info", "-a", "standard::content-type", dir + "/sample.qel"});
      EXPECT_TRUE(type.out.contains("application/x-qel-moravine")) << type.out.toStdString();
      const ToolRun handler = run("xdg-mime", {"query", "default", "application/x-qel-moravine"});
      EXPECT_EQ(handler.out, "qel-moravine.desktop");
      EXPECT_TRUE(QFileInfo(dataHome() + "/icons/hicolor/256x256/mimetypes/application-x-qel-moravine.png").isFile());
    } else {
      EXPECT_FALSE(QFileInfo::exists(dataHome() + "/mime")) << "no MIME file without the association";
      EXPECT_FALSE(readFile(home_ + "/.config/mimeapps.list").contains("qel-moravine"));
    }
  }
}

TEST_F(Installer, ExecArgumentsAndStringValuesAreEscapedAsTheDesktopEntryFormatAsks) {
  // Exec arguments are wrapped in double quotes. A double quote, $, backquote or backslash gets a
  // backslash before it, and % is doubled.
  const struct {
    const char *in, *quoted;
  } cases[] = {
      {"/opt/q/qel-moravine", "\"/opt/q/qel-moravine\""},
      {"/a b/c", "\"/a b/c\""},
      {"/x\"y", "\"/x\\\"y\""},
      {"/$HOME/`id`", "\"/\\$HOME/\\`id\\`\""},
      {"/100%/f", "\"/100%%/f\""},
      {"/back\\slash", "\"/back\\\\slash\""},
  };
  // Each input is printed with a failure.
  for (const auto &c : cases) EXPECT_EQ(DesktopExecArgument(QString::fromUtf8(c.in)), QString::fromUtf8(c.quoted)) << c.in;
  // The value level doubles backslashes once more and keeps lines whole.
  EXPECT_EQ(DesktopStringValue("\"/back\\\\slash\""), "\"/back\\\\\\\\slash\"");
  // Besides the second doubling of backslashes, a newline and a tab become \n and \t, and a
  // leading space becomes \s.
  EXPECT_EQ(DesktopStringValue("a\nb\tc"), "a\\nb\\tc");
  EXPECT_EQ(DesktopStringValue(" lead"), "\\slead");
}

// A file named on the installer's command line is opened after installing, so the run box is shown
// checked and cannot be changed.
TEST_F(Installer, StartedWithAnArgumentRunsTheProgramOnItAndDisablesTheRunBox) {
  TFileInstallSource src = source();
  test::ScriptedUi ui;
  // The argument contains a space and must reach the start request as one unchanged entry.
  TForm1 form(src, {"/cards/my file.qel"});
  form.FormShow();
  EXPECT_FALSE(form.chb_Run->isEnabled());
  EXPECT_TRUE(form.chb_Run->isChecked());
  form.e_Dir->setText(root_ + "/dest");
  ui.answerButton(IDOK).answer(test::Answer::accept(PromptKind::StartProgram));
  EXPECT_TRUE(form.b_InstallClick());
  ASSERT_EQ(ui.prompts().size(), 2u);
  EXPECT_EQ(ui.prompts()[1].arguments, QStringList{"/cards/my file.qel"});
}

// The label shows the payload size in whole megabytes rounded up, as (size + 1048575) / 1048576.
// For example, 1 byte shows as 1 and 1048577 bytes as 2.
TEST_F(Installer, TheDialogShowsTheRealSizeAndTheDefaultFolder) {
  TFileInstallSource src = source();
  test::ScriptedUi ui;
  TForm1 form(src, {});
  form.FormShow();
  const qint64 size = InstallSourceSize(src);
  ASSERT_GT(size, QFileInfo(QStringLiteral(QEL_PROGRAM_DIR "/libunzdll.so")).size());
  // The ASSERT_GT above makes sure the size counts more than one engine library.
  EXPECT_TRUE(form.Label1->text().contains(QStringLiteral("Disk space required: %1 MB").arg((size + 1048575) / 1048576)))
      << form.Label1->text().toStdString();
  EXPECT_EQ(form.e_Dir->text(), home_ + "/.local/opt/Qel Moravine");
  EXPECT_TRUE(form.chb_Run->isEnabled());
  EXPECT_EQ(form.windowTitle(), "Qel Moravine One Step Install");
  // The installation is the user's own: no advice to log in as administrator.
  EXPECT_TRUE(form.Label2->text().contains("for you alone")) << form.Label2->text().toStdString();
  EXPECT_FALSE(form.windowIcon().isNull());

  // After an installation the next one offers its folder.
  const QString dir = root_ + "/there";
  // A finished installation is recorded, and GetDefaultInstallDir then offers its folder.
  installWithDialog(src, dir, false, false, false, false);
  EXPECT_EQ(GetDefaultInstallDir(), dir);
}

// Three clicks with a growing set of copies. With neither copy there is a warning; then the
// payload's copy opens; then the current folder's copy opens, and it wins over the payload's.
TEST_F(Installer, ReadMeOpensTheCurrentFoldersCopyElseThePayloadsElseSaysItIsMissing) {
  const InFreshFolder cwd(root_ + "/cwd");
  ASSERT_TRUE(cwd.entered);
  const QString &here = cwd.path;
  TFileInstallSource src = source();
  test::ScriptedUi ui;
  TForm1 form(src, {});
  // An answer is queued before each click, matching the prompt that click is expected to raise.
  ui.answer(test::Answer::button(IDOK));
  form.b_ReadMeClick();  // neither copy
  writeFile(root_ + "/payload-readme.txt", "payload's");
  src.SetReadMeFile(root_ + "/payload-readme.txt");
  ui.answer(test::Answer::accept(PromptKind::OpenUrl));
  form.b_ReadMeClick();
  writeFile(here + "/readme.txt", "here");
  ui.answer(test::Answer::accept(PromptKind::OpenUrl));
  form.b_ReadMeClick();
  // The URLs are file: URLs built with QUrl, so paths are compared in their encoded form.
  ASSERT_EQ(ui.prompts().size(), 3u);
  EXPECT_EQ(ui.prompts()[0].text, "File readme.txt not found.\nIf you are runing program from zip file, extract it at first.");
  EXPECT_EQ(ui.prompts()[0].flags & MB_ICONMASK, MB_ICONWARNING);
  EXPECT_EQ(ui.prompts()[1].detail, QUrl::fromLocalFile(root_ + "/payload-readme.txt").toString());
  EXPECT_EQ(ui.prompts()[2].detail, QUrl::fromLocalFile(here + "/readme.txt").toString());
}

// Enter presses the button that has the focus and no other: typed in the
// folder box or on a check box it installs nothing. A prompt that comes
// while the dialog is not active (a failed hand-off to the desktop) belongs
// to it, so it is modal to it and typing cannot reach the folder box.
TEST_F(Installer, EnterPressesTheFocusedButtonAndLatePromptsBelongToTheDialog) {
  // The current folder is empty and the source has no readme set, so pressing ReadMe can only
  // warn.
  const InFreshFolder cwd(root_ + "/empty-cwd");
  ASSERT_TRUE(cwd.entered);
  TFileInstallSource src = source();
  test::ScriptedUi ui;
  TForm1 form(src, {});
  form.show();
  form.activateWindow();
  // Key events reach the focused widget only in the active window, so the test waits for
  // activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.b_ReadMe->setFocus();
  ui.answer(test::Answer::button(IDOK));
  // Return on the focused ReadMe button presses it and raises the not-found warning.
  QTest::keyClick(form.b_ReadMe, Qt::Key_Return);
  ASSERT_EQ(ui.prompts().size(), 1u);
  EXPECT_TRUE(ui.prompts()[0].text.startsWith("File readme.txt not found."));

  // Typed where no button has the focus, Enter presses none: not in the
  // folder box, not on a check box; above all it does not install.
  const QString dest = root_ + "/enter-dest";
  form.e_Dir->setText(dest);
  struct Case {
    QWidget *focus;
    PromptKind asked;  // Message: nothing asked
    bool closes;
  } cases[] = {
      {form.e_Dir, PromptKind::Message, false},
      {form.chb_Associate, PromptKind::Message, false},
      {form.chb_Run, PromptKind::Message, false},
      {form.SpeedButton1, PromptKind::Folder, false},
      {form.b_Cancel, PromptKind::Message, true},
  };
  // Return goes to the window with each widget focused in turn. Only SpeedButton1 asks for a
  // folder (answered with cancel), and only b_Cancel closes the dialog. An unchanged association
  // box shows Return did not toggle it, and the absent dest folder shows nothing was installed.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.focus->objectName().toStdString());
    ui.clear();
    if (c.asked != PromptKind::Message) ui.answer(test::Answer::cancel(c.asked));
    const bool checked = form.chb_Associate->isChecked();
    c.focus->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), c.focus);
    // Sending Return to the window, not to the widget, checks what the dialog does with Enter
    // wherever the focus is.
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    if (c.asked == PromptKind::Message) {
      EXPECT_TRUE(ui.prompts().empty());
    } else {
      ASSERT_EQ(ui.prompts().size(), 1u);
      EXPECT_EQ(ui.prompts()[0].kind, c.asked);
    }
    EXPECT_EQ(form.chb_Associate->isChecked(), checked);
    EXPECT_FALSE(QFileInfo::exists(dest));
    EXPECT_EQ(form.isVisible(), !c.closes);
  }

  // The dialog is shown again, since the b_Cancel case closed it.
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // With no active window, PromptParent must still return the dialog, so a late prompt stays modal
  // to it.
  QApplication::setActiveWindow(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  EXPECT_EQ(PromptParent(), &form);
  form.hide();
}

// A relative path is joined to the current folder, and cleanPath drops doubled and trailing
// slashes. ~ expands to home_ as set in SetUp. A blank path gives an empty result and an error
// text.
TEST_F(Installer, ARelativeDestinationIsMadeAbsoluteAndAnEmptyOneIsRefused) {
  QString error;
  // error is shared by these calls; only the blank case is checked for an error text.
  EXPECT_EQ(ResolveInstallDir("rel/dir/", error), QDir::cleanPath(QDir::currentPath() + "/rel/dir"));
  EXPECT_EQ(ResolveInstallDir("/a//b/", error), "/a/b");
  EXPECT_EQ(ResolveInstallDir("~/x", error), home_ + "/x");
  EXPECT_TRUE(ResolveInstallDir("  ", error).isEmpty());
  EXPECT_FALSE(error.isEmpty());

  // An empty folder box must give one error prompt, and nothing gets registered.
  TFileInstallSource src = source();
  test::ScriptedUi ui;
  TForm1 form(src, {});
  form.FormShow();
  form.e_Dir->clear();
  ui.answerButton(IDOK);
  EXPECT_FALSE(form.b_InstallClick());
  ASSERT_EQ(ui.prompts().size(), 1u);
  EXPECT_NE(ui.prompts()[0].text, "Qel Moravine installed.");
  EXPECT_TRUE(InstallRegReadStr(HKEY_LOCAL_MACHINE, kAppPathsExeKeyName, "").isEmpty());
}

TEST_F(Installer, AFailedStepIsNamedAndNothingAfterItRunsNorIsSuccessReported) {
  // A damaged archive: the bytes of a stored entry changed (the check sum fails).
  const ToolRun stored = run("zip", {"-q", "-0", "-r", "-X", root_ + "/stored.zip", "."}, root_ + "/payload");
  // -0 stores entries without compression, so the help file's text appears in the archive bytes as
  // written.
  ASSERT_EQ(stored.code, 0) << stored.out.toStdString();
  QByteArray zip = readFile(root_ + "/stored.zip");
  // at > 0 proves the text was found. Changing one of its bytes leaves the archive readable but
  // breaks that entry's checksum.
  const qsizetype at = zip.indexOf("Help</body>");
  ASSERT_GT(at, 0);
  zip[at] = 'X';
  writeFile(root_ + "/damaged-entry.zip", zip);
  // 4096 'z' bytes hold no ZIP structure, and a plain file at a-file blocks creating a folder
  // beneath it.
  writeFile(root_ + "/not-a-zip.zip", QByteArray(4096, 'z'));
  writeFile(root_ + "/a-file", "in the way");

  const struct {
    const char *what;
    QString zipEngine, archive, dir, step;
  } cases[] = {
      {"a file where the folder must go", QEL_PROGRAM_DIR "/libzipdll.so", archive_, root_ + "/a-file/dest",
       "Creating the folder"},
      {"a missing engine", root_ + "/missing.so", archive_, root_ + "/d1", "Reading the installer's files"},
      {"an engine that is no library", root_ + "/a-file", archive_, root_ + "/d2", "Extracting the program files"},
      {"an archive that is no ZIP", QEL_PROGRAM_DIR "/libzipdll.so", root_ + "/not-a-zip.zip", root_ + "/d3",
       "Extracting the program files"},
      {"a damaged entry", QEL_PROGRAM_DIR "/libzipdll.so", root_ + "/damaged-entry.zip", root_ + "/d4",
       "Extracting the program files"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The unzip engine is the one the extraction loads: break that one for the library case.
    const bool badUnz = QString::fromUtf8(c.what).contains("no library");
    TFileInstallSource src(badUnz ? QStringLiteral(QEL_PROGRAM_DIR "/libzipdll.so") : c.zipEngine,
                           badUnz ? c.zipEngine : QStringLiteral(QEL_PROGRAM_DIR "/libunzdll.so"), c.archive);
    // Run is chosen, but with a failure the only prompt is the error message.
    const std::vector<Prompt> asked = installWithDialog(src, c.dir, true, true, true, false);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(asked[0].text.contains(c.step)) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.startsWith("Qel Moravine was not installed.")) << asked[0].text.toStdString();
    // Nothing after the failed step: no registration, no menu entry.
    EXPECT_TRUE(hiveValue(kAppPathsExeKeyName, "").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(menuEntry()));
  }
}

// Each case puts a file where one registration step must create a folder. That step fails after
// the program files were placed, and the manifest written up to then must undo it all.
TEST_F(Installer, AFailedRegistrationStepIsNamedAndWhatWasPlacedCanBeRemoved) {
  const struct {
    const char *blocker, *step;
  } cases[] = {
      {"/.local/share/qel-moravine", "Registering Qel Moravine"},
      {"/.local/share/icons", "Installing the icons"},
      {"/.local/share/applications", "Creating the menu entry"},
      {"/.local/share/mime", "Associating *.qel files with Qel Moravine"},
      {"/Desktop", "Placing Qel Moravine on the desktop"},
  };
  const QString dir = root_ + "/prog";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.blocker);
    QDir(home_).removeRecursively();
    QDir(dir).removeRecursively();
    QDir().mkpath(home_);
    // The blocker file is in the before snapshot, so it must also survive the uninstall.
    writeFile(home_ + c.blocker, "a file where a folder must go");
    // Only the file and folder names are compared at the end, not the file contents.
    const QMap<QString, QByteArray> before = snapshot(home_);
    TFileInstallSource src = source();
    const std::vector<Prompt> asked = installWithDialog(src, dir, true, true, true, true);
    ASSERT_EQ(asked.size(), 1u) << "no success message, no start";
    EXPECT_EQ(asked[0].flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(asked[0].text.startsWith("Qel Moravine was not installed.")) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("This step failed: ") + c.step)) << asked[0].text.toStdString();

    // The list of what was placed up to the failure is there to undo it.
    TInstallManifest manifest;
    QString error;
    ASSERT_TRUE(TInstallManifest::load(dir + "/uninstall.manifest", manifest, error)) << error.toStdString();
    // The manifest path is passed too, so the uninstall can remove the manifest itself and then
    // the emptied folder.
    const TUninstallResult result = UninstallFromManifest(manifest, dir + "/uninstall.manifest");
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join("\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_EQ(QStringList(snapshot(home_).keys()).join('\n').toStdString(), QStringList(before.keys()).join('\n').toStdString());
  }
}

// A source whose first read throws stands for a payload found damaged only while running.
TEST_F(Installer, ADamagedPayloadAtRunTimeFailsTheFirstStep) {
  struct Broken : IInstallSource {
    QString ZipEngineFile() override { throw std::runtime_error("The installer's data is damaged."); }
    QString UnzEngineFile() override { return QString(); }
    QString ArchiveFile() override { return QString(); }
  } broken;
  const std::vector<Prompt> asked = installWithDialog(broken, root_ + "/dest", true, true, false, true);
  ASSERT_EQ(asked.size(), 1u);  // no success, no start
  EXPECT_TRUE(asked[0].text.contains("Reading the installer's files")) << asked[0].text.toStdString();
  EXPECT_TRUE(asked[0].text.contains("damaged"));
  // The folder does not exist, so reading the installer's files comes before creating the
  // destination.
  EXPECT_FALSE(QFileInfo::exists(root_ + "/dest"));
}

TEST_F(Installer, TheEmbeddedPayloadInstallsAndADamagedOneNamesTheStep) {
  // "FileData" as the packer writes it, for each of the form's components.
  QMap<QString, QByteArray> data;
  {
    // Each component writes its "FileData" into data under its DisplayLabel. These labels are what
    // the embedded source asks its opener for.
    TFileSource zipdll, unzdll, zip, readme;
    TEmbeddedInstallSource::ConfigureComponents(zipdll, unzdll, zip, readme);
    zipdll.SetFileName(QStringLiteral(QEL_PROGRAM_DIR "/libzipdll.so"));
    unzdll.SetFileName(QStringLiteral(QEL_PROGRAM_DIR "/libunzdll.so"));
    zip.SetFileName(archive_);
    readme.SetFileName(root_ + "/payload/readme.txt");
    for (TFileSource *fs : {&zipdll, &unzdll, &zip, &readme}) {
      QBuffer out(&data[fs->DisplayLabel]);
      out.open(QIODevice::WriteOnly);
      fs->WriteFileData(out);
    }
  }
  // opener captures the payload map by value and returns a new read-only buffer for each request.
  // A label that is not present gives nullptr.
  auto opener = [](const QMap<QString, QByteArray> &payload) {
    return [payload](const QString &label) -> std::unique_ptr<QIODevice> {
      if (!payload.contains(label)) return nullptr;
      auto buffer = std::make_unique<QBuffer>();
      buffer->setData(payload.value(label));
      buffer->open(QIODevice::ReadOnly);
      return buffer;
    };
  };

  TEmbeddedInstallSource good(opener(data));
  EXPECT_EQ(readFile(good.ReadMeFile()), "Read me.\n");
  const std::vector<Prompt> asked = installWithDialog(good, root_ + "/good", true, false, false, false);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Qel Moravine installed.");
  EXPECT_EQ(readFile(root_ + "/good/libunzdll.so"), readFile(QStringLiteral(QEL_PROGRAM_DIR "/libunzdll.so")));

  QMap<QString, QByteArray> damaged = data;
  // The unzdll entry is cut to half its length, and the missing map has no "zip" entry. Both must
  // fail at the first step.
  damaged["unzdll"].truncate(damaged["unzdll"].size() / 2);
  QMap<QString, QByteArray> missing = data;
  missing.remove("zip");
  // The same folder is used for both payloads; each failure must leave it uncreated.
  for (const auto &payload : {damaged, missing}) {
    TEmbeddedInstallSource bad(opener(payload));
    const std::vector<Prompt> failed = installWithDialog(bad, root_ + "/bad", true, true, false, true);
    ASSERT_EQ(failed.size(), 1u);  // no success, no start
    EXPECT_TRUE(failed[0].text.contains("Reading the installer's files")) << failed[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root_ + "/bad"));
  }
}

// Takes the form data out of the built setup program's .qelpayload section and checks that
// installing from it reproduces the built files byte for byte.
TEST_F(Installer, TheBuiltInstallerCarriesTheBuiltProgramAndInstallsIt) {
  if (!haveTool("objcopy")) GTEST_SKIP() << "objcopy is not installed (binutils)";
  // The form data as the program carries it, taken out of its own section.
  const QString form = root_ + "/setup.form";
  // -O binary writes only the section's raw bytes to the setup.form file.
  const ToolRun copy = run("objcopy", {"-O", "binary", "--only-section=.qelpayload",
                                       QStringLiteral(QEL_PROGRAM_DIR "/qel-moravine-setup"), form});
  ASSERT_EQ(copy.code, 0) << copy.out.toStdString();
  // ReadMeFile gives the path of the readme taken from the payload, compared here with the readme
  // the build packed.
  TEmbeddedInstallSource src(readFile(form));
  EXPECT_EQ(readFile(src.ReadMeFile()), readFile(QStringLiteral(QEL_SETUP_README)));

  const QString dir = root_ + "/Qel Moravine";
  const std::vector<Prompt> asked = installWithDialog(src, dir, true, true, false, true);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, "Qel Moravine installed.");
  EXPECT_EQ(asked[1].detail, dir + "/qel-moravine");
  EXPECT_EQ(asked[1].arguments, QStringList{dir + "/sample.qel"});
  // Each named file must be non-empty in the build and identical in the installed folder.
  for (const char *name : {"qel-moravine", "uninstall", "libzipdll.so", "libunzdll.so", "sample.qel", "readme.txt"}) {
    SCOPED_TRACE(name);
    const QByteArray built = readFile(QStringLiteral(QEL_PROGRAM_DIR "/") + name);
    ASSERT_FALSE(built.isEmpty());
    EXPECT_EQ(readFile(dir + "/" + name), built);
  }
  EXPECT_TRUE(QFileInfo(dir + "/qel-moravine").isExecutable());
  EXPECT_TRUE(QFileInfo(dir + "/uninstall").isExecutable());
  EXPECT_FALSE(QDir(dir + "/help").isEmpty());
  EXPECT_TRUE(QFileInfo(dir + "/uninstall.manifest").isFile());

  // One byte changed anywhere in the form fails the first step, for every file.
  QByteArray damaged = readFile(form);
  // XOR with 0x20 changes exactly one bit of the middle byte.
  damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x20);
  TEmbeddedInstallSource bad(damaged);
  const std::vector<Prompt> failed = installWithDialog(bad, root_ + "/bad", true, true, false, true);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].text.contains("This step failed: Reading the installer's files")) << failed[0].text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(root_ + "/bad"));
  // The damaged payload also makes ReadMeFile throw, not only the install.
  EXPECT_THROW(bad.ReadMeFile(), std::runtime_error);
}

TEST_F(Installer, TheSplashStaysWhileTheDialogReadsThePayloadAndGoesOnceItIsShown) {
  // The payload is read in the dialog's show handling; the splash is up then.
  struct Watching : TFileInstallSource {
    using TFileInstallSource::TFileInstallSource;
    // QPointer becomes null once the splash is deleted, so the checks in ZipEngineFile do not
    // touch a dead widget.
    QPointer<QWidget> splash;
    int reads = 0, readsUnderSplash = 0;
    QString ZipEngineFile() override {
      ++reads;
      if (splash && splash->isVisible()) ++readsUnderSplash;
      return TFileInstallSource::ZipEngineFile();
    }
  } src(QStringLiteral(QEL_PROGRAM_DIR "/libzipdll.so"), QStringLiteral(QEL_PROGRAM_DIR "/libunzdll.so"), archive_);
  // The splash comes with a wait cursor. The loop after this block pops any override cursors left
  // over, so later tests do not inherit them.
  QPointer<Tf_splash> splash = ShowSplash();
  ASSERT_TRUE(splash && splash->isVisible());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  src.splash = splash.data();
  {
    TForm1 form(src, {});
    // CloseWhenActive ties closing the splash to the dialog, so the splash stays until the dialog
    // is up.
    splash->CloseWhenActive(&form);
    form.show();
    EXPECT_GT(src.reads, 0);
    EXPECT_EQ(src.readsUnderSplash, src.reads);
    // Up to 20 rounds of events, each one also running deferred deletes, so a splash closed with
    // deleteLater is destroyed and the pointer turns null.
    for (int i = 0; i < 20 && splash; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(splash.isNull()) << "the splash goes once the dialog is up";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// Two passes, with an empty home and with one holding another program's settings. Each pass
// installs twice over open files and then checks that the uninstall restores the home tree
// exactly.
TEST_F(Installer, InstallingTwiceReplacesEachFileAndUninstallLeavesEverythingAsBefore) {
  for (const bool fresh : {true, false}) {
    SCOPED_TRACE(fresh ? "a fresh home" : "a home with the user's own things");
    QDir(home_).removeRecursively();
    QDir().mkpath(home_);
    if (!fresh) {
      // Another program's default, another menu entry, an unrelated value in the hive.
      writeFile(home_ + "/.config/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop;\n");
      writeFile(dataHome() + "/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
      InstallRegWriteStr(HKEY_LOCAL_MACHINE, "Software\\Other", "Kept", "yes");
    }
    // The snapshot is taken before any installing, so the final check covers both installs and the
    // uninstall.
    const QMap<QString, QByteArray> before = snapshot(home_);

    const QString dir = root_ + "/opt/Qel Moravine";
    TFileInstallSource src = source();
    ASSERT_EQ(installWithDialog(src, dir, true, true, true, false).size(), 1u);

    // A running instance holds the program, an engine, its card file and the
    // desktop's files open: each must be replaced by a new file, never
    // rewritten under it.
    const QStringList held = {dir + "/qel-moravine", dir + "/libunzdll.so", dir + "/libzipdll.so", dir + "/sample.qel",
                              menuEntry(), desktopCopy(), dataHome() + "/icons/hicolor/48x48/apps/qel-moravine.png"};
    // fd is the open descriptor, st the stat at opening, and bytes the contents then.
    struct Held {
      int fd;
      struct stat st;
      QByteArray bytes;
    };
    std::vector<Held> open;
    for (const QString &path : held) {
      // O_CLOEXEC keeps these descriptors out of tools started later by run.
      Held h{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC), {}, readFile(path)};
      ASSERT_GE(h.fd, 0) << path.toStdString();
      ASSERT_EQ(::fstat(h.fd, &h.st), 0);
      open.push_back(h);
    }
    // A changed readme must be overwritten by the payload's copy on the second install.
    writeFile(dir + "/readme.txt", "changed");
    const std::vector<Prompt> second = installWithDialog(src, dir, true, true, true, false);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].text, "Qel Moravine installed.");
    EXPECT_EQ(readFile(dir + "/readme.txt"), "Read me.\n");
    // A new inode at the path means the file was replaced. An nlink of 0 on the old descriptor
    // means the old file was unlinked, and pread from offset 0 shows its bytes are intact.
    for (qsizetype i = 0; i < held.size(); ++i) {
      SCOPED_TRACE(held[i].toStdString());
      struct stat now;
      ASSERT_EQ(::stat(QFile::encodeName(held[i]).constData(), &now), 0);
      EXPECT_NE(now.st_ino, open[i].st.st_ino) << "replaced by a new file";
      struct stat old;
      ASSERT_EQ(::fstat(open[i].fd, &old), 0);
      EXPECT_EQ(old.st_nlink, 0u);
      QByteArray still(open[i].bytes.size(), '\0');
      EXPECT_EQ(::pread(open[i].fd, still.data(), size_t(still.size()), 0), still.size());
      EXPECT_EQ(still, open[i].bytes) << "the old file is whole";
      ::close(open[i].fd);
    }
    // The other program's text/plain default must survive both installs.
    if (!fresh) {
      EXPECT_EQ(MimeDefaultOf(readFile(home_ + "/.config/mimeapps.list"), "text/plain"), "editor.desktop");
    }

    TInstallManifest manifest;
    QString error;
    ASSERT_TRUE(TInstallManifest::load(dir + "/uninstall.manifest", manifest, error)) << error.toStdString();
    const TUninstallResult result = UninstallFromManifest(manifest, dir + "/uninstall.manifest");
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join("\n").toStdString();
    // Nothing was changed by the user, so kept must be empty.
    EXPECT_TRUE(result.kept.isEmpty()) << result.kept.join("\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir)) << "the empty program folder goes";
    // The opt parent, created by the installation, goes too once it is empty.
    EXPECT_FALSE(QFileInfo::exists(root_ + "/opt"));

    // The desktop's folders and the hive, file by file and byte by byte.
    const QMap<QString, QByteArray> after = snapshot(home_);
    EXPECT_EQ(QStringList(after.keys()).join('\n').toStdString(), QStringList(before.keys()).join('\n').toStdString());
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
      EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
  }
}

// After installing, the user edits sample.qel, adds mine.qel, another program takes the file
// type's default, and the program writes its own settings. The uninstall must leave every one of
// these alone.
TEST_F(Installer, UninstallKeepsChangedCardFilesAndWhatOthersChangedSince) {
  const QString dir = root_ + "/prog";
  TFileInstallSource src = source();
  installWithDialog(src, dir, true, true, false, false);
  // The new content no longer matches what the manifest recorded for sample.qel, so the uninstall
  // reports it as kept.
  writeFile(dir + "/sample.qel", "the user's own cards");
  writeFile(dir + "/mine.qel", "another card file");
  // Another installation took the file type's default since.
  writeFile(home_ + "/.config/mimeapps.list", "[Default Applications]\napplication/x-qel-moravine=other.desktop;\n");
  // The program kept its settings.
  {
    // The program's settings sit in the current user's store, not in the installer's machine-wide
    // hive.
    TRegistry2000 reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyTolerant("\\Software\\Qel Moravine\\Options", true));
    reg.WriteString("Kept", "yes");
    reg.CloseKey();
  }

  TInstallManifest manifest;
  QString error;
  ASSERT_TRUE(TInstallManifest::load(dir + "/uninstall.manifest", manifest, error));
  const TUninstallResult result = UninstallFromManifest(manifest, dir + "/uninstall.manifest");
  EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join("\n").toStdString();
  // mine.qel is not in kept, since it was never in the manifest, yet it still stays.
  EXPECT_EQ(result.kept, QStringList{dir + "/sample.qel"});
  EXPECT_EQ(readFile(dir + "/sample.qel"), "the user's own cards");
  EXPECT_TRUE(QFileInfo::exists(dir + "/mine.qel"));
  EXPECT_FALSE(QFileInfo::exists(dir + "/qel-moravine"));
  EXPECT_FALSE(QFileInfo::exists(dir + "/help"));
  EXPECT_FALSE(QFileInfo::exists(menuEntry()));
  // The default now names another entry, so the uninstall leaves the line as it is.
  EXPECT_EQ(MimeDefaultOf(readFile(home_ + "/.config/mimeapps.list"), kMimeTypeName), "other.desktop");
  EXPECT_TRUE(InstallRegReadStr(HKEY_LOCAL_MACHINE, kAppPathsExeKeyName, "").isEmpty());
  EXPECT_EQ(InstallRegReadStr(HKEY_CURRENT_USER, "Software\\Qel Moravine\\Options", "Kept"), "yes");
  EXPECT_TRUE(QFileInfo(dir).isDir()) << "a folder holding the user's files stays";
}

// A full manifest must survive toBytes, fromBytes and toBytes unchanged. Malformed or unknown
// input must be refused with an error.
TEST(InstallManifest, RoundTripsAndRefusesWhatIsNotOurs) {
  TInstallManifest m;
  m.installDir = "/opt/q";
  // A path with a space, a newline and double quotes must survive the round trip.
  m.files.append(TInstallManifest::File{"/opt/q/a b\n\"c\"", "00ff"});
  m.folders = QStringList{"/opt/q"};
  m.addValue("Software\\K", "", "v");
  m.keys = QStringList{"Software", "Software\\K"};
  m.mimeDefaults.append(TInstallManifest::MimeDefault{"/h/.config/mimeapps.list", "x/y", "e.desktop", true, "old.desktop;", false, false});
  m.mimeDatabase = "/h/.local/share/mime";
  m.hiveFile = "/h/.local/share/qel-moravine/hklm.reg";
  TInstallManifest back;
  QString error;
  ASSERT_TRUE(TInstallManifest::fromBytes(m.toBytes(), back, error)) << error.toStdString();
  // Comparing bytes with bytes covers every field without comparing the structures member by
  // member.
  EXPECT_EQ(back.toBytes(), m.toBytes());

  // Refused in turn: empty text, non-JSON, an array, the wrong format, version 2, a relative file
  // path, a file that is a number, folders given as a string, a relative hiveFile, a hiveFile that
  // is a number, and a NUL inside a folder path.
  const char *bad[] = {
      "", "garbage", "[]", "{\"format\":\"x\",\"version\":1,\"files\":[]}",
      "{\"format\":\"qel-moravine-install-manifest\",\"version\":2,\"installDir\":\"/a\",\"files\":[]}",
      "{\"format\":\"qel-moravine-install-manifest\",\"version\":1,\"installDir\":\"/a\",\"files\":[{\"path\":\"rel\",\"sha256\":\"\"}]}",
      "{\"format\":\"qel-moravine-install-manifest\",\"version\":1,\"installDir\":\"/a\",\"files\":[1]}",
      "{\"format\":\"qel-moravine-install-manifest\",\"version\":1,\"installDir\":\"/a\",\"files\":[],\"folders\":\"x\"}",
      "{\"format\":\"qel-moravine-install-manifest\",\"version\":1,\"installDir\":\"/a\",\"files\":[],\"hiveFile\":\"h.reg\"}",
      "{\"format\":\"qel-moravine-install-manifest\",\"version\":1,\"installDir\":\"/a\",\"files\":[],\"hiveFile\":7}",
      "{\"format\":\"qel-moravine-install-manifest\",\"version\":1,\"installDir\":\"/a\",\"files\":[],\"folders\":[\"/home/u\\u0000/x\"]}",
  };
  // A list written before the store was recorded reads as one without it.
  QByteArray older = m.toBytes();
  // Renaming the key turns hiveFile into an unknown field, which is ignored, while the rest still
  // loads.
  older.replace("\"hiveFile\"", "\"unknownField\"");
  ASSERT_TRUE(TInstallManifest::fromBytes(older, back, error)) << error.toStdString();
  EXPECT_TRUE(back.hiveFile.isEmpty());
  EXPECT_EQ(back.mimeDatabase, m.mimeDatabase);

  // Each refusal must also fill in error.
  for (const char *b : bad) {
    EXPECT_FALSE(TInstallManifest::fromBytes(b, back, error)) << b;
    EXPECT_FALSE(error.isEmpty());
  }
}

// Only our line is added or removed in mimeapps.list; comments, other sections and blank lines
// stay byte for byte.
TEST(MimeAppsList, OurLineIsSetAndRemovedAndNoOtherLineChanges) {
  const QByteArray text = "# comment\n[Added Associations]\napplication/x-qel-moravine=x.desktop;\n"
                          "[Default Applications]\ntext/plain=ed.desktop;\n\n[Removed Associations]\n";
  // The flags start true, so the false results below show SetMimeDefault wrote them.
  bool had = true, added = true;
  QString previous;
  // had is false since Default Applications had no line for the type. The Added Associations line
  // does not count. added is false since the section already existed.
  const QByteArray set = SetMimeDefault(text, "application/x-qel-moravine", "q.desktop", &had, &previous, &added);
  EXPECT_FALSE(had);
  EXPECT_FALSE(added);
  EXPECT_EQ(set, "# comment\n[Added Associations]\napplication/x-qel-moravine=x.desktop;\n"
                 "[Default Applications]\ntext/plain=ed.desktop;\napplication/x-qel-moravine=q.desktop;\n\n"
                 "[Removed Associations]\n");
  EXPECT_EQ(MimeDefaultOf(set, "application/x-qel-moravine"), "q.desktop");
  // An empty QString removes our line and gives the original text back exactly. previous is the
  // removed value, including its trailing semicolon.
  EXPECT_EQ(SetMimeDefault(set, "application/x-qel-moravine", QString(), &had, &previous), text);
  EXPECT_TRUE(had);
  EXPECT_EQ(previous, "q.desktop;");

  // On empty input, the section is created with the line in it, and added reports that.
  const QByteArray fresh = SetMimeDefault(QByteArray(), "a/b", "q.desktop", &had, &previous, &added);
  EXPECT_EQ(fresh, "[Default Applications]\na/b=q.desktop;\n");
  EXPECT_TRUE(added);
}

} // namespace
