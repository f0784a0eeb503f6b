#!/usr/bin/env bash
# Installs what the tests need when missing, builds, and runs the whole suite:
# the portable cores natively (sanitizers), then the x64 programs under Wine.
# The x86 deliverables are built and link-checked; this machine cannot run them.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test
jobs=$(nproc)

# A throwaway Wine prefix per run, so the registry starts clean; one wineboot per run.
export WINEPREFIX=$(mktemp -d /tmp/pendra-wine.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!; export DISPLAY=:$n
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
    break
  done
fi

# The server first, kept up between test programs (exits at once if one runs already).
/usr/lib/wine/wineserver -p || true
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
# No window manager runs under Xvfb: unmanaged windows spare every hidden or destroyed
# window Wine's two-second wait for one.
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native -j "$jobs"
for arch in x64 x86; do
  cmake -S . -B build/$arch -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-$arch.cmake -DPENDRA_TESTS=$([ $arch = x64 ] && echo ON || echo OFF) >/dev/null
  cmake --build build/$arch -j "$jobs"
done
tools/check-exports.sh

status=0
(cd build/native && ctest --output-on-failure -j "$jobs") || status=1
(cd build/x64 && ctest --output-on-failure) || status=1
exit $status
