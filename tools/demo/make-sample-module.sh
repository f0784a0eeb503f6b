#!/bin/sh
# Puts the demo's sample module into a repository: a few folders, a binary file, some
# history, two tags and a branch. REPO is a local repository (the loopback server's: when
# run as root, its files are then given to the server's user) or a CVSROOT the Linux cvs
# client can reach as it is (logged in beforehand for :pserver:).
# usage: make-sample-module.sh REPO|CVSROOT [MODULE]     MODULE defaults to "demo"
set -eu
case $1 in
  /*) repo=$1; root=":local:$repo" ;;
  *) repo=; root=$1 ;;
esac
module=${2:-demo}
src=$(mktemp -d)
trap 'rm -rf "$src"' EXIT

mkdir -p "$src/demo/src" "$src/demo/include" "$src/demo/docs" "$src/demo/art"
cat > "$src/demo/README.txt" <<'TXT'
Demo project for Pendra CVS SCC.
TXT
cat > "$src/demo/src/main.c" <<'TXT'
#include "util.h"

int main(void)
{
    return util_answer() == 42 ? 0 : 1;
}
TXT
cat > "$src/demo/src/util.c" <<'TXT'
#include "util.h"

int util_answer(void)
{
    return 42;
}
TXT
cat > "$src/demo/include/util.h" <<'TXT'
int util_answer(void);
TXT
cat > "$src/demo/docs/guide.txt" <<'TXT'
How to build: cc src/*.c -Iinclude
TXT
printf 'PNG\r\n\032\n\000\001\002binary' > "$src/demo/art/logo.bin"

# The binary file is imported as binary (-kb) from the start.
(cd "$src/demo" && cvs -Q -f -d "$root" import -W "*.bin -k 'b'" -m "Demo project, first import" \
   "$module" pendra start)
work="$src/work"
mkdir -p "$work"
(cd "$work" && cvs -Q -f -d "$root" checkout -d demo "$module")
cd "$work/demo"
printf '/* returns 0 when the answer is right */\n' >> src/main.c
cvs -Q -f commit -m "main: say what the exit status means" src/main.c
cvs -Q -f tag REL_1_0
cvs -Q -f tag -b FEATURE_X
printf 'Run: ./a.out\n' >> docs/guide.txt
cvs -Q -f commit -m "guide: how to run it" docs/guide.txt
cvs -Q -f update -r FEATURE_X src/util.c
printf '/* on the branch: a faster answer */\n' >> src/util.c
cvs -Q -f commit -m "util: branch work" src/util.c
cvs -Q -f update -A src/util.c
cvs -Q -f tag REL_1_1
# The server runs as the repository's owner and takes read locks in its folders.
if [ -n "$repo" ] && [ "$(id -u)" -eq 0 ]; then
  chown -R --reference="$repo/CVSROOT" "$repo"
fi
