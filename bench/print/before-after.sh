#!/usr/bin/env bash
# Runs the script cases of bench_print built from an earlier commit (default:
# the one before the script's pages were laid out in slices) and from this
# checkout, one after the other, with the load printed before each.
#   bench/print/before-after.sh [commit] [bench_print options...]
# The options default to "--rows 0 --script-mb 1,10,50".
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
before=${1:-$(git log --format=%H -1 --grep='laid out in slices, without a copy of the document' \
  -- platform/ui/Print.cpp)^}
shift || true
options=("$@")
if [[ ${#options[@]} -eq 0 ]]; then
  options=(--rows 0 --script-mb 1,10,50)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git archive "$before" | tar -x -C "$work"
# The same bench source on both sides: only the program differs.
cp bench/print/PrintBench.cpp "$work/bench/print/PrintBench.cpp"
export CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=1
cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$work/build" --target bench_print -j 3 >/dev/null
export CCACHE_BASEDIR=$root
cmake --build "${OV_BUILD_DIR:-$root/build}" --target bench_print -j 3 >/dev/null
for side in before after; do
  uptime
  if [[ $side == before ]]; then
    echo "== before ($(git rev-parse --short "$before"))"
    "$work/build/bench/bench_print" "${options[@]}"
  else
    echo "== after ($(git rev-parse --short HEAD))"
    "${OV_BUILD_DIR:-$root/build}/bench/bench_print" "${options[@]}"
  fi
done
