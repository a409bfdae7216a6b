#!/usr/bin/env bash
# The run command: installs what is missing, builds, writes the sample installation into build/bin and starts
# the program there. Without a display it starts a virtual one and takes a screenshot once the program is up.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
build="${QUORVANE_BUILD_DIR:-build}"
cmake --build "$build" --target sample quorvane-update-service
program="$build/bin/quorvane"

if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

# The sample's update service, on the host and port of its installation settings.
port="$(sed -n 's/^UpdateHost=http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$build/bin/installation.ini" | tr -d '\r')"
"$build/bin/quorvane-update-service" --content "$build/sample-update" --settings "$build/bin/installation.ini" \
  --signing-key "$build/update-signing.key" --port "${port:-18080}" &
service=$!
cleanup() { kill "$service" 2>/dev/null || true; }
trap cleanup EXIT

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$program"
  exit
fi

display=":${QUORVANE_DISPLAY:-97}"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; cleanup' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

"$program" &
app=$!
shot="$(pwd)/$build/screenshot.png"
sleep "${QUORVANE_SHOT_DELAY:-8}"
if kill -0 "$app" 2>/dev/null; then
  import -window root "$shot"
  echo "Quorvane is running on the virtual display $display; screenshot: $shot"
  echo "Press Ctrl+C to stop."
  wait "$app"
else
  wait "$app" || true
  echo "Quorvane ended before the screenshot was taken" >&2
  exit 1
fi
