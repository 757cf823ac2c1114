#!/bin/sh
# Shuts down the wineserver of the prefix PREFIX, if one runs, and waits until
# it has gone. Other prefixes' servers are not touched.
set -eu
. "$(dirname "$0")/wine-env.sh"

[ -d "$WINEPREFIX" ] || exit 0
command -v wineserver >/dev/null 2>&1 || exit 0
if wineserver --kill </dev/null >/dev/null 2>&1; then
    wineserver --wait </dev/null >/dev/null 2>&1 || true
fi
exit 0
