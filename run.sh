#!/usr/bin/env bash
# The main job: Pendra CVS SCC at work in an IDE session, on this Debian machine.
#
#   ./run.sh                   a loopback CVS server with a sample module, and a two-day IDE
#                              session against it through scchost (the provider under Wine)
#   ./run.sh CVSROOT MODULE    the same session against your own server: a new MODULE gets
#                              the sample's files first, and the session commits to it; the
#                              password comes from CVS_PASSWORD or is asked for
#
# Prints the session's transcript, saves pictures of the provider's windows and says where the
# working copy, the server and the pictures are. PENDRA_DEMO_NO_BUILD=1 skips the build step
# (the test suite uses that); PENDRA_DEMO_KEEP=1 keeps the server running afterwards;
# PENDRA_DEMO_ARCH=x86 runs the 32-bit provider and host instead of the 64-bit ones.
cd "$(dirname "$0")"
. tools/lib/fail-loudly.sh
top=$PWD

if [ $# -ne 0 ] && [ $# -ne 2 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
# PENDRA_DEMO_ARCH=x86 runs the 32-bit provider and host (Wine's 32-bit loader: slow to start).
arch=${PENDRA_DEMO_ARCH:-x64}
case $arch in
  x64) wine=/usr/lib/wine/wine64 program_files='Program Files' view=64 deps=run ;;
  x86) wine=/usr/lib/wine/wine program_files='Program Files (x86)' view=32 deps=test ;;
  *) echo "run.sh: PENDRA_DEMO_ARCH is x64 or x86, not $arch" >&2; exit 2 ;;
esac
tools/install-deps.sh $deps
if [ "${PENDRA_DEMO_NO_BUILD:-}" != 1 ]; then
  ./build.sh
fi
dist=$top/dist/$arch
for f in orvik.dll cvs2ntlib.dll scchost.exe; do
  [ -f "$dist/$f" ] || { echo "run.sh: $dist/$f is missing; run ./build.sh" >&2; exit 1; }
done

# No dot in the folder name: the server's repository path is made from it.
work=$(mktemp -d /tmp/pendra-demo-XXXXXX)
# The server runs as its own user and must reach the repository inside (mktemp makes 0700).
chmod 755 "$work"
server=$work/server
pictures=$work/pictures
mkdir -p "$pictures"
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
started_server=
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  if [ -n "$started_server" ] && [ "${PENDRA_DEMO_KEEP:-}" != 1 ]; then
    python3 tests/fixtures/pserver/pserver.py stop "$server" >/dev/null 2>&1 || true
  fi
  # The Linux client's password file for your server.
  if [ -n "${refhome:-}" ]; then rm -rf "$refhome"; fi
}
trap cleanup EXIT

say() { printf '\n== %s\n' "$*"; }

# The repository: our own loopback server with the sample module, or the one given.
if [ $# -eq 0 ]; then
  say "Starting a loopback CVS server with the sample module \"demo\""
  python3 tests/fixtures/pserver/pserver.py start "$server" >/dev/null
  repo=$(sed -n 's/^REPO=//p' "$server/fixture.env" | tr -d "'")
  port=$(sed -n 's/^PSERVER_PORT=//p' "$server/fixture.env" | tr -d "'")
  tools/demo/make-sample-module.sh "$repo"
  started_server=1
  cvsroot=":pserver:alice@127.0.0.1:$port$repo"
  module=demo
  password=alice-pw
  bob_root=":pserver:bob:bob-pw@127.0.0.1:$port$repo"
else
  cvsroot=$1
  module=$2
  bob_root=
  if [ -n "${CVS_PASSWORD:-}" ]; then
    password=$CVS_PASSWORD
  else
    read -r -s -p "Password for $cvsroot: " password; echo
  fi
fi
export PENDRA_DEMO_PASSWORD=$password

# On a server of your own the session needs the sample's files: a new module gets them first
# (through the Linux cvs client, logged in from a private folder that goes afterwards); a
# module that exists must be one this demo made, as the session commits to it.
if [ -z "$started_server" ]; then
  refhome=$work/reference-home
  mkdir -m 700 "$refhome"
  reference() { HOME=$refhome cvs -f -d "$cvsroot" "$@"; }
  case $cvsroot in
    :pserver:*) HOME=$refhome python3 tools/cvs-login.py "$cvsroot" PENDRA_DEMO_PASSWORD ||
                  { echo "run.sh: the Linux cvs client could not log in to $cvsroot" >&2; exit 1; } ;;
  esac
  if reference -Q rls "$module" >/dev/null 2>&1; then
    if ! reference -Q rls "$module/src/main.c" "$module/docs/guide.txt" >/dev/null 2>&1; then
      echo "run.sh: the module $module exists on that server and is not the demo's sample;" >&2
      echo "  name a new module (the session commits to it and removes a file)" >&2
      exit 1
    fi
  else
    say "Putting the sample module into \"$module\" on $cvsroot"
    HOME=$refhome tools/demo/make-sample-module.sh "$cvsroot" "$module"
  fi
fi

