// The filter, the title list, the current card and Find with QEL_BENCH_CARDS
// cards (default 100,000) of realistic titles and bodies of about
// QEL_BENCH_BODY_SIZE bytes (default 1,000, RTF), opened from a card file in a
// shown main window, as the program opens it:
//   list_bench
// The card file is QEL_BENCH_FILE when that exists, else one written by
// qelgen (beside this program) in a process of its own, so the memory of this
// process is what the program holds with the file open, typed in, searched
// and walked through.
// The keystroke and card switch benchmarks are what the user feels: a real
// key event handed to the window as the window system hands it over
// (through the X server under X11, else QTest::keyClick on the window).
// A filter keystroke is timed until the window's last drawing in answer to
// it, as a second X client hears the X server draw (bench/xwatch.h): the
// drawing that is not followed by another within kQuietMs. The card switch
// is timed until the program is idle again, the list and editor repainted,
// and the X server has drawn what it was sent. Each reports the median of
// its runs. The first letter after the open, in a program that has just
// opened the file, is program_bench's.
// Run it under a window system (bench/run-all.sh uses Xvfb); without one it
// runs offscreen and a keystroke is timed until the program is idle.
// Targets: one keystroke in the filter within 16 ms; Down in the list to the
// next card within 5 ms.

#include "app/dlg_find.h"
#include "app/filecommands.h"
#include "app/mainstate.h"
#include "app/tf_main.h"
#include "bench/benchutil.h"
#include "bench/cardgen.h"
#include "bench/windowbench.h"
#include "cards/bodyfile.h"
#include "cards/cardfilter.h"
#include "cards/crd.h"
#include "platform/freedmemory.h"
#include "platform/uiservices.h"
#include "settings/options.h"
#include "zip/ziparchiver.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace qel;
using bench::idle;
using bench::XServer;

// Resident and peak memory of this process in MB.
double memoryMB(const char *field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
  return -1;
}

struct World {
  std::unique_ptr<Tf_Main> window;
  QString file;  // the card file opened
  double rssBefore = 0, rssWhenOpen = 0;
  // The highest resident memory before the peak was last set back (the
  // benchmarks that measure a peak of their own set it back).
  double peakBefore = 0;
  std::vector<int> typicalCards;  // filtered indices of cards with bodies of about the typical size
};

World *world = nullptr;

// The peak resident memory from here on: the kernel sets it back to the
// present size; the peak so far is kept for the whole process's figure.
void restartPeak() {
  world->peakBefore = std::max(world->peakBefore, memoryMB("VmHWM:"));
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// Opens the card file in the window as the program's Open does.
bool openFile() {
  // What the benchmarks changed is not saved (and not asked about).
  FileModified = false;
  CardBodyChanged = false;
  // The file open in this window is closed first: opened again, it counts
  // as open elsewhere.
  if (AllCards.Count() > 0) {
    world->window->a_FileNewExecute();
    idle();
  }
  if (!world->window->OpenCardsFile(world->file, -1)) return false;
  idle();
  return AllCards.Count() > 0;
}

// Minor page faults of this process so far: a fresh large block faults once a
// page when first written, which on a virtual machine costs more than the work.
double pageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_minflt);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Notes when the title list has been painted after a key: the first time
// (the user sees the new list) and the longest wait between two of its
// paints from the key on (the longest frame while the list is laid out in
// batches).
class PaintWatch : public QObject {
public:
  QElapsedTimer clock;
  double first = -1, last = 0, longestGap = 0;
  void start() {
    first = -1;
    last = 0;
    longestGap = 0;
    clock.start();
  }
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() != QEvent::Paint || !clock.isValid()) return QObject::eventFilter(o, e);
    // Painted once this event is handled: measured behind it.
    static_cast<QWidget *>(o)->removeEventFilter(this);
    QApplication::sendEvent(o, e);
    static_cast<QWidget *>(o)->installEventFilter(this);
    const double now = double(clock.nsecsElapsed()) / 1e6;
    if (first < 0) first = now;
    longestGap = std::max(longestGap, now - last);
    last = now;
    return true;
  }
};
PaintWatch *paints = nullptr;

