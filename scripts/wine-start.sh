#!/bin/sh
# Makes sure the prefix PREFIX exists and its wineserver and wine's own
# services run, all detached from the caller's output. Whichever wine program
# starts them hands them its standard error, and they keep it open as long as
# they run: started by a test, they would hold CTest's pipe and stall the run.
# Stop them with scripts/wine-stop.sh PREFIX.
set -eu
. "$(dirname "$0")/wine-env.sh"

sh "$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX"
# Exits with 0 when it started a server, non-zero when one already runs for
# this prefix.
if wineserver --persistent </dev/null >/dev/null 2>&1; then
    # A new server: let a trivial program start the services now.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
