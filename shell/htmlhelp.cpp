/*
 * Serves the program's help from a folder holding HTML pages, a context map and a file of pop-up
 * texts. THelpFolder parses both text files in its constructor and checks page paths. HtmlHelp
 * splits "folder::/page", builds a new THelpFolder on each call, so the files are read again every
 * time, and passes the request to HelpViewer(). HelpViewer() returns the viewer installed by
 * SetHelpViewer, or else a function-static window viewer. That viewer keeps one help window
 * through a QPointer, creating and placing it on first use and switching its modality to match any
 * open modal dialog.
 */
#include "shell/htmlhelp.h"

#include "shell/helpwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QWhatsThis>

namespace qel {

namespace {

// Returns an empty list when the file cannot be opened, and anything past 1 MiB is ignored.
// Splitting on '\n' leaves a '\r' at each line end; the topics loop removes it, and the `\s*` in
// the context pattern absorbs it.
QStringList readLines(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Small text files of ours; anything beyond a megabyte is not one.
  const QByteArray bytes = f.read(1 << 20);
  return QString::fromUtf8(bytes).split(QLatin1Char('\n'));
}

// Our help window and "What's This" tips.
class WindowHelpViewer : public THelpViewer {
public:
  void ShowPage(const QString &folder, const QString &path, const QString &anchor) override {
    // The QPointer turns null once the window is deleted, for example by CloseAll, so the next
    // request creates and places a new window.
    if (!window_) {
      window_ = new THelpWindow(folder);
      // Placed by us on the program's screen: left to the window system it
      // could hang below the screen's edge.
      const QWidget *owner = QApplication::activeWindow();
      // The owner is the active window, or else the first visible QMainWindow. It may still be
      // null.
      for (QWidget *w : QApplication::topLevelWidgets())
        if (!owner && w->isVisible() && w->inherits("QMainWindow")) owner = w;
      window_->PlaceOnScreen(owner);
    }
    // Over a modal dialog the help window must take input itself, so it is modal then.
    QWidget *modal = QApplication::activeModalWidget();
    // Only a modal widget other than the help window itself counts.
    const bool overModal = modal && modal != window_;
    // Modality is changed only when it differs from what is needed. The window is hidden first
    // because Qt applies a modality change only when the window is shown again.
    if ((window_->windowModality() == Qt::ApplicationModal) != overModal) {
      window_->hide();
      window_->setWindowModality(overModal ? Qt::ApplicationModal : Qt::NonModal);
    }
    window_->ShowPage(path, anchor);
    window_->show();
    window_->raise();
    window_->activateWindow();
  }
  void ShowPopup(const QString &text, const QPoint &position) override { QWhatsThis::showText(position, text); }
  void CloseAll() override {
    QWhatsThis::hideText();
    // Deleting through a null QPointer does nothing, and the pointer nulls itself after a delete.
    delete window_.data();
  }

private:
  QPointer<THelpWindow> window_;
};

WindowHelpViewer &windowViewer() {
  static WindowHelpViewer viewer;
  return viewer;
}
// Null means the window viewer is used.
THelpViewer *installed = nullptr;

} // namespace

// The folder is stored absolute and cleaned, so PagePath's prefix check compares paths in the same
// form.
THelpFolder::THelpFolder(const QString &folder) : folder_(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())) {
  // A line such as "12  intro.htm#a" maps 12 to "intro.htm#a". Lines that do not match are
  // skipped, and a repeated number keeps its last page.
  static const QRegularExpression mapLine(QStringLiteral("^\\s*(\\d+)\\s+(\\S+)\\s*$"));
  for (const QString &line : readLines(folder_ + QStringLiteral("/contexts.txt"))) {
    const auto m = mapLine.match(line);
    if (m.hasMatch()) contexts_.insert(m.captured(1).toInt(), m.captured(2));
  }
  static const QRegularExpression topicLine(QStringLiteral("^\\.topic\\s+(\\d+)\\s*$"));
  // -1 means no ".topic" header has been seen yet, so any lines before the first header are
  // dropped.
  int current = -1;
  QStringList text;
  // Stores the collected lines, joined and trimmed, under the current topic. It runs at each
  // header and once at the end, and a repeated topic number keeps its last text.
  auto flush = [&] {
    if (current >= 0) topics_.insert(current, text.join(QLatin1Char('\n')).trimmed());
    text.clear();
  };
  for (const QString &raw : readLines(folder_ + QStringLiteral("/topics.txt"))) {
    // The '\r' is removed before matching, so the header pattern's `$` matches and topic texts
    // carry no '\r'.
    const QString line = QString(raw).remove(QLatin1Char('\r'));
    const auto m = topicLine.match(line);
    if (m.hasMatch()) {
      flush();
      current = m.captured(1).toInt();
    } else if (current >= 0) {
      text << line;
    }
  }
  flush();
}

