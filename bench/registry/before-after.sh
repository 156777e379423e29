#!/usr/bin/env bash
# Runs "one change at a time on the window's thread" of bench_registry built
# from an earlier commit (default: the one before the store's saver thread)
# and from this checkout, one after the other, with the load printed.
#   bench/registry/before-after.sh [commit] [bench_registry options...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
before=${1:-$(git log --format=%H -1 --grep='written by a saver thread' -- \
  platform/registry/detail/HiveStore.cpp)^}
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git archive "$before" | tar -x -C "$work"
# The same bench source on both sides: only the store differs.
cp bench/registry/RegistryBench.cpp "$work/bench/registry/RegistryBench.cpp"
export CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=1
cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$work/build" --target bench_registry -j 3 >/dev/null
export CCACHE_BASEDIR=$root
cmake --build "${OV_BUILD_DIR:-$root/build}" --target bench_registry -j 3 >/dev/null
for side in before after; do
  uptime
  if [[ $side == before ]]; then
    echo "== before ($(git rev-parse --short "$before"))"
    "$work/build/bench/bench_registry" --only "one change" "$@"
  else
    echo "== after ($(git rev-parse --short HEAD))"
    "${OV_BUILD_DIR:-$root/build}/bench/bench_registry" --only "one change" "$@"
  fi
done