XServer *xserver = nullptr;

#if QEL_BENCH_X11
// A drawing that comes more than this after the one before it is no longer
// taken as part of the answer to a key: a deferred part (the list first, the
// card later, the list laid out in batches) comes well within it, a caret's
// blink (every half second, started anew by each key) after it.
constexpr double kQuietMs = 250;

// The drawing into the main window as the X server does it, heard by a
// second X client on a thread of its own: each drawing is timed when it is
// heard, while this thread runs the program.
class DrawingHeard {
public:
  bool start(xcb_window_t window) {
    if (!x_.open()) return false;
    x_.hearDrawing(window);
    thread_ = std::thread([this] { listen(); });
    sync();
    return true;
  }
  ~DrawingHeard() {
    if (!thread_.joinable()) return;
    stop_ = true;
    x_.mark();
    thread_.join();
  }
  // Until every drawing the X server did before has been heard; the count
  // of drawings then (the first one after is drawnAfter()).
  int sync() {
    std::unique_lock<std::mutex> lock(m_);
    const int marks = marks_;
    x_.mark();
    cv_.wait(lock, [&] { return marks_ > marks; });
    first_ = bench::Moment{};
    return drawings_;
  }
  int drawings() {
    std::lock_guard<std::mutex> lock(m_);
    return drawings_;
  }
  bench::Moment lastDrawn() {
    std::lock_guard<std::mutex> lock(m_);
    return last_;
  }
  bench::Moment drawnAfterSync() {
    std::lock_guard<std::mutex> lock(m_);
    return first_;
  }

private:
  void listen() {
    bench::XWatch::Event e;
    while (!stop_ && x_.wait(e)) {
      std::lock_guard<std::mutex> lock(m_);
      if (e.kind == bench::XWatch::Event::Drawn) {
        ++drawings_;
        last_ = e.at;
        if (first_ == bench::Moment{}) first_ = e.at;
      } else if (e.kind == bench::XWatch::Event::Marked) {
        ++marks_;
        cv_.notify_all();
      }
    }
  }
  bench::XWatch x_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::condition_variable cv_;
  int drawings_ = 0, marks_ = 0;
  bench::Moment last_{}, first_{};
};
DrawingHeard *heard = nullptr;
#endif

// One key pressed and released on the main window, as the window system hands
// it over (the focus widget gets it, shortcuts first), until the program is
// idle again; milliseconds. Under X11 the key goes through the X server.
double keyToIdle(Qt::Key key) {
  QElapsedTimer t;
  t.start();
  if (paints) paints->start();
  const bool throughServer = xserver && xserver->send(world->window->windowHandle(), key);
  if (!throughServer) QTest::keyClick(world->window->windowHandle(), key);
  // The key comes back from the server: wait until its release was handled, then until the program is idle.
  if (throughServer) {
    struct Releases : QObject {
      bool seen = false;
      bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::KeyRelease) seen = true;
        return false;
      }
    } releases;
    qApp->installEventFilter(&releases);
    while (!releases.seen && t.nsecsElapsed() < 2000000000LL)
      QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    qApp->removeEventFilter(&releases);
  }
  idle();
  if (xserver) xserver->roundTrip();
  return double(t.nsecsElapsed()) / 1e6;
}

// A key's answer as the X server draws it: from the key's sending to the
// first and to the last drawing (ms), -1 when nothing was drawn.
struct Answer {
  double first = -1, last = -1;
};

