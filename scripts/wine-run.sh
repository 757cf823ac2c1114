#!/bin/sh
# Runs a Windows program under wine in the prefix PREFIX; the build's
# cross-compiling emulator, so CTest runs every Windows test through it.
#   scripts/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# Exits with the program's exit status.
set -eu
. "$(dirname "$0")/wine-env.sh"
shift
[ "$#" -ge 1 ] || { echo "usage: $0 PREFIX PROGRAM [ARGUMENTS...]" >&2; exit 2; }

# Normally the test run has started the server already; then this is quick.
sh "$(dirname "$0")/wine-start.sh" "$WINEPREFIX"
exec wine "$@"