# A display for the provider's windows and a fresh Wine prefix.
. tools/lib/display.sh
start_display
say "Preparing a Wine prefix in $WINEPREFIX"
# A copy of a booted template (the first run on a machine boots it once: minutes).
tools/wine-prefix.sh "$WINEPREFIX"
/usr/lib/wine/wineserver -p

# Installed and registered as the installer does it.
install_dir="$WINEPREFIX/drive_c/$program_files/Pendra CVS SCC"
mkdir -p "$install_dir"
cp "$dist"/orvik.dll "$dist"/cvs2ntlib.dll "$install_dir/"
for f in hopvane.exe cvs.exe PendraCVS.chm; do [ -f "$dist/$f" ] && cp "$dist/$f" "$install_dir/"; done
dll="C:\\$program_files\\Pendra CVS SCC\\orvik.dll"
# The 64-bit reg program writes either registry view (a 32-bit one would cost a slow start).
reg() { /usr/lib/wine/wine64 reg add "$@" /reg:$view /f >/dev/null; }
reg 'HKLM\SOFTWARE\Pendra\ORVIK' /v SCCServerName /d 'Pendra CVS SCC'
reg 'HKLM\SOFTWARE\Pendra\ORVIK' /v SCCServerPath /d "$dll"
reg 'HKLM\SOFTWARE\SourceCodeControlProvider\InstalledSCCProviders' /v 'Pendra CVS SCC' /d 'SOFTWARE\Pendra\ORVIK'
reg 'HKLM\SOFTWARE\SourceCodeControlProvider' /v ProviderRegKey /d 'SOFTWARE\Pendra\ORVIK'
echo "provider registered ($arch): $dll"

project_unix="$WINEPREFIX/drive_c/projects/$module"
project='C:\projects\'"$(basename "$module")"
# A Unix path as the Wine prefix sees it (its Z: drive is the root folder).
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# One IDE session: scchost answers the login, comment and connect windows, pictures each window
# and closes the history window after a few seconds.
session() {
  local script=$work/$1
  # sed reads a backslash in the replacement as an escape: double them.
  sed -e "s|{project}|${project//\\/\\\\}|g" -e "s|{module}|$module|g" "tools/demo/$1" > "$script"
  # Into a file, not a pipe: a helper Wine starts for the first window may inherit the
  # program's output and would keep a pipe open after the session ends.
  # Each day numbers its pictures from 01: a folder of its own keeps them apart.
  local day_pictures=$pictures/${1%.scc} rc=0
  mkdir -p "$day_pictures"
  $wine "$dist/scchost.exe" --pendra --password-from env:PENDRA_DEMO_PASSWORD \
    --cvsroot "$cvsroot" --module "$module" --pictures "$(winpath "$day_pictures")" --cancel-after 4 \
    --script "$(winpath "$script")" > "$script.log" 2>&1 || rc=$?
  tr -d '\r' < "$script.log"
  return $rc
}

status=0
say "Day 1 (scchost finds the provider through the registry, as an IDE does)"
session day1.scc || status=$?
if [ $status -eq 0 ] && [ -n "$bob_root" ]; then
  say "Meanwhile bob commits a change to src/util.c with the Linux cvs client"
  bob=$work/bob
  mkdir -p "$bob"
  (cd "$bob" && cvs -Q -f -d "$bob_root" checkout "$module" &&
   cd "$module" && printf '/* bob: documented the answer */\n' >> src/util.c &&
   cvs -Q -f commit -m "util: bob documents the answer" src/util.c) 2>&1 | sed 's/bob-pw/****/g'
fi
if [ $status -eq 0 ]; then
  say "Day 2 (the IDE opens the project again)"
  session day2.scc || status=$?
fi

if [ $status -eq 0 ] && [ -n "$started_server" ]; then
  say "What the reference client (Linux cvs) sees on the server"
  check=$work/check
  mkdir -p "$check"
  (cd "$check" && cvs -Q -f -d ":local:$repo" checkout "$module" >/dev/null 2>&1)
  cvs -f -d ":local:$repo" rlog -N -r "$module/src/main.c" 2>/dev/null | sed -n '/^revision/,/^=*$/p' | head -6
  printf 'files in a fresh checkout: '; (cd "$check/$module" && find . -path '*/CVS' -prune -o -type f -print | sort | tr '\n' ' '); echo
  printf 'docs/guide.txt in the Attic (removed): '
  [ -f "$repo/$module/docs/Attic/guide.txt,v" ] && echo yes || echo no
fi

if [ $status -eq 0 ] && [ -n "$bob_root" ]; then
  printf "bob's line in the working copy's src/util.c: "
  tr -d '\r' < "$project_unix/src/util.c" | grep -F 'bob:' || echo "(missing)"
fi

say "Where things are"
echo "working copy: $project_unix  ($project in the Wine prefix)"
[ -n "$started_server" ] && echo "server:       $cvsroot (repository $repo)"
echo "pictures:     $pictures"
(cd "$pictures" && find . -name '*.png' | sort | sed 's|^\./|  |')
echo "Wine prefix:  $WINEPREFIX"
if [ $status -ne 0 ]; then
  echo "run.sh: the session failed (scchost exit status $status)" >&2
fi
exit $status
