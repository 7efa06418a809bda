// The program against the tools it is built on, at QEL_BENCH_CARDS cards
// (default 100,000) with bodies of about QEL_BENCH_BODY_SIZE bytes (default
// 1,000, RTF) and QEL_BENCH_BIG_CARDS cards of 1 MB (default 5), written by the
// card file save (bench/cardgen_file.cpp):
//   - open as the user sees it: bin/qel-moravine started with the file until
//     the X server shows its window whole, the titles and the first card's
//     body painted, against `unzip -o` of the same file to disk; with the
//     program's memory at that moment, per card and against the size of the
//     bodies, and the start-up of a one-card file;
//   - the first letter typed after the open, into the program that has just
//     opened the file, from the key to the program's last drawing;
//   - the load of a protected file inside this process (extract, read the
//     index, install; no program start, no window) against a whole
//     `unzip -P -p` process: BM_LoadProtectedInProcessVsUnzipProcess;
//   - "convert all cards to plain text" against the same bytes through the
//     RTF-to-text path alone;
//   - save on exit: the program started on the file, a letter typed into the
//     card, the window closed and the question whether to save answered Yes
//     with Enter, timed from that key to the end of the program's process,
//     against a whole `zip -9` process writing the same two entries.
// The program is watched from outside, as a second X client (bench/xwatch.h):
// run it under an X server without a window manager (bench/run-all.sh uses
// Xvfb); without one, the rows that need it say so and are skipped.
// Every comparison runs both sides in the same iteration; medians of at
// least five runs. Goals: open <= 1.0x unzip on a quiet machine, 1.2x beside
// a full load; the first letter within 16 ms; RTF to text >= 100 MB/s;
// memory at 1,000,000 small cards <= 300 MB (also at its peak); save on exit
// <= 0.5x zip -9.

#include "app/filecommands.h"
#include "app/mainstate.h"
#include "app/tf_main.h"
#include "bench/benchutil.h"
#include "bench/cardgen.h"
#include "bench/xwatch.h"
#include "cards/bodyfile.h"
#include "cards/cardfile.h"
#include "cards/crd.h"
#include "platform/codepage.h"
#include "platform/richedit/rtfreader.h"
#include "richedit/rtfroutines.h"
#include "zip/ziparchiver.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <csignal>

using namespace qel;
using Clock = std::chrono::steady_clock;

namespace {

const QString kPassword = QStringLiteral("bench password");

struct Files {
  QString home;                 // private settings, runtime and temporary folder of the runs
  QString plain, secret, tiny;  // the card files
  qint64 bodyBytes = 0;
} files;

QString program() { return QStringLiteral(QEL_PROGRAM_DIR "/qel-moravine"); }

// The started programs keep their settings (the last file among them) in a
// home of their own, so the windows made in this process start empty.
QString childHome() { return files.home + QStringLiteral("/program"); }

QStringList childEnv() {
  QStringList env;
  for (const char *v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
    env << QString::fromLatin1(v) + QLatin1Char('=') + childHome();
  return env;
}

// The entries the program reads, by the tool, to standard output (thrown away).
bench::ChildRun unzipEntries(const QString &file, const QString &password = QString()) {
  QStringList args;
  if (!password.isEmpty()) args << QStringLiteral("-P") << password;
  args << QStringLiteral("-p") << file << QStringLiteral("cards.~i") << QStringLiteral("cards.~h");
  return bench::RunChild(QStringLiteral("unzip"), args);
}

// The whole file extracted by the tool to disk, as the program extracts it.
bench::ChildRun unzipToDisk(const QString &file) {
  const QString out = files.home + QStringLiteral("/unzipped");
  QDir(out).removeRecursively();
  const bench::ChildRun run =
      bench::RunChild(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), file, QStringLiteral("-d"), out});
  QDir(out).removeRecursively();
  return run;
}

#if QEL_HAVE_XCB
using bench::Moment;

Moment after(Moment m, double ms) { return m + std::chrono::microseconds(qint64(ms * 1000)); }

// A drawing that comes more than this after the one before it is no longer
// taken as part of the same answer: the answer to a key ends with the last
// drawing before such a pause. A deferred part (the list first, the card
// later) comes well within it; a caret's blink (every half second, started
// anew by each key) comes after it.
constexpr double kQuietMs = 250;

// The second X client of this process, connected at its start.
bench::XWatch *watch = nullptr;

