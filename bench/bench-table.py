#!/usr/bin/env python3
"""Prints the table of the measures the program is held to, from the JSON
results bench/run-all.sh wrote into the folders given as arguments: one
column of figures per folder (a run), headed by the machine's load average
during that run and whether stress-ng ran beside it, so a quiet run and a
loaded one stand side by side. Each column is judged against the goal of
its kind (the open has one goal on a quiet machine and another beside
stress-ng)."""
import json, os, sys

folders = sys.argv[1:]


def load_of(folder):
    try:
        with open(os.path.join(folder, 'load')) as f:
            return f.read().strip()
    except OSError:
        return '?'


def results(folder, name):
    path = os.path.join(folder, name + '.json')
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return json.load(f).get('benchmarks', [])


def loaded(folder):
    """Whether the run had stress-ng beside it."""
    return 'stress-ng' in load_of(folder)


def find(folder, name, prefix):
    for b in results(folder, name):
        if b.get('name', '').startswith(prefix) and 'error_occurred' not in b:
            return b
    return None


def value(folder, name, prefix, counter):
    b = find(folder, name, prefix)
    return b.get(counter) if b else None


rows = []


# Each measure: a function of one folder giving (text, met or None).
def row(measure, goal, figure):
    cells, verdicts = [], []
    for folder in folders:
        text, ok = figure(folder)
        cells.append(text)
        verdicts.append('-' if ok is None else ('yes' if ok else 'NO'))
    rows.append([measure, goal] + cells + [' / '.join(verdicts)])


def with_load(b, text):
    """The figure with the load average its benchmark ran under."""
    load = b.get('load_avg_1m') if b else None
    return text if load is None or load < 0 else '%s [load %.1f]' % (text, load)


def ratio(name, prefix, tool, goal, loaded_goal=None):
    """Ours against the tool; `loaded_goal` applies beside stress-ng when given."""
    def figure(folder):
        limit = loaded_goal if loaded_goal is not None and loaded(folder) else goal
        b = find(folder, name, prefix)
        if not b:
            return 'not run', None
        med, best = b.get('ratio_median', 0), b.get('ratio_best', 0)
        key = tool.replace(' ', '_').replace('-', '') + '_median_s'
        text = '%.2fx median, %.2fx best (%.2f s vs %s %.2f s)' % (med, best, b.get('ours_median_s', 0), tool,
                                                                  b.get(key, 0))
        if 'file_replaced_median_s' in b:
            text += '; the file replaced after %.2f s' % b['file_replaced_median_s']
        return with_load(b, text), med <= limit
    return figure


def find_figure(folder):
    b = find(folder, 'find_bench', 'BM_FindOnlyHitInLastCard')
    if not b:
        return 'not run', None
    ms = b.get('ms_per_find', 0)
    return with_load(b, '%.2f s median, %.2f s slowest' % (ms / 1000, b.get('max_ms', 0) / 1000)), ms <= 300


def letters_figure(folder):
    b = find(folder, 'list_bench-1000000', 'BM_FilterEveryLetter')
    if not b:
        return 'not run', None
    worst = b.get('slowest_letter_median_ms', 0)
    letter = chr(int(b.get('slowest_letter', ord('?'))))
    where = 'heard from the X server' if b.get('through_x_server') else 'the program idle (no X server)'
    text = ("slowest letter '%s' %.1f ms median, letters' mean %.1f ms, 'e' then 'r' %.1f ms, worst single %.1f ms, "
            "first drawing %.1f ms median (%s)" %
            (letter, worst, b.get('letters_mean_of_medians_ms', 0), b.get('second_letter_er_median_ms', 0),
             b.get('worst_single_ms', 0), b.get('first_drawing_median_ms', 0), where))
    late = b.get('drawings_after_the_answers', 0)
    if late:
        text += '; %d drawings came later than the answers ended: the figures stop early' % late
    return with_load(b, text), worst <= 16 and b.get('second_letter_er_median_ms', 0) <= 16 and not late


def first_letter_figure(folder):
    b = find(folder, 'program_bench-1000000', 'BM_FirstLetterAfterOpen')
    later = find(folder, 'list_bench-1000000', 'BM_FilterEveryLetter')
    if not b:
        return 'not run', None
    ms = b.get('first_letter_median_ms', 0)
    text = "'e' %.1f ms median, %.1f ms slowest, first drawing %.1f ms, %.0f page faults" % (
        ms, b.get('first_letter_max_ms', 0), b.get('first_drawing_median_ms', 0), b.get('page_faults_median', 0))
    if later and 'letter_e_ms' in later:
        text += " (typed later: %.1f ms)" % later['letter_e_ms']
    late = b.get('drawings_after_the_answers', 0)
    if late:
        text += '; %d drawings came later than the answers ended: the figure stops early' % late
    return with_load(b, text), ms <= 16 and not late


