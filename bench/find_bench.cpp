// Find and replace across 100,000 cards with ~1 KB RTF bodies (and a few of
// 1 MB) in a body file, in a shown main window, through the dialogs' buttons
// as the user presses them:
//   find_bench
// Find is timed from the press of Find Next until the card with the hit is
// painted in the editor (and, under X11, the X server has the pixels);
// Replace All until the program's own message with the count is painted.
// Targets: a find whose only hit is in the last card within 0.3 s; Replace All
// with 1,000 hits spread over the cards within 2x `unzip -p` of the same cards.

#include "app/dlg_find.h"
#include "app/mainstate.h"
#include "app/tf_main.h"
#include "bench/benchutil.h"
#include "bench/cardgen.h"
#include "bench/windowbench.h"
#include "cards/bodyfile.h"
#include "cards/cardfile.h"
#include "cards/crd.h"
#include "platform/richedit/richeditcontrol.h"
#include "platform/uiservices.h"
#include "zip/ziparchiver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace qel;
using bench::idle;

struct World {
  std::unique_ptr<Tf_Main> window;
  bench::XServer x;
  bool throughX = false;
  std::vector<TCrd *> replaceCards;  // the cards that hold the replace word
  QString archive;                   // the same cards saved, for unzip -p
};
World *world = nullptr;

void settle() { idle(); }

// Milliseconds from start() until a watched widget has been painted (and the
// X server answered after it): the first paint of `target` from then on.
class PaintedWatch : public QObject {
public:
  explicit PaintedWatch(QWidget *target) : target_(target) { target_->installEventFilter(this); }
  ~PaintedWatch() override { target_->removeEventFilter(this); }
  void start() {
    ms = -1;
    clock.start();
  }
  // Waits (handling events) until the paint came; false when it did not in a minute.
  bool wait() {
    while (ms < 0 && clock.elapsed() < 60000)
      QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return ms >= 0;
  }
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() != QEvent::Paint || ms >= 0 || !clock.isValid()) return false;
    target_->removeEventFilter(this);
    QApplication::sendEvent(o, e);
    target_->installEventFilter(this);
    if (world->throughX) world->x.roundTrip();
    ms = double(clock.nsecsElapsed()) / 1e6;
    return true;
  }
  QElapsedTimer clock;
  double ms = -1;

private:
  QWidget *target_;
};

// The program's own message box, shown by the real prompts: the time until
// its text is painted and the window is on the screen, and its text; it is
// then answered with its default button, as a user pressing Enter.
class MessageWatch : public QObject {
public:
  MessageWatch() { qApp->installEventFilter(this); }
  ~MessageWatch() override { qApp->removeEventFilter(this); }
  void start() {
    ms = -1;
    text.clear();
    clock.start();
  }
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() != QEvent::Paint || handling_ || !clock.isValid() || !text.isEmpty()) return false;
    auto *label = qobject_cast<QLabel *>(o);
    auto *box = label ? qobject_cast<QMessageBox *>(label->window()) : nullptr;
    if (!box || label->text() != box->text()) return false;
    handling_ = true;
    QApplication::sendEvent(o, e);
    handling_ = false;
    text = box->text();
    // The window's repaint that painted the text ends (flushed to the
    // window system) before the next turn of the event loop.
    QTimer::singleShot(0, box, [this, box] {
      if (world->throughX) world->x.roundTrip();
      ms = double(clock.nsecsElapsed()) / 1e6;
      if (QPushButton *b = box->defaultButton()) b->click();
      else box->accept();
    });
    return true;
  }
  QElapsedTimer clock;
  double ms = -1;
  QString text;

private:
  bool handling_ = false;
};

// A card's body as RTF holding its old text and `word`.
void storeWithWord(TCrd *card, const QString &word) {
  re::RichEditControl editor;
  editor.streamIn(card->BodyText(), re::SF_RTF);
  editor.setSel(editor.textLength(), -1);
  editor.replaceSel(QStringLiteral(" ") + word + QStringLiteral(" "));
  card->StoreBodyBytes(editor.streamOut(re::SF_RTF));
}

