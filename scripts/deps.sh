#!/usr/bin/env bash
# Installs what the build, the tests and the run need and is missing: Debian packages, then the npm packages
# pinned in package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake make g++ pkg-config clang-format
  qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin
  libsqlcipher-dev zlib1g-dev libssl-dev libcurl4-openssl-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev
  fonts-droid-fallback fonts-wqy-microhei
  xvfb imagemagick
)
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

# Another installation may hold the package manager's locks: wait for it, but not for ever.
lock_wait=300

apt_update() {
  local waited=0 log
  log="$(mktemp)"
  until $sudo apt-get update -qq 2>"$log"; do
    if ! grep -q "Could not get lock" "$log" || ((waited >= lock_wait)); then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    ((waited == 0)) && echo "Waiting for another package installation to finish (at most ${lock_wait} s)"
    sleep 5
    waited=$((waited + 5))
  done
  rm -f "$log"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  apt_update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout="$lock_wait" "${missing[@]}"
fi

if [ ! -d node_modules/@ruffle-rs/ruffle ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "Installing npm packages from package-lock.json"
  npm ci --no-audit --no-fund --loglevel=error
fi
