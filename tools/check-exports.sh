#!/usr/bin/env bash
# Checks that every built deliverable exports its plain, undecorated names.
#   tools/check-exports.sh [ARCH...]   the trees to check (default: x64 x86)
cd "$(dirname "$0")/.."
. tools/lib/fail-loudly.sh
fail=0
check() {  # dll, list file
  local dll=$1 list=$2
  if [ ! -f "$dll" ]; then
    [ "${3:-}" = required ] && { echo "$dll is missing"; fail=1; }
    return 0
  fi
  local have; have=$(x86_64-w64-mingw32-objdump -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[ \t]*\[/{print $NF} t&&/^$/{t=0}' | sort)
  local missing; missing=$(comm -23 <(sort "$list") <(echo "$have"))
  if [ -n "$missing" ]; then echo "$dll lacks exports: $missing"; fail=1; fi
}
arches=("$@")
[ ${#arches[@]} -eq 0 ] && arches=(x64 x86)
for arch in "${arches[@]}"; do
  check dist/$arch/orvik.dll tools/exports/orvik.txt required
  check dist/$arch/cvs2ntlib.dll tools/exports/cvs2ntlib.txt required
done
[ $fail -eq 0 ] && echo "exports: all deliverables export their plain names"
exit $fail
