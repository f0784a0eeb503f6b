#!/usr/bin/env bash
# Installs what the tests need when missing, builds, and runs the whole suite: the portable
# cores natively (sanitizers), the x64 programs under Wine's 64-bit loader, and the x86 lane,
# the 32-bit deliverables under Wine's 32-bit loader through qemu-i386 (README: Testing).
#   ./test.sh            everything
#   ./test.sh x86        only the x86 lane (its tree, the hello check and its tests)
cd "$(dirname "$0")"
. tools/lib/fail-loudly.sh
only=${1:-all}
tools/install-deps.sh test
jobs=$(nproc)

# A throwaway Wine prefix per run, so the registry starts clean.
export WINEPREFIX=$(mktemp -d /tmp/pendra-wine.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

. tools/lib/display.sh
start_display

tools/wine-prefix.sh "$WINEPREFIX"
# The server first, kept up between test programs (exits at once if one runs already).
/usr/lib/wine/wineserver -p || true

# One 32-bit program before anything else: a machine that cannot run the x86 lane fails
# here, saying why, instead of looking green.
x86_hello() {
  local dir; dir=$(mktemp -d)
  printf '#include <stdio.h>\nint main(void) { printf("hello from x86 (%%d-bit)\\n", (int)sizeof(void*) * 8); return 0; }\n' >"$dir/hello.c"
  i686-w64-mingw32-gcc -O2 -static -o "$dir/hello.exe" "$dir/hello.c"
  local start=$SECONDS out
  out=$(/usr/lib/wine/wine "$dir/hello.exe" 2>"$dir/err" | tr -d '\r') || true
  if [ "$out" != "hello from x86 (32-bit)" ]; then
    echo "x86 lane: a 32-bit program does not run here, so the 32-bit deliverables cannot be tested." >&2
    echo "  /usr/lib/wine/wine hello.exe printed: ${out:-nothing}" >&2
    sed 's/^/  /' "$dir/err" >&2
    grep -qs . /proc/sys/fs/binfmt_misc/qemu-i386 || echo "  no i386 handler in /proc/sys/fs/binfmt_misc (tools/install-deps.sh test registers it)" >&2
    rm -rf "$dir"
    exit 1
  fi
  rm -rf "$dir"
  echo "x86 lane: a 32-bit program runs ($(( SECONDS - start )) s for one emulated process start)"
}
x86_hello

configure() {  # tree, extra options
  local tree=$1; shift
  cmake -S . -B build/$tree -G Ninja "$@" >/dev/null
  cmake --build build/$tree -j "$jobs"
}
if [ "$only" != x86 ]; then
  configure native -DCMAKE_BUILD_TYPE=Debug
  configure x64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x64.cmake -DPENDRA_TESTS=ON
fi
# The x86 tree builds the deliverables and the x86 lane's members (cmake/Testing.cmake).
configure x86 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86.cmake -DPENDRA_TESTS=ON
if [ "$only" = x86 ]; then tools/check-exports.sh x86; else tools/check-exports.sh; fi

# Each tree's tests, timed; a summary at the end says which tree failed.
summary=()
status=0
run_tree() {  # tree, ctest options
  local tree=$1 start=$SECONDS result=passed; shift
  (cd build/$tree && ctest --output-on-failure "$@") || { result=FAILED; status=1; }
  summary+=("$(printf '%-7s %-6s %4d s' "$tree" "$result" $(( SECONDS - start )))")
}
if [ "$only" != x86 ]; then
  run_tree native -j "$jobs"
  run_tree x64
fi
# The lane's one entry and the 32-bit demo, side by side (and the fixtures they need): every
# 32-bit process costs a minute.
run_tree x86 -L x86lane -j 2
echo
echo "test.sh: tree, result, time of its tests"
printf '  %s\n' "${summary[@]}"
[ $status -eq 0 ] || echo "test.sh: some tests failed (the FAILED trees above; ctest printed each failure)" >&2
exit $status
