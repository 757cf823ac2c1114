#!/bin/sh
# Installs the Debian packages named as arguments that are missing. As root it
# runs apt-get; otherwise it prints the command to run and fails. With
# --no-recommends first, the packages' recommended packages are left out.
recommends=""
if [ "$1" = "--no-recommends" ]; then
    recommends=" --no-install-recommends"
    shift
fi
missing=""
for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    # Another install may hold the package lock (parallel builds): wait for it.
    apt-get -o DPkg::Lock::Timeout=600 update -qq &&
        apt-get -o DPkg::Lock::Timeout=600 install -y -qq$recommends $missing
else
    echo "missing packages; run:"
    echo "  sudo apt-get install -y$recommends$missing"
    exit 1
fi
