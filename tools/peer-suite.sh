#!/bin/bash
# GNU cvs's own test suite (sanity.sh) against our client: the yardstick of a drop-in cvs.
#
#   tools/peer-suite.sh [-j N] [-t SECS] [--ours-only] [--client PROGRAM] [--work DIR]
#                       [--no-install] [SECTION...]
#
# Gets sanity.sh at run time from Debian's cvs source package (apt-get source, into
# /var/tmp/pendra-peer-suite; a deb-src entry for Debian's archive is added in a file
# of its own when apt has none), builds our native client without sanitizers in a
# build folder of its own and installs it there as a program named `cvs`, then runs
# every section once with Debian's client and once with ours, in remote mode
# (sanity.sh -r -s /usr/bin/cvs CLIENT SECTION: the client talks to Debian's
# `cvs server` through :fork:), each run alone, as the unprivileged user
# pendra-peer (the suite refuses root). Prints one line per section: Debian's
# result, ours, the seconds ours took, and our first failure (the first FAIL line, or
# the log's last line). Nothing of the suite is copied into this repository.
#
# Options: -j N runs N sections at a time (default 1; the machine has two cores);
# -t SECS stops one run after SECS seconds (default 600; it then counts as failed);
# --ours-only skips Debian's client; --client PROGRAM takes that build of our client
# instead of building one; --work DIR keeps the runs, logs and the user's home there
# (default: the cache folder), so two runs need not share them; --no-install fails,
# naming the package, where the run would otherwise install one (for test runs:
# tools/install-deps.sh test installs them). Without sections it runs the default list.
# The logs stay in <work>/logs/<section>.<client>.log.
# Exit status: 0 when ours passes every section Debian's passes (with --ours-only:
# every section), 1 otherwise.
source "$(dirname "$0")/lib/fail-loudly.sh"

REPO=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${PENDRA_PEER_CACHE:-/var/tmp/pendra-peer-suite}
PEER_USER=pendra-peer
JOBS=1
LIMIT=600
OURS_ONLY=0
CLIENT=""
WORK=""
INSTALL=1

# The sections that run here in remote mode and that Debian's client passes.
DEFAULT_SECTIONS="basica basicb basicc basic1 deep basic2 ls files spacefiles commit-readonly
commit-add-missing status rdiff diff diffnl death death2 rm-update-message rmadd rmadd2
resurrection dirs dirs2 branches branches2 tagc tagf rcslib multibranch import importb
importc update-p join join2 new newb conflicts conflicts2 conflicts3 clean keywordexpand
modules modules2 cvsadm emptydir mflag editor errmsg1 errmsg2 adderrmsg opterrmsg devcom
devcom2 devcom3 watch4 watch5 watch6-0 watch6 edit-check unedit-without-baserev ignore
binfiles binfiles2 binfiles3 binwrap log log2 logopt ann rcs big modes modes2 stamps
sticky keyword keywordlog keyword2 head tagdate multibranch2 admin reserved release"

usage() {
  sed -n '4,28p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

SECTIONS=()
while [ $# -gt 0 ]; do
  case $1 in
    -j) [ $# -ge 2 ] || usage; JOBS=$2; shift 2 ;;
    -t) [ $# -ge 2 ] || usage; LIMIT=$2; shift 2 ;;
    --ours-only) OURS_ONLY=1; shift ;;
    --client) [ $# -ge 2 ] || usage; CLIENT=$2; shift 2 ;;
    --work) [ $# -ge 2 ] || usage; WORK=$2; shift 2 ;;
    --no-install) INSTALL=0; shift ;;
    -h|--help) usage ;;
    -*) echo "peer-suite: unknown option $1" >&2; usage ;;
    *) SECTIONS+=("$1"); shift ;;
  esac
done
[ ${#SECTIONS[@]} -gt 0 ] || read -r -a SECTIONS <<< "$(echo $DEFAULT_SECTIONS)"
case $JOBS in ''|*[!0-9]*|0) echo "peer-suite: -j wants a number above 0" >&2; exit 2 ;; esac
case $LIMIT in ''|*[!0-9]*|0) echo "peer-suite: -t wants a number of seconds above 0" >&2; exit 2 ;; esac
if [ -n "$CLIENT" ] && [ ! -x "$CLIENT" ]; then
  echo "peer-suite: --client $CLIENT is no program" >&2
  exit 2