// One key through the X server to the main window, the program run until
// the window has drawn nothing for kQuietMs; without an X server to hear,
// the key until the program is idle (first and last alike).
Answer keyToLastDrawing(Qt::Key key) {
  Answer answer;
#if QEL_BENCH_X11
  if (heard && xserver) {
    // Everything drawn before the key is done and heard.
    idle();
    xserver->roundTrip();
    const int before = heard->sync();
    if (paints) paints->start();
    const bench::Moment sent = std::chrono::steady_clock::now();
    xserver->send(world->window->windowHandle(), key);
    QTimer wake;  // the loop below looks at the clock at least this often
    wake.start(1);
    for (;;) {
      const bench::Moment now = std::chrono::steady_clock::now();
      const int drawn = heard->drawings();
      const bench::Moment from = drawn > before ? std::max(sent, heard->lastDrawn()) : sent;
      if (bench::MillisecondsBetween(from, now) >= kQuietMs || bench::MillisecondsBetween(sent, now) > 60000) break;
      QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (heard->drawings() > before) {
      answer.first = bench::MillisecondsBetween(sent, heard->drawnAfterSync());
      answer.last = bench::MillisecondsBetween(sent, heard->lastDrawn());
    }
    return answer;
  }
#endif
  answer.first = answer.last = keyToIdle(key);
  return answer;
}

// The drawings heard in the `ms` after a key's answer ended: none, unless
// the program draws part of its answer later than kQuietMs after the rest
// (the caret does not blink here, see main), which the figures would miss.
int drawingsAfterTheAnswer(double ms) {
#if QEL_BENCH_X11
  if (heard) {
    const int before = heard->drawings();
    QTimer wake;
    wake.start(1);
    QElapsedTimer t;
    t.start();
    while (double(t.nsecsElapsed()) / 1e6 < ms)
      QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return heard->drawings() - before;
  }
#endif
  (void)ms;
  return 0;
}

void setFilter(const QString &text) {
  world->window->e_record->setText(text);
  idle();
}

void setRules(bool fromStart, bool whole) {
  AppOptions->FilterFromStart = fromStart;
  AppOptions->FilterWholeWords = whole;
}

void reportMedian(benchmark::State &state, std::vector<double> &ms) {
  state.counters["median_ms"] = median(ms);
  state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
  state.counters["cards"] = AllCards.Count();
  bench::ReportLoad(state);
}

// The list's paints watched while it lives (the first repaint of the list
// and the longest wait between two of them, inside the program).
struct Watching {
  PaintWatch watch;
  QWidget *viewport = world->window->lw_List->viewport();
  Watching() {
    paints = &watch;
    viewport->installEventFilter(&watch);
  }
  ~Watching() {
    viewport->removeEventFilter(&watch);
    paints = nullptr;
  }
};

bool throughXServer() {
#if QEL_BENCH_X11
  return heard && xserver;
#else
  return false;
#endif
}

// One keystroke in the filter: from `from`, the key `key` is typed in the
// filter edit (a letter, Backspace, or Esc which clears it), timed until the
// window's last drawing in answer to it (median_ms), until its first drawing
// (first_drawing_median_ms), until the list is first repainted inside the
// program (first_repaint_median_ms), and the longest wait between two of the
// list's repaints (longest_frame_median_ms).
void BM_FilterKeyToRepaint(benchmark::State &state, QString from, Qt::Key key, bool fromStart, bool whole) {
  setRules(fromStart, whole);
  std::vector<double> ms, firstDrawing, firstPaint, frames;
  world->window->e_record->setFocus();
  Watching watching;
  for (auto _ : state) {
    state.PauseTiming();
    setFilter(from);
    world->window->e_record->end(false);
    state.ResumeTiming();
    const Answer answer = keyToLastDrawing(key);
    if (answer.last < 0) {
      state.SkipWithError("the key drew nothing");
      break;
    }
    ms.push_back(answer.last);
    firstDrawing.push_back(answer.first);
    if (watching.watch.first >= 0) firstPaint.push_back(watching.watch.first);
    frames.push_back(watching.watch.longestGap);
  }
  state.counters["filtered"] = FilteredCards.Count();
  state.counters["first_drawing_median_ms"] = median(firstDrawing);
  state.counters["first_repaint_median_ms"] = median(firstPaint);
  state.counters["through_x_server"] = throughXServer();
  state.counters["longest_frame_median_ms"] = median(frames);
  reportMedian(state, ms);
  setRules(false, false);
  setFilter(QString());
}

// Every letter a-z typed into an empty filter, each timed from the key to
// the window's last drawing in answer to it (through the X server under X11,
// else to the program idle again); then a two-letter sequence, "e" then "r",
// the second key timed, and a second more listened to: a drawing then is one
// the figures missed (drawings_after_the_answers). Reports the median of
// each letter over the runs, the slowest letter's median and the worst
// single time, the letters' first drawings, and the most page faults a
// letter took (median): fresh blocks of memory fault once a page, slow on
// virtual machines.
void BM_FilterEveryLetter(benchmark::State &state) {
  setRules(false, false);
  world->window->e_record->setFocus();
  std::vector<std::vector<double>> letters(26), faults(26);
  std::vector<double> second, all, firsts;
  setFilter(QString());
  const double before = memoryMB("VmRSS:");
  restartPeak();
  bool drew = true;
  int late = 0;
  auto lastDrawing = [&](Qt::Key key) {
    const Answer answer = keyToLastDrawing(key);
    drew = drew && answer.last >= 0;
    all.push_back(answer.last);
    firsts.push_back(answer.first);
    return answer.last;
  };
  for (auto _ : state) {
    for (int l = 0; l < 26; ++l) {
      state.PauseTiming();
      setFilter(QString());
      const double faultsBefore = pageFaults();
      state.ResumeTiming();
      letters[size_t(l)].push_back(lastDrawing(Qt::Key(Qt::Key_A + l)));
      faults[size_t(l)].push_back(pageFaults() - faultsBefore);
    }
    state.PauseTiming();
    setFilter(QString());
    state.ResumeTiming();
    lastDrawing(Qt::Key_E);
    second.push_back(lastDrawing(Qt::Key_R));
    late += drawingsAfterTheAnswer(1000);
  }
  if (!drew) {
    state.SkipWithError("a key drew nothing");
    setFilter(QString());
    return;
  }
  double worst = 0, sum = 0, mostFaults = 0;
  char worstLetter = '?';
  for (int l = 0; l < 26; ++l) {
    const double m = median(letters[size_t(l)]);
    state.counters[std::string("letter_") + char('a' + l) + "_ms"] = m;
    mostFaults = std::max(mostFaults, median(faults[size_t(l)]));
    sum += m;
    if (m > worst) {
      worst = m;
      worstLetter = char('a' + l);
    }
  }
  state.counters["slowest_letter_median_ms"] = worst;
  state.counters["page_faults_most_of_a_letter"] = mostFaults;
  state.counters["slowest_letter"] = worstLetter;  // as its character code
  state.counters["letters_mean_of_medians_ms"] = sum / 26;
  state.counters["first_drawing_median_ms"] = median(firsts);
  state.counters["second_letter_er_median_ms"] = median(second);
  state.counters["drawings_after_the_answers"] = late;
  state.counters["worst_single_ms"] = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
  state.counters["through_x_server"] = throughXServer();
  state.counters["cards"] = AllCards.Count();
  state.counters["rss_before_filtering_MB"] = before;
  state.counters["peak_rss_while_filtering_MB"] = memoryMB("VmHWM:");
  state.counters["rss_after_filtering_MB"] = memoryMB("VmRSS:");
  state.counters["growth_while_filtering_MB"] = memoryMB("VmHWM:") - before;
  bench::ReportLoad(state);
  setFilter(QString());
}
BENCHMARK(BM_FilterEveryLetter)->Unit(benchmark::kMillisecond)->Iterations(5);

// Eleven keys each: every key waits for the window to stay unchanged after it.
BENCHMARK_CAPTURE(BM_FilterKeyToRepaint, first_letter, QString(), Qt::Key_M, false, false)
    ->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK_CAPTURE(BM_FilterKeyToRepaint, narrowing, QStringLiteral("ann"), Qt::Key_A, false, false)
    ->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK_CAPTURE(BM_FilterKeyToRepaint, widening_backspace, QStringLiteral("anna"), Qt::Key_Backspace, false, false)
    ->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK_CAPTURE(BM_FilterKeyToRepaint, esc_to_all_cards, QStringLiteral("anna k"), Qt::Key_Escape, false, false)
    ->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK_CAPTURE(BM_FilterKeyToRepaint, from_start, QStringLiteral("m"), Qt::Key_E, true, false)
    ->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK_CAPTURE(BM_FilterKeyToRepaint, whole_words, QStringLiteral("ann"), Qt::Key_A, false, true)
    ->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK_CAPTURE(BM_FilterKeyToRepaint, whole_words_from_start, QStringLiteral("notes"), Qt::Key_Space, true, true)
    ->Unit(benchmark::kMillisecond)->Iterations(11);

// The filter alone, without the window: what the keystroke costs in the card store.
void BM_FilterOnly(benchmark::State &state) {
  TCardFilter filter;
  TCrdList out;
  filter.Apply(AllCards, QString(), {}, TListOrder::ByTitle, out);
  // Two filters in turn, neither inside the other, so every call scans all titles.
  const QStringList texts = state.range(0) == 2 ? QStringList{QString(), QString()} : QStringList{"ann", "nna"};
  int i = 0;
  for (auto _ : state) filter.Apply(AllCards, texts[i++ & 1], {false, state.range(0) == 1}, TListOrder::ByTitle, out);
  state.counters["filtered"] = out.Count();
}
// 0: a substring, 1: a whole word (both scan every title), 2: no filter (every card).
BENCHMARK(BM_FilterOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The first filter after a file was opened: titles upper-cased and sorted once.
void BM_FilterFirstTime(benchmark::State &state) {
  TCardFilter filter;
  TCrdList out;
  for (auto _ : state) {
    state.PauseTiming();
    filter.Invalidate();
    state.ResumeTiming();
    filter.Apply(AllCards, QString(), {}, TListOrder::ByTitle, out);
  }
}
BENCHMARK(BM_FilterFirstTime)->Unit(benchmark::kMillisecond);

// The first letter typed after a file was opened and shown unfiltered: the
// upper-cased titles are made then, once.
void BM_FilterFirstLetterAfterOpen(benchmark::State &state) {
  TCardFilter filter;
  TCrdList out;
  for (auto _ : state) {
    state.PauseTiming();
    filter.Invalidate();
    filter.Apply(AllCards, QString(), {}, TListOrder::ByTitle, out);
    state.ResumeTiming();
    filter.Apply(AllCards, QStringLiteral("m"), {}, TListOrder::ByTitle, out);
  }
  state.counters["filtered"] = out.Count();
}
BENCHMARK(BM_FilterFirstLetterAfterOpen)->Unit(benchmark::kMillisecond);

// The refilter after a card was added, then after it was renamed, then after
// it was deleted (three list changes per iteration): the new or changed title
// is placed into the kept order, nothing is sorted again.
void BM_FilterAfterCardChanges(benchmark::State &state) {
  TCardFilter filter;
  TCrdList out;
  filter.Apply(AllCards, QString(), {}, TListOrder::ByTitle, out);
  for (auto _ : state) {
    auto card = NewCrd();
    card->Title = QStringLiteral("Meeting notes Anna 2031");
    AllCards.AddCrd(card);
    filter.Apply(AllCards, QString(), {}, TListOrder::ByTitle, out);
    AllCards.SetString(AllCards.Count() - 1, QStringLiteral("Zz renamed"));
    filter.Apply(AllCards, QString(), {}, TListOrder::ByTitle, out);
    AllCards.Delete(AllCards.Count() - 1);
    filter.Apply(AllCards, QString(), {}, TListOrder::ByTitle, out);
  }
}
BENCHMARK(BM_FilterAfterCardChanges)->Unit(benchmark::kMillisecond);

// Down in the title list, from one card to the next, timed until the editor
// shows the next card's body and list, header and status bar are repainted.
// The presses walk down the list from a few places, as a user holding the key
// would (every screenful of rows one press scrolls the list).
void BM_DownKeyToRepaint(benchmark::State &state) {
  setFilter(QString());
  world->window->lw_List->setFocus();
  std::vector<double> ms;
  int walked = 0;
  size_t start = 0;
  for (auto _ : state) {
    if (walked++ % 100 == 0) {
      state.PauseTiming();
      world->window->SelectCard(world->typicalCards[start++ % world->typicalCards.size()]);
      idle();
      state.ResumeTiming();
    }
    ms.push_back(keyToIdle(Qt::Key_Down));
  }
  reportMedian(state, ms);
}
BENCHMARK(BM_DownKeyToRepaint)->Unit(benchmark::kMicrosecond)->MinTime(1);

// The same with an edit pending: the shown body is written back first.
void BM_DownKeyStoringEdit(benchmark::State &state) {
  setFilter(QString());
  world->window->lw_List->setFocus();
  std::vector<double> ms;
  int walked = 0;
  size_t start = 0;
  for (auto _ : state) {
    if (walked++ % 100 == 0) {
      state.PauseTiming();
      world->window->SelectCard(world->typicalCards[start++ % world->typicalCards.size()]);
      idle();
      state.ResumeTiming();
    }
    CardBodyChanged = true;
    ms.push_back(keyToIdle(Qt::Key_Down));
  }
  reportMedian(state, ms);
}
BENCHMARK(BM_DownKeyStoringEdit)->Unit(benchmark::kMicrosecond)->MinTime(1);

// Answers the question at the end of a search with No, as a user who looked
// through every card; every other prompt as the program's own dialogs would.
class NoMoreSearching : public QtUiServices {
public:
  int messageBox(const QString &text, const QString &caption, unsigned flags) override {
    if ((flags & MB_BUTTONMASK) == MB_YESNO) {
      ++asked;
      return IDNO;
    }
    return QtUiServices::messageBox(text, caption, flags);
  }
  int asked = 0;
};

// Find through every card (a word no card holds), through the Find dialog's
// button, until the question at the end is asked: its time, and the resident
// memory at its peak and after it.
void BM_FindEveryCard(benchmark::State &state) {
  setFilter(QString());
  NoMoreSearching answers;
  setUiServices(&answers);
  std::vector<double> ms;
  double peak = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world->window->SelectCard(0);
    world->window->a_CardFindExecute();
    world->window->dlgFind->e_Find->setText(QStringLiteral("zqxjvnowhere"));
    idle();
    restartPeak();
    const int asked = answers.asked;
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(world->window->dlgFind->b_FindNext, Qt::LeftButton);
    ms.push_back(double(t.nsecsElapsed()) / 1e6);
    state.PauseTiming();
    peak = std::max(peak, memoryMB("VmHWM:"));
    after = std::max(after, memoryMB("VmRSS:"));
    if (answers.asked != asked + 1) {
      state.SkipWithError("the search did not run to the end");
      break;
    }
    world->window->dlgFind->hide();
    idle();
    state.ResumeTiming();
  }
  setUiServices(nullptr);
  state.counters["median_ms"] = median(ms);
  state.counters["peak_rss_during_find_MB"] = peak;
  state.counters["rss_after_find_MB"] = after;
  state.counters["cards"] = AllCards.Count();
  bench::ReportLoad(state);
}
BENCHMARK(BM_FindEveryCard)->Unit(benchmark::kMillisecond)->Iterations(3);

// The memory of this one process, which opened the file (the open's own
// peak included), typed, found and walked through the cards: the program's
// memory in use. Run it last.
void BM_Memory(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(memoryMB("VmRSS:"));
  state.counters["cards"] = AllCards.Count();
  state.counters["rss_empty_window_MB"] = world->rssBefore;
  state.counters["rss_when_open_MB"] = world->rssWhenOpen;
  state.counters["rss_now_MB"] = memoryMB("VmRSS:");
  state.counters["peak_rss_MB"] = std::max(world->peakBefore, memoryMB("VmHWM:"));
  bench::ReportLoad(state);
}
BENCHMARK(BM_Memory)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  QTemporaryDir home;
  for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) qputenv(v, home.path().toLocal8Bit());
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the program does at its start (its memory while filtering is measured here).
  KeepLargeBlocksApart();
  QApplication app(argc, argv);
  // No caret blinking in the filter: every drawing heard is then an answer
  // to a key, and a late part of an answer cannot pass for a blink.
  QGuiApplication::styleHints()->setCursorFlashTime(0);
  benchmark::Initialize(&argc, argv);

  World w;
  world = &w;
  w.window = std::make_unique<Tf_Main>();
  w.window->resize(1000, 700);
  w.window->show();
  w.window->activateWindow();
  if (!QTest::qWaitForWindowExposed(w.window.get())) std::fprintf(stderr, "list_bench: the window was not shown\n");
  idle();
  w.rssBefore = memoryMB("VmRSS:");

  // The engines are beside the program, not beside this benchmark.
  ZipArchiver().SetDLLDirectory(QStringLiteral(QEL_PROGRAM_DIR));
  w.file = qEnvironmentVariable("QEL_BENCH_FILE");
  if (w.file.isEmpty() || !QFileInfo::exists(w.file)) {
    if (w.file.isEmpty()) w.file = home.path() + QStringLiteral("/cards/cards.qel");
    QDir().mkpath(QFileInfo(w.file).path());
    const bench::CardGenOptions options;
    const bench::ChildRun made = bench::RunChild(
        QCoreApplication::applicationDirPath() + QStringLiteral("/qelgen"),
        {QStringLiteral("--cards"), QString::number(options.count), QStringLiteral("--body-size"),
         QString::number(options.bodySize), QStringLiteral("--big-cards"), QString::number(options.bigCards), w.file});
    if (!made.ok) {
      std::fprintf(stderr, "list_bench: qelgen could not write %s\n", qPrintable(w.file));
      return 1;
    }
  }
  if (!openFile()) {
    std::fprintf(stderr, "list_bench: the program could not open %s\n", qPrintable(w.file));
    return 1;
  }
  w.rssWhenOpen = memoryMB("VmRSS:");
  // Start cards for the card switch: bodies of about the typical size, the
  // median of a sample (the size includes the RTF around the text).
  std::vector<qint32> sizes;
  for (int i = 0; i < FilteredCards.Count(); i += 397) sizes.push_back(FilteredCards.Objects(i)->SIZ);
  std::nth_element(sizes.begin(), sizes.begin() + qsizetype(sizes.size() / 2), sizes.end());
  const qint32 typical = sizes.empty() ? 0 : sizes[sizes.size() / 2];
  for (int i = 0; i < FilteredCards.Count() && w.typicalCards.size() < 200; i += 397) {
    const qint32 siz = FilteredCards.Objects(i)->SIZ;
    if (siz >= typical * 9 / 10 && siz <= typical * 11 / 10) w.typicalCards.push_back(i);
  }
  if (w.typicalCards.empty()) w.typicalCards.push_back(0);

  XServer x;
  if (x.open()) xserver = &x;
#if QEL_BENCH_X11
  DrawingHeard drawing;
  if (xserver && drawing.start(xcb_window_t(w.window->winId()))) heard = &drawing;
#endif
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
#if QEL_BENCH_X11
  heard = nullptr;
#endif
  xserver = nullptr;
  w.window.reset();
  FilteredCards.Clear();
  ClearCards(AllCards);
  return 0;
}
