#!/bin/sh
# Runs ./run.sh without building and checks its transcript: every call of both days succeeds,
# the glyphs change as the steps say, the windows were answered and pictured, the reference
# client sees the session's commits on the server, and no password was printed.
set -u
out=$1/demo-transcript.txt
top=$(cd "$(dirname "$0")/../.." && pwd)
PENDRA_DEMO_NO_BUILD=1 "$top/run.sh" > "$out" 2>&1
status=$?
failures=0
expect() { # expect PATTERN WHAT
  if ! grep -q -E -- "$1" "$out"; then echo "missing: $2 ($1)"; failures=$((failures + 1)); fi
}
refuse() { # refuse PATTERN WHAT
  if grep -q -E -- "$1" "$out"; then echo "found: $2 ($1)"; failures=$((failures + 1)); fi
}
[ $status -eq 0 ] || { echo "run.sh exited with $status"; failures=$((failures + 1)); }
refuse 'FAILED' "a failed call"
refuse 'alice-pw|bob-pw' "a password in the transcript"
expect 'SccGetProjPath\("C:\\projects\\demo"' "the binding through the connect window"
expect '\[window\] "Connect to Repository/Module \.\.\." answered: 1007=":pserver:alice@127\.0\.0\.1:[0-9]+/' \
  "the connect window answered with the server's root"
expect '\[window\] "CVS Repository Login \.\.\." answered: 1008=\(password\)' "the login window answered"
expect '^  src\\main\.c +0x1003 +checked out' "main.c checked out after the check-out"
expect '^  src\\main\.c +0x0001 +checked in' "main.c checked in again"
expect '^  src\\greet\.c +0x0001 +checked in' "the added file under control"
expect '^  tools\\build\.txt +0x0001 +checked in' "the file of the added folder under control"
expect '\[window\] "History' "the history window"
expect '^  \| .*util\.c' "the get of another user's change reported by the provider"
expect "^  include\\\\util\.h +0x0001 +checked in" "util.h checked in again after the undo"
expect "^bob's line in the working copy's src/util.c: /\\* bob: documented the answer" "bob's change fetched by the get"
expect 'main: a greeting from the demo' "the reference client's log of the demo's check-in"
expect '^files in a fresh checkout: .*\./src/greet\.c.*\./tools/build\.txt' "the added files on the server"
expect '^docs/guide\.txt in the Attic \(removed\): yes' "the removal on the server"
expect '^pictures: ' "where the pictures are"
if [ $failures -ne 0 ]; then
  echo "--- transcript ($out)"; cat "$out"
  exit 1
fi
echo "demo passed; transcript in $out"