QString THelpFolder::PagePath(const QString &page) const {
  // The anchor is dropped: "a.htm#x" gives "a.htm", and "#x" alone gives an empty result.
  const QString name = page.section(QLatin1Char('#'), 0, 0);
  if (name.isEmpty()) return QString();
  const QString path = QDir::cleanPath(folder_ + QLatin1Char('/') + name);
  // Nothing outside the folder, and only files.
  if (!path.startsWith(folder_ + QLatin1Char('/'))) return QString();
  const QFileInfo info(path);
  // Symbolic links are refused even when they lie inside the folder.
  if (!info.isFile() || info.isSymLink()) return QString();
  return path;
}

THelpViewer &HelpViewer() { return installed ? *installed : windowViewer(); }

// The previous viewer is returned so a caller can put it back afterwards.
THelpViewer *SetHelpViewer(THelpViewer *viewer) {
  THelpViewer *previous = installed;
  installed = viewer;
  return previous;
}

bool HtmlHelp(QWidget *, const QString &file, unsigned command, quintptr data, const HH_POPUP *popup) {
  // "help::/page.htm#a" gives folder "help" and page "page.htm#a". Without the separator the whole
  // string is the folder and the page is empty.
  const qsizetype sep = file.indexOf(QStringLiteral("::/"));
  const QString folderName = sep < 0 ? file : file.left(sep);
  const QString page = sep < 0 ? QString() : file.mid(sep + 3);
  // CloseAll is handled before the folder's files are read.
  if (command == HH_CLOSE_ALL) {
    HelpViewer().CloseAll();
    return true;
  }
  const THelpFolder folder(folderName);
  // A page that is not a valid file falls back to the contents page without an anchor. The result
  // is false only when even the contents page is missing.
  auto show = [&](const QString &wanted) {
    QString path = folder.PagePath(wanted);
    QString anchor = wanted.section(QLatin1Char('#'), 1);
    if (path.isEmpty()) {
      path = folder.PagePath(THelpFolder::ContentsPage());
      anchor.clear();
    }
    if (path.isEmpty()) return false;
    HelpViewer().ShowPage(folder.Folder(), path, anchor);
    return true;
  };
  switch (command) {
  case HH_DISPLAY_TOPIC:
    // A nonzero data value takes precedence over the page in the file name. A context with no
    // mapping, or data 0 with no page, gives an empty name, which leads to the contents page.
    return show(data ? folder.PageOfContext(int(data)) : page);
  case HH_HELP_CONTEXT:
    return show(folder.PageOfContext(int(data)));
  case HH_DISPLAY_TEXT_POPUP: {
    if (!popup) return false;
    // A nonzero idString selects a topic from topics.txt; otherwise the record's own text is used.
    // Text that is blank after trimming shows nothing.
    const QString text = popup->idString ? folder.PopupText(int(popup->idString)) : popup->pszText;
    if (text.trimmed().isEmpty()) return false;
    HelpViewer().ShowPopup(text, popup->pt);
    return true;
  }
  default:
    return false;
  }
}

} // namespace qel
