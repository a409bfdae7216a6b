#!/usr/bin/env bash
# Builds the benchmarks in a build folder of their own (RelWithDebInfo), runs every one of them on the offscreen
# platform and prints the machine and one markdown table: each figure beside its floor measured in the same run
# and its target. Every bench takes medians, because these machines are shared and noisy; --quick takes fewer
# rounds (start-ups, switches, idle seconds). Each bench's own output is kept in <build folder>/bench-logs/.
# Usage: scripts/bench.sh [--quick]   (build folder: $QUORVANE_BENCH_BUILD_DIR, default build-bench;
#                                      build jobs: $QUORVANE_JOBS, default 3)
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    -h | --help)
      sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "unknown option: $arg (usage: scripts/bench.sh [--quick])" >&2
      exit 2
      ;;
  esac
done

# As the run and test commands do: the Debian and npm packages first (the build copies the Ruffle engine).
bash scripts/deps.sh

build="${QUORVANE_BENCH_BUILD_DIR:-build-bench}"
build_type=RelWithDebInfo
jobs="${QUORVANE_JOBS:-3}"
if [ "$quick" -eq 1 ]; then
  starts=2 switches=50 idle_runs=1 idle_seconds=5
else
  starts=5 switches=200 idle_runs=3 idle_seconds=10
fi

benches=(bench_startup bench_flash_switch bench_practice_next bench_flash_memory bench_practice bench_exam
  bench_flash_idle)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build" -j"$jobs" --target "${benches[@]}" quorvane-sample >/dev/null

export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update"
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

logs="$build/bench-logs"
rm -rf "$logs"
mkdir -p "$logs"
results="$logs/results.txt"
: >"$results"
failed=0
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"

# run <log name> <bench> [arguments]: keeps its output and adds its "result" lines to the results.
run() {
  local name="$1" bench="$2"
  shift 2
  echo "running $bench $*" >&2
  if "$build/bench/$bench" "$@" >"$logs/$name.log" 2>"$logs/$name.err"; then
    sed -n 's/^result //p' "$logs/$name.log" >>"$results"
  else
    echo "$bench failed; see $logs/$name.err" >&2
    failed=1
  fi
}

run startup bench_startup "$starts"
run flash_switch bench_flash_switch "$switches"
run practice_next bench_practice_next "$switches"
run flash_memory bench_flash_memory "$switches"
run practice bench_practice
run exam bench_exam
# The idle bench prints prose; each run adds one sample per screen, the table takes their median.
for i in $(seq "$idle_runs"); do
  echo "running bench_flash_idle $idle_seconds ($i of $idle_runs)" >&2
  if "$build/bench/bench_flash_idle" "$idle_seconds" >"$logs/flash_idle-$i.log" 2>"$logs/flash_idle-$i.err"; then
    sed -n -E \
      -e 's/^floor: a blank page.*[^0-9.]([0-9]+\.[0-9]+) % of one core.*/idle_floor \1/p' \
      -e 's/^main menu shown.*[^0-9.]([0-9]+\.[0-9]+) % of one core.*/idle_main \1/p' \
      -e 's/^question screen shown.*[^0-9.]([0-9]+\.[0-9]+) % of one core.*/idle_question \1/p' \
      "$logs/flash_idle-$i.log" >>"$results"
  else
    echo "bench_flash_idle failed; see $logs/flash_idle-$i.err" >&2
    failed=1
  fi
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)"
ram="$(awk '/^MemTotal:/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo)"
os="$(sed -n 's/^PRETTY_NAME="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc/os-release)"
qt="$(qmake6 -query QT_VERSION 2>/dev/null || pkg-config --modversion Qt6Core 2>/dev/null || echo unknown)"
ruffle="$(sed -n 's/.*"version": *"\([^"]*\)".*/\1/p' node_modules/@ruffle-rs/ruffle/package.json 2>/dev/null |
  head -n1)"

echo
echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, $ram RAM, $os, kernel $(uname -r), Qt $qt, Ruffle ${ruffle:-unknown}"
echo "Build: $build_type ($build), QT_QPA_PLATFORM=offscreen; load average $load_before before, $load_after after"
echo "Rounds: $starts start-ups, $switches switches, idle $idle_runs x ${idle_seconds} s; times are medians$(
  [ "$quick" -eq 1 ] && echo ' (--quick)')"
echo

