#!/usr/bin/env bash
# Installs the Debian packages that a job needs; quick when they are all there.
#   tools/install-deps.sh build   cross toolchains and libraries, the help compiler (fp-utils'
#                                 chmcmd) and the installer builder (nsis)
#   tools/install-deps.sh test    the above plus Wine, Xvfb, cvs, socat, googletest
set -euo pipefail

build_pkgs=(cmake ninja-build g++ g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
            binutils-mingw-w64 mingw-w64-tools libz-mingw-w64-dev zlib1g-dev
            fp-utils nsis)
test_pkgs=(wine64 wine xvfb xauth cvs socat googletest imagemagick procps python3)

want=("${build_pkgs[@]}")
[ "${1:-build}" = test ] && want+=("${test_pkgs[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# No recommends: 'wine' would otherwise pull wine32, which cannot run here and breaks the launcher.
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