void BM_FindOnlyHitInLastCard(benchmark::State &state) {
  Tf_Main &w = *world->window;
  PaintedWatch painted(w.m_Card->viewport());
  std::vector<double> ms;
  bool found = true;
  for (auto _ : state) {
    state.PauseTiming();
    w.a_CardFindExecute();
    w.dlgFind->e_Find->setText(QStringLiteral("zqxjvlast"));
    settle();
    state.ResumeTiming();
    painted.start();
    QTest::mouseClick(w.dlgFind->b_FindNext, Qt::LeftButton);
    if (!painted.wait()) {
      state.SkipWithError("the card found was not painted");
      break;
    }
    ms.push_back(painted.ms);
    state.PauseTiming();
    found = found && w.CurrentCardIndex() == FilteredCards.Count() - 1 && w.m_Card->selText() == "zqxjvlast";
    w.dlgFind->hide();
    settle();
    state.ResumeTiming();
  }
  state.counters["ms_per_find"] = bench::Median(ms);
  state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
  state.counters["found_in_last_card"] = found;
  state.counters["through_x_server"] = world->throughX;
  bench::ReportLoad(state);
}
BENCHMARK(BM_FindOnlyHitInLastCard)->Unit(benchmark::kMillisecond)->Iterations(5);

// Replace All against `unzip -p` of an archive of the same cards (the
// entries read whole, as Replace All reads every body), from the press of
// Replace All until its count is on the screen in the program's message.
void BM_ReplaceAll1000Hits(benchmark::State &state) {
  Tf_Main &w = *world->window;
  MessageWatch message;
  bool all = true;
  bench::RatioTimes times;
  for (auto _ : state) {
    state.PauseTiming();
    for (TCrd *card : world->replaceCards) storeWithWord(card, QStringLiteral("qqreplaceqq"));
    w.a_CardReplaceExecute();
    w.dlgReplace->e_Find->setText(QStringLiteral("qqreplaceqq"));
    w.dlgReplace->e_Replace->setText(QStringLiteral("qqdoneqq"));
    settle();
    state.ResumeTiming();
    message.start();
    QTest::mouseClick(w.dlgReplace->b_ReplaceAll, Qt::LeftButton);
    state.PauseTiming();
    if (message.ms < 0) {
      state.SkipWithError("no message was shown");
      break;
    }
    const double ours = message.ms / 1e3;
    all = all && message.text == QStringLiteral("%1 replacements has made.").arg(world->replaceCards.size());
    w.dlgReplace->hide();
    settle();
    const bench::ChildRun tool = bench::RunChild(QStringLiteral("unzip"), {QStringLiteral("-p"), world->archive});
    if (!tool.ok) {
      state.SkipWithError("unzip -p failed");
      break;
    }
    times.add(ours, tool.seconds);
    state.ResumeTiming();
  }
  state.counters["all_replaced"] = all;
  state.counters["through_x_server"] = world->throughX;
  times.report(state, "unzip_p");
  bench::ReportLoad(state);
}
BENCHMARK(BM_ReplaceAll1000Hits)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv) {
  QTemporaryDir home;
  for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) qputenv(v, home.path().toLocal8Bit());
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);

  World w;
  world = &w;
  w.window = std::make_unique<Tf_Main>();
  w.window->resize(1000, 700);
  w.window->show();
  settle();

  CurrentFileName = home.path() + QStringLiteral("/bench.qel");
  ResetBodyFile();
  bench::CardGenOptions options;  // 100,000 cards, ~1 KB RTF bodies, a few big ones
  bench::GenerateCards(AllCards, options, &CurrentBodyFile());
  w.window->RefilterCards();
  settle();
  storeWithWord(FilteredCards.Objects(FilteredCards.Count() - 1), QStringLiteral("zqxjvlast"));
  const int step = qMax(1, FilteredCards.Count() / 1000);
  for (int i = step / 2; i < FilteredCards.Count() && w.replaceCards.size() < 1000; i += step)
    w.replaceCards.push_back(FilteredCards.Objects(i));
  {
    // A copy of the cards as a card file, for the tool; the open file stays as it is.
    w.archive = home.path() + QStringLiteral("/reference/cards.qel");
    QDir().mkpath(QFileInfo(w.archive).path());
    const QString bodyCopy = home.path() + QStringLiteral("/reference/body.~h");
    QFile::copy(CurrentBodyFileName(), bodyCopy);
    TBodyFile body(bodyCopy);
    TCrdList copy;
    for (int i = 0; i < AllCards.Count(); ++i) copy.AddCrd(TCrdPtr::Make(*AllCards.Objects(i)));
    TZipArchiver zip;
    zip.SetDLLDirectory(QStringLiteral(QEL_PROGRAM_DIR));
    SaveCardsArchive(copy, body, w.archive, zip);
  }

  w.throughX = w.x.open();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  w.window.reset();
  FilteredCards.Clear();
  ClearCards(AllCards);
  return 0;
}
