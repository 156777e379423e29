#!/bin/sh
# Re-registers the companion components of Orvane (using ADO) 6.1 for the
# current user, from the program folder this script lives in. The libraries
# are named by absolute path, so nothing is taken from the current folder.
dir=$(cd "$(dirname "$0")" && pwd)
for c in OVADO61 regsvr61 DRVINFO61.so PRVTYPES61.so; do
  if [ ! -f "$dir/$c" ]; then
    echo "instgrd: '$dir/$c' is missing; re-run the installer package." >&2
    exit 1
  fi
done
status=0
for c in DRVINFO61.so PRVTYPES61.so; do
  "$dir/regsvr61" -s "$dir/$c" || status=1
done
if [ "$status" -eq 0 ]; then
  echo "instgrd: components registered from '$dir'."
fi
exit "$status"
