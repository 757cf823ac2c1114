#!/bin/sh
# Creates the wine prefix PREFIX when it is missing or was left half made.
#   scripts/wine-prefix.sh build/windows/wine-prefix
# The prefix belongs to the build tree: delete the folder to start afresh.
set -eu
. "$(dirname "$0")/wine-env.sh"

[ -f "$INKBAND_WINE_READY" ] && exit 0

command -v wine >/dev/null 2>&1 || { echo "wine is not installed" >&2; exit 1; }

# One creator at a time; a second caller waits for the first.
mkdir -p "$(dirname "$WINEPREFIX")"
lock="$WINEPREFIX.lock"
waited=0
until mkdir "$lock" 2>/dev/null; do
    if [ "$waited" -ge 180 ]; then
        echo "gave up waiting for $lock; remove it if no other build runs" >&2
        exit 1
    fi
    sleep 1
    waited=$((waited + 1))
done
trap 'rmdir "$lock" 2>/dev/null || true' EXIT
trap 'exit 1' INT TERM

[ -f "$INKBAND_WINE_READY" ] && exit 0

# Only a half-made prefix is cleared, never a folder that is something else.
if [ -d "$WINEPREFIX" ] && [ -n "$(ls -A "$WINEPREFIX")" ] && [ ! -d "$WINEPREFIX/drive_c" ]; then
    echo "$WINEPREFIX exists and is not a wine prefix; not touching it" >&2
    exit 1
fi
echo "creating wine prefix $WINEPREFIX"
rm -rf "$WINEPREFIX"
log="$WINEPREFIX.log"
# wineboot starts a wineserver; its output goes to the log, never to the
# caller's pipes. Wait for that server to finish so the prefix is complete.
if ! wine wineboot --init </dev/null >"$log" 2>&1; then
    echo "wineboot failed; see $log" >&2
    exit 1
fi
wineserver -w </dev/null >>"$log" 2>&1 || true
[ -f "$WINEPREFIX/system.reg" ] || { echo "no registry in $WINEPREFIX; see $log" >&2; exit 1; }
touch "$INKBAND_WINE_READY"
echo "wine prefix ready"
