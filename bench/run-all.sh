#!/usr/bin/env bash
# Builds the benchmarks in a Release build folder of their own and runs the
# ones that compare the program with the tools it is built on, for each card
# count. ctest never runs them.
#
#   bench/run-all.sh                  1,000, 10,000 and 100,000 cards of about 1 KB,
#                                     then 1,000,000 cards of about 100 bytes of text
#                                     each (RTF, about 250 bytes with its header),
#                                     and that open once more with titles of other
#                                     languages under de_DE.UTF-8
#   bench/run-all.sh 5000 20000       other card counts (bodies of about 1 KB)
#   BUILD_DIR=build-bench-x bench/run-all.sh
#   BENCH_LOAD=8 bench/run-all.sh     the same beside `stress-ng --cpu 8` (a machine
#                                     loaded to its core count: BENCH_LOAD=$(nproc))
#   CARDS_DIR=/some/folder bench/run-all.sh
#                                     keeps the card files the window benchmarks
#                                     open there and takes them from there next time
#   BENCH_DISPLAY=71 bench/run-all.sh the private X servers take the first free
#                                     display from :71 on (else from :99 on)
#
# What the user waits for is measured on the real program under Xvfb (no
# window manager), watched from outside by a second X client that hears the
# X server draw into the program's windows and reads their pixels
# (bench/xwatch.h):
#   - the open: from the program's start with the file until the X server
#     shows its window as it settles (mapped, the titles and the first card's
#     body painted), against `unzip -o` of the same file to disk;
#   - the first letter after the open: typed into a program that has just
#     opened the file, from the key until its last drawing in answer;
#   - save on exit: from Enter on the question whether to save until the
#     program's process has ended, against a whole `zip -9` process;
#   - every filter keystroke, a-z in the window of a file opened once, from
#     the key until the window's last drawing in answer.
# Every comparison prints our time, the tool's time and ours / theirs
# (medians of at least five runs: "ratio_median"; also of the means and of
# the best times, "ratio" and "ratio_best").
# Goals: open <= 1.0x unzip -o on a quiet machine and <= 1.2x beside
# stress-ng; every filter keystroke (the first after the open too) <= 16 ms,
# quiet and loaded; card switch <= 5 ms; RTF to text >= 100 MB/s; memory of
# one process that opens 1,000,000 small cards, types, Finds and switches
# cards <= 300 MB; Find across 100,000 cards (to the card found painted)
# <= 0.3 s; Replace All (to its count painted) <= 1x unzip -p; save on exit
# <= 0.5x zip -9.
# At the end a table gives each of these measures against its goal
# (bench/bench-table.py, from the results kept as JSON under
# $BUILD_DIR/results/, one folder a run with the load average during it and
# whether stress-ng ran beside it): beside this run's figures stand those of
# the latest kept run of the other kind, so that a quiet run followed by a
# loaded one prints both side by side:
#   CARDS_DIR=/tmp/qel-cards bench/run-all.sh && CARDS_DIR=/tmp/qel-cards BENCH_LOAD=$(nproc) bench/run-all.sh
# The card files are generated under the temporary folder at run time and
# removed afterwards (kept in CARDS_DIR when given); the 1,000,000-card files
# take about 300 MB there.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench}
COUNTS=("$@")
BIG=0
if [ ${#COUNTS[@]} -eq 0 ]; then
  COUNTS=(1000 10000 100000)
  BIG=1
fi

tools=(zip unzip xvfb-run)
if [ "${BENCH_LOAD:-0}" -gt 0 ]; then tools+=(stress-ng); fi
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "run-all.sh: '$tool' is needed (apt-get install $tool)" >&2; exit 1; }
done

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF -DQEL_BENCH=ON >/dev/null
targets=(qel-moravine qelgen program_bench cardfile_bench rtf_bench list_bench find_bench)
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${targets[@]}"

# The card files the window benchmarks open, written once by qelgen.
KEEP_CARDS=${CARDS_DIR:+1}
CARDS_DIR=${CARDS_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/qel-bench-cards.XXXXXX")}
mkdir -p "$CARDS_DIR"
busy=()
finish() {
  if [ ${#busy[@]} -gt 0 ]; then kill "${busy[@]}" 2>/dev/null || true; wait "${busy[@]}" 2>/dev/null || true; fi
  if [ -z "$KEEP_CARDS" ]; then rm -rf "$CARDS_DIR"; fi
}
trap finish EXIT
cardFile() {  # count, body size, big cards
  local f="$CARDS_DIR/$1-$2-$3/cards.qel"
  if [ ! -f "$f" ]; then
    mkdir -p "$(dirname "$f")"
    "$BUILD_DIR/bench/qelgen" --cards "$1" --body-size "$2" --big-cards "$3" "$f" >/dev/null
  fi
  echo "$f"
}

# A machine loaded on purpose: stress-ng's CPU workers beside the benchmarks.
LOADED=""
if [ "${BENCH_LOAD:-0}" -gt 0 ]; then
  stress-ng --cpu "$BENCH_LOAD" --quiet &
  busy+=($!)
  LOADED=" with stress-ng --cpu $BENCH_LOAD beside it"
fi

echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start$LOADED"

# Every run's results, as JSON, for the table at the end; kept, with the load average.
RESULTS="$BUILD_DIR/results/$(date -u +%Y%m%dT%H%M%SZ)"
mkdir -p "$RESULTS"
# Absolute: a benchmark that opens a card file in its own process moves to
# that file's folder, and Google Benchmark writes its results file at the end.
RESULTS=$(cd "$RESULTS" && pwd)
START_LOAD=$(cut -d' ' -f1-3 /proc/loadavg)
json() { echo "--benchmark_out=$RESULTS/$1.json" --benchmark_out_format=json; }

# Programs that show windows run on a private Xvfb display.
onX() {
  QT_QPA_PLATFORM=xcb xvfb-run -a ${BENCH_DISPLAY:+-n "$BENCH_DISPLAY"} -s '-screen 0 1280x1024x24' "$@"
}
run() {
  echo "== $1 (${QEL_BENCH_CARDS} cards of about ${QEL_BENCH_BODY_SIZE} bytes)"
  "$BUILD_DIR/bench/$1" --benchmark_counters_tabular=true $(json "$1-$QEL_BENCH_CARDS") "${@:2}"
}
runX() {
  echo "== $1 (${QEL_BENCH_CARDS} cards of about ${QEL_BENCH_BODY_SIZE} bytes, under Xvfb)"
  onX "$BUILD_DIR/bench/$1" --benchmark_counters_tabular=true $(json "$1-$QEL_BENCH_CARDS") "${@:2}"
}

export QT_QPA_PLATFORM=offscreen
for n in "${COUNTS[@]}"; do
  export QEL_BENCH_CARDS=$n QEL_BENCH_BODY_SIZE=1000 QEL_BENCH_BIG_CARDS=5
  echo
  echo "########## $n cards"
  # Open to the window shown vs unzip -o, memory when shown, the protected load in process vs an unzip process, convert all to plain text.
  runX program_bench
  # Save vs zip -9 of the same two files, and the load in process (no window) vs an unzip process.
  run cardfile_bench
  # Filter keystroke and Down in the list, key to repaint, on the window.
  QEL_BENCH_FILE=$(cardFile "$n" 1000 5) runX list_bench
done

if [ "$BIG" = 1 ]; then
  # Bodies of about 100 bytes of generated text each (50 to 150), behind the RTF header.
  export QEL_BENCH_CARDS=1000000 QEL_BENCH_BODY_SIZE=100 QEL_BENCH_BIG_CARDS=0
  echo
  echo "########## 1000000 cards of about 100 bytes of text"
  # Open (with its peak memory), the first letter after it, and save on exit.
  runX program_bench --benchmark_filter='BM_OpenToWindowShown|BM_FirstLetterAfterOpen|BM_SaveOnExit'
  # Every letter, the other keystrokes, Down, a Find through every card,
  # and the memory of all that.
  QEL_BENCH_FILE=$(cardFile 1000000 100 0) runX list_bench \
    --benchmark_filter='BM_FilterEveryLetter|BM_FilterKeyToRepaint|BM_DownKeyToRepaint|BM_DownKeyStoringEdit|BM_FindEveryCard|BM_Memory'
  # The same open of a file whose titles are nearly all of German, French,
  # Czech and Russian words, under a locale that orders them by its alphabet
  # (the titles sorted by its collation, not by their code units).
  echo
  echo "== program_bench (1000000 cards with titles of other languages, under de_DE.UTF-8 and Xvfb)"
  QEL_BENCH_TITLES=foreign LC_ALL=de_DE.UTF-8 onX "$BUILD_DIR/bench/program_bench" --benchmark_counters_tabular=true \
    $(json program_bench-1000000-foreign) --benchmark_filter='BM_OpenToWindowShown'
fi

echo
echo "== RTF reader on its own (1,000 bodies of 1 KB)"
"$BUILD_DIR/bench/rtf_bench" --benchmark_filter=BM_RtfToPlainText
echo
echo "== Find and Replace All across 100,000 cards of about 1000 bytes (a shown window, under Xvfb)"
# Its own card count: the 1,000,000-card block above leaves its environment set.
QEL_BENCH_CARDS=100000 QEL_BENCH_BODY_SIZE=1000 QEL_BENCH_BIG_CARDS=5 onX "$BUILD_DIR/bench/find_bench" \
  --benchmark_counters_tabular=true $(json find_bench)
END_LOAD=$(cut -d' ' -f1-3 /proc/loadavg)
echo "Machine: load average $END_LOAD at the end"
echo "$START_LOAD to $END_LOAD$LOADED" > "$RESULTS/load"
echo
echo "== The measures and their goals"
# This run, then the latest earlier run kept of the other kind (quiet or
# beside stress-ng); the folders are named by their start, so they sort in time.
other=""
for d in "$(dirname "$RESULTS")"/*/; do
  d=${d%/}
  if [ "$d" = "$RESULTS" ] || [ ! -f "$d/load" ]; then continue; fi
  if grep -q stress-ng "$d/load"; then kind=loaded; else kind=quiet; fi
  if { [ -n "$LOADED" ] && [ "$kind" = quiet ]; } || { [ -z "$LOADED" ] && [ "$kind" = loaded ]; }; then other=$d; fi
done
# shellcheck disable=SC2086
python3 bench/bench-table.py "$RESULTS" $other
