#!/bin/sh
# Starts the loopback CVS server for the integration tests in DIR and fills its repository:
#   smallmod  three files, for commands that must finish
#   bigmod    many small files, so a checkout runs long enough to be cancelled
set -eu
dir=$1
here=$(dirname "$0")
python3 "$here/../fixtures/pserver/pserver.py" start "$dir"
repo=$(sed -n 's/^REPO=//p' "$dir/fixture.env" | tr -d "'")

src=$(mktemp -d)
trap 'rm -rf "$src"' EXIT
mkdir -p "$src/smallmod" "$src/bigmod"
printf 'alpha\n' > "$src/smallmod/a.txt"
printf 'beta\n' > "$src/smallmod/b.txt"
printf 'int main(void) { return 0; }\n' > "$src/smallmod/main.c"
for d in $(seq -w 1 40); do
  mkdir -p "$src/bigmod/d$d"
  for f in $(seq -w 1 50); do
    printf 'file %s of folder %s\n' "$f" "$d" > "$src/bigmod/d$d/f$f.txt"
  done
done
for module in smallmod bigmod; do
  (cd "$src/$module" && cvs -Q -f -d "$repo" import -m "test data" "$module" pendra start)
done
# The server runs as the repository's owner and takes read locks in its folders.
if [ "$(id -u)" -eq 0 ]; then
  chown -R --reference="$repo/CVSROOT" "$repo"
fi
# The reference client as a loopback service, for checks from the Windows test program.
python3 "$here/refclient.py" start "$dir"