fi
WORK=${WORK:-$CACHE}

if [ "$(id -u)" != 0 ]; then
  echo "peer-suite: run me as root (I install packages and run the suite as $PEER_USER)" >&2
  exit 2
fi

# --- What the run needs: Debian's cvs (the server and the reference client), apt's
# source fetch (dpkg-source), and a build unless a client is given.
. "$REPO/tools/lib/apt.sh"
need_packages=()
[ -x /usr/bin/cvs ] || need_packages+=(cvs)
command -v dpkg-source >/dev/null || need_packages+=(dpkg-dev)
command -v useradd >/dev/null || need_packages+=(passwd)
if [ -z "$CLIENT" ]; then
  command -v cmake >/dev/null || need_packages+=(cmake)
  command -v ninja >/dev/null || need_packages+=(ninja-build)
  command -v g++ >/dev/null || need_packages+=(g++)
  dpkg-query -W -f='${Status}' zlib1g-dev 2>/dev/null | grep -q 'ok installed' || need_packages+=(zlib1g-dev)
fi
if [ ${#need_packages[@]} -gt 0 ]; then
  if [ $INSTALL = 0 ]; then
    echo "peer-suite: missing Debian package(s): ${need_packages[*]} (tools/install-deps.sh test installs them)" >&2
    exit 1
  fi
  echo "peer-suite: installing ${need_packages[*]}" >&2
  apt_get update -qq
  apt_get install -y -qq "${need_packages[@]}" >/dev/null
fi

# --- sanity.sh from Debian's cvs source package, fetched once into the cache.
SANITY=$(ls "$CACHE"/src/cvs-*/src/sanity.sh 2>/dev/null | head -n 1 || true)
if [ -z "$SANITY" ]; then
  has_deb_src() {
    grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
  }
  if ! has_deb_src; then
    echo "peer-suite: adding Debian's source archive to apt (/etc/apt/sources.list.d/pendra-peer-suite-src.sources)" >&2
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    cat > /etc/apt/sources.list.d/pendra-peer-suite-src.sources <<EOF
# Added by Pendra's tools/peer-suite.sh: the source of Debian's cvs package (sanity.sh).
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  fi
  apt_get update -qq
  rm -rf "$CACHE/src"
  mkdir -p "$CACHE/src"
  # The installed version when the archive has it, so the suite matches the server.
  version=$(dpkg-query -W -f='${Version}' cvs)
  (cd "$CACHE/src" && { apt-get source -qq "cvs=$version" >/dev/null 2>&1 || apt-get source -qq cvs >/dev/null; })
  SANITY=$(ls "$CACHE"/src/cvs-*/src/sanity.sh 2>/dev/null | head -n 1 || true)
  [ -n "$SANITY" ] || { echo "peer-suite: apt-get source cvs gave no src/sanity.sh (is the archive reachable?)" >&2; exit 1; }
fi

# --- Our client, built natively without sanitizers, as a program named cvs (or the
# one given, copied where the suite's user may run it).
mkdir -p "$WORK/ours"
if [ -n "$CLIENT" ]; then
  install -m 0755 "$CLIENT" "$WORK/ours/cvs"
else
  echo "peer-suite: building our client" >&2
  # The build folder belongs to one source tree (CMake refuses another): a run from a
  # second checkout starts it afresh.
  if [ -f "$CACHE/build/CMakeCache.txt" ] &&
     ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$(cd "$REPO" && pwd -P)" "$CACHE/build/CMakeCache.txt"; then
    rm -rf "$CACHE/build"
  fi
  cmake -S "$REPO" -B "$CACHE/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPENDRA_SANITIZE=OFF -DPENDRA_TESTS=OFF >"$CACHE/build.log" 2>&1 \
    || { tail -n 30 "$CACHE/build.log" >&2; exit 1; }
  ninja -C "$CACHE/build" -j 2 cvslib-cli >>"$CACHE/build.log" 2>&1 \
    || { tail -n 30 "$CACHE/build.log" >&2; exit 1; }
  install -m 0755 "$CACHE/build/cvslib/cvslib-cli" "$WORK/ours/cvs"
fi

# --- The unprivileged user that runs the suite.
if ! id "$PEER_USER" >/dev/null 2>&1; then
  useradd --system --create-home --home-dir "$CACHE/home" --shell /bin/bash "$PEER_USER"
fi
mkdir -p "$WORK/home" "$WORK/logs" "$WORK/runs"
chown "$PEER_USER" "$WORK/home" "$WORK/logs" "$WORK/runs"
chmod a+rx "$CACHE" "$WORK" "$WORK/ours" "$(dirname "$SANITY")"
runuser -u "$PEER_USER" -- test -w "$WORK/runs" ||
  { echo "peer-suite: $PEER_USER cannot write in $WORK/runs (--work wants a folder it can reach)" >&2; exit 1; }
chmod a+r "$SANITY"

# One section with one client: its own test folder, the suite's log, PASS or FAIL
# and the seconds it took.
run_one() {
  local section=$1 who=$2 client=$3 start=$SECONDS
  local log="$WORK/logs/$section.$who.log" dir="$WORK/runs/$section.$who"
  rm -rf "$dir"
  runuser -u "$PEER_USER" -- mkdir -p "$dir"
  # The suite runs in its own folder; TESTDIR holds the repository and working copies.
  if (cd "$dir" && timeout -k 10 "$LIMIT" runuser -u "$PEER_USER" -- env -i \
        PATH=/usr/local/bin:/usr/bin:/bin HOME="$WORK/home" LC_ALL=C TESTDIR="$dir/t" \
        sh "$SANITY" -r -s /usr/bin/cvs "$client" "$section" </dev/null >"$log" 2>&1); then
    echo "PASS $((SECONDS - start))" > "$dir.result"
  else
    echo "FAIL $((SECONDS - start)) (exit $?)" > "$dir.result"
  fi
  # A run that passes leaves its folder empty; keep a failing one for a look.
  [ "$(cut -c1-4 "$dir.result")" != PASS ] || rm -rf "$dir"
}

# The first failure of a log: its first FAIL line, else its last non-empty line.
first_failure() {
  local log=$1 line
  line=$(grep -m 1 '^FAIL' "$log" || true)
  [ -n "$line" ] || line=$(grep -v '^[[:space:]]*$' "$log" | tail -n 1 || true)
  printf '%s' "$line" | tr '\t' ' ' | cut -c1-110
}

jobs_list=()
for s in "${SECTIONS[@]}"; do
  [ $OURS_ONLY = 1 ] || jobs_list+=("$s debian /usr/bin/cvs")
  jobs_list+=("$s ours $WORK/ours/cvs")
done
echo "peer-suite: ${#SECTIONS[@]} sections, ${#jobs_list[@]} runs, $JOBS at a time (sanity.sh: $SANITY)" >&2
running=0
for job in "${jobs_list[@]}"; do
  # shellcheck disable=SC2086
  run_one $job &
  running=$((running + 1))
  if [ $running -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

# --- The table.
pass_debian=0 pass_ours=0 behind=0
printf '%-26s %-8s %-8s %5s  %s\n' section debian ours secs "first failure (ours)"
for s in "${SECTIONS[@]}"; do
  if [ $OURS_ONLY = 1 ]; then
    d=-
  else
    d=$(cut -d' ' -f1 "$WORK/runs/$s.debian.result")
  fi
  o=$(cut -d' ' -f1 "$WORK/runs/$s.ours.result")
  secs=$(cut -d' ' -f2 "$WORK/runs/$s.ours.result")
  [ "$d" != PASS ] || pass_debian=$((pass_debian + 1))
  [ "$o" != PASS ] || pass_ours=$((pass_ours + 1))
  why=""
  if [ "$o" != PASS ]; then
    why=$(first_failure "$WORK/logs/$s.ours.log")
    grep -q '^FAIL' "$WORK/logs/$s.ours.log" || why="$(cut -d' ' -f1,3- "$WORK/runs/$s.ours.result"): $why"
    [ "$d" = FAIL ] || behind=$((behind + 1))
  fi
  printf '%-26s %-8s %-8s %5s  %s\n' "$s" "$d" "$o" "$secs" "$why"
done
if [ $OURS_ONLY = 1 ]; then
  echo "ours passes $pass_ours of ${#SECTIONS[@]} sections (Debian's client not run)"
else
  echo "Debian's client passes $pass_debian of ${#SECTIONS[@]} sections; ours passes $pass_ours"
fi
exit $((behind > 0))
