#!/bin/sh
# Runs bench_editcommands of two builds one after the other on the same
# cases: the Word Wrap toggle of a 50 MB script, indent and comments on its
# wrapped lines, and the everyday commands on
# a script of one line of 1 MB and of 10 MB. Each case prints the first
# build's rows, then the second's; the load average comes with each.
#   bench/editcommands/compare.sh BEFORE/bench_editcommands AFTER/bench_editcommands
# A case that does not end within the timeout (seconds, default 300) prints
# DID NOT END for it.
set -u
before=$1
after=$2
timeout=${3:-300}
run() {
    for bin in "$before" "$after"; do
        echo "== $bin $*"
        QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bin" --timeout "$timeout" "$@" 2>&1 |
            grep -v '^script\|^ *total ms'
    done
}
run --mb 50 wrap
run --mb 50 wrapedit
run --mb 1 --one-line line wrap selectall copy
run --mb 10 --one-line line wrap selectall copy
