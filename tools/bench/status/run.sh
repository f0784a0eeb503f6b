#!/bin/sh
# Checks out a module of 10,000 files in 100 folders with Debian's cvs (a real
# working copy: Entries, Root, Repository as cvs writes them) and runs
# status_bench.exe on it under Wine with the freshly built orvik.dll.
#   tools/bench/status/run.sh [build/x64] [work folder] [rounds]
# Uses the WINEPREFIX of the caller. Prints figures; asserts nothing. With
# KEEP=1 the work folder stays, and a second run on it skips the checkout; its
# files are made writable again first, as a fresh checkout leaves them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
tree=${1:-$root/build/x64}
work=${2:-/tmp/status-bench-$$}
rounds=${3:-7}
if [ ! -d "$work/wc/CVS" ]; then
rm -rf "$work"
mkdir -p "$work/src/bench10k"
i=0
while [ $i -lt 100 ]; do
  d=$(printf 'Folder%03d' $i)
  mkdir -p "$work/src/bench10k/$d"
  j=0
  while [ $j -lt 100 ]; do
    printf 'file %d of folder %d\n' $j $i > "$work/src/bench10k/$d/$(printf 'File%03d.cpp' $j)"
    j=$((j + 1))
  done
  i=$((i + 1))
done
export HOME="$work"
cvs -Q -d "$work/repo" init
(cd "$work/src/bench10k" && cvs -Q -d "$work/repo" import -m "bench" bench10k pendra start)
(cd "$work" && cvs -Q -d "$work/repo" checkout -d wc bench10k)
else
chmod -R u+w "$work/wc"
fi
/usr/lib/wine/wine64 "$tree/tools/bench/status/status_bench.exe" "$root/dist/x64/orvik.dll" "$work/wc" "$rounds"
[ "${KEEP:-0}" = 1 ] || rm -rf "$work"