def switch_figure(folder):
    b = find(folder, 'list_bench-1000000', 'BM_DownKeyToRepaint')
    if not b:
        return 'not run', None
    ms = b.get('median_ms', 0)
    return with_load(b, '%.2f ms median, %.1f ms slowest' % (ms, b.get('max_ms', 0))), ms <= 5


def memory_figure(folder):
    b = find(folder, 'list_bench-1000000', 'BM_Memory')
    f = find(folder, 'list_bench-1000000', 'BM_FindEveryCard')
    if not b:
        return 'not run', None
    peak = b.get('peak_rss_MB', 0)
    text = '%.0f MB at the peak, %.0f MB when opened, %.0f MB at the end' % (
        peak, b.get('rss_when_open_MB', 0), b.get('rss_now_MB', 0))
    met = peak <= 300
    if f:
        text += '; a Find through every card: %.0f MB at its peak, %.0f MB after (%.2f s)' % (
            f.get('peak_rss_during_find_MB', 0), f.get('rss_after_find_MB', 0), f.get('median_ms', 0) / 1000)
        met = met and f.get('peak_rss_during_find_MB', 0) <= 300
    return with_load(b, text), met


def holds(folder):
    b = find(folder, 'program_bench-1000000', 'BM_OpenToWindowShown')
    if not b:
        return 'not run', None
    return ('%.0f bytes of RTF a card on average, %.0f MB of bodies, card file %.0f MB' %
            (b.get('body_bytes_per_card', 0), b.get('bodies_MB', 0), b.get('card_file_MB', 0)), None)


row('open 1,000,000 cards until the X server shows the window whole, against unzip -o',
    '<= 0.6x quiet, <= 1.2x loaded', ratio('program_bench-1000000', 'BM_OpenToWindowShown', 'unzip', 0.6, 1.2))
row('open 1,000,000 cards titled in German, French, Czech and Russian, sorted under de_DE, until the X server shows the window whole, against unzip -o',
    '<= 0.6x quiet, <= 1.2x loaded', ratio('program_bench-1000000-foreign', 'BM_OpenToWindowShown', 'unzip', 0.6, 1.2))
row('open 100,000 cards until the X server shows the window whole, against unzip -o',
    '<= 1.0x quiet, <= 1.2x loaded', ratio('program_bench-100000', 'BM_OpenToWindowShown', 'unzip', 1.0, 1.2))
row('filter at 1,000,000 cards: the first letter, in a program that has just opened the file, key to the last drawing',
    '<= 16 ms', first_letter_figure)
row('filter at 1,000,000 cards: every letter a-z typed into an empty filter, key to the last drawing', '<= 16 ms',
    letters_figure)
row('card switch at 1,000,000 cards of an opened file: Down, key to the repainted card', '<= 5 ms', switch_figure)
row('Find across 100,000 cards, only hit in the last card, Find Next to the card painted', '<= 0.3 s', find_figure)
row('Replace All, 1,000 hits in 100,000 cards, to its count painted, against unzip -p', '<= 1.0x',
    ratio('find_bench', 'BM_ReplaceAll', 'unzip_p', 1.0))
row('save on exit of 1,000,000 cards, Enter on the question to the end of the process, against zip -9', '<= 0.5x',
    ratio('program_bench-1000000', 'BM_SaveOnExit', 'zip9', 0.5))
row('memory of one process at 1,000,000 cards: open, type, Find, switch cards', '<= 300 MB', memory_figure)
row('what the 1,000,000-card file holds (real text of about 100 bytes a card behind the RTF header)', '-', holds)

head = ['measure', 'goal'] + ['load %s' % load_of(f) for f in folders] + ['met (each column)']
widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
line = lambda r: '| ' + ' | '.join(r[i].ljust(widths[i]) for i in range(len(head))) + ' |'
print(line(head))
print('|' + '|'.join('-' * (w + 2) for w in widths) + '|')
for r in rows:
    print(line(r))
print()
print('Columns: one run each, headed by the load average (1, 5, 15 minutes) at its start and end, and what '
      'loaded the machine on purpose; each figure carries the one-minute load average at the end of its '
      'benchmark in brackets. Each column is judged against the goal of its kind (quiet, or beside stress-ng).')
