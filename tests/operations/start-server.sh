#!/bin/sh
# Starts the loopback CVS server for the repository-window tests in DIR and fills it:
#   repomod/a.txt      three trunk revisions (one with a multi-line message), tags
#                      REL_1_0 and REL_1_1, a branch BR_1 with one revision
#   repomod/b.bin      binary (-kb) with NUL bytes and CR LF inside, two revisions
#   repomod/fifty.txt  fifty revisions
# Then bob, through the reference client, watches and edits a.txt from DIR/bob-wc.
set -eu
dir=$1
here=$(dirname "$0")
python3 "$here/../fixtures/pserver/pserver.py" start "$dir"
repo=$(sed -n 's/^REPO=//p' "$dir/fixture.env" | tr -d "'")
port=$(sed -n 's/^PSERVER_PORT=//p' "$dir/fixture.env" | tr -d "'")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
printf 'alpha\n' > "$work/src/a.txt"
printf 'bin\000ary\r\nwith\000nul\n\377\376' > "$work/src/b.bin"
printf 'line 1\n' > "$work/src/fifty.txt"
(cd "$work/src" && cvs -Q -f -d "$repo" import -m "Initial import" repomod pendra start)
(cd "$work" && cvs -Q -f -d "$repo" checkout repomod)
cd "$work/repomod"
cvs -Q -f admin -kb b.bin
cvs -Q -f update -A b.bin
cvs -Q -f tag REL_1_0
printf 'alpha\nbeta\n' > a.txt
cvs -Q -f commit -m "Second revision
with a second line

and a fourth after a blank one" a.txt
printf 'bin\000ary 2\r\n\000\n' > b.bin
cvs -Q -f commit -m "binary two" b.bin
cvs -Q -f tag -b BR_1 a.txt
cvs -Q -f update -r BR_1 a.txt
printf 'alpha\nbeta\nbranch\n' > a.txt
cvs -Q -f commit -m "on the branch" a.txt
cvs -Q -f update -A a.txt
printf 'alpha\nbeta\ngamma\n' > a.txt
cvs -Q -f commit -m "third" a.txt
cvs -Q -f tag REL_1_1 a.txt
i=2
while [ $i -le 50 ]; do
  printf 'line %s\n' $i >> fifty.txt
  cvs -Q -f commit -m "change $i" fifty.txt
  i=$((i + 1))
done
cd /
# The server runs as the repository's owner and takes read locks in its folders.
if [ "$(id -u)" -eq 0 ]; then
  chown -R --reference="$repo/CVSROOT" "$repo"
fi

# bob works with the reference client; his password travels in his CVSROOT.
bobroot=":pserver:bob:bob-pw@127.0.0.1:$port$repo"
rm -rf "$dir/bob-wc" "$dir/ref"
mkdir -p "$dir/bob-wc" "$dir/ref"
cd "$dir/bob-wc"
HOME="$dir/bob-wc" cvs -Q -f -d "$bobroot" checkout repomod
cd repomod
HOME="$dir/bob-wc" cvs -Q -f watch add a.txt
HOME="$dir/bob-wc" cvs -Q -f edit a.txt
