# Sourced by the wine-*.sh scripts: the environment of a headless wine run in
# the prefix given as $1 (a folder of the build tree, made absolute here).
# Sets WINEPREFIX and friends; leaves the remaining arguments alone.
if [ -z "${1:-}" ]; then
    echo "usage: $0 PREFIX ..." >&2
    exit 2
fi
case "$1" in
    /*) WINEPREFIX="$1" ;;
    *) WINEPREFIX="$(pwd)/$1" ;;
esac
export WINEPREFIX
export WINEARCH=win64
# No windows, no desktop integration, no offer to install Mono or Gecko.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Quiet unless the caller asks for channels.
export WINEDEBUG="${WINEDEBUG:--all}"
INKBAND_WINE_READY="$WINEPREFIX/.inkband-prefix-ready"