// The picture a program's window settles on once a file is open, read from a
// run of its own, long after the open: the pixels that changed while the
// window stood still (a caret blinking) are left out of the comparison.
struct SettledPicture {
  bench::XPicture picture;
  std::vector<char> varies;
  int varying = 0;
  bool matches(const bench::XPicture &p) const {
    if (p.width != picture.width || p.height != picture.height) return false;
    for (size_t i = 0; i < p.pixels.size(); ++i)
      if (p.pixels[i] != picture.pixels[i] && !varies[i]) return false;
    return true;
  }
};

// The program started on a file and watched from outside: its main window
// once the X server has mapped it, and each drawing into its windows, timed
// when this process heard of it.
class WatchedProgram {
public:
  // `focused`: the program's main window is given the keyboard focus as it
  // maps, as a window manager gives it. Without one, whether the window came
  // up active (its menu bar in black, not greyed) was not settled: on a busy
  // machine the window of the one-card file now and then came up inactive
  // and never showed the picture an earlier run had settled on. A focused
  // window's caret blinks: the
  // letters are typed into windows not given the focus, whose caret stays
  // still, so that every drawing heard after a key answers it.
  explicit WatchedProgram(const QString &file, bool focused = false)
      : started_(Clock::now()), pid_(bench::StartChild(program(), {file}, childEnv())), focused_(focused) {}
  ~WatchedProgram() { end(); }
  WatchedProgram(const WatchedProgram &) = delete;
  WatchedProgram &operator=(const WatchedProgram &) = delete;

  pid_t pid() const { return pid_; }
  Moment started() const { return started_; }
  xcb_window_t window() const { return main_; }
  int drawings() const { return drawings_; }
  Moment lastDrawn() const { return lastDrawn_; }
  // The first drawing after the count of drawings was `count`.
  Moment drawnAfter(int count) const { return count < int(drawn_.size()) ? drawn_[size_t(count)] : Moment{}; }

  // Waits until the X server maps the program's main window (its first
  // window that stands for no other: the progress window of the open does);
  // false when it did not by the deadline.
  bool waitForWindow(Moment deadline) {
    while (!main_)
      if (!pump(deadline)) return false;
    return true;
  }

  // Waits until the X server maps another window of the program (a
  // question); that window, or 0.
  xcb_window_t waitForDialog(Moment deadline) {
    const size_t before = mapped_.size();
    while (mapped_.size() == before)
      if (!pump(deadline)) return 0;
    return mapped_.back();
  }

  // Until the main window shows `settled`: the moment of the drawing after
  // which it does, or no moment when it did not by the deadline.
  std::optional<Moment> untilShown(const SettledPicture &settled, Moment deadline) {
    bool dirty = true, firstRead = true;
    for (;;) {
      if (dirty) {
        dirty = false;
        const int before = drawings_;
        bench::XPicture seen;
        const bool read = watch->pixels(main_, seen);
        // A drawing heard while the pixels were read may or may not be in
        // them: they are read again after it.
        while (pump(Clock::now())) {
        }
        if (drawings_ != before) {
          dirty = true;
          continue;
        }
        // The first read holds the drawings made before this process heard
        // the window: their time is not known, the read's end stands for it.
        if (read && settled.matches(seen)) return firstRead ? Clock::now() : lastDrawn_;
        firstRead = false;
      }
      const int before = drawings_;
      if (!pump(deadline)) return std::nullopt;
      dirty = drawings_ != before;
    }
  }

  // Until nothing has been drawn for `ms` since `since` or the last drawing
  // after it; false when the program still drew at the deadline.
  bool untilQuiet(Moment since, double ms, Moment deadline) {
    for (;;) {
      const Moment until = after(drawings_ && lastDrawn_ > since ? lastDrawn_ : since, ms);
      if (!pump(std::min(until, deadline))) return Clock::now() >= until;
    }
  }

  // Notes what the program does for `ms`.
  void listen(double ms) {
    const Moment end = after(Clock::now(), ms);
    while (pump(end)) {
    }
  }

