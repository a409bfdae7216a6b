#!/usr/bin/env bash
# Configures and builds into build/ (or $QUORVANE_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${QUORVANE_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${QUORVANE_BUILD_TYPE:-Debug}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
