#!/bin/sh
# Starts the installed Orvane (using ADO) 6.1.
exec "$(dirname "$0")/../lib/ovado61/OVADO61" "$@"