  // Waits for the program to end by itself, at most `limitS` seconds: the
  // time from `from` to its end, as close as a millisecond. `meanwhile` is
  // called as often.
  bench::ChildRun waitForEnd(Moment from, double limitS, const std::function<void()> &meanwhile = {}) {
    bench::ChildRun run;
    while (pid_ > 0) {
      if (meanwhile) meanwhile();
      int status = 0;
      struct rusage usage {};
      const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_) {
        run.seconds = bench::SecondsSince(from);
        run.maxRssMB = double(usage.ru_maxrss) / 1024.0;
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid_ = -1;
        break;
      }
      if (done < 0) {
        pid_ = -1;
        break;
      }
      if (bench::SecondsSince(from) > limitS) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        break;
      }
      usleep(500);
    }
    return run;
  }

  // Asks the program to end, as the desktop does at its end, and waits for it.
  bool end() {
    if (pid_ <= 0) return false;
    kill(pid_, SIGTERM);
    return waitForEnd(Clock::now(), 60).ok;
  }

private:
  // One event, noted; false at the deadline.
  bool pump(Moment deadline) {
    bench::XWatch::Event e;
    if (!watch->next(e, deadline)) return false;
    switch (e.kind) {
    case bench::XWatch::Event::Created:
      // Heard from its making on, before it can be drawn into on the screen.
      watch->hearDrawing(e.window);
      break;
    case bench::XWatch::Event::Mapped:
      if (watch->pidOf(e.window) == pid_) {
        mapped_.push_back(e.window);
        if (!main_ && !watch->transient(e.window)) {
          main_ = e.window;
          if (focused_) watch->focus(main_);
        }
      }
      break;
    case bench::XWatch::Event::Drawn:
      if (std::find(mapped_.begin(), mapped_.end(), e.window) != mapped_.end()) {
        ++drawings_;
        lastDrawn_ = e.at;
        drawn_.push_back(e.at);
      }
      break;
    default: break;
    }
    return true;
  }

  Moment started_;
  pid_t pid_;
  bool focused_;
  xcb_window_t main_ = 0;
  std::vector<xcb_window_t> mapped_;
  int drawings_ = 0;
  Moment lastDrawn_{};
  std::vector<Moment> drawn_;
};

// The picture of the program's window with `file` open, settled: a run
// whose window is left alone until it has drawn nothing for 0.4 s (less
// than a caret's blink), then read six times over a second and a half.
// Empty when it did not settle. `focused`: as WatchedProgram.
std::optional<SettledPicture> settledPicture(const QString &file, bool focused) {
  WatchedProgram run(file, focused);
  const Moment deadline = after(Clock::now(), 120000);
  if (!run.waitForWindow(deadline) || !run.untilQuiet(Clock::now(), 400, deadline)) return std::nullopt;
  SettledPicture settled;
  if (!watch->pixels(run.window(), settled.picture)) return std::nullopt;
  settled.varies.assign(settled.picture.pixels.size(), 0);
  for (int i = 0; i < 6; ++i) {
    run.untilQuiet(Clock::now(), 250, deadline);
    bench::XPicture again;
    if (!watch->pixels(run.window(), again) || again.width != settled.picture.width ||
        again.height != settled.picture.height)
      return std::nullopt;
    for (size_t p = 0; p < again.pixels.size(); ++p)
      if (again.pixels[p] != settled.picture.pixels[p]) settled.varies[p] = 1;
  }
  settled.varying = int(std::count(settled.varies.begin(), settled.varies.end(), 1));
  // More than a caret's worth changing: the window never stood still.
  if (settled.varying > int(settled.picture.pixels.size() / 100)) return std::nullopt;
  return settled;
}

// The settled picture of each file, with the window focused or not, read
// once (after a first run that leaves the program's settings as every later
// run finds them).
const SettledPicture *settledFor(const QString &file, bool focused) {
  static std::map<std::pair<QString, bool>, std::optional<SettledPicture>> known;
  auto it = known.find({file, focused});
  if (it == known.end()) {
    {
      WatchedProgram first(file, focused);
      const Moment deadline = after(Clock::now(), 120000);
      if (first.waitForWindow(deadline)) first.untilQuiet(Clock::now(), 400, deadline);
    }
    it = known.emplace(std::make_pair(file, focused), settledPicture(file, focused)).first;
  }
  return it->second ? &*it->second : nullptr;
}

struct Shown {
  bool ok = false;
  const char *why = nullptr;     // what went wrong when not ok
  double seconds = 0;           // from the start of the program to the window shown
  double rssMB = 0, peakMB = 0;  // its memory then
};

