#!/usr/bin/env bash
# Shared set-up for scripts/test and scripts/run: installs what a fresh
# Debian 12 machine lacks, then configures and builds in parallel: the
# targets named as arguments (scripts/run: the program folder alone), or
# without arguments everything (scripts/test: tests, benches and all).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${OV_BUILD_DIR:-$root/build}

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libqt6svg6 libgl-dev
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql
  postgresql sqlite3 libsqlite3-dev shared-mime-info xsltproc poppler-utils
  libhivex-dev
  # Locale sources: a test compiles a decimal-comma locale with localedef.
  locales
  # MariaDB's server programs without the system service: the tests start
  # a throwaway server of their own.
  mariadb-server-core mariadb-client-core odbc-mariadb
  libreoffice-calc-nogui
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  # The display lane: an X server of its own with a window manager, the
  # XTest extension's client library, and what Qt's xcb platform needs.
  xvfb openbox x11-utils libx11-dev libxtst-dev libxcb-cursor0
  # Another X client reading the clipboard, as a paste into another program does.
  xclip
  # The print system: its client library's headers for handing a job over,
  # and a scheduler with its tools for the tests' own print server.
  libcups2-dev cups-daemon cups-client
  # The fixed-pitch faces a desktop commonly resolves "Courier New" and
  # "monospace" to: the print and text-width tests run under each of them.
  fonts-dejavu-core fonts-urw-base35 fonts-noto-mono
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Clones of the project in other folders (CI's fresh clone among them)
# share compiled objects through ccache: paths below the clone are hashed
# relative to it, and the working folder is left out of the hash.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
