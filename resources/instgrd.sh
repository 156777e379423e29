#!/bin/sh
# Checks the companion components of Orvane (using ADO) 6.1. The program
# registers them for the current user itself when their classes are
# missing, so a successful check here is all a re-install needs.
dir=$(cd "$(dirname "$0")" && pwd)
for c in DRVINFO61.so PRVTYPES61.so OVADO61; do
  if [ ! -f "$dir/$c" ]; then
    echo "instgrd: '$dir/$c' is missing; re-run the installer package." >&2
    exit 1
  fi
done
echo "instgrd: components present in '$dir'."