// The program started on `file` until the X server shows its window as it
// settles with the file open (`settled`); the program is then ended.
Shown openToShown(const QString &file, const SettledPicture &settled) {
  Shown shown;
  WatchedProgram run(file, true);
  const Moment deadline = after(run.started(), 120000);
  if (!run.waitForWindow(deadline)) {
    shown.why = "the program mapped no window within two minutes";
    return shown;
  }
  const std::optional<Moment> at = run.untilShown(settled, deadline);
  if (!at) {
    shown.why = "the program's window did not show its settled picture within two minutes";
    return shown;
  }
  shown.seconds = std::chrono::duration<double>(*at - run.started()).count();
  shown.rssMB = bench::ProcessMB(run.pid(), "VmRSS:");
  shown.peakMB = bench::ProcessMB(run.pid(), "VmHWM:");
  shown.ok = run.end();
  if (!shown.ok) shown.why = "the program did not end well when asked to";
  return shown;
}

// From the start of the program until the X server shows its window with
// the file: mapped, the titles and the first card's body painted, every
// pixel as the window settles (a blinking caret left out). The drawing that
// completes the picture is timed when it is heard; the picture is read anew
// after every drawing, and once more when drawing came while it was read.
void BM_OpenToWindowShownVsUnzipToDisk(benchmark::State &state) {
  if (!watch) {
    state.SkipWithError("no X server to watch the window on");
    return;
  }
  const SettledPicture *plain = settledFor(files.plain, true);
  const SettledPicture *tiny = settledFor(files.tiny, true);
  if (!plain || !tiny) {
    state.SkipWithError("the program's window did not settle");
    return;
  }
  bench::RatioTimes times;
  std::vector<double> tinyStarts, rss;
  double peak = 0;
  for (auto _ : state) {
    const Shown ours = openToShown(files.plain, *plain);
    const bench::ChildRun tool = unzipToDisk(files.plain);
    const Shown tinyRun = openToShown(files.tiny, *tiny);
    if (!ours.ok || !tinyRun.ok) {
      state.SkipWithError(ours.why ? ours.why : tinyRun.why);
      return;
    }
    if (!tool.ok) {
      state.SkipWithError("unzip failed");
      return;
    }
    times.add(ours.seconds, tool.seconds);
    rss.push_back(ours.rssMB);
    peak = qMax(peak, ours.peakMB);
    tinyStarts.push_back(tinyRun.seconds);
    state.SetIterationTime(ours.seconds);
  }
  times.report(state, "unzip");
  const double bodiesMB = double(files.bodyBytes) / (1 << 20);
  const double shownMB = bench::Median(rss);
  state.counters["cards"] = bench::DefaultCardCount();
  state.counters["one_card_start_median_s"] = bench::Median(tinyStarts);
  state.counters["rss_when_shown_MB"] = shownMB;
  state.counters["peak_rss_to_shown_MB"] = peak;
  state.counters["bodies_MB"] = bodiesMB;
  state.counters["card_file_MB"] = double(QFileInfo(files.plain).size()) / (1 << 20);
  state.counters["body_bytes_per_card"] = double(files.bodyBytes) / bench::DefaultCardCount();
  state.counters["rss_over_bodies"] = bodiesMB > 0 ? shownMB / bodiesMB : 0;
  state.counters["rss_bytes_per_card"] = shownMB * (1 << 20) / bench::DefaultCardCount();
  state.counters["pixels_left_out"] = plain->varying;
  bench::ReportLoad(state);
}
BENCHMARK(BM_OpenToWindowShownVsUnzipToDisk)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The first letter typed after the open, in the program that has just opened
// the file: once its window is shown and has drawn nothing for a moment (a
// user's reaction), "e" (one of the commonest letters) is typed into the
// filter, timed from the key's sending to the last drawing of the answer
// (kQuietMs); with the page faults the program took meanwhile.
void BM_FirstLetterAfterOpen(benchmark::State &state) {
  const SettledPicture *plain = watch ? settledFor(files.plain, false) : nullptr;
  if (!plain) {
    state.SkipWithError(watch ? "the program's window did not settle" : "no X server to watch the window on");
    return;
  }
  std::vector<double> last, first, faults;
  int late = 0;
  for (auto _ : state) {
    WatchedProgram run(files.plain);
    const Moment deadline = after(run.started(), 120000);
    if (!run.waitForWindow(deadline) || !run.untilShown(*plain, deadline) ||
        !run.untilQuiet(Clock::now(), kQuietMs, deadline)) {
      state.SkipWithError("the program's window was not shown");
      return;
    }
    const int drawings = run.drawings();
    const double faultsBefore = bench::MinorFaults(run.pid());
    const Moment key = Clock::now();
    watch->key(run.window(), 'e');
    run.untilQuiet(key, kQuietMs, after(key, 60000));
    if (run.drawings() == drawings) {
      state.SkipWithError("the key drew nothing");
      return;
    }
    last.push_back(bench::MillisecondsBetween(key, run.lastDrawn()));
    first.push_back(bench::MillisecondsBetween(key, run.drawnAfter(drawings)));
    faults.push_back(bench::MinorFaults(run.pid()) - faultsBefore);
    // A second more: a drawing then is part of the answer the figure missed
    // (the window, never active without a window manager, has no caret blinking).
    const int answered = run.drawings();
    run.listen(1000);
    late += run.drawings() - answered;
    state.SetIterationTime(last.back() / 1000);
  }
  state.counters["first_letter_median_ms"] = bench::Median(last);
  state.counters["first_letter_max_ms"] = *std::max_element(last.begin(), last.end());
  state.counters["first_drawing_median_ms"] = bench::Median(first);
  state.counters["page_faults_median"] = bench::Median(faults);
  state.counters["drawings_after_the_answers"] = late;
  state.counters["cards"] = bench::DefaultCardCount();
  bench::ReportLoad(state);
}
BENCHMARK(BM_FirstLetterAfterOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
#endif

void BM_LoadProtectedInProcessVsUnzipProcess(benchmark::State &state) {
  if (!QFileInfo::exists(files.secret)) {
    try {
      bench::WriteCardFile(files.secret, bench::CardGenOptions(), kPassword, QStringLiteral(QEL_PROGRAM_DIR));
    } catch (const std::exception &e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  bench::RatioTimes times;
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      TZipArchiver zip;
      zip.Unattended = true;
      zip.SetDLLDirectory(QStringLiteral(QEL_PROGRAM_DIR));
      zip.SetPassword(kPassword);
      const tQelfileSpec probed = ProbeCardsFile(files.secret, zip);
      TLoadedCardFile loaded;
      if (LoadVersion3File(probed, zip, loaded).status != LoadStatus::Loaded) {
        state.SkipWithError("open of the protected file failed");
        return;
      }
      InstallLoadedFile(loaded, files.secret);
    }
    const double ours = bench::SecondsSince(start);
    const bench::ChildRun tool = unzipEntries(files.secret, kPassword);
    if (!tool.ok) {
      state.SkipWithError("unzip -P failed");
      return;
    }
    times.add(ours, tool.seconds);
    state.SetIterationTime(ours);
  }
  if (AllCards.Count() != bench::DefaultCardCount()) state.SkipWithError("wrong card count after open");
  times.report(state, "unzip");
  ClearCards(AllCards);
  DeleteBodyFile();
}
BENCHMARK(BM_LoadProtectedInProcessVsUnzipProcess)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The program's command over all cards (read, convert, encode, store each
// body, then the list is rebuilt) against the RTF-to-text path alone on the
// same bytes held in memory. The command's steps are timed on their own too:
// reading the bodies as lines, RTF lines to plain lines and their encoding,
// appending the results to a body file, and rebuilding the list; and reading
// and appending all bodies with one read and one write, for comparison.
void BM_ConvertAllToPlainText(benchmark::State &state) {
  Tf_Main window;
  window.resize(1000, 700);
  window.show();
  QApplication::processEvents();
  bench::RatioTimes times;
  double readTotal = 0, linesTotal = 0, storeTotal = 0, refilterTotal = 0, readOnceTotal = 0, storeOnceTotal = 0;
  qint64 rtfBytes = 0;
  for (auto _ : state) {
    ClearCards(AllCards);
    CurrentFileName = files.home + QStringLiteral("/convert.qel");
    ResetBodyFile();
    bench::CardGenOptions options;
    bench::GenerateCards(AllCards, options, &CurrentBodyFile());
    window.RefilterCards();
    QApplication::processEvents();
    QList<QByteArray> bodies;
    rtfBytes = 0;
    for (int i = 0; i < AllCards.Count(); ++i) {
      bodies.append(ReadBody(*AllCards.Objects(i), CurrentBodyFile()));
      rtfBytes += bodies.last().size();
    }
    // The command's steps one by one, to show where its time goes.
    auto start = Clock::now();
    QList<ByteLines> bodyLines;
    for (int i = 0; i < AllCards.Count(); ++i) bodyLines.append(AllCards.Objects(i)->BodyLines());
    readTotal += bench::SecondsSince(start);
    // The same bodies from one read of the whole body file.
    start = Clock::now();
    {
      const QByteArray all = CurrentBodyFile().read(0, qint32(CurrentBodyFile().size()));
      QList<ByteLines> sliced;
      for (int i = 0; i < AllCards.Count(); ++i) {
        const TCrd &c = *AllCards.Objects(i);
        sliced.append(SplitLines(all.mid(c.ADR, c.SIZ)));
      }
      benchmark::DoNotOptimize(sliced.size());
    }
    readOnceTotal += bench::SecondsSince(start);

    start = Clock::now();
    QString text;
    for (const QByteArray &b : bodies) {
      re::rtfToPlainText(b, text);
      benchmark::DoNotOptimize(text.constData());
    }
    const double reference = bench::SecondsSince(start);

    start = Clock::now();
    QStringList lines;
    QList<ByteLines> plainLines;
    for (const ByteLines &b : bodyLines) {
      RTFToPlainLines(b, lines);
      ByteLines bytes;
      for (const QString &line : lines) bytes.append(encodeLegacy(line));
      plainLines.append(bytes);
    }
    linesTotal += bench::SecondsSince(start);
    {
      TBodyFile scratch(files.home + QStringLiteral("/scratch.body"));
      scratch.reset();
      TCrd card;
      start = Clock::now();
      for (const ByteLines &b : plainLines) AppendBodyLines(card, scratch, b);
      storeTotal += bench::SecondsSince(start);
      scratch.reset();
      // The same bodies appended with one write.
      start = Clock::now();
      QByteArray joined;
      for (const ByteLines &b : plainLines) joined += JoinLines(b);
      AppendBody(card, scratch, joined);
      storeOnceTotal += bench::SecondsSince(start);
      scratch.remove();
    }
    start = Clock::now();
    window.RefilterCards();
    QApplication::processEvents();
    refilterTotal += bench::SecondsSince(start);

    start = Clock::now();
    window.ConvertAllToPlainText();
    QApplication::processEvents();
    const double ours = bench::SecondsSince(start);
    times.add(ours, reference);
    state.SetIterationTime(ours);
  }
  times.report(state, "rtf_to_text");
  const double mb = double(rtfBytes) / 1e6, n = double(state.iterations());
  state.counters["rtf_MB"] = mb;
  state.counters["ours_MB_per_s"] = mb / state.counters["ours_s"];
  state.counters["rtf_to_text_MB_per_s"] = mb / state.counters["rtf_to_text_s"];
  state.counters["rtf_lines_MB_per_s"] = linesTotal > 0 ? mb * n / linesTotal : 0;
  state.counters["step_read_s"] = readTotal / n;
  state.counters["step_convert_s"] = linesTotal / n;
  state.counters["step_store_s"] = storeTotal / n;
  state.counters["step_refilter_s"] = refilterTotal / n;
  state.counters["read_in_one_go_s"] = readOnceTotal / n;
  state.counters["store_in_one_go_s"] = storeOnceTotal / n;
  ClearCards(AllCards);
  DeleteBodyFile();
}
BENCHMARK(BM_ConvertAllToPlainText)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

#if QEL_HAVE_XCB
// Save on exit as the user meets it: the program started on a copy of the
// file; once its window has drawn nothing for a moment, Tab twice (from the
// filter through the list into the card) and a letter change the card; the
// window is asked to close, as its close button does, and the question
// whether to save, once the X server has mapped it and it has drawn nothing
// for a moment, is answered with Enter (its default button, Yes). Timed from
// that key to the end of the program's process: the save, the settings
// written and everything the program does on its way out. Against `zip -9`
// of the same two entries (the saved file's, extracted beforehand) into a new
// archive, the whole process. Each run saves a fresh copy, named alike.
void BM_SaveOnExitVsZip9(benchmark::State &state) {
  if (!watch) {
    state.SkipWithError("no X server to watch the window on");
    return;
  }
  bench::RatioTimes times;
  std::vector<double> fileReplaced;
  const QString loose = files.home + QStringLiteral("/exit/loose");
  int copy = 0;
  for (auto _ : state) {
    const QString saved = files.home + QStringLiteral("/exit/%1/cards.qel").arg(copy++);
    QDir().mkpath(QFileInfo(saved).path());
    if (!QFile::copy(files.plain, saved)) {
      state.SkipWithError("the card file could not be copied");
      break;
    }
    const QDateTime written = QFileInfo(saved).lastModified();
    WatchedProgram run(saved);
    const Moment deadline = after(run.started(), 120000);
    if (!run.waitForWindow(deadline) || !run.untilQuiet(Clock::now(), 400, deadline)) {
      state.SkipWithError("the program's window was not shown");
      break;
    }
    for (const xcb_keysym_t key : {xcb_keysym_t(0xff09), xcb_keysym_t(0xff09), xcb_keysym_t('x')})
      watch->key(run.window(), key);
    run.untilQuiet(Clock::now(), kQuietMs, deadline);
    watch->close(run.window());
    const xcb_window_t question = run.waitForDialog(after(Clock::now(), 30000));
    if (!question || !run.untilQuiet(Clock::now(), kQuietMs, deadline)) {
      state.SkipWithError("the program did not ask whether to save");
      break;
    }
    const Moment answered = Clock::now();
    watch->key(question, 0xff0d);
    // When the card file was replaced, to show what follows the save.
    double replaced = -1;
    const bench::ChildRun ours = run.waitForEnd(answered, 300, [&] {
      if (replaced < 0 && QFileInfo(saved).lastModified() != written) replaced = bench::SecondsSince(answered);
    });
    if (!ours.ok || QFileInfo(saved).lastModified() == written) {
      state.SkipWithError("the file was not saved on exit");
      break;
    }
    if (replaced >= 0) fileReplaced.push_back(replaced);

    QDir(loose).removeRecursively();
    QDir().mkpath(loose);
    bench::RunChild(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), saved, QStringLiteral("-d"), loose});
    const bench::ChildRun tool =
        bench::RunChild(QStringLiteral("zip"), {QStringLiteral("-9"), QStringLiteral("-q"), QStringLiteral("ref.zip"),
                                                QStringLiteral("cards.~i"), QStringLiteral("cards.~h")},
                        {}, loose);
    if (!tool.ok || !QFileInfo::exists(loose + QStringLiteral("/ref.zip"))) {
      state.SkipWithError("zip -9 failed");
      break;
    }
    times.add(ours.seconds, tool.seconds);
    state.SetIterationTime(ours.seconds);
    QDir(QFileInfo(saved).path()).removeRecursively();
  }
  times.report(state, "zip9");
  state.counters["file_replaced_median_s"] = bench::Median(fileReplaced);
  bench::ReportLoad(state);
  QDir(files.home + QStringLiteral("/exit")).removeRecursively();
}
BENCHMARK(BM_SaveOnExitVsZip9)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv) {
  QTemporaryDir home;
  files.home = home.path();
  for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
    qputenv(v, files.home.toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);

  // All files are named "cards.qel" (in their own folders) so that the
  // entries are "cards.~i" and "cards.~h" for the tool too.
  files.plain = files.home + QStringLiteral("/plain/cards.qel");
  files.secret = files.home + QStringLiteral("/secret/cards.qel");
  files.tiny = files.home + QStringLiteral("/tiny/cards.qel");
  for (const QString &f : {files.plain, files.secret, files.tiny}) QDir().mkpath(QFileInfo(f).path());
  QDir().mkpath(childHome());
  QFile::setPermissions(childHome(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  try {
    bench::CardGenOptions options;
    const QString engines = QStringLiteral(QEL_PROGRAM_DIR);
    files.bodyBytes = bench::WriteCardFile(files.plain, options, QString(), engines);
    options.count = 1;
    options.bigCards = 0;
    bench::WriteCardFile(files.tiny, options, QString(), engines);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "program_bench: cannot write the card files: %s\n", e.what());
    return 1;
  }
  std::printf("%d cards, %.1f MB of bodies, card file %.1f MB\n", bench::DefaultCardCount(),
              double(files.bodyBytes) / (1 << 20), double(QFileInfo(files.plain).size()) / (1 << 20));
  std::fflush(stdout);

#if QEL_HAVE_XCB
  bench::XWatch x;
  if (x.open()) watch = &x;
#endif
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