# What one question player may hold beyond the first question, whatever movies it is shown: the movies it has
# loaded (at most 64 MB unpacked before it gives way), the movie it loads (at most 64 MB), that movie's copies
# while the engine unpacks it, and the engine's own overhead.
memory_bound_mb=250
awk -v switches="$switches" -v starts="$starts" -v idle_runs="$idle_runs" -v idle_seconds="$idle_seconds" \
  -v BOUND_MB="$memory_bound_mb" '
  { values[$1] = values[$1] " " $2; count[$1]++ }
  # The median of the samples under one key ("" when the bench gave none).
  function med(key,    n, a, i, j, t) {
    if (!(key in count)) return ""
    n = split(substr(values[key], 2), a, " ")
    for (i = 2; i <= n; i++)
      for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function have(x) { return x != "" }
  function ms(x) { return have(x) ? (x + 0 < 10 ? sprintf("%.2f ms", x) : sprintf("%.0f ms", x)) : "failed" }
  function pct(x) { return have(x) ? sprintf("%.1f %%", x) : "failed" }
  function mb(x) { return have(x) ? sprintf("%.0f MB", x) : "failed" }
  function ratio(a, b) { return have(a) && have(b) && b + 0 > 0 ? sprintf("× %.2f", a / b) : "" }
  function verdict(ok, a) { return have(a) ? (ok ? "met" : "**missed**") : "" }
  # A Pss figure of the packed-movie bench beside its first question; refused names the count of the five tries
  # of that movie that had to be refused.
  function memory(what, key, floor, refused,    a) {
    a = med(key)
    row(what, mb(a), "after the first question: " mb(floor), have(a) && have(floor) ? sprintf("%+.0f MB", a - floor) : "",
        (refused != "" ? "refused, " : "") "floor + " BOUND_MB " MB",
        verdict(have(floor) && a - floor <= BOUND_MB && (refused == "" || med(refused) == 5), a))
  }
  function row(what, figure, floor, beside, target, result) {
    if (beside == "") beside = "—"
    if (target == "") target = "—"
    printf "| %s | %s | %s | %s | %s | %s |\n", what, figure, floor, beside, target, result
  }
  function timed(what, key, floorText, target, limit,    f, b) {
    f = med(key "_ms"); b = med(key "_floor_ms")
    row(what, ms(f), floorText " " ms(b), ratio(f, b), "< " target, verdict(f + 0 < limit, f))
  }
  function idle(what, key,    f, b) {
    f = med(key); b = med("idle_floor")
    row(what, pct(f), "a blank page of the engine, shown: " pct(b),
        have(f) && have(b) ? sprintf("%+.1f points", f - b) : "", "< 5 % of one core", verdict(f + 0 < 5, f))
  }
  END {
    print "| Measure | Figure | Floor, same run | Beside the floor | Target | |"
    print "|---|---|---|---|---|---|"
    s = med("startup_ms"); e = med("startup_engine_ms")
    row("Start-up: process start to the main movie running (" med("startup_rounds") " starts" \
        (med("startup_failed") > 0 ? ", " med("startup_failed") " failed" : "") ")", ms(s),
        "the splash'"'"'s fixed 3000 ms; the web engine'"'"'s own first start (a blank page): " ms(e),
        have(s) ? sprintf("%+.0f ms beside the splash", s - 3000) : "", "splash + < 1000 ms",
        verdict(s - 3000 < 1000, s))
    f = med("switch_ms"); b = med("switch_plain_ms")
    row("Movie switch on the real engine, until the new movie answers (" med("switch_runs") ")", ms(f),
        "a plain reload, player.load() (" med("switch_plain_runs") "): " ms(b), ratio(f, b), "< 100 ms",
        verdict(f + 0 < 100, f))
    f = med("next_ms"); b = med("next_floor_ms")
    row("Next question on the real engine: the button to the new movie answering (" med("next_runs") ")", ms(f),
        "the engine'"'"'s own switch of the same movies: " ms(b), ratio(f, b), "< 100 ms (aim 50 ms)",
        verdict(f + 0 < 100, f))
    timed("Practice start, a 500-question chapter (scripted engine)", "practice_start",
          "its selects run directly on the connection:", "300 ms", 300)
    timed("Showing a question, 10 000-question bank (scripted engine)", "show_question",
          "the same single-row selects on the connection:", "5 ms", 5)
    timed("Random paper of 40, 100 000-question bank", "random_paper",
          "the bare `order by RANDOM() limit 40` select:", "100 ms", 100)
    timed("Entering an exam of 40 questions (scripted engine)", "enter_exam",
          "showing its first question alone:", "200 ms", 200)
    idle("Idle CPU, main menu shown (" idle_runs " x " idle_seconds " s)", "idle_main")
    idle("Idle CPU, question screen shown (" idle_runs " x " idle_seconds " s)", "idle_question")
    f = med("next_first_mb"); b = med("blank_mb")
    row("Resident memory (Pss, program and engine processes) after the first question", mb(f),
        "a blank page of the engine: " mb(b), ratio(f, b), "", "")
    a = med("next_after_mb")
    row("Resident memory after " switches " question switches", mb(a), "after the first question: " mb(f),
        have(a) && have(f) && f > 0 ? sprintf("%+.1f %%", (a - f) * 100 / f) : "", "within 10 %",
        verdict(have(f) && f > 0 && (a - f) * 100 / f <= 10, a))
    f = med("memory_floor_mb")
    memory("Pss after five visits of a packed question movie of 62 MB unpacked (62 KB on disk)", "memory_large_mb", f)
    memory("Pss after five tries of a packed movie of 419 MB unpacked (417 KB on disk; " med("memory_refused") \
           " of 5 refused)", "memory_huge_mb", f, "memory_refused")
    memory("Pss after ten such 62 MB movies one after another", "memory_run_mb", f)
    memory("Highest Pss read while the large movies were shown", "memory_peak_mb", f)
    memory("Pss after five tries of a question movie file padded to 200 MB past its declared end (" \
           med("memory_padded_refused") " of 5 refused)", "memory_padded_mb", f, "memory_padded_refused")
    memory("Pss after five visits of a question movie that loads a 200 MB file into a level itself (" \
           med("memory_loader_refused") " of 5 refused)", "memory_loader_mb", f, "memory_loader_refused")
    r = med("memory_run_mb"); a = med("memory_after_mb")
    row("Pss after " med("memory_switches") " more question switches, same run", mb(a),
        "after the large movies: " mb(r) "; after the first question: " mb(f),
        have(a) && have(r) && r > 0 ? sprintf("%+.1f %%", (a - r) * 100 / r) : "",
        "floor + " BOUND_MB " MB", verdict(a - f <= BOUND_MB, a))
    f = med("switch_first_mb"); a = med("switch_after_mb")
    row("For comparison, the engine alone after " med("switch_runs") " movie switches", mb(a),
        "after the first question: " mb(f), have(a) && have(f) && f > 0 ? sprintf("%+.1f %%", (a - f) * 100 / f) : "",
        "", "")
  }
' "$results"
echo
echo "Each bench's own output: $logs"
exit "$failed"
