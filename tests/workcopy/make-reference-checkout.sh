#!/usr/bin/env bash
# Makes a working copy with the reference Linux cvs client on a local
# repository: the Entries, Root and Repository files that cvs itself writes.
#   make-reference-checkout.sh OUTDIR    -> OUTDIR/repo, OUTDIR/wc
set -euo pipefail
out=${1:?output folder}
rm -rf "$out"
mkdir -p "$out/import/sub"
export HOME=$out   # no user's .cvsrc
cvs() { command cvs -Q -d "$out/repo" "$@"; }

cvs init
printf 'int main() { return 0; }\n' >"$out/import/Main.cpp"
printf 'read me\n' >"$out/import/ReadMe.txt"
printf 'deep\n' >"$out/import/sub/Deep.h"
(cd "$out/import" && cvs import -m "first import" mod vendor start)
(cd "$out" && cvs checkout -d wc mod)

cd "$out/wc"
printf 'int main() { return 1; }\n' >Main.cpp
cvs commit -m "second revision" Main.cpp
printf '\000\001\002binary' >Data.bin
cvs add -kb Data.bin
cvs commit -m "binary file" Data.bin
