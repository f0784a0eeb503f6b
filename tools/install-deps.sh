#!/usr/bin/env bash
# Installs the Debian packages that a job needs; quick when they are all there.
#   tools/install-deps.sh build   cross toolchains and libraries, the help compiler (fp-utils'
#                                 chmcmd) and the installer builder (nsis)
#   tools/install-deps.sh run     the above plus what ./run.sh's x64 session needs: 64-bit
#                                 Wine, Xvfb, cvs, socat
#   tools/install-deps.sh test    the above plus 32-bit Wine, googletest, the emulation
#                                 that runs 32-bit code here, and dpkg-dev (apt-get source
#                                 unpacks GNU cvs's test suite with its dpkg-source) and GNU
#                                 time (the benchmarks' peak memory)
. "$(dirname "$0")/lib/fail-loudly.sh"

build_pkgs=(cmake ninja-build g++ g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
            binutils-mingw-w64 mingw-w64-tools libz-mingw-w64-dev zlib1g-dev
            fp-utils nsis)
run_pkgs=(wine64 xvfb xauth cvs socat procps python3)
test_pkgs=(wine googletest imagemagick qemu-user-static wine32:i386 p7zip-full dpkg-dev time)

mode=${1:-build}
case $mode in
  build) want=("${build_pkgs[@]}") ;;
  run) want=("${build_pkgs[@]}" "${run_pkgs[@]}") ;;
  test) want=("${build_pkgs[@]}" "${run_pkgs[@]}" "${test_pkgs[@]}") ;;
  *) echo "usage: tools/install-deps.sh build|run|test" >&2; exit 2 ;;
esac

SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
. "$(dirname "$0")/lib/apt.sh"

. "$(dirname "$0")/lib/binfmt-i386.sh"

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed$'; }

missing=()
for p in "${want[@]}"; do installed "$p" || missing+=("$p"); done

if [ "$mode" = test ]; then
  mount_binfmt
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
    need_update=1
  fi
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  need_update=1
fi
[ -n "${need_update:-}" ] && apt_get update -qq
# No recommends: the Wine packages would otherwise pull in fonts, GStreamer and a desktop's worth.
[ ${#missing[@]} -gt 0 ] && apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

if [ "$mode" = test ]; then
  [ -x $I386_INTERPRETER ] || { echo "$I386_INTERPRETER is missing after installing qemu-user-static" >&2; exit 1; }
  register_i386
fi
exit 0
