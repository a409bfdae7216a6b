#!/usr/bin/env bash
# Writes screenshots of every screen into one folder: the main menu of banks of class 1 and 2; every practice
# layout of both (framed, compact, full screen, and the full-screen picker holding more than 50 questions,
# first and last page); a question after its answer is shown; the exam road (login, the exam full screen and
# windowed, its picker, the hand-in question, the time-up box, the score screen); the settings dialog with
# its two clear confirmations over the main menu; then the updater window before, during and after a
# download. Each screen runs the real program with the real engine on a sample installation, on a virtual
# display of the size that gives the layout.
# Usage: scripts/screenshots.sh [output folder]   (build folder: $QUORVANE_BUILD_DIR, default build;
# QUORVANE_SHOTS=<extended regular expression> takes only the shots whose names match)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${QUORVANE_BUILD_DIR:-build}"
out="${1:-$build/screenshots}"
jobs="${QUORVANE_JOBS:-4}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${QUORVANE_BUILD_TYPE:-Debug}" >/dev/null
cmake --build "$build" -j"$jobs" --target quorvane-sample shots quorvane_ruffle_files
mkdir -p "$out"
out="$(cd "$out" && pwd)"
installs="$(pwd)/$build/screenshot-installs"
for class in 1 2; do
  "$build/bin/quorvane-sample" --class "$class" --force --signing-key "$installs/signing.key" \
    "$installs/class$class" >/dev/null
done

if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
display=":${QUORVANE_DISPLAY:-96}"

# name, bank class, screen, main-movie command, extra driver options
shots=(
  "main-menu-class1 1 1024x768 menu"
  "main-menu-class2 2 1280x1024 menu"
  "class1-framed 1 1280x1024 jhq_zhang1_ks"
  "class1-framed-52-questions 1 1280x1024 jhq_zhang3_ks"
  "class1-compact 1 1024x600 jhq_zhang1_ks"
  "class1-fullscreen 1 800x600 jhq_zhang1_ks"
  "class1-fullscreen-picker-52-questions 1 800x600 jhq_zhang3_ks --picker"
  "class1-fullscreen-picker-52-questions-last-page 1 800x600 jhq_zhang3_ks --last-page"
  "class2-framed 2 1440x900 jhq_zhang1_ks"
  "class2-compact 2 1280x768 jhq_zhang1_ks"
  "class2-fullscreen 2 1024x768 jhq_zhang1_ks"
  "class2-fullscreen-picker-52-questions 2 1024x768 jhq_zhang3_ks --picker"
)
# A question after its answer is shown.
shots+=(
  "class1-show-answer 1 1024x768 jhq_zhang1_ks --show-answer"
  "class2-fullscreen-show-answer 2 1024x768 jhq_zhang1_ks --show-answer"
)
# The exam road: "examViewKind" 0 lays the exam out full screen, 1 as a window of the bank's size.
shots+=(
  "exam-login 1 1280x1024 mnkc_ks --stage login"
  "exam-login-1024x768 2 1024x768 mnkc_ks --stage login"
  "exam-login-800x600 1 800x600 mnkc_ks --stage login"
  "exam-fullscreen 1 1024x768 mnkc_ks --stage exam --view 0"
  "exam-windowed 1 1280x1024 mnkc_ks --stage exam --view 1"
  "exam-class2-fullscreen 2 1024x768 mnkc_ks --stage exam --view 0"
  "exam-class2-windowed 2 1280x1024 mnkc_ks --stage exam --view 1"
  "exam-room-fullscreen 1 1024x768 jhq_gdkc1_ks --stage exam --view 0"
  "exam-picker 1 1024x768 mnkc_ks --stage picker"
  "exam-hand-in 1 1024x768 mnkc_ks --stage hand-in"
  "exam-time-up 1 1024x768 mnkc_ks --stage time-up"
  "exam-score 1 1280x1024 mnkc_ks --stage score"
  "exam-score-1024x768 1 1024x768 mnkc_ks --stage score"
)
# The settings dialog and its two confirmations over the main menu.
shots+=(
  "settings 1 1280x1024 update_ks"
  "settings-confirm-wrong 1 1280x1024 update_ks --confirm-wrong"
  "settings-confirm-collection 1 1280x1024 update_ks --confirm-collection"
)
failed=0
for shot in "${shots[@]}"; do
  read -r name class screen command extra <<<"$shot"
  if [ -n "${QUORVANE_SHOTS:-}" ] && ! grep -Eq -- "$QUORVANE_SHOTS" <<<"$name"; then continue; fi
  Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  # shellcheck disable=SC2086
  if ! DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/tests/e2e/shots" "$installs/class$class" \
      "$out/$name.png" "$command" $extra; then
    echo "screenshot $name failed" >&2
    failed=1
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
done
# The updater window before, during and after a download.
if [ -n "${QUORVANE_SHOTS:-}" ] && ! grep -Eq -- "$QUORVANE_SHOTS" <<<"updater"; then
  echo "screenshots in $out"
  exit "$failed"
fi
cmake --build "$build" -j"$jobs" --target updater_shots
if ! QT_QPA_PLATFORM=offscreen "$build/tests/update/updater_shots" "$out"; then
  echo "screenshot of the updater failed" >&2
  failed=1
fi
echo "screenshots in $out"
exit "$failed"
