#!/bin/sh
# Starts the loopback CVS server for the status and file-command tests in DIR and
# fills its repository:
#   statusmod  files in every status a working copy can give them, a folder of
#              many files, nested folders, a folder to lose and fetch again,
#              and a folder for the populate list
set -eu
dir=$1
here=$(dirname "$0")
python3 "$here/../fixtures/pserver/pserver.py" start "$dir"
repo=$(sed -n 's/^REPO=//p' "$dir/fixture.env" | tr -d "'")

src=$(mktemp -d)
trap 'rm -rf "$src"' EXIT
m=$src/statusmod
mkdir -p "$m/many" "$m/sub/inner" "$m/fetchme" "$m/pop" "$m/session"
for name in fresh edited marker based gone gonebased; do
  printf '%s\n' "$name" > "$m/$name.txt"
done
for i in $(seq -w 0 29); do printf 'many %s\n' "$i" > "$m/many/m$i.txt"; done
printf 'sub\n' > "$m/sub/s.txt"
printf 'inner\n' > "$m/sub/inner/i.txt"
printf 'one\n' > "$m/fetchme/f1.txt"
printf 'two\n' > "$m/fetchme/f2.txt"
for i in 1 2 3; do printf 'pop %s\n' "$i" > "$m/pop/p$i.txt"; done
printf 'session\n' > "$m/session/keep.txt"
(cd "$m" && cvs -Q -f -d "$repo" import -m "status data" statusmod pendra start)
# The server runs as the repository's owner and takes read locks in its folders.
if [ "$(id -u)" -eq 0 ]; then
  chown -R --reference="$repo/CVSROOT" "$repo"
fi
